// Metafiles that other programs wrote (tests/fixtures/metafiles, made by
// tools/make-metafile-fixtures.sh), converted onto a page by our converter, rendered with
// pdftoppm and compared with the producing program's own rendering of the same file.
// Our own recorder's files only show that the converter reads what we write; these show
// that it reads what others write as they meant it.

#include "pdf/PDFDocument.h"
#include "pdf/metafile/EMWParser.h"
#include "pdf/metafile/EmfReader.h"
#include "pdf/page/PDFPage.h"
#include "tests/support/ImageSimilarity.h"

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

// The frame of a metafile in the page units of a conversion at 72 units per inch.
//
// The converter takes a pixel of the metafile's reference device for 1/96 inch, as on the
// canvas it serves; a file recorded for another device (Inkscape's has 1200 pixels per
// inch) is drawn larger by the ratio, the whole picture alike. The page is therefore
// measured in the file's own device pixels: its frame (0.01 mm) times the device's
// pixels per millimetre, at 0.75 points a pixel.
struct FrameOnPage {
    double left, top, width, height;
};

FrameOnPage FrameOf(const emf::TEmfHeader& h) {
    const double xPixelsPerMm = double(h.DeviceWidth) / h.DeviceWidthMm;
    const double yPixelsPerMm = double(h.DeviceHeight) / h.DeviceHeightMm;
    const auto points = [](double hundredthsMm, double pixelsPerMm) {
        return hundredthsMm / 100 * pixelsPerMm * 0.75;
    };
    // The frame's edges are inclusive.
    return {points(h.Frame.Left, xPixelsPerMm), points(h.Frame.Top, yPixelsPerMm),
            points(h.Frame.Right - h.Frame.Left + 1, xPixelsPerMm),
            points(h.Frame.Bottom - h.Frame.Top + 1, yPixelsPerMm)};
}

// The frame's part of page 1, `width` pixels across. The page itself is whole points, so
// the frame is cut out of the rendering rather than made the page.
GreyImage RenderFrame(const std::string& pdf, const FrameOnPage& frame, int width,
                      const ScratchDir& scratch) {
    const double dpi = width * 72 / frame.width;
    const auto pixels = [&](double points) {
        return std::to_string(std::lround(points * dpi / 72));
    };
    std::ostringstream command;
    command << "pdftoppm -r " << dpi << " -x " << pixels(frame.left) << " -y " << pixels(frame.top)
            << " -W " << width << " -H " << pixels(frame.height) << " -singlefile '" << pdf << "' '"
            << scratch.Path("frame") << "'";
    const CommandResult r = RunCommand(command.str());
    if (r.exitCode != 0) throw std::runtime_error("pdftoppm failed: " + r.output);
    return ToGrey(ReadNetpbm(scratch.Path("frame.ppm")));
}

class ThirdPartyMetafile : public ::testing::TestWithParam<Fixture> {};

TEST_P(ThirdPartyMetafile, LooksAsItsProducerDrawsIt) {
    const Fixture& fixture = GetParam();
    const std::string base = std::string("tests/fixtures/metafiles/") + fixture.name;
    const std::string bytes = ReadFile(base + ".emf");
    ASSERT_FALSE(bytes.empty()) << base << ".emf";
    const emf::TEmfReader metafile(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    const FrameOnPage frame = FrameOf(metafile.Header());
    ASSERT_GE(frame.left, 0);
    ASSERT_GE(frame.top, 0);

    ScratchDir scratch;
    const std::string pdf = scratch.Path("converted.pdf");
    {
        TPDFDocument doc;
        doc.SetFileName(pdf);
        doc.BeginDoc();
        TPDFPage& page = *doc.CurrentPage();
        page.SetWidth(int(std::ceil(frame.left + frame.width)));
        page.SetHeight(int(std::ceil(frame.top + frame.height)));
        TEMWParser parser(page);
        parser.LoadMetafile(metafile);
        const emf::TPointL size = parser.GetMetafileSize();
        EXPECT_TRUE(size.X >= 1 && size.Y >= 1) << "a page would not convert this drawing";
        parser.Execute();
        doc.EndDoc();
    }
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

// A fixture the script adds must get a row, or it would never be compared.
TEST(ThirdPartyMetafiles, EveryFixtureHasARow) {
    std::set<std::string> files, rows;
    for (const auto& entry : std::filesystem::directory_iterator("tests/fixtures/metafiles"))
        if (entry.path().extension() == ".emf") files.insert(entry.path().stem().string());
    for (const Fixture& fixture : kFixtures)
        rows.insert(fixture.name);
    EXPECT_EQ(files, rows);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ThirdPartyMetafile, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
