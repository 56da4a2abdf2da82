// The metafile converter's bitmap records. Metafiles are recorded with the canvas (whose
// StretchDIBits writes 24-bit and 1-bit DIBs); the other records and DIB forms are built
// here field by field and added to a recorded metafile. The pages' content lines, the
// image objects in the written PDF, pdfimages' list and pdftoppm's render are checked.

#include "pdf/PDFDocument.h"
#include "pdf/images/PDFImage.h"
#include "pdf/metafile/EMWParser.h"
#include "pdf/page/PDFPage.h"
#include "platform/EmfFormat.h"
#include "platform/EmfWriter.h"
#include "platform/Metafile.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/EmfRefill.h"
#include "tests/support/JpegMaker.h"
#include "tests/support/PdfImages.h"
#include "tests/support/RunningDocument.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>

using namespace folianth;
using namespace folianth::test;
namespace emf = folianth::emf;

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

constexpr TColor Red = RGBColor(255, 0, 0), Green = RGBColor(0, 255, 0), Blue = RGBColor(0, 0, 255),
                 Yellow = RGBColor(255, 255, 0), Black = RGBColor(0, 0, 0),
                 White = RGBColor(255, 255, 255);

// A DIB as records carry it: the info part (header, masks, colour table) and the bits.
struct Dib {
    Bytes info, bits;
};

// The DIB of a BMP file of the variant: what follows the file header, split at the pixels.
Dib MakeDib(const TBitmap& picture, const BmpVariant& variant) {
    // BuildBmp writes a whole BMP file: a 14-byte file header, then the DIB that records carry.
    const std::string file = BuildBmp(picture, variant);
    std::uint32_t pixels;
    // The four bytes at offset 10 of the file header give where the pixels start, counted from the
    // start of the file. The info part is therefore everything from byte 14 up to there, which
    // includes any masks and colour table.
    std::memcpy(&pixels, file.data() + 10, 4);
    return {Bytes(file.begin() + 14, file.begin() + pixels),
            Bytes(file.begin() + pixels, file.end())};
}

// 24 bits per pixel and no colour table. A Quarters row is 8 x 3 = 24 bytes, already a multiple of
// four, so the bits come to 8 x 24 = 192 bytes.
const BmpVariant Rgb24{"24 bits", 24};

// `colours` by row, top row first.
TBitmap Picture(const std::vector<std::vector<TColor>>& colours) {
    // The width is taken from the first row, so every row must be at least as long.
    TBitmap bmp(int(colours[0].size()), int(colours.size()), TPixelFormat::pf24bit);
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.SetPixel(x, y, colours[std::size_t(y)][std::size_t(x)]);
    return bmp;
}

// 8 x 8: red, green over blue, yellow, in 4 x 4 quarters.
TBitmap Quarters() {
    TBitmap bmp(8, 8, TPixelFormat::pf24bit);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            bmp.SetPixel(x, y, y < 4 ? (x < 4 ? Red : Green) : (x < 4 ? Blue : Yellow));
    return bmp;
}

struct Point {
    std::int32_t x = 0, y = 0;
};
struct Box {
    // A right and bottom of -1 make the default box empty, since right falls before left; the
    // cases "without bounds" rely on this. Boxes that are set are inclusive, so {0, 0, 7, 7}
    // covers 8 x 8 pixels.
    std::int32_t left = 0, top = 0, right = -1, bottom = -1;
};

// Writes a DIB's place as four fields: header offset, header size, bits offset and bits size, with
// offsets counted from the record's start. The bits sit right after the header. For example, with
// a 100-byte fixed part and a 40-byte header, the header is at 100 and the bits at 140. Without a
// DIB all four fields are zero.
void PutDibPlace(emf::TRecordBuilder& r, std::uint32_t fixedSize, const Dib* dib) {
    if (!dib) {
        r.U32(0).U32(0).U32(0).U32(0);
        return;
    }
    const auto infoSize = std::uint32_t(dib->info.size());
    r.U32(fixedSize).U32(infoSize).U32(fixedSize + infoSize).U32(std::uint32_t(dib->bits.size()));
}

// BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND, TRANSPARENTBLT.
struct Blt {
    // The type picks the layout Record(const Blt&) writes. BITBLT stops after the source DIB's
    // place, MASKBLT adds the mask fields, and every other type adds the source size.
    std::uint32_t type = emf::EMR_BITBLT;
    Box bounds;
    Point dest, size;
    std::uint32_t operation = emf::SRCCOPY; // or blend function, or transparent colour
    Point source, sourceSize;
    const Dib* dib = nullptr;
    std::uint32_t usage = emf::DIB_RGB_COLORS;
    // Six floats in the order Record writes them; the default leaves the source origin untouched.
    // SourceRectanglesAndMirrors gives {0.1, 0, 0, 0.1, 1, 1}, which takes origin (30, 30) to 30 x
    // 0.1 + 1 = 4 each way.
    std::array<float, 6> sourceTransform{1, 0, 0, 1, 0, 0};
    const Dib* mask = nullptr; // MASKBLT's
    // Where the mask is read from. With origin (2, 0), the picture's first column takes the mask's
    // third.
    Point maskOrigin;
    // Each setter returns the builder, so a whole record is written as one chained expression.
    Blt& Type(std::uint32_t v) { return type = v, *this; }
    Blt& Bounds(Box v) { return bounds = v, *this; }
    Blt& Dest(Point v) { return dest = v, *this; }
    Blt& Size(Point v) { return size = v, *this; }
    Blt& Operation(std::uint32_t v) { return operation = v, *this; }
    Blt& Source(Point v) { return source = v, *this; }
    Blt& SourceSize(Point v) { return sourceSize = v, *this; }
    Blt& With(const Dib* v) { return dib = v, *this; }
    Blt& SourceTransform(std::array<float, 6> v) { return sourceTransform = v, *this; }
    Blt& Mask(const Dib* v, Point origin) { return mask = v, maskOrigin = origin, *this; }
};

Bytes Record(const Blt& b) {
    // The number of bytes before the first DIB, which PutDibPlace's offsets count from. Any type
    // other than BITBLT and MASKBLT gets 108, so STRETCHBLT, ALPHABLEND and TRANSPARENTBLT share
    // one fixed size here.
    const std::uint32_t fixed = b.type == emf::EMR_BITBLT    ? 100
                                : b.type == emf::EMR_MASKBLT ? 128
                                                             : 108;
    emf::TRecordBuilder r(b.type);
    // Fields go out in this order: bounds, destination corner, destination size, operation, source
    // corner, then the source transform. This order and the fixed sizes above must agree, or every
    // DIB offset points into the wrong bytes.
    r.Rect(b.bounds.left, b.bounds.top, b.bounds.right, b.bounds.bottom)
        .I32(b.dest.x)
        .I32(b.dest.y)
        .I32(b.size.x)
        .I32(b.size.y)
        .U32(b.operation)
        .I32(b.source.x)
        .I32(b.source.y);
    for (float m : b.sourceTransform)
        r.F32(m);
    r.U32(0xFFFFFF).U32(b.usage);
    PutDibPlace(r, fixed, b.dib);
    // The mask's DIB follows the source DIB's header and bits. For Quarters at 24 bits in a
    // MASKBLT that is 128 + 40 + 192 = 360.
    const std::uint32_t maskAt =
        fixed + (b.dib ? std::uint32_t(b.dib->info.size() + b.dib->bits.size()) : 0);
    if (b.type == emf::EMR_MASKBLT) {
        // The mask's usage is always DIB_RGB_COLORS. A MASKBLT built without a mask still gets the
        // origin fields, then four zeros from PutDibPlace.
        r.I32(b.maskOrigin.x).I32(b.maskOrigin.y).U32(emf::DIB_RGB_COLORS);
        PutDibPlace(r, maskAt, b.mask);
    } else if (b.type != emf::EMR_BITBLT) {
        r.I32(b.sourceSize.x).I32(b.sourceSize.y);
    }
    // The DIB bytes are appended in the order the offsets assume: source header, source bits, then
    // the mask's header and bits.
    if (b.dib) r.Bytes(b.dib->info).Bytes(b.dib->bits);
    if (b.mask) r.Bytes(b.mask->info).Bytes(b.mask->bits);
    return r.Take();
}

// STRETCHDIBITS and SETDIBITSTODEVICE.
struct DibRecord {
    // STRETCHDIBITS is the default. SETDIBITSTODEVICE writes a start scan and a scan count where
    // STRETCHDIBITS writes the operation and destination size, so Size and Operation have no
    // effect on it.
    std::uint32_t type = emf::EMR_STRETCHDIBITS;
    Box bounds;
    Point dest, source, sourceSize, size;
    const Dib* dib = nullptr;
    std::uint32_t usage = emf::DIB_RGB_COLORS;
    std::uint32_t operation = emf::SRCCOPY;
    // In SetDIBitsToDeviceTakesTheScansItHas, start 0 with 4 scans goes with bits that hold only
    // the bottom four rows of an 8-row picture.
    std::uint32_t startScan = 0, scans = 0;
    DibRecord& Type(std::uint32_t v) { return type = v, *this; }
    DibRecord& Bounds(Box v) { return bounds = v, *this; }
    DibRecord& Dest(Point v) { return dest = v, *this; }
    DibRecord& SourceSize(Point v) { return sourceSize = v, *this; }
    DibRecord& Size(Point v) { return size = v, *this; }
    DibRecord& With(const Dib* v) { return dib = v, *this; }
    DibRecord& Usage(std::uint32_t v) { return usage = v, *this; }
    DibRecord& Operation(std::uint32_t v) { return operation = v, *this; }
    DibRecord& StartScan(std::uint32_t v) { return startScan = v, *this; }
    DibRecord& Scans(std::uint32_t v) { return scans = v, *this; }
};

Bytes Record(const DibRecord& d) {
    const bool stretch = d.type == emf::EMR_STRETCHDIBITS;
    // STRETCHDIBITS has four more fixed bytes. After usage it writes three words (operation and
    // two sizes), where SETDIBITSTODEVICE writes two (start and count).
    const std::uint32_t fixed = stretch ? 80 : 76;
    emf::TRecordBuilder r(d.type);
    // Counting the eight bytes of type and size before the bounds, the DIB place starts 8 + 16 +
    // 24 = 48 bytes in. The header offset is therefore at 48, header size at 52, bits offset at
    // 56, bits size at 60 and usage at 64. These are the offsets ABrokenRecordCostsOnlyItself
    // overwrites.
    r.Rect(d.bounds.left, d.bounds.top, d.bounds.right, d.bounds.bottom)
        .I32(d.dest.x)
        .I32(d.dest.y)
        .I32(d.source.x)
        .I32(d.source.y)
        .I32(d.sourceSize.x)
        .I32(d.sourceSize.y);
    PutDibPlace(r, fixed, d.dib);
    r.U32(d.usage);
    if (stretch)
        r.U32(d.operation).I32(d.size.x).I32(d.size.y);
    else
        r.U32(d.startScan).U32(d.scans);
    if (d.dib) r.Bytes(d.dib->info).Bytes(d.dib->bits);
    return r.Take();
}

// A metafile of what `draw` records, followed by `records`.
Bytes Metafile(const std::vector<Bytes>& records,
               const std::function<void(TMetafileCanvas&)>& draw = {}) {
    // At Px's 0.75 page units a pixel, 1123 pixels come to 842 units, the page height that Shown
    // turns y over with.
    TMetafile metafile(793, 1123);
    {
        // The canvas lives in its own scope, so it is gone before the metafile's bytes are read.
        TMetafileCanvas canvas(metafile);
        // Without draw, the metafile holds only what a canvas that drew nothing records.
        if (draw) draw(canvas);
    }
    Bytes bytes = metafile.Bytes();
    Bytes eof(bytes.end() - 20, bytes.end()); // EMR_EOF is the last record, 20 bytes
    // Added records must come before EMR_EOF, so the end record is cut off here and put back after
    // them.
    bytes.resize(bytes.size() - 20);
    std::uint32_t count;
    // The header's record count and total byte size are read here and written back after the
    // splice, so the header still describes the longer file.
    std::memcpy(&count, &bytes[emf::HeaderRecordsOffset], 4);
    for (const Bytes& record : records)
        bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.insert(bytes.end(), eof.begin(), eof.end());
    count += std::uint32_t(records.size());
    const auto size = std::uint32_t(bytes.size());
    std::memcpy(&bytes[emf::HeaderRecordsOffset], &count, 4);
    std::memcpy(&bytes[emf::HeaderBytesOffset], &size, 4);
    return bytes;
}

// A document whose first page received a metafile.
struct Converted : RunningDocument {
    // The JPEG choice is made before the parser runs, because images are made while the records
    // play. The parser draws into the document's first page.
    explicit Converted(const Bytes& metafile, bool jpeg = false) {
        doc.SetEMFImageAsJpeg(jpeg);
        TEMWParser parser(page());
        parser.LoadMetafile(metafile);
        parser.Execute();
    }
    // The content lines after the conversion's round line caps.
    Lines Content() {
        Lines lines = Drawn();
        lines.erase(lines.begin()); // "1 J"
        return lines;
    }
    // Counts every image object in the document, including masks and soft masks.
    int Images() { return doc.Images().Count(); }
};

// The lines of ShowImage(index, x, y, w, h) on a fresh A4 page at 72 units per inch.
Lines Shown(int index, double x, double y, double w, double h) {
    // ShowImage's y runs down from the top, while the PDF's y runs up, so the picture's lower edge
    // is 842 - y - h. For bounds 10..19, x, y, w and h are each 7.5, so the lower edge is 842 -
    // 7.5 - 7.5 = 827.
    return {"q", "1 0 0 1 " + FormatReal(x) + " " + FormatReal(842 - y - h) + " cm",
            FormatReal(w) + " 0 0 " + FormatReal(h) + " 0 0 cm",
            "/Im" + std::to_string(index) + " Do", "Q"};
}

// A reference-device pixel is 0.75 page units.
double Px(double v) {
    return v * 0.75;
}

// The RGB samples of the first image with `key` in its dictionary, as colours top-down.
std::vector<TColor> Samples(const std::string& pdf, const std::string& key = "/DeviceRGB") {
    // Only the first stream whose dictionary holds the key is inflated. Its bytes are read three
    // at a time, and a trailing one or two bytes are dropped.
    const std::string data = Inflate(StreamWithKey(ReadFile(pdf), key));
    std::vector<TColor> colours;
    for (std::size_t i = 0; i + 2 < data.size(); i += 3)
        colours.push_back(
            RGBColor(std::uint8_t(data[i]), std::uint8_t(data[i + 1]), std::uint8_t(data[i + 2])));
    return colours;
}

// Row by row from the top, the same order Samples gives, so the two can be compared directly.
std::vector<TColor> Pixels(const TBitmap& bmp) {
    std::vector<TColor> colours;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            colours.push_back(bmp.Pixel(x, y));
    return colours;
}

} // namespace

// --- DIB forms ----------------------------------------------------------------------------------

// Every form of DIB a metafile carries gives the picture's own pixels, in an 8-bit RGB
// image of the source size (two-colour DIBs give a fax image, checked on the render
// below).
TEST(EmfBitmaps, EveryDibFormGivesItsPixels) {
    // At 13 pixels of 3 bytes, a row needs 39 bytes, which a 24-bit DIB pads to 40.
    TBitmap picture(13, 5, TPixelFormat::pf24bit); // odd width: rows are padded
    const TColor colours[] = {
        Black, White, Red, Green, Blue, Yellow, RGBColor(128, 64, 32), RGBColor(90, 40, 140)};
    // The colour index is (x / 2 + 3y) mod 8. Neighbouring columns share a colour and each row
    // starts three colours on, so all eight colours appear and no two rows match.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x)
            picture.SetPixel(x, y, colours[(x / 2 + y * 3) % 8]);
    for (const BmpVariant& v : BmpVariants()) {
        // Two-colour variants become fax images with no DeviceRGB stream, so Samples would find
        // nothing to read for them.
        if (v.bitCount == 1) continue;
        const Dib dib = MakeDib(picture, v);
        // Inclusive bounds 0..12 by 0..4 give 13 x 5, the picture's own size, so no stretching is
        // asked for.
        Converted c(Metafile({Record(
            DibRecord().Bounds({0, 0, 12, 4}).SourceSize({13, 5}).Size({13, 5}).With(&dib))}));
        ASSERT_EQ(c.Images(), 1) << v.name;
        const TPDFImage& image = c.doc.Images().Items(0);
        EXPECT_EQ(image.Width(), 13) << v.name;
        EXPECT_EQ(image.Height(), 5) << v.name;
        EXPECT_EQ(image.Compression(), icFlate) << v.name;
        const std::string pdf = c.Finish();
        std::vector<TColor> expected;
        // Each expected sample is passed through ExpectedColour for the variant, rather than being
        // the picture's colour as it stands.
        for (TColor colour : Pixels(picture))
            expected.push_back(ExpectedColour(colour, v));
        EXPECT_EQ(Samples(pdf), expected) << v.name;
    }
}

// A colour table of palette indexes (DIB_PAL_COLORS) refers to the default palette.
TEST(EmfBitmaps, PaletteIndexesTakeTheDefaultPalette) {
    // 2 x 1, 8 bits: a table of two indexes, 13 (red) and 14 (green), then the pixels 0, 1.
    Dib dib;
    dib.info = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0};
    // Only the first sixteen header bytes are given. Growing to 40 zero-fills the rest, which
    // leaves compression at 0, uncompressed.
    dib.info.resize(40, 0);
    dib.info[32] = 2; // two entries used
    // Under DIB_PAL_COLORS each table entry is a 16-bit index, two bytes apiece, not a four-byte
    // colour.
    dib.info.insert(dib.info.end(), {13, 0, 14, 0});
    // One row of two pixel bytes, padded to the four a DIB row must fill.
    dib.bits = {0, 1, 0, 0};
    Converted c(Metafile({Record(DibRecord()
                                     .Bounds({0, 0, 1, 0})
                                     .SourceSize({2, 1})
                                     .Size({2, 1})
                                     .With(&dib)
                                     .Usage(emf::DIB_PAL_COLORS))}));
    EXPECT_EQ(Samples(c.Finish()), (std::vector<TColor>{Red, Green}));
}

// A DIB meant for a printer may carry a JPEG file as its bits.
TEST(EmfBitmaps, JpegBits) {
    // Top half red and bottom half blue, as RGB triples row by row.
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            samples.insert(samples.end(),
                           {std::uint8_t(y < 8 ? 255 : 0), 0, std::uint8_t(y < 8 ? 0 : 255)});
    const std::string jpeg = MakeJpeg(16, 16, JpegKind::RGB, samples);
    Dib dib;
    dib.info = {40, 0, 0, 0, 16, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 4}; // BI_JPEG
    dib.info.resize(40, 0);
    // The whole JPEG file goes in as the bits, so its length becomes the record's bits size.
    dib.bits.assign(jpeg.begin(), jpeg.end());
    Converted c(Metafile({Record(
        DibRecord().Bounds({0, 0, 15, 15}).SourceSize({16, 16}).Size({16, 16}).With(&dib))}));
    ASSERT_EQ(c.Images(), 1);
    const std::vector<TColor> pixels = Samples(c.Finish());
    ASSERT_EQ(pixels.size(), 256u);
    // JPEG loses detail, so each channel is compared with a tolerance under 16 instead of exactly.
    const auto near = [](TColor a, TColor b) {
        return std::abs(GetRValue(a) - GetRValue(b)) < 16 &&
               std::abs(GetGValue(a) - GetGValue(b)) < 16 &&
               std::abs(GetBValue(a) - GetBValue(b)) < 16;
    };
    // Sample 0 is the top-left pixel and sample 255 the bottom-right, so this also checks the
    // picture comes out the right way up.
    EXPECT_TRUE(near(pixels[0], Red));
    EXPECT_TRUE(near(pixels[255], Blue));
}

// --- placement --------------------------------------------------------------------------------

TEST(EmfBitmaps, PicturesGoWhereTheRecordsSay) {
    const Dib dib = MakeDib(Quarters(), Rgb24);
    // In turn, the cases check that a BITBLT's bounds win over its 8 x 8 size (giving 10 x 10),
    // that ALPHABLEND takes one pixel less each way, and that records without bounds fall back to
    // their destination. Zero sizes, and operations that keep the page, draw nothing.
    const struct {
        const char* name;
        Bytes record;
        Lines expected;
    } cases[] = {
        // Bounds are inclusive: (10, 10, 19, 19) is 10 x 10 pixels.
        {"BITBLT on its bounds",
         Record(Blt().Bounds({10, 10, 19, 19}).Dest({10, 10}).Size({8, 8}).With(&dib)),
         Shown(0, Px(10), Px(10), Px(10), Px(10))},
        {"ALPHABLEND on its bounds less the far pixels",
         Record(Blt()
                    .Type(emf::EMR_ALPHABLEND)
                    .Bounds({10, 10, 19, 19})
                    .Dest({10, 10})
                    .Size({8, 8})
                    .Operation(0x00FF0000)
                    .SourceSize({8, 8}) // constant alpha 255
                    .With(&dib)),
         Shown(0, Px(10), Px(10), Px(9), Px(9))},
        {"STRETCHDIBITS stretched over its bounds",
         Record(DibRecord()
                    .Bounds({100, 50, 259, 129})
                    .Dest({100, 50})
                    .SourceSize({8, 8})
                    .Size({160, 80})
                    .With(&dib)),
         Shown(0, Px(100), Px(50), Px(160), Px(80))},
        {"STRETCHDIBITS without bounds: its destination",
         Record(DibRecord().Dest({100, 50}).SourceSize({8, 8}).Size({160, 80}).With(&dib)),
         Shown(0, Px(100), Px(50), Px(160), Px(80))},
        {"STRETCHDIBITS without bounds and of no size",
         Record(DibRecord().Dest({100, 50}).SourceSize({8, 8}).Size({0, 80}).With(&dib)),
         {}},
        {"SETDIBITSTODEVICE: the bounds' corner, one pixel a pixel",
         Record(DibRecord()
                    .Type(emf::EMR_SETDIBITSTODEVICE)
                    .Bounds({30, 40, 37, 47})
                    .Dest({30, 40})
                    .SourceSize({8, 8})
                    .With(&dib)
                    .Scans(8)),
         Shown(0, Px(30), Px(40), Px(8), Px(8))},
        {"BITBLT with an operation that keeps the page",
         Record(Blt()
                    .Bounds({10, 10, 19, 19})
                    .Dest({10, 10})
                    .Size({8, 8})
                    .Operation(0x00AA0029)
                    .With(&dib)),
         {}},
        {"BITBLT of no size",
         Record(Blt().Bounds({10, 10, 19, 19}).Dest({10, 10}).Size({0, 8}).With(&dib)),
         {}},
    };
    for (const auto& c : cases) {
        Converted converted(Metafile({c.record}));
        EXPECT_EQ(converted.Content(), c.expected) << c.name;
        // Each case converts on its own, so its picture, if any, is image 0. A case that draws
        // nothing must also leave no image object behind.
        EXPECT_EQ(converted.Images(), c.expected.empty() ? 0 : 1) << c.name;
    }
}

// The source rectangle: counted from the top-left pixel in the blt records, from the
// bottom-left in the DIB records (whose bottom-up rows start at the bottom); a destination
// that runs against the source mirrors the picture.
TEST(EmfBitmaps, SourceRectanglesAndMirrors) {
    const Dib dib = MakeDib(Quarters(), Rgb24);
    // A quarter of the 8 x 8 picture is 16 pixels of one colour.
    const std::vector<TColor> red(16, Red), blue(16, Blue), yellow(16, Yellow);
    const struct {
        const char* name;
        Bytes record;
        std::vector<TColor> expected;
    } cases[] = {
        {"BITBLT from (4, 4): the bottom-right quarter",
         Record(Blt().Bounds({0, 0, 3, 3}).Size({4, 4}).Source({4, 4}).With(&dib)), yellow},
        {"BITBLT through its source transform: origin (30, 30) and extent 40 scaled by 0.1, "
         "moved by (1, 1)",
         Record(Blt()
                    .Bounds({0, 0, 39, 39})
                    .Size({40, 40})
                    .Source({30, 30})
                    .SourceTransform({0.1f, 0, 0, 0.1f, 1, 1})
                    .With(&dib)),
         yellow},
        {"STRETCHBLT from (0, 0), 4 x 4: the top-left quarter",
         Record(Blt()
                    .Type(emf::EMR_STRETCHBLT)
                    .Bounds({0, 0, 39, 39})
                    .Size({40, 40})
                    .SourceSize({4, 4})
                    .With(&dib)),
         red},
        {"STRETCHDIBITS from (0, 0), 4 x 4: the bottom-left quarter",
         Record(DibRecord().Bounds({0, 0, 3, 3}).SourceSize({4, 4}).Size({4, 4}).With(&dib)), blue},
        {"TRANSPARENTBLT from (0, 4) stretched to 8 x 8: the bottom-left quarter",
         Record(Blt()
                    .Type(emf::EMR_TRANSPARENTBLT)
                    .Bounds({0, 0, 7, 7})
                    .Size({8, 8})
                    .Operation(0x00FF00FF)
                    .Source({0, 4}) // magenta: none of the picture
                    .SourceSize({4, 4})
                    .With(&dib)),
         std::vector<TColor>(64, Blue)},
        {"STRETCHDIBITS upside down: destination height negative",
         Record(DibRecord()
                    .Bounds({0, 0, 7, 7})
                    .Dest({0, 8})
                    .SourceSize({8, 8})
                    .Size({8, -8})
                    .With(&dib)),
         Pixels(Picture({{Blue, Blue, Blue, Blue, Yellow, Yellow, Yellow, Yellow}}))},
    };
    for (const auto& c : cases) {
        Converted converted(Metafile({c.record}));
        const std::vector<TColor> samples = Samples(converted.Finish());
        // The mirrored case checks only its top row and last sample. With height -8 from y = 8,
        // the top row shows the picture's bottom row (four blue, then four yellow), and the last
        // sample, bottom right, is the picture's top-right green.
        if (std::string(c.name).find("upside down") != std::string::npos) {
            ASSERT_EQ(samples.size(), 64u);
            // The top row now shows the picture's bottom row.
            EXPECT_EQ(std::vector<TColor>(samples.begin(), samples.begin() + 8), c.expected)
                << c.name;
            EXPECT_EQ(samples[63], Green) << c.name;
            continue;
        }
        EXPECT_EQ(samples, c.expected) << c.name;
    }
}

// Under a world transform that turns, the picture turns with it: here a quarter turn
// clockwise on the page, so the picture's top edge stands on the right.
TEST(EmfBitmaps, PicturesTurnWithTheWorld) {
    // Two rows: red, red, green, green over blue, blue, yellow, yellow.
    const TBitmap picture = Picture({{Red, Red, Green, Green}, {Blue, Blue, Yellow, Yellow}});
    RunningDocument r;
    {
        TEMWParser parser(r.page());
        parser.LoadMetafile(Metafile({}, [&](TMetafileCanvas& canvas) {
            // The transform maps a point to x' = 200 - y and y' = x + 100. The source's top edge,
            // y = 0, therefore lands at x' = 200, the right-hand side.
            canvas.SetWorldTransform({0, 1, -1, 0, 200, 100});
            canvas.StretchDIBits(0, 0, 80, 40, picture); // pixels 160..200 by 100..180
        }));
        parser.Execute();
    }
    const Lines content = r.Drawn();
    // 30 and 60 are the 40- and 80-pixel sides at 0.75 units a pixel. 120 is pixel 160, and 767 is
    // 842 - 75, pixel 100 turned over.
    const Lines expected = {
        "q", "0 -60 30 0 120 767 cm", "q", "1 0 0 1 0 0 cm", "1 0 0 1 0 0 cm", "/Im0 Do", "Q", "Q"};
    // The turned picture is the last thing drawn, so its eight lines end the content.
    EXPECT_EQ(Lines(content.end() - 8, content.end()), expected);
    const std::string pdf = r.Finish();
    ASSERT_TRUE(ValidPdf(pdf));
    const Raster page = RenderPage(pdf, 1, 72, r.scratch);
    // At 72 dpi the picture covers x 120..150 and y 75..135 from the top-left. x 142 lies in
    // 135..150, the picture's top row, and y 90 lies in 75..105, its left half, which makes it
    // red.
    EXPECT_EQ(page.At(142, 90), Red);
    EXPECT_EQ(page.At(142, 120), Green);
    EXPECT_EQ(page.At(127, 90), Blue);
    EXPECT_EQ(page.At(127, 120), Yellow);
}

// SETDIBITSTODEVICE's bits may hold only some rows: the rest of the picture stays black.
TEST(EmfBitmaps, SetDIBitsToDeviceTakesTheScansItHas) {
    // A 24-bit Quarters DIB is bottom-up, so the first half of its bits is the picture's bottom
    // four rows.
    Dib dib = MakeDib(Quarters(), Rgb24);
    // Rows 0..3 from the bottom: the blue and yellow half.
    dib.bits.resize(dib.bits.size() / 2);
    Converted c(Metafile({Record(DibRecord()
                                     .Type(emf::EMR_SETDIBITSTODEVICE)
                                     .Bounds({0, 0, 7, 7})
                                     .SourceSize({8, 8})
                                     .With(&dib)
                                     .StartScan(0)
                                     .Scans(4))}));
    const std::vector<TColor> samples = Samples(c.Finish());
    ASSERT_EQ(samples.size(), 64u);
    // Sample 0, top left, is in rows the bits do not hold, so it stays black. 63 is bottom right,
    // yellow, and 56 starts the bottom row, blue.
    EXPECT_EQ(samples[0], Black);
    EXPECT_EQ(samples[63], Yellow);
    EXPECT_EQ(samples[8 * 7], Blue);
}

// --- raster operations ------------------------------------------------------------------------

// Operations are drawn into a fresh black bitmap with the brush as the pattern; those that
// only add to the page make a colour transparent instead.
TEST(EmfBitmaps, RasterOperations) {
    // Four colours that each operation changes visibly: red, white, black and a part-way blue.
    const TBitmap picture = Picture({{Red, White, Black, RGBColor(0, 128, 255)}});
    const Dib dib = MakeDib(picture, Rgb24);
    const TColor brush = RGBColor(0, 255, 255);
    // NOTSRCCOPY inverts each channel, so (0, 128, 255) becomes (255, 127, 0). MERGECOPY ANDs the
    // picture with the cyan brush: red becomes black, white becomes the brush, and (0, 128, 255)
    // stays as it is.
    const struct {
        const char* name;
        std::uint32_t operation;
        std::vector<TColor> expected;
        // -1 means no colour is made transparent. The SRCAND, SRCPAINT and SRCINVERT cases name
        // the colour whose pixels let the page show through.
        TColor transparent = -1;
    } cases[] = {
        {"SRCCOPY", emf::SRCCOPY, Pixels(picture)},
        {"the copy some producers write", 0x00B8074A, Pixels(picture)},
        {"NOTSRCCOPY",
         emf::NOTSRCCOPY,
         {RGBColor(0, 255, 255), Black, White, RGBColor(255, 127, 0)}},
        {"BLACKNESS", emf::BLACKNESS, {Black, Black, Black, Black}},
        {"WHITENESS", emf::WHITENESS, {White, White, White, White}},
        {"PATCOPY", emf::PATCOPY, {brush, brush, brush, brush}},
        {"MERGECOPY", emf::MERGECOPY, {Black, brush, Black, RGBColor(0, 128, 255)}},
        {"SRCAND: white lets the page show", emf::SRCAND, Pixels(picture), White},
        {"SRCPAINT: black lets the page show", emf::SRCPAINT, Pixels(picture), Black},
        {"SRCINVERT: black lets the page show", emf::SRCINVERT, Pixels(picture), Black},
    };
    for (const auto& c : cases) {
        Converted converted(Metafile({Record(DibRecord()
                                                 .Bounds({0, 0, 3, 0})
                                                 .SourceSize({4, 1})
                                                 .Size({4, 1})
                                                 .With(&dib)
                                                 .Operation(c.operation))},
                                     [&](TMetafileCanvas& canvas) {
                                         // The brush is selected before the record plays, so
                                         // operations that use the pattern find it there.
                                         canvas.SelectObject(
                                             canvas.CreateSolidBrush(TColorRef(brush)));
                                     }));
        const bool masked = c.transparent != -1;
        // A case with a transparent colour gets two images: a mask first, then the picture, whose
        // mask index points back at image 0.
        ASSERT_EQ(converted.Images(), masked ? 2 : 1) << c.name;
        if (masked) {
            EXPECT_TRUE(converted.doc.Images().Items(0).IsMask()) << c.name;
            EXPECT_EQ(converted.doc.Images().Items(1).MaskIndex(), 0) << c.name;
        }
        EXPECT_EQ(Samples(converted.Finish()), c.expected) << c.name;
    }
}

// BITBLT and STRETCHBLT without a bitmap paint their destination. The brush colour is
// given again while the page's state is to be renewed, as it is at the start.
TEST(EmfBitmaps, BltsWithoutBitmapsPaint) {
    // The destination in page units: corner (10, 10) and 40 x 20 pixels, so the PDF y of its lower
    // edge is 842 - Px(10 + 20).
    const std::string box = FormatReal(Px(10)) + " " + FormatReal(842 - Px(30)) + " " +
                            FormatReal(Px(40)) + " " + FormatReal(Px(20)) + " re";
    // Built without With, so the record carries no DIB and its four place fields are zero.
    const auto blt = [](std::uint32_t type, std::uint32_t operation) {
        return Record(Blt().Type(type).Dest({10, 10}).Size({40, 20}).Operation(operation));
    };
    // As a colour reference, 0x0000FF is red because the low byte is red, which gives "1 0 0 rg".
    // Likewise 0x00FF00 is green.
    const struct {
        const char* name;
        Bytes record;
        std::function<void(TMetafileCanvas&)> draw;
        Lines expected;
    } cases[] = {
        {"PATCOPY: the brush",
         blt(emf::EMR_BITBLT, emf::PATCOPY),
         [](TMetafileCanvas& c) { c.SelectObject(c.CreateSolidBrush(0x0000FF)); },
         {"1 0 0 rg", "1 0 0 rg", box, "f"}},
        {"STRETCHBLT PATCOPY: the brush",
         blt(emf::EMR_STRETCHBLT, emf::PATCOPY),
         [](TMetafileCanvas& c) { c.SelectObject(c.CreateSolidBrush(0x0000FF)); },
         {"1 0 0 rg", "1 0 0 rg", box, "f"}},
        {"BLACKNESS: black whatever the brush",
         blt(emf::EMR_BITBLT, emf::BLACKNESS),
         [](TMetafileCanvas& c) { c.SelectObject(c.CreateSolidBrush(0x0000FF)); },
         {"1 0 0 rg", "0 0 0 rg", box, "f"}},
        {"WHITENESS: white", blt(emf::EMR_BITBLT, emf::WHITENESS), {}, {"1 1 1 rg", box, "f"}},
        {"a null brush paints nothing",
         blt(emf::EMR_BITBLT, emf::PATCOPY),
         [](TMetafileCanvas& c) { c.SelectObject(c.StockObject(emf::NULL_BRUSH)); },
         {"1 1 1 rg"}},
        {"DSTINVERT paints nothing", blt(emf::EMR_BITBLT, emf::DSTINVERT), {}, {}},
        {"PATINVERT paints nothing",
         blt(emf::EMR_STRETCHBLT, emf::PATINVERT),
         [](TMetafileCanvas& c) { c.SelectObject(c.CreateSolidBrush(0x0000FF)); },
         {"1 0 0 rg"}},
        {"an unnamed operation is ignored", blt(emf::EMR_BITBLT, 0x00AA0029), {}, {}},
        {"TRANSPARENTBLT: the brush",
         blt(emf::EMR_TRANSPARENTBLT, 0),
         [](TMetafileCanvas& c) { c.SelectObject(c.CreateSolidBrush(0x00FF00)); },
         {"0 1 0 rg", "0 1 0 rg", box, "f"}},
    };
    // No case may add an image: without a DIB the destination is either filled or left alone.
    for (const auto& c : cases) {
        Converted converted(Metafile({c.record}, c.draw));
        EXPECT_EQ(converted.Content(), c.expected) << c.name;
        EXPECT_EQ(converted.Images(), 0) << c.name;
    }
}

// --- alpha and transparency ------------------------------------------------------------------

// ALPHABLEND: the alpha channel becomes the image's soft mask, the premultiplied colours
// are made plain again, and the constant alpha scales the opacity.
TEST(EmfBitmaps, AlphaBecomesASoftMask) {
    // 32 bits, 2 x 1: premultiplied red at half opacity, opaque blue.
    Dib dib;
    dib.info = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0};
    dib.info.resize(40, 0);
    // Each pixel's bytes run blue, green, red, alpha. Undoing the premultiplication turns 128 of
    // red at alpha 128 back into full red.
    dib.bits = {0, 0, 128, 128, 255, 0, 0, 255};
    // The same pixels behind a header with colour bit fields: the alpha is the byte the
    // masks leave.
    Dib fields = dib;
    // Offset 16 of the header is the compression field.
    fields.info[16] = 3; // BI_BITFIELDS
    // Three four-byte colour masks follow the 40-byte header.
    fields.info.insert(fields.info.end(), {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0});
    // The blend word's top byte is the alpha format, and the byte below it is the constant alpha.
    // 0x01800000 means per-pixel alpha scaled by 128, so alphas 128 and 255 become 0x40 and 0x80.
    // Without the per-pixel format, the colours are taken as stored and the red stays at 128.
    const struct {
        const char* name;
        std::uint32_t blend; // operation, flags, constant alpha, format
        std::vector<TColor> colours;
        std::string alpha; // the soft mask's samples; empty: none
    } cases[] = {
        {"per pixel", 0x01FF0000, {Red, Blue}, std::string("\x80\xFF", 2)},
        {"per pixel at half", 0x01800000, {Red, Blue}, std::string("\x40\x80", 2)},
        {"constant alpha only",
         0x00800000,
         {RGBColor(128, 0, 0), Blue},
         std::string("\x80\x80", 2)},
        {"opaque", 0x00FF0000, {RGBColor(128, 0, 0), Blue}, ""},
    };
    for (const Dib* form : {&dib, &fields})
        for (const auto& c : cases) {
            Converted converted(Metafile({Record(Blt()
                                                     .Type(emf::EMR_ALPHABLEND)
                                                     .Bounds({0, 0, 2, 1})
                                                     .Size({2, 1})
                                                     .Operation(c.blend)
                                                     .SourceSize({2, 1})
                                                     .With(form))}));
            // Any alpha adds a soft mask image beside the picture.
            ASSERT_EQ(converted.Images(), c.alpha.empty() ? 1 : 2) << c.name;
            const std::string pdf = converted.Finish();
            ASSERT_TRUE(ValidPdf(pdf)) << c.name;
            EXPECT_EQ(Samples(pdf), c.colours) << c.name;
            const std::string bytes = ReadFile(pdf);
            EXPECT_EQ(bytes.find("/SMask ") != std::string::npos, !c.alpha.empty()) << c.name;
            if (c.alpha.empty()) continue;
            // The soft mask's samples are read from the stream whose dictionary names DeviceGray.
            EXPECT_EQ(Inflate(StreamWithKey(bytes, "/DeviceGray")), c.alpha) << c.name;
            // pdfimages must list the soft mask as an smask of the picture's size, in 8-bit grey.
            EXPECT_EQ(ImageList(pdf), (std::vector<ImageRow>{{"image", 2, 1, "rgb", 8, "image"},
                                                             {"smask", 2, 1, "gray", 8, "image"}}))
                << c.name;
        }
}

// MASKBLT: where the mask's bit is 0 and the background operation keeps the page, the
// picture is transparent.
TEST(EmfBitmaps, MaskBltMasks) {
    const Dib dib = MakeDib(Quarters(), Rgb24);
    // 8 x 8, 1 bit, bottom-up: the left half 1, the right half 0.
    Dib mask;
    mask.info = {40, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 1, 0, 1, 0};
    mask.info.resize(40, 0);
    // The palette's two entries: black, then white.
    mask.info.insert(mask.info.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    // Each row is one byte, 0xF0, setting the first four pixels, padded to four bytes. Every row
    // is the same, so the row order does not matter.
    for (int row = 0; row < 8; ++row)
        mask.bits.insert(mask.bits.end(), {0xF0, 0, 0, 0});
    const struct {
        const char* name;
        std::uint32_t operation;
        Point maskOrigin;
        std::string alpha; // one row of the soft mask; empty: none
    } cases[] = {
        {"transparent copy", 0xAACC0020, {0, 0}, std::string(4, '\xFF') + std::string(4, '\0')},
        {"mask moved by 2", 0xAACC0020, {2, 0}, std::string(2, '\xFF') + std::string(6, '\0')},
        {"background copies too", 0xCCCC0020, {0, 0}, ""},
    };
    for (const auto& c : cases) {
        // With the mask origin at (2, 0), picture columns 0 and 1 read mask columns 2 and 3, the
        // last set bits, and the rest read clear bits. That gives two opaque and six transparent
        // samples.
        Converted converted(Metafile({Record(Blt()
                                                 .Type(emf::EMR_MASKBLT)
                                                 .Bounds({0, 0, 7, 7})
                                                 .Size({8, 8})
                                                 .Operation(c.operation)
                                                 .With(&dib)
                                                 .Mask(&mask, c.maskOrigin))}));
        ASSERT_EQ(converted.Images(), c.alpha.empty() ? 1 : 2) << c.name;
        const std::string pdf = converted.Finish();
        // The colours are the picture's whatever the mask; only the soft mask differs between
        // cases.
        EXPECT_EQ(Samples(pdf), Pixels(Quarters())) << c.name;
        if (c.alpha.empty()) continue;
        std::string rows;
        // The mask is the same on every row, so the expected soft mask is one row repeated eight
        // times.
        for (int row = 0; row < 8; ++row)
            rows += c.alpha;
        EXPECT_EQ(Inflate(StreamWithKey(ReadFile(pdf), "/DeviceGray")), rows) << c.name;
    }
}

// A grey mask and then the colours on the same place, combined with the page (SRCPAINT
// then SRCAND, or SRCAND then SRCPAINT): one picture, the colours with the mask as their
// opacity. Anything else about the second record keeps the two apart.
TEST(EmfBitmaps, MaskAndColourPairBecomesOnePictureWithASoftMask) {
    const TColor grey = RGBColor(128, 128, 128);
    // In this mask, white means fully opaque and black not at all, so grey 128 gives 0x80 and the
    // row reads FF 80 00.
    const Dib opaqueInWhite = MakeDib(Picture({{White, grey, Black}}), Rgb24);
    // The ANDed mask runs the other way: black is opaque, and grey 127 gives 255 - 127 = 128.
    const Dib opaqueInBlack = MakeDib(Picture({{Black, RGBColor(127, 127, 127), White}}), Rgb24);
    const Dib colours = MakeDib(Picture({{Red, Blue, White}}), Rgb24);
    const Dib colourful = MakeDib(Picture({{Red, Green, Blue}}), Rgb24);
    // 1 bit, bottom-up: black, white, white (a palette of black and white).
    Dib bits;
    bits.info = {40, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0};
    bits.info.resize(40, 0);
    bits.info.insert(bits.info.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    // 0x60 sets the second and third bits, so the pixels are black, white, white. As an ANDed
    // mask, black is the opaque one, which gives FF 00 00.
    bits.bits = {0x60, 0, 0, 0};
    // Inclusive bounds cover three pixels on one row starting at dest. Any other dest moves the
    // picture off the first one's place.
    const auto stretch = [](const Dib& dib, std::uint32_t rop, Point dest = {0, 0}) {
        return Record(DibRecord()
                          .Bounds({dest.x, dest.y, dest.x + 2, dest.y})
                          .Dest(dest)
                          .SourceSize({3, 1})
                          .Size({3, 1})
                          .With(&dib)
                          .Operation(rop));
    };
    // The blt form of the same three pixels at the origin.
    const auto blt = [](const Dib& dib, std::uint32_t rop) {
        return Record(Blt().Bounds({0, 0, 2, 0}).Size({3, 1}).Operation(rop).With(&dib));
    };
    const std::string halfOpaque("\xFF\x80\x00", 3);
    // How the image counts arise: a merged pair is a picture and its soft mask (2), or the picture
    // alone when the mask is opaque all over (1). A pair kept apart is two pictures with a
    // colour-key mask each (4), or one picture with its mask beside a plain copy (3).
    const struct {
        const char* name;
        std::vector<Bytes> records;
        // Images in the document, soft masks included; apart, each picture whose operation
        // combines it with the page has a colour-key mask.
        int images;
        std::string alpha; // the soft mask's samples; empty: none
    } cases[] = {
        {"mask ORed in, colours ANDed in",
         {stretch(opaqueInWhite, emf::SRCPAINT), stretch(colours, emf::SRCAND)},
         2,
         halfOpaque},
        {"mask ANDed in, colours ORed in, as blts",
         {blt(opaqueInBlack, emf::SRCAND), blt(colours, emf::SRCPAINT)},
         2,
         halfOpaque},
        {"a two-colour mask",
         {stretch(bits, emf::SRCAND), stretch(colours, emf::SRCPAINT)},
         2,
         std::string("\xFF\x00\x00", 3)},
        {"a mask opaque all over",
         {stretch(MakeDib(Picture({{White, White, White}}), Rgb24), emf::SRCPAINT),
          stretch(colours, emf::SRCAND)},
         1,
         ""},
        {"the colours elsewhere",
         {stretch(opaqueInWhite, emf::SRCPAINT), stretch(colours, emf::SRCAND, {5, 0})},
         4,
         ""},
        {"the colours copied",
         {stretch(opaqueInWhite, emf::SRCPAINT), stretch(colours, emf::SRCCOPY)},
         3,
         ""},
        {"a first picture in colour",
         {stretch(colourful, emf::SRCPAINT), stretch(colours, emf::SRCAND)},
         4,
         ""},
    };
    for (const auto& c : cases) {
        Converted converted(Metafile(c.records));
        ASSERT_EQ(converted.Images(), c.images) << c.name;
        const std::string pdf = converted.Finish();
        ASSERT_TRUE(ValidPdf(pdf)) << c.name;
        const std::string bytes = ReadFile(pdf);
        EXPECT_EQ(bytes.find("/SMask ") != std::string::npos, !c.alpha.empty()) << c.name;
        if (c.alpha.empty()) continue;
        // A merged pair shows the second record's colours.
        EXPECT_EQ(Samples(pdf), (std::vector<TColor>{Red, Blue, White})) << c.name;
        EXPECT_EQ(Inflate(StreamWithKey(bytes, "/DeviceGray")), c.alpha) << c.name;
    }
    // The record after the pair is played.
    Converted three(Metafile({stretch(opaqueInWhite, emf::SRCPAINT), stretch(colours, emf::SRCAND),
                              stretch(colours, emf::SRCCOPY, {5, 0})}));
    // The merged pair's two images, plus the third record's copy.
    EXPECT_EQ(three.Images(), 3);
}

// TRANSPARENTBLT: the transparent colour becomes a mask, the page shows through it.
TEST(EmfBitmaps, TheTransparentColourShowsThePage) {
    const Dib dib = MakeDib(Quarters(), Rgb24);
    // As a colour reference, 0x0000FF00 is green, the picture's top-right quarter.
    Converted c(Metafile({Record(Blt()
                                     .Type(emf::EMR_TRANSPARENTBLT)
                                     .Bounds({0, 0, 79, 79})
                                     .Size({80, 80})
                                     .Operation(0x0000FF00)
                                     .SourceSize({8, 8}) // green
                                     .With(&dib))},
                         [](TMetafileCanvas& canvas) {
                             // Identity transform, then a black brush and no pen, so the rectangle
                             // is a plain black fill under the picture.
                             canvas.SetWorldTransform({1, 0, 0, 1, 0, 0});
                             canvas.SelectObject(canvas.CreateSolidBrush(0x000000));
                             canvas.SelectObject(canvas.StockObject(emf::NULL_PEN));
                             canvas.Rectangle(0, 0, 100, 100); // black under the picture
                         }));
    // The transparent colour becomes a one-bit mask, listed first; pdfimages reports it as CCITT.
    ASSERT_EQ(c.Images(), 2);
    EXPECT_TRUE(c.doc.Images().Items(0).IsMask());
    const std::string pdf = c.Finish();
    ASSERT_TRUE(ValidPdf(pdf));
    EXPECT_EQ(ImageList(pdf), (std::vector<ImageRow>{{"image", 80, 80, "rgb", 8, "image"},
                                                     {"mask", 80, 80, "-", 1, "ccitt"}}));
    const Raster page = RenderPage(pdf, 1, 72, c.scratch);
    // 80 pixels are 60 points, so each quarter is 30 points across. (15, 15) is the top-left red,
    // (45, 15) the green quarter, and (15, 45) blue.
    EXPECT_EQ(page.At(15, 15), Red);
    EXPECT_EQ(page.At(45, 15), Black); // green was transparent: the black rectangle shows
    EXPECT_EQ(page.At(15, 45), Blue);
}

// --- what a record cannot spoil ----------------------------------------------------------------

// Records whose DIB does not fit them, or states what it cannot hold, cost only themselves:
// the good record after them converts.
TEST(EmfBitmaps, ABrokenRecordCostsOnlyItself) {
    const Dib good = MakeDib(Quarters(), Rgb24);
    // Copies the good DIB and overwrites one 32-bit field of its header.
    const auto patched = [&](std::size_t at, std::uint32_t value) {
        Dib dib = good;
        std::memcpy(&dib.info[at], &value, 4);
        return dib;
    };
    const auto stretch = [](const Dib& dib) {
        return Record(DibRecord().Bounds({0, 0, 7, 7}).SourceSize({8, 8}).Size({8, 8}).With(&dib));
    };
    // Overwrites one 32-bit field of a built record. For STRETCHDIBITS, offsets 48 to 64 hold
    // header offset, header size, bits offset, bits size and usage.
    const auto fieldSet = [](Bytes record, std::size_t at, std::uint32_t value) {
        std::memcpy(&record[at], &value, 4);
        return record;
    };
    const Bytes whole = stretch(good);
    Dib cut = good;
    // Thirty bytes short of 192 leaves fewer bytes than eight rows need.
    cut.bits.resize(cut.bits.size() - 30);
    Dib rle = MakeDib(Quarters(), {"RLE8", 8, 40, 1});
    // Raising the stated size leaves the run-length data far too short for what the header claims.
    std::memcpy(&rle.info[4], "\xA0\x0F\0\0\xA0\x0F\0\0", 8); // 4000 x 4000
    const struct {
        const char* name;
        Bytes record;
    } cases[] = {
        {"header offset past the record", fieldSet(stretch(good), 48, 100000)},
        {"header size past the record", fieldSet(stretch(good), 52, 100000)},
        {"bits offset past the record", fieldSet(stretch(good), 56, 0xFFFFFFF0)},
        {"bits size past the record", fieldSet(stretch(good), 60, 0x7FFFFFFF)},
        {"header inside the fixed fields", fieldSet(stretch(good), 48, 8)},
        {"bits too few for the rows", stretch(cut)},
        {"absurd width", stretch(patched(4, 0x40000000))},
        {"absurd height", stretch(patched(8, 0x40000000))},
        {"unknown header size", stretch(patched(0, 77))},
        {"bit count 7", stretch(patched(12, 0x00070001))},
        {"run-length data far too short for its size", stretch(rle)},
        {"unknown colour usage", fieldSet(stretch(good), 64, 7)},
        {"record cut before its fields end", Bytes(whole.begin(), whole.begin() + 40)},
        {"source rectangle far beyond the budget",
         Record(Blt().Bounds({0, 0, 7, 7}).Size({0x7FFFFFFF, 0x7FFFFFFF}).With(&good))},
        {"transparent blt stretched beyond the budget", Record(Blt()
                                                                   .Type(emf::EMR_TRANSPARENTBLT)
                                                                   .Bounds({0, 0, 7, 7})
                                                                   .Size({0x40000000, 0x40000000})
                                                                   .SourceSize({8, 8})
                                                                   .With(&good))},
    };
    for (const auto& c : cases) {
        Bytes record = c.record;
        // The size field must match the record's bytes so the parser can step on to the good
        // record after it. The cut record, for example, is given size 40, not the size the builder
        // wrote. Sizes are kept to a multiple of four.
        if (record.size() < 8 || record.size() % 4) record.resize((record.size() + 3) / 4 * 4);
        const std::uint32_t size = std::uint32_t(record.size());
        std::memcpy(&record[4], &size, 4);
        Converted converted(Metafile({record, stretch(good)}));
        EXPECT_EQ(converted.Images(), 1) << c.name;
        // Only the good record may produce an image, so it is image 0 at the origin, 8 x 8 pixels.
        EXPECT_EQ(converted.Content(), Shown(0, 0, 0, Px(8), Px(8))) << c.name;
        EXPECT_TRUE(ValidPdf(converted.Finish())) << c.name;
    }
}

// Every bitmap record's fields and DIB replaced by extreme or random values: whatever the
// values, the conversion ends and writes a sound file.
TEST(EmfBitmaps, NoRecordContentBreaksTheConversion) {
    const Dib dib = MakeDib(Quarters(), Rgb24);
    const Dib rle = MakeDib(Quarters(), {"RLE8", 8, 40, 1});
    // One record of each bitmap type built here, including a MASKBLT with no mask and an RLE
    // source, along with the canvas's two StretchDIBits. This gives the refills every record type
    // to alter.
    const Bytes metafile =
        Metafile({Record(Blt().Bounds({0, 0, 7, 7}).Size({8, 8}).With(&dib)),
                  Record(Blt()
                             .Type(emf::EMR_STRETCHBLT)
                             .Bounds({0, 0, 7, 7})
                             .Size({8, 8})
                             .SourceSize({8, 8})
                             .With(&rle)),
                  Record(Blt().Type(emf::EMR_MASKBLT).Bounds({0, 0, 7, 7}).Size({8, 8}).With(&dib)),
                  Record(Blt()
                             .Type(emf::EMR_ALPHABLEND)
                             .Bounds({0, 0, 7, 7})
                             .Size({8, 8})
                             .Operation(0x01800000)
                             .SourceSize({8, 8})
                             .With(&dib)),
                  Record(Blt()
                             .Type(emf::EMR_TRANSPARENTBLT)
                             .Bounds({0, 0, 7, 7})
                             .Size({8, 8})
                             .SourceSize({8, 8})
                             .With(&dib)),
                  Record(DibRecord()
                             .Type(emf::EMR_SETDIBITSTODEVICE)
                             .Bounds({0, 0, 7, 7})
                             .SourceSize({8, 8})
                             .With(&dib)
                             .Scans(8))},
                 [](TMetafileCanvas& canvas) {
                     canvas.StretchDIBits(0, 0, 16, 16, Quarters());
                     // A one-bit bitmap adds a two-colour DIB to the mix.
                     canvas.StretchDIBits(0, 0, 16, 16, TBitmap(9, 9, TPixelFormat::pf1bit));
                 });
    // ForEachRefill calls the lambda with altered copies of the metafile and a description of
    // each, passed the same number on every run.
    ForEachRefill(metafile, 20261213, [](Bytes bytes, const std::string& what) {
        // The construction goes into an optional, so if it throws, the failure is recorded and
        // Finish is never called on a half-made document.
        std::optional<Converted> converted;
        EXPECT_NO_THROW(converted.emplace(bytes)) << what;
        if (converted) {
            EXPECT_TRUE(ValidPdf(converted->Finish())) << what;
        }
    });
}

// Inside a path bracket a picture would stand between path operators: nothing is drawn.
TEST(EmfBitmaps, NoPictureInsideAPathBracket) {
    const Dib dib = MakeDib(Quarters(), Rgb24);
    // BeginPath with no EndPath leaves the bracket open when the appended record plays.
    Converted c(Metafile(
        {Record(DibRecord().Bounds({0, 0, 7, 7}).SourceSize({8, 8}).Size({8, 8}).With(&dib))},
        [](TMetafileCanvas& canvas) { canvas.BeginPath(); }));
    EXPECT_EQ(c.Images(), 0);
}

// --- the written PDF ----------------------------------------------------------------------------

// A bottom-up DIB (as the canvas records it), a top-down one and a two-colour one land on
// the rendered page in their places, the right way up and in their colours.
TEST(EmfBitmaps, PicturesOnTheRenderedPage) {
    const TBitmap quarters = Quarters();
    // Named top-down; the variant's extra field sets the row order BuildBmp writes, unlike the
    // canvas's bottom-up DIBs.
    const Dib topDown = MakeDib(quarters, {"24 bits top-down", 24, 40, 0, true});
    TBitmap mono(8, 8, TPixelFormat::pf1bit);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            mono.SetPixel(x, y, y < 4 ? Black : White); // black over white
    RunningDocument r;
    {
        TEMWParser parser(r.page());
        parser.LoadMetafile(
            Metafile({Record(DibRecord()
                                 .Bounds({400, 100, 559, 259})
                                 .Dest({400, 100})
                                 .SourceSize({8, 8})
                                 .Size({160, 160})
                                 .With(&topDown))},
                     [&](TMetafileCanvas& canvas) {
                         canvas.StretchDIBits(100, 100, 160, 160, quarters); // points 75..195
                         canvas.StretchDIBits(100, 400, 160, 160, mono); // points 75..195, 300..420
                     }));
        parser.Execute();
    }
    const std::string pdf = r.Finish();
    ASSERT_TRUE(ValidPdf(pdf));
    // Images come in play order: the canvas's two records first, then the appended top-down one.
    // The one-bit picture becomes a 1-bit grey fax image.
    EXPECT_EQ(ImageList(pdf), (std::vector<ImageRow>{{"image", 8, 8, "rgb", 8, "image"},
                                                     {"image", 8, 8, "gray", 1, "ccitt"},
                                                     {"image", 8, 8, "rgb", 8, "image"}}));
    const Raster page = RenderPage(pdf, 1, 72, r.scratch);
    // Each picture is 120 points a side. left + 30 and left + 90 fall in its left and right
    // halves, y 105 and 165 in its top and bottom halves, and left - 5 and y 200 lie outside it.
    for (int left : {75, 300}) { // the bottom-up picture, then the top-down one
        EXPECT_EQ(page.At(left + 30, 105), Red) << left;
        EXPECT_EQ(page.At(left + 90, 105), Green) << left;
        EXPECT_EQ(page.At(left + 30, 165), Blue) << left;
        EXPECT_EQ(page.At(left + 90, 165), Yellow) << left;
        EXPECT_EQ(page.At(left - 5, 105), White) << left;
        EXPECT_EQ(page.At(left + 30, 200), White) << left;
    }
    // The one-bit picture spans y 300..420: 330 is in its black top half and 390 in its white
    // bottom half.
    EXPECT_EQ(page.At(135, 330), Black);
    EXPECT_EQ(page.At(135, 390), White);
}

// With EMFImageAsJpeg a colour picture becomes a JPEG image; a two-colour one stays fax.
TEST(EmfBitmaps, ColourPicturesAsJpeg) {
    TBitmap mono(8, 8, TPixelFormat::pf1bit);
    Converted c(Metafile({},
                         [&](TMetafileCanvas& canvas) {
                             canvas.StretchDIBits(0, 0, 8, 8, Quarters());
                             canvas.StretchDIBits(0, 0, 8, 8, mono);
                         }),
                true);
    // Two images in drawing order: the colour picture as JPEG, then the one-bit picture kept as
    // fax.
    ASSERT_EQ(c.Images(), 2);
    EXPECT_EQ(c.doc.Images().Items(0).Compression(), icJpeg);
    EXPECT_EQ(c.doc.Images().Items(1).Compression(), icFaxG4);
    // A two-colour picture of other colours keeps them: it cannot be a fax image.
    Converted coloured(Metafile({}, [](TMetafileCanvas& canvas) {
        TBitmap two(8, 8, TPixelFormat::pf1bit);
        // Two colours that are not black and white.
        two.SetPaletteEntry(0, Red);
        two.SetPaletteEntry(1, Blue);
        canvas.StretchDIBits(0, 0, 8, 8, two);
    }));
    ASSERT_EQ(coloured.Images(), 1);
    EXPECT_EQ(coloured.doc.Images().Items(0).Compression(), icFlate);
    // No pixel is ever set, so all 64 are expected in entry 0's red, written as plain RGB samples.
    EXPECT_EQ(Samples(coloured.Finish()), std::vector<TColor>(64, Red));
}
