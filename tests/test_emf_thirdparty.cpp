// Metafiles that other programs wrote (tests/fixtures/metafiles, made by
// tools/make-metafile-fixtures.sh), converted onto a page by our converter, rendered with
// pdftoppm and compared with the producing program's own rendering of the same file.
// Our own recorder's files only show that the converter reads what we write; these show
// that it reads what others write as they meant it.

#include "tests/support/ImageSimilarity.h"
#include "tests/support/MetafileOnPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

using namespace folianth;
using namespace folianth::test;

namespace {

struct Fixture {
    const char* name;
    // Why our conversion is known to draw this one plainly wrong, and the score it has
    // for it; nullptr when it should not. A known fault must keep its score: mended, the
    // row is to lose its fault; worse, something else has broken too.
    const char* knownFault = nullptr;
    double knownScore = 0;
};

const Fixture kFixtures[] = {
    {"inkscape_rect_fill_stroke"},
    {"inkscape_ellipse_circle"},
    {"inkscape_fill_evenodd"},
    {"inkscape_fill_nonzero"},
    {"inkscape_bezier_curves"},
    {"inkscape_pen_caps"},
    {"inkscape_pen_joins"},
    {"inkscape_pen_dashes"},
    {"inkscape_clip_path"},
    {"inkscape_transform_rotate"},
    {"inkscape_transform_scale_skew"},
    {"inkscape_transform_nested"},
    {"inkscape_solid_colours"},
    {"libreoffice_shapes"},
    {"libreoffice_ring_curve"},
    {"libreoffice_pens"},
    {"libreoffice_transform_rotate"},
};

// Test names and failure messages show the fixture's name.
void PrintTo(const Fixture& fixture, std::ostream* out) {
    *out << fixture.name;
}

// The reference pictures are 200 pixels wide; ours is drawn four times finer and scaled
// down to them, so that its edges are smoothed over as many pixels as theirs.
constexpr int kRenderWidth = 800;

class ThirdPartyMetafile : public ::testing::TestWithParam<Fixture> {};

TEST_P(ThirdPartyMetafile, LooksAsItsProducerDrawsIt) {
    const Fixture& fixture = GetParam();
    const std::string base = std::string("tests/fixtures/metafiles/") + fixture.name;
    const std::string bytes = ReadFile(base + ".emf");
    ASSERT_FALSE(bytes.empty()) << base << ".emf";

    ScratchDir scratch;
    const std::string pdf = scratch.Path("converted.pdf");
    FrameOnPage frame;
    ASSERT_TRUE(ConvertOntoPage(bytes, pdf, frame));
    ASSERT_TRUE(ValidPdf(pdf));

    const GreyImage reference = ReadGreyPicture(base + ".png", scratch);
    const Similarity score = Compare(RenderFrame(pdf, frame, kRenderWidth, scratch), reference);
    RecordProperty("inkDifference", std::to_string(score.inkDifference));
    RecordProperty("meanDifference", std::to_string(score.meanDifference));
    std::ostringstream report;
    report << fixture.name << ": " << score.inkDifference << "% of the ink differs (mean grey "
           << score.meanDifference << "), tolerance " << kSameDrawingTolerance << "%";
    if (fixture.knownFault)
        EXPECT_NEAR(score.inkDifference, fixture.knownScore, 2)
            << report.str() << "; known fault: " << fixture.knownFault;
    else
        EXPECT_LE(score.inkDifference, kSameDrawingTolerance) << report.str();
}

// A fixture the script adds must get a row, or it would never be compared. The drawings
// that come as both EMF and WMF (tools/make-text-metafile-fixtures.sh) are
// test_metafile_text_thirdparty's.
TEST(ThirdPartyMetafiles, EveryFixtureHasARow) {
    std::set<std::string> files, rows;
    for (const auto& entry : std::filesystem::directory_iterator("tests/fixtures/metafiles")) {
        std::filesystem::path wmf = entry.path();
        wmf.replace_extension(".wmf");
        if (entry.path().extension() == ".emf" && !std::filesystem::exists(wmf))
            files.insert(entry.path().stem().string());
    }
    for (const Fixture& fixture : kFixtures)
        rows.insert(fixture.name);
    EXPECT_EQ(files, rows);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ThirdPartyMetafile, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
