#pragma once
// The decorations every converted page carries: the stamp (a contact text in random
// colours, turned 10 degrees more for each picture) and, on every page but the first, the
// footer (page number, link, contact line and a grey rule).

#include <cstdint>
#include <optional>
#include <random>

namespace folianth {

class TPDFDocument;

inline constexpr const char* StampText = "info@folianth.org";
inline constexpr const char* LinkText = "http://www.folianth.org/about/";
inline constexpr const char* ContactLine = "email:info@folianth.org qq:100200300";

// The stamp's random colour components: integers 0..255 divided by 256. Seeded, the
// sequence is the same on every run (reproducible output); unseeded, it differs.
class TStampColours {
public:
    explicit TStampColours(std::optional<std::uint32_t> seed = std::nullopt);
    double Next() { return double(FRandom() >> 24) / 256.0; }

private:
    std::mt19937 FRandom;
};

// Draws the stamp on the current page; pageNumber is the picture's position from 1.
void DrawStamp(TPDFDocument& doc, int pageNumber, TStampColours& colours);

// Creates the document's link action and draws the footer on every page but the first.
void DrawFooters(TPDFDocument& doc);

} // namespace folianth
