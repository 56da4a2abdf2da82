/*
 * Checks that streaming a JPEG row by row gives the same pixels and warnings as decoding it whole.
 * GrainyJpeg makes a large noisy file and Segment makes filler segments to splice into it. ByRows
 * streams a file through one reused TJpegRowDecoder by calling Open, then Start, then ReadRow
 * until it returns null. Whole decodes the same bytes in memory through TJPEGImage.
 */
#include "platform/Exception.h"
#include "platform/JpegImage.h"
#include "platform/JpegRows.h"

#include "support/JpegMaker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace folianth;
using namespace folianth::test;

namespace {

// A grainy picture: it compresses badly, so its file spans several of the decoder's reads.
std::string GrainyJpeg(int w, int h) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    // The seed is fixed, so the picture and its JPEG are identical on every run; each sample is
    // the top byte of the next state.
    std::uint32_t state = 7;
    for (std::uint8_t& sample : rgb)
        sample = std::uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    return MakeJpeg(w, h, JpegKind::RGB, rgb, 90);
}

// An APP15 segment of `size` bytes in all, which the decoder skips unread.
std::string Segment(std::size_t size) {
    // The length field counts itself but not the two marker bytes: a 60000-byte segment stores
    // 59998 and carries 59996 filler bytes. The size must be at least 4 and at most 65537.
    const std::size_t length = size - 2;
    return std::string("\xFF\xEF", 2) + char(length >> 8) + char(length & 0xFF) +
           std::string(length - 2, 'x');
}

struct Decoded {
    std::vector<std::uint8_t> rows;
    std::string warning;
};

// Open comes before Start and Start before ReadRow; each row holds three bytes per pixel of
// OutputWidth, and the warning is read after the last row.
Decoded ByRows(TJpegRowDecoder& decoder, const std::string& path, unsigned eighths) {
    Decoded d;
    decoder.Open(path);
    decoder.Start(eighths, TJpegSpeed{});
    while (const std::uint8_t* row = decoder.ReadRow())
        d.rows.insert(d.rows.end(), row, row + 3 * decoder.OutputWidth());
    d.warning = decoder.Warning();
    return d;
}

Decoded Whole(const std::string& bytes, unsigned denom) {
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(TJPEGImage::Bytes(bytes.begin(), bytes.end()));
    Decoded d;
    const TBitmap bmp = jpeg.ToBitmap(denom, &d.warning);
    d.rows.assign(bmp.ScanLine(0), bmp.ScanLine(0) + bmp.RowBytes() * std::size_t(bmp.Height()));
    return d;
}

} // namespace

TEST(JpegRows, RowsAreTheWholeDecodingsWhateverTheFileHolds) {
    // One decoder through every file, as a worker goes through its pictures.
    ScratchDir dir;
    const std::string plain = GrainyJpeg(500, 400);
    // The file must exceed twice 64 KiB, or the spliced and truncated cases would prove little.
    ASSERT_GT(plain.size(), 2u * 64 * 1024);
    const struct {
        const char* name;
        std::string bytes;
        std::string warning;
    } cases[] = {
        {"plain", plain, ""},
        // Segments skipped across the ends of the reads.
        {"long segments", plain.substr(0, 2) + Segment(60000) + Segment(60000) + plain.substr(2),
         ""},
        {"cut short", plain.substr(0, plain.size() * 2 / 3), "Premature end of JPEG file"},
    };
    // One decoder serves every file and scale, so state left by one decoding would show in the
    // next.
    TJpegRowDecoder decoder;
    for (const auto& c : cases) {
        const std::string path = dir.Path(std::string(c.name) + ".jpg");
        WriteFile(path, c.bytes);
        for (unsigned eighths : {8u, 2u}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(eighths) + "/8");
            const Decoded rows = ByRows(decoder, path, eighths);
            // 8/8 maps to denominator 1 and 2/8 to 4.
            const Decoded whole = Whole(c.bytes, 8 / eighths);
            EXPECT_EQ(rows.warning, c.warning);
            EXPECT_EQ(whole.warning, c.warning);
            EXPECT_TRUE(rows.rows == whole.rows);
        }
    }
}

TEST(JpegRows, FilesThatCannotBeDecodedRaiseTheirErrors) {
    ScratchDir dir;
    WriteFile(dir.Path("empty.jpg"), std::string());
    std::filesystem::create_directory(dir.Path("folder.jpg"));
    const std::string good = dir.Path("good.jpg");
    WriteFile(good, GrainyJpeg(64, 48));
    TJpegRowDecoder decoder;
    const auto message = [&](const std::string& name) -> std::string {
        try {
            decoder.Open(dir.Path(name));
        } catch (const EJPEG& e) {
            return std::string("EJPEG ") + e.DecoderText();
        } catch (const EFileError& e) {
            return std::string("EFileError ") + e.what();
        }
        return "none";
    };
    // An empty file fails inside the decoder (EJPEG); a directory and a missing file fail as file
    // errors carrying the system's message.
    EXPECT_EQ(message("empty.jpg"), "EJPEG Empty input file");
    EXPECT_EQ(message("folder.jpg"),
              "EFileError Cannot read file \"" + dir.Path("folder.jpg") + "\". Is a directory");
    EXPECT_EQ(message("missing.jpg"), "EFileError Cannot open file \"" + dir.Path("missing.jpg") +
                                          "\". No such file or directory");
    // The decoder is still good for the next picture.
    EXPECT_EQ(ByRows(decoder, good, 8).rows.size(), 64u * 48 * 3);
}
