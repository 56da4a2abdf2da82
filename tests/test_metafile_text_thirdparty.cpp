// Text, pictures and clips as LibreOffice Draw writes them (tests/fixtures/metafiles, made
// by tools/make-text-metafile-fixtures.sh), once as EMF and once as WMF: each converted
// onto a page (the WMF through the translator, as the converter receives it), rendered
// with pdftoppm and compared with LibreOffice's own rendering of that file. The text
// drawings must also keep their words as text, in embedded faces: a conversion that draws
// the right shapes as outlines or in an unembedded face would pass the picture alone.

#include "pdf/metafile/WmfTranslator.h"
#include "tests/support/ImageSimilarity.h"
#include "tests/support/MetafileOnPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <sstream>
#include <vector>

using namespace folianth;
using namespace folianth::test;

namespace {

struct Fixture {
    const char* name; // the drawing, without extension
    bool wmf = false; // its .wmf (compared with .wmf.png) rather than its .emf
    // The words pdftotext must find on the page, one a script; empty for no text check.
    std::vector<std::string> words = {};
    // Why our conversion is known to draw this one plainly wrong and the score it has for
    // it; nullptr when it should not. A known fault must keep its score: mended, the row is
    // to lose its fault; worse, something else has broken too.
    const char* knownFault = nullptr;
    double knownScore = 0;
    // Why the reference itself cannot be met at the tolerance although our drawing shows
    // what the records say; its score is kept like a known fault's.
    const char* referenceDiffers = nullptr;
};

const std::vector<std::string> kScriptWords = {"Hello", "Καλημέρα", "Привет", "你好世界"};

// LibreOffice's own renderings of an EMF's text disagree with each other: its PDF export
// of these files, rendered by pdftoppm, differs from its PNG by 14 to 18 % of the ink
// (glyphs placed by hinted advances in one, by the records' in the other), and our
// conversion, which places each word where the record does, differs from either by about
// as much. On text the reference shows LibreOffice's layout as much as the file.
constexpr const char* kLibreOfficeLayout =
    "LibreOffice's renderings of this file differ from each other by as much (PDF export vs "
    "PNG 18 %); ours shows the same faces, sizes, lines and word widths (within 0.3 %)";

const Fixture kFixtures[] = {
    {"libreoffice_text_scripts", false, kScriptWords, nullptr, 19.3, kLibreOfficeLayout},
    {"libreoffice_text_scripts", true, kScriptWords,
     "LibreOffice draws its WMF 0.7 % smaller than the placeable header's box (its pictures "
     "and bars end 1.5 pixels short at the right edge of 200); our drawing fills the box, "
     "so its thin strokes lie a pixel from the reference's (the EMF twin's frame is read "
     "from its own device millimetres, which shrink it alike); and the words' advances, "
     "the face's in whole pixels as the system records them, differ from LibreOffice's "
     "own layout by its kerning (Κα)",
     42.6},
    {"libreoffice_text_rotated", false, {"Rotated", "Down"}, nullptr, 15.3, kLibreOfficeLayout},
    {"libreoffice_text_rotated",
     true,
     {"Rotated", "Down"},
     "as the text-scripts WMF: LibreOffice's drawing 0.7 % smaller than the box",
     20.7},
    {"libreoffice_bitmap_opaque", false},
    {"libreoffice_bitmap_opaque", true},
    // The picture with alpha is a SRCPAINT of an 8-bit RLE mask and then a SRCAND of the
    // colours: one picture with a soft mask, fading from black to clear over the bar.
    {"libreoffice_bitmap_alpha", false},
    {"libreoffice_bitmap_alpha", true},
    {"libreoffice_clip", false, {"Clipped"}},
    {"libreoffice_clip",
     true,
     {"Clipped"},
     "as the text-scripts WMF: LibreOffice's drawing 0.7 % smaller than the box, the bars' "
     "edges a pixel apart",
     8.2},
};

std::string NameOf(const Fixture& fixture) {
    return std::string(fixture.name) + (fixture.wmf ? "_wmf" : "_emf");
}

// Test names and failure messages show the fixture's name.
void PrintTo(const Fixture& fixture, std::ostream* out) {
    *out << NameOf(fixture);
}

// The reference pictures are 200 pixels wide; ours is drawn four times finer and scaled
// down to them, so that its edges are smoothed over as many pixels as theirs.
constexpr int kRenderWidth = 800;

// The enhanced metafile the converter gets for the fixture, and for a WMF the picture's
// size in pixels of the reference device, which the translation puts at the page's corner.
struct Converted {
    std::string emf;
    int width = 0, height = 0;
};

Converted EmfOf(const Fixture& fixture, const std::string& base) {
    const std::string bytes = ReadFile(base + (fixture.wmf ? ".wmf" : ".emf"));
    if (!fixture.wmf) return {bytes};
    const wmf::TWmfTranslation translation = wmf::TranslateWmf(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return {std::string(translation.Emf.begin(), translation.Emf.end()), translation.Width,
            translation.Height};
}

class ThirdPartyTextMetafile : public ::testing::TestWithParam<Fixture> {
protected:
    // The faces the drawings name resolve to these (Arial and Times New Roman to
    // Liberation, SimSun to AR PL UMing); without them the conversion would draw other
    // glyphs than the reference's.
    void SetUp() override {
        ASSERT_TRUE(FacesInstalled({{"Liberation Sans", false, false, "fonts-liberation"},
                                    {"Liberation Serif", false, false, "fonts-liberation"},
                                    {"AR PL UMing CN", false, false, "fonts-arphic-uming"}}));
    }
};

TEST_P(ThirdPartyTextMetafile, LooksAsLibreOfficeDrawsIt) {
    const Fixture& fixture = GetParam();
    const std::string base = std::string("tests/fixtures/metafiles/") + fixture.name;
    const Converted converted = EmfOf(fixture, base);
    ASSERT_FALSE(converted.emf.empty()) << base;

    ScratchDir scratch;
    const std::string pdf = scratch.Path("converted.pdf");
    // The translation's header states its device (the picture) in whole millimetres, 60
    // for a picture of 59.5: a frame measured through them would be 0.8 % too small. The
    // reference shows the placeable header's box, which the picture's pixels cover.
    FrameOnPage frame;
    if (fixture.wmf) frame = {0, 0, converted.width * 0.75, converted.height * 0.75};
    ASSERT_TRUE(ConvertOntoPage(converted.emf, pdf, frame));
    ASSERT_TRUE(ValidPdf(pdf));

    const GreyImage reference =
        ReadGreyPicture(base + (fixture.wmf ? ".wmf.png" : ".png"), scratch);
    const Similarity score = Compare(RenderFrame(pdf, frame, kRenderWidth, scratch), reference);
    RecordProperty("inkDifference", std::to_string(score.inkDifference));
    RecordProperty("meanDifference", std::to_string(score.meanDifference));
    std::ostringstream report;
    report << NameOf(fixture) << ": " << score.inkDifference << "% of the ink differs (mean grey "
           << score.meanDifference << "), tolerance " << kSameDrawingTolerance << "%";
    if (fixture.knownFault)
        EXPECT_NEAR(score.inkDifference, fixture.knownScore, 2)
            << report.str() << "; known fault: " << fixture.knownFault;
    else if (fixture.referenceDiffers)
        EXPECT_NEAR(score.inkDifference, fixture.knownScore, 2)
            << report.str() << "; the reference differs: " << fixture.referenceDiffers;
    else
        EXPECT_LE(score.inkDifference, kSameDrawingTolerance) << report.str();

    if (fixture.words.empty()) return;
    // In content order (-raw), so that a turned word comes out whole rather than cut into
    // the letters that happen to share a line of the page.
    const CommandResult text = RunCommand("pdftotext -raw -enc UTF-8 '" + pdf + "' -");
    ASSERT_EQ(text.exitCode, 0) << text.output;
    for (const std::string& word : fixture.words)
        EXPECT_NE(text.output.find(word), std::string::npos)
            << NameOf(fixture) << ": no \"" << word << "\" in the page's text:\n"
            << text.output;
    // pdffonts: a header of two lines, then one line a face, "yes"/"no" in the emb column.
    const CommandResult fonts = RunCommand("pdffonts '" + pdf + "'");
    ASSERT_EQ(fonts.exitCode, 0) << fonts.output;
    std::istringstream lines(fonts.output);
    std::string line;
    int faces = 0;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2 || line.empty()) continue;
        ++faces;
        // The columns name type, encoding, emb, sub, uni, object, id: emb is the fifth
        // field from the end.
        std::istringstream fields(line);
        std::vector<std::string> columns;
        for (std::string field; fields >> field;)
            columns.push_back(field);
        ASSERT_GE(columns.size(), 5u) << line;
        EXPECT_EQ(columns[columns.size() - 5], "yes") << "a face not embedded: " << line;
    }
    EXPECT_GE(faces, 1) << fonts.output;
}

// Every drawing the script makes comes as EMF and WMF, and each must get its rows, or it
// would never be compared.
TEST(ThirdPartyTextMetafiles, EveryFixtureHasItsRows) {
    std::set<std::string> files, rows;
    for (const auto& entry : std::filesystem::directory_iterator("tests/fixtures/metafiles"))
        if (entry.path().extension() == ".wmf") {
            files.insert(entry.path().stem().string() + "_emf");
            files.insert(entry.path().stem().string() + "_wmf");
        }
    for (const Fixture& fixture : kFixtures)
        rows.insert(NameOf(fixture));
    EXPECT_EQ(files, rows);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ThirdPartyTextMetafile, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             return NameOf(info.param);
                         });

} // namespace
