#pragma once
// The inside of the WMF translator: one record's checked fields, and the player that
// turns records into calls on the metafile recorder's canvas. The object table, the
// state records and the framing live in WmfTranslator.cpp and WmfObjects.cpp, the drawing
// records in WmfDrawing.cpp.

#include "platform/Exception.h"
#include "platform/Metafile.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace folianth::wmf {

// A field read outside its record, or a value the record cannot have: the record is
// skipped.
class EWmfRecordError : public Exception {
public:
    using Exception::Exception;
};

// One record's parameters, the words after the size and function.
class TWmfRecord {
public:
    TWmfRecord(std::uint16_t function, std::span<const std::uint8_t> params)
        : FFunction(function), FParams(params) {}
    std::uint16_t Function() const { return FFunction; }
    std::size_t Words() const { return FParams.size() / 2; }
    std::span<const std::uint8_t> Params() const { return FParams; }

    // Fields by their word index; raise EWmfRecordError past the record's end.
    std::uint16_t U16(std::size_t word) const;
    std::int16_t I16(std::size_t word) const { return std::int16_t(U16(word)); }
    // Two words, the low one first.
    std::uint32_t U32(std::size_t word) const;
    // `length` bytes from byte `offset`, checked.
    std::span<const std::uint8_t> Bytes(std::size_t offset, std::size_t length) const;
    // The bytes from `offset` to the record's end, checked.
    std::span<const std::uint8_t> Rest(std::size_t offset) const;
    void Require(std::size_t words) const;

private:
    std::uint16_t FFunction;
    std::span<const std::uint8_t> FParams;
};

// A DIB carried by a record, split into its BITMAPINFO and its bits: the header's size,
// masks and colour table decide where the bits start. Raises EWmfRecordError for a header
// of an unknown size or an info part larger than the data.
TDibBytes SplitDib(std::span<const std::uint8_t> dib, std::uint32_t usage);

// A device-dependent bitmap of the first Windows versions (Bitmap16: width, height, row
// bytes, planes, bits per pixel, and top-down rows) as a bottom-up DIB. Such bitmaps
// carry no colours: 1 bit is black and white, 4 bits the standard 16-colour palette, 8
// bits a grey ramp (a guess: the colours were the device's).
struct TOwnedDib {
    std::vector<std::uint8_t> Info, Bits;
    bool Mono = false;
    TDibBytes View() const { return {Info, Bits, 0}; }
};
// `header` is the Bitmap16's first ten bytes, `bits` what the record has after it.
TOwnedDib DibFromBitmap16(const TWmfRecord& r, std::size_t header, std::size_t bits);

// What became of a record.
enum class TOutcome { Translated, Ignored, Skipped };

// Left, top, right, bottom, right and bottom excluded.
using TRect = std::array<std::int32_t, 4>;

class TWmfPlayer {
public:
    // `regionBudget`: how many region rectangles the records may put out in all. A region
    // is stored once and may be used by every later record: without a bound, a file of a
    // few kilobytes could ask for gigabytes of region data.
    TWmfPlayer(TMetafileCanvas& canvas, std::size_t regionBudget)
        : FCanvas(canvas), FRegionBudget(regionBudget) {}
    // Plays one record. Raises EWmfRecordError (or the canvas's Exception) for a record
    // that is malformed or refused; returns Skipped for one it does not know.
    TOutcome Play(const TWmfRecord& record);

private:
    // A WMF object table entry. Regions and palettes have no EMF object: regions are
    // carried by the records that use them, palettes are not played.
    enum class TKind { Free, Unusable, Pen, Brush, Font, Palette, Region };
    struct TObject {
        TKind Kind = TKind::Free;
        std::uint32_t Emf = 0;    // pens, brushes, fonts: the EMF table index
        TLogFont Font;            // fonts
        std::vector<TRect> Rects; // regions, logical units
    };

    TOutcome PlayState(const TWmfRecord& r);
    TOutcome PlayObject(const TWmfRecord& r);
    TOutcome PlayDrawing(const TWmfRecord& r);
    TOutcome PlayBitmap(const TWmfRecord& r);

    // Objects (WmfObjects.cpp).
    std::uint16_t NewSlot();
    TObject& ObjectAt(std::uint16_t index, TKind kind);
    void Create(const TWmfRecord& r);
    void CreateFont(TObject& object, const TWmfRecord& r);
    void CreateRegion(TObject& object, const TWmfRecord& r);
    void CreateDibPatternBrush(TObject& object, const TWmfRecord& r);
    void CreatePatternBrush(TObject& object, const TWmfRecord& r);
    std::uint32_t Bitmap16Brush(const TOwnedDib& dib);
    TOutcome Select(std::uint16_t index);
    void Delete(std::uint16_t index);
    // A region's rectangles in device pixels through the mapping in force, charged to the
    // region budget.
    std::vector<std::array<std::int32_t, 4>> DeviceRects(const std::vector<TRect>& rects);

    // Text (WmfDrawing.cpp).
    void Text(TMetafileCanvas::TTextCall call, std::string_view bytes,
              const std::vector<std::int32_t>& dx);
    // Text without advances (WmfTextAdvances.cpp).
    struct TTextFace;
    using TTextFaceKey = std::tuple<std::u16string, std::uint8_t, std::uint8_t>;
    const TTextFace& TextFace(const TLogFont& font);
    std::vector<std::int32_t> DeviceAdvances(const std::u16string& text);
    std::uint8_t CharSet() const { return FFont ? FFont->CharSet : 0; }

    TMetafileCanvas& FCanvas;
    std::vector<TObject> FObjects;
    std::set<std::uint16_t> FFreeSlots; // free slots below FObjects.size()
    std::size_t FRegionBudget;
    // The device context state that only the translator keeps: the selected font, whose
    // character set decides how text bytes are read and whose face sets the advances of
    // text that comes without them; SaveDC keeps it.
    std::optional<TLogFont> FFont;
    std::vector<std::optional<TLogFont>> FSavedFonts;
    // The faces text has been shaped in, by face name, character set and style.
    // (Shared pointers: their deleter is made where the face is complete.)
    std::map<TTextFaceKey, std::shared_ptr<const TTextFace>> FTextFaces;
};

} // namespace folianth::wmf
