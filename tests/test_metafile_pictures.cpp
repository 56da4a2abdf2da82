// Metafile pictures (EMF, WMF) through the conversion driver and folianth-cli: their probe
// sizes, and the third-party fixtures of tests/fixtures/metafiles converted end to end on
// pages of their own size and on A4, as JPEGs (raster) and as vector content, checked by
// qpdf, pdfimages, pdftotext and pdftoppm renders compared with the producer's own.

#include "app/ConversionDriver.h"
#include "app/PictureRender.h"
#include "platform/PictureProbe.h"
#include "tests/support/ImageSimilarity.h"
#include "tests/support/JpegMaker.h"
#include "tests/support/QuietDriver.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WmfBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

using namespace folianth;
using namespace folianth::test;

namespace {

const std::string Fixtures = "tests/fixtures/metafiles/";

std::string Q(const std::string& s) {
    return "'" + s + "'";
}

std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// A fixture EMF with its frame (0.01 mm, left top right bottom) replaced.
std::vector<std::uint8_t> WithFrame(std::int32_t l, std::int32_t t, std::int32_t r,
                                    std::int32_t b) {
    std::vector<std::uint8_t> emf = Bytes(ReadFile(Fixtures + "libreoffice_clip.emf"));
    const std::int32_t frame[4] = {l, t, r, b};
    std::memcpy(emf.data() + 24, frame, sizeof frame);
    return emf;
}

// A plain WMF that sets the map mode (when given) and the window extent (when not zero).
std::vector<std::uint8_t> PlainWmf(int mapMode, int extX, int extY) {
    TWmfBuilder wmf;
    if (mapMode) wmf.Record(0x0103, {mapMode});
    if (extX || extY) wmf.Record(0x020C, {extY, extX});
    wmf.Record(0x0418, {0, 0, 50, 50}); // META_ELLIPSE
    return wmf.Plain();
}

} // namespace

TEST(MetafileProbe, SizesAt96PixelsPerInch) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> data;
        int width, height;
    } cases[] = {
        // 5944 x 3828 hundredths of a millimetre: 224.6 x 144.6 pixels.
        {"LibreOffice's EMF frame", Bytes(ReadFile(Fixtures + "libreoffice_clip.emf")), 225, 145},
        // 6399 x 4299: 241.9 x 162.5.
        {"Inkscape's EMF frame", Bytes(ReadFile(Fixtures + "inkscape_pen_caps.emf")), 242, 162},
        {"a frame away from the origin", WithFrame(1000, 2000, 3540, 4540), 96, 96},
        {"a turned frame keeps its size", WithFrame(2540, 2540, 0, 0), 96, 96},
        {"an empty frame is one pixel", WithFrame(0, 0, 0, 0), 1, 1},
        {"a damaged frame is scaled down whole", WithFrame(0, 0, 2540000, 1270000), 14400, 7200},
        // The bounding box 5944 x 3828 at 2540 units per inch.
        {"LibreOffice's placeable WMF", Bytes(ReadFile(Fixtures + "libreoffice_clip.wmf")), 225,
         145},
        {"a placeable box at 1440 per inch", TWmfBuilder().Placeable(-720, 0, 720, 360, 1440), 96,
         24},
        {"a placeable file of no units is one pixel", TWmfBuilder().Placeable(0, 0, 10, 10, 0), 1,
         1},
        {"a plain window extent in pixels", PlainWmf(8, 300, -200), 300, 200},
        {"a plain window extent without a map mode", PlainWmf(0, 640, 480), 640, 480},
        {"a long plain window extent is read in twips", PlainWmf(7, 2880, 1440), 192, 96},
        {"no window: only its drawing tells", PlainWmf(8, 0, 0), 0, 0},
        {"a window that its map mode ignores", PlainWmf(1, 300, 200), 0, 0},
    };
    for (const auto& c : cases) {
        const TPictureInfo info = MetafilePictureSize(c.data);
        EXPECT_EQ(info.Kind, TPictureKind::pkMetafile) << c.what;
        EXPECT_EQ((std::pair{info.Width, info.Height}), (std::pair{c.width, c.height})) << c.what;
    }
    EXPECT_THROW(MetafilePictureSize(Bytes("not a metafile at all, not even close to one")),
                 EInvalidGraphic);
}

TEST(MetafileProbe, KindsByContentAndByName) {
    ScratchDir dir;
    WriteFile(dir.Path("drawing.jpg"), ReadFile(Fixtures + "libreoffice_clip.emf"));
    WriteFile(dir.Path("drawing.bin"), ReadFile(Fixtures + "libreoffice_clip.wmf"));
    WriteFile(dir.Path("plain.dat"), PlainWmf(8, 300, 200));
    WriteFile(dir.Path("bitmap.emf"), "BM and nothing else");
    WriteFile(dir.Path("text.WMF"), "a text file named like a metafile");
    EXPECT_EQ(PictureKindOf(dir.Path("drawing.jpg")), TPictureKind::pkMetafile);
    EXPECT_EQ(PictureKindOf(dir.Path("drawing.bin")), TPictureKind::pkMetafile);
    EXPECT_EQ(PictureKindOf(dir.Path("plain.dat")), TPictureKind::pkMetafile);
    EXPECT_EQ(PictureKindOf(dir.Path("bitmap.emf")), TPictureKind::pkBitmap);
    EXPECT_EQ(PictureKindOf(dir.Path("text.WMF")), TPictureKind::pkMetafile);
    const TPictureInfo info = ProbePicture(dir.Path("drawing.jpg"));
    EXPECT_EQ((std::pair{info.Width, info.Height}), (std::pair{225, 145}));
    const std::string error = ErrorOf([&] { ProbePicture(dir.Path("text.WMF")); });
    EXPECT_EQ(error, "Not a metafile: " + dir.Path("text.WMF"));
}

namespace {

const std::string Cli = FOLIANTH_CLI;

// One line of `pdfimages -list`.
struct ListedImage {
    int page = 0, width = 0, height = 0;
    std::string encoding;
};

std::vector<ListedImage> ListImages(const std::string& pdf) {
    const CommandResult r = RunCommand("pdfimages -list " + Q(pdf));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::istringstream in(r.output);
    std::string line;
    std::getline(in, line); // heading
    std::getline(in, line); // rule
    std::vector<ListedImage> images;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ListedImage image;
        std::string num, type, colour, comp, bpc;
        if (fields >> image.page >> num >> type >> image.width >> image.height >> colour >> comp >>
            bpc >> image.encoding)
            images.push_back(image);
    }
    return images;
}

std::vector<ListedImage> OnPage(const std::vector<ListedImage>& images, int page) {
    std::vector<ListedImage> on;
    for (const ListedImage& image : images)
        if (image.page == page) on.push_back(image);
    return on;
}

// The part of page `page` that a picture's box shows (page units), `width` pixels across.
GreyImage RenderBox(const std::string& pdf, int page, double x, double y, double w, double h,
                    int width, const ScratchDir& scratch) {
    const double dpi = width * 72 / w;
    const auto pixels = [&](double units) { return std::to_string(std::lround(units * dpi / 72)); };
    const std::string p = std::to_string(page);
    std::ostringstream command;
    command << "pdftoppm -r " << dpi << " -f " << p << " -l " << p << " -x " << pixels(x) << " -y "
            << pixels(y) << " -W " << width << " -H " << pixels(h) << " -singlefile " << Q(pdf)
            << " " << Q(scratch.Path("box"));
    const CommandResult r = RunCommand(command.str());
    if (r.exitCode != 0) throw std::runtime_error("pdftoppm failed: " + r.output);
    return ToGrey(ReadNetpbm(scratch.Path("box.ppm")));
}

// The top `share` of a picture: on A4 the stamp runs across the lower part of the sheet.
GreyImage TopPart(const GreyImage& image, double share) {
    GreyImage top{image.width, int(image.height * share), {}};
    top.pixels.assign(image.pixels.begin(),
                      image.pixels.begin() + std::ptrdiff_t(top.width) * top.height);
    return top;
}

// How far a drawing shown in its box may differ from the producer's rendering of its
// frame. The box is 20 units smaller than the page: at picture size the drawing is drawn
// 9 % narrower and 14 % lower than its frame, and once scaled back to the reference its
// edges are smoothed differently than in a rendering at the frame's own proportions. The
// converter's own page of the EMF, rendered at its frame, and the same EMF in its box
// differ by 6.4 % of the ink; against LibreOffice's rendering the drawings in their boxes
// score 7.4 to 12.3. Drawings moved by a twentieth of their size score 28 and more,
// mirrored 42 and more, their clip dropped 58 (ImageSimilarity.h).
constexpr double kBoxTolerance = 15;

struct Drawing {
    const char* file;      // in tests/fixtures/metafiles
    const char* reference; // the producer's rendering of it, 200 pixels wide
};

// LibreOffice's clip drawing, as EMF and as WMF: shapes and the word "Clipped".
const Drawing kEmf = {"libreoffice_clip.emf", "libreoffice_clip.png"};
const Drawing kWmf = {"libreoffice_clip.wmf", "libreoffice_clip.wmf.png"};

struct Case {
    const char* name;
    const char* paper;
    bool vector;
    // The box of the metafile pictures (both are 225 x 145 pixels): the page itself at
    // picture size; on A4 the landscape sheet's width by 145 x 842/225 = 542.6, truncated.
    int boxWidth, boxHeight;
};

const Case kCases[] = {
    {"PictureSizeRaster", "picture", false, 225, 145},
    {"PictureSizeVector", "picture", true, 225, 145},
    {"A4Raster", "a4", false, 842, 542},
    {"A4Vector", "a4", true, 842, 542},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class MetafilePages : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(FacesInstalled({{"Liberation Sans", false, false, "fonts-liberation"}}));
    }
};

// A folder of a JPEG, an EMF and a WMF (the list takes every JPG, then EMF, then WMF),
// converted into one PDF: the kinds mix in one document whatever the mode.
TEST_P(MetafilePages, ConvertEndToEnd) {
    const Case& c = GetParam();
    ScratchDir dir, tmp;
    const std::string folder = dir.Path("pictures");
    std::filesystem::create_directory(folder);
    WriteFile(folder + "/a.jpg",
              MakeJpeg(64, 48, JpegKind::RGB, std::vector<std::uint8_t>(64 * 48 * 3, 90)));
    std::filesystem::copy_file(Fixtures + kEmf.file, folder + "/b.emf");
    std::filesystem::copy_file(Fixtures + kWmf.file, folder + "/c.wmf");
    const std::string pdf = dir.Path("out.pdf");
    // TMPDIR is watched: pictures are rendered in memory, no temporary file is left.
    const CommandResult r = RunCommand(
        "TMPDIR=" + Q(tmp.Dir().string()) + " SOURCE_DATE_EPOCH=1700000000 " + Q(Cli) + " -q -o " +
        Q(pdf) + " -p " + c.paper + " --metafiles " + (c.vector ? "vector" : "raster") +
        " --folder " + Q(folder) + " --types wmf,emf,jpg");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_TRUE(ValidPdf(pdf));
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Dir()));
    EXPECT_EQ(PdfInfoField(pdf, "Pages"), "3");

    const std::vector<ListedImage> images = ListImages(pdf);
    ASSERT_EQ(OnPage(images, 1).size(), 1u);
    EXPECT_EQ(OnPage(images, 1)[0].encoding, "jpeg");
    const std::string text = RunCommand("pdftotext -layout " + Q(pdf) + " -").output;
    std::size_t clipped = 0;
    for (std::size_t at = text.find("Clipped"); at != std::string::npos;
         at = text.find("Clipped", at + 1))
        ++clipped;
    const Drawing drawings[] = {kEmf, kWmf};
    for (int page = 2; page <= 3; ++page) {
        const Drawing& drawing = drawings[page - 2];
        SCOPED_TRACE(drawing.file);
        const std::vector<ListedImage> shown = OnPage(images, page);
        if (c.vector) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].encoding, "jpeg");
            EXPECT_EQ((std::pair{shown[0].width, shown[0].height}),
                      (std::pair{c.boxWidth, c.boxHeight}));
        }
        // The box is shown at (10, 10), 20 units smaller than it is.
        const GreyImage ours =
            RenderBox(pdf, page, 10, 10, c.boxWidth - 20, c.boxHeight - 20, 800, dir);
        const GreyImage reference = ReadGreyPicture(Fixtures + drawing.reference, dir);
        const double share = std::string(c.paper) == "a4" ? 0.8 : 1.0;
        const Similarity score = Compare(TopPart(ours, share), TopPart(reference, share));
        EXPECT_LE(score.inkDifference, kBoxTolerance)
            << score.inkDifference << "% of the ink differs (mean grey " << score.meanDifference
            << ")";
    }
    // Drawn as vectors, each drawing keeps its word as text; as pictures, neither does.
    EXPECT_EQ(clipped, c.vector ? 2u : 0u) << text;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MetafilePages, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

class SilentProgress : public TProgress {
public:
    void Start(int, const std::string&, bool) override {}
    bool StepIt(int) override { return false; }
    void Finish(bool) override {}
};

TDriverOptions Quiet(bool vector) {
    TDriverOptions o = QuietDriverOptions();
    o.VectorMetafiles = vector;
    return o;
}

} // namespace

// Separate files, stretched on A3: each metafile fills its sheet (landscape, 1190 x 842)
// as vector content in the box that its JPEG would take, and a plain WMF that states no
// window gets the size of its drawing.
TEST(MetafileDriver, SeparateVectorSheetsAndPlainWmf) {
    ScratchDir dir;
    const std::string emf = dir.Path("drawing.emf"), plain = dir.Path("plain.wmf");
    std::filesystem::copy_file(Fixtures + kEmf.file, emf);
    TWmfBuilder wmf;
    wmf.Record(0x0418,
               {40, 60, 10, 20}); // META_ELLIPSE (20, 10)-(60, 40): bottom, right, top, left
    WriteFile(plain, wmf.Plain());
    SilentProgress progress;
    TConversionDriver driver(progress, Quiet(true));
    std::filesystem::create_directory(dir.Path("out"));
    driver.WriteSeparatePdfsOnPaper({emf, plain}, psA3, 1, dir.Path("out"));
    for (const char* name : {"out/drawing.pdf", "out/plain.pdf"}) {
        ASSERT_TRUE(ValidPdf(dir.Path(name))) << name;
        EXPECT_EQ(PdfInfoField(dir.Path(name), "Page size"), "1190 x 842 pts (A3)") << name;
        EXPECT_TRUE(ListImages(dir.Path(name)).empty()) << name;
    }
    const GreyImage ours = RenderBox(dir.Path("out/drawing.pdf"), 1, 10, 10, 1170, 822, 800, dir);
    const GreyImage reference = ReadGreyPicture(Fixtures + kEmf.reference, dir);
    EXPECT_LE(Compare(TopPart(ours, 0.6), TopPart(reference, 0.6)).inkDifference, kBoxTolerance);

    // At picture size the plain file's page is its ellipse's box: 40 x 30 pixels (the
    // ellipse's right and bottom edges are left out, as the system draws it).
    driver.WriteMergedPdf({plain}, dir.Path("plain.pdf"));
    ASSERT_TRUE(ValidPdf(dir.Path("plain.pdf")));
    EXPECT_EQ(PdfInfoField(dir.Path("plain.pdf"), "Page size"), "40 x 30 pts");
}

// The preview of each kind: pictures made smaller in proportion, never larger; drawings
// fitted into the box.
TEST(MetafileDriver, PreviewsFitTheirBox) {
    ScratchDir dir;
    WriteFile(dir.Path("wide.jpg"),
              MakeJpeg(400, 100, JpegKind::RGB, std::vector<std::uint8_t>(400 * 100 * 3, 200)));
    WriteFile(dir.Path("small.jpg"),
              MakeJpeg(40, 30, JpegKind::RGB, std::vector<std::uint8_t>(40 * 30 * 3, 200)));
    const struct {
        std::string file;
        int width, height;
    } cases[] = {
        {dir.Path("wide.jpg"), 200, 50},
        {dir.Path("small.jpg"), 40, 30},
        {Fixtures + kEmf.file, 200, 128}, // 225 x 145 drawn into 200 x 200
        {Fixtures + kWmf.file, 200, 128},
    };
    for (const auto& c : cases) {
        const TBitmap preview = RenderPicturePreview(c.file, 200, 200);
        EXPECT_EQ((std::pair{preview.Width(), preview.Height()}), (std::pair{c.width, c.height}))
            << c.file;
    }
}
