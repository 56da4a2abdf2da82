/*
 * Implements the shared test helpers: a scratch folder removed with its contents on destruction,
 * whole-file reads and writes, shell commands with merged output, wrappers around pdfinfo, qpdf
 * and pdftoppm, a byte-level walk of the cross-reference table, a Netpbm decoder, stream
 * extraction, zlib inflation and a fontconfig lookup of required faces. The rendering helpers
 * write into a ScratchDir and read the result back through ReadNetpbm. ValidPdf runs the xref walk
 * first and reaches qpdf only when the table is consistent.
 */
#include "tests/support/TestSupport.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include <fontconfig/fontconfig.h>
#include <sys/wait.h>
#include <zlib.h>

namespace folianth::test {

ScratchDir::ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "folianth-test-XXXXXX").string();
    // mkdtemp replaces the X's in place in pattern's buffer, so pattern then names the folder it
    // created.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FDir = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(FDir, ec);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

CommandResult RunCommand(const std::string& commandLine) {
    CommandResult result;
    // stderr is redirected into the pipe, so output holds both streams in the order they were
    // written.
    FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        result.output.append(buf.data(), n);
    const int status = pclose(pipe);
    // A command ended by a signal reports -1, as does a popen that failed.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string PdfInfoField(const std::string& pdf, const std::string& field) {
    const std::string report = RunCommand("pdfinfo '" + pdf + "'").output;
    // Searching for a newline before the name stops a field from matching the tail of another
    // field's name; only the first line lacks that newline, hence the separate prefix test.
    const std::size_t at = report.find("\n" + field + ":");
    if (at == std::string::npos && report.rfind(field + ":", 0) != 0) return "(missing)";
    // When the field is on the first line, at is npos and npos + 1 wraps to 0, so the colon is
    // found from the start; the value begins after the padding spaces and runs to the line's end.
    const std::size_t start = report.find_first_not_of(' ', report.find(':', at + 1) + 1);
    return report.substr(start, report.find('\n', start) - start);
}

::testing::AssertionResult QpdfCheckClean(const std::string& pdf) {
    const CommandResult r = RunCommand("qpdf --check '" + pdf + "'");
    if (r.exitCode == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "qpdf --check exit " << r.exitCode << ":\n" << r.output;
}

::testing::AssertionResult XrefConsistent(const std::string& pdf) {
    const std::size_t sx = pdf.rfind("startxref\r\n");
    if (sx == std::string::npos) return ::testing::AssertionFailure() << "no startxref";
    // stoull stops at the first non-digit, so the CRLF after the offset ends the number.
    const std::size_t xrefAt = std::stoull(pdf.substr(sx + 11));
    if (pdf.compare(xrefAt, 6, "xref\r\n") != 0)
        return ::testing::AssertionFailure() << "startxref " << xrefAt << " is not at xref";
    std::size_t at = xrefAt + 6;
    const std::size_t lineEnd = pdf.find("\r\n", at);
    // The subsection line reads "0 N"; skipping two characters leaves N, the entry count including
    // the free entry 0.
    const int count = std::stoi(pdf.substr(at + 2, lineEnd - at - 2));
    at = lineEnd + 2;
    if (pdf.compare(at, 20, "0000000000 65535 f\r\n") != 0)
        return ::testing::AssertionFailure() << "bad free entry";
    for (int n = 1; n < count; ++n) {
        // Entries are a fixed 20 bytes, so entry n sits 20 * n bytes past the free entry; each
        // must be in use with generation 0 and point at "n 0 obj" followed by a dictionary.
        const std::string entry = pdf.substr(at + 20 * std::size_t(n), 20);
        if (entry.size() != 20 || entry.substr(10, 10) != " 00000 n\r\n")
            return ::testing::AssertionFailure() << "bad entry " << n << ": " << entry;
        const std::size_t offset = std::stoull(entry.substr(0, 10));
        const std::string header = std::to_string(n) + " 0 obj\r\n<<";
        if (pdf.compare(offset, header.size(), header) != 0)
            return ::testing::AssertionFailure() << "object " << n << " not at " << offset;
    }
    // The trailer must follow directly after the last entry, with /Size equal to the count.
    const std::string trailer = pdf.substr(at + 20 * std::size_t(count));
    if (trailer.rfind("trailer\r\n<<\r\n/Size " + std::to_string(count) + "\r\n", 0) != 0)
        return ::testing::AssertionFailure() << "trailer /Size does not match " << count;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ValidPdf(const std::string& pdf) {
    auto xref = XrefConsistent(ReadFile(pdf));
    if (!xref) return xref;
    return QpdfCheckClean(pdf);
}

TColor Raster::At(int x, int y) const {
    // Three bytes a pixel, rows of width pixels: pixel (x, y) starts at byte (y * width + x) * 3.
    const std::uint8_t* p = rgb.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    return RGBColor(p[0], p[1], p[2]);
}

Raster ReadNetpbm(const std::string& path) {
    const std::string data = ReadFile(path);
    std::istringstream in(data);
    std::string magic;
    in >> magic;
    Raster r;
    int maxval = 1;
    in >> r.width >> r.height;
    // P4 has no maxval field; the single get() then consumes the one whitespace byte that ends the
    // header, so start is the first sample byte. Each P5 or P6 sample is read as one byte.
    if (magic != "P4") in >> maxval;
    in.get();
    const std::size_t start = std::size_t(in.tellg());
    const std::size_t pixels = std::size_t(r.width) * std::size_t(r.height);
    r.rgb.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t v[3];
        if (magic == "P6") {
            for (int c = 0; c < 3; ++c)
                v[c] = std::uint8_t(data[start + i * 3 + std::size_t(c)]);
        } else if (magic == "P5") {
            v[0] = v[1] = v[2] = std::uint8_t(data[start + i]);
        } else { // P4: 1 = black, rows padded to bytes
            const std::size_t x = i % std::size_t(r.width), y = i / std::size_t(r.width);
            const std::size_t rowBytes = (std::size_t(r.width) + 7) / 8;
            // Bits run most significant first: x = 10 is in byte 1 of its row, shifted right by 5.
            const int bit = (std::uint8_t(data[start + y * rowBytes + x / 8]) >> (7 - x % 8)) & 1;
            v[0] = v[1] = v[2] = bit ? 0 : 255;
        }
        std::copy(v, v + 3, r.rgb.begin() + std::ptrdiff_t(i * 3));
    }
    return r;
}

Raster RenderPage(const std::string& pdf, int page, int dpi, const ScratchDir& scratch) {
    const std::string prefix = scratch.Path("render");
    const std::string p = std::to_string(page);
    const CommandResult r = RunCommand("pdftoppm -r " + std::to_string(dpi) + " -f " + p + " -l " +
                                       p + " -singlefile '" + pdf + "' '" + prefix + "'");
    if (r.exitCode != 0) throw std::runtime_error("pdftoppm failed: " + r.output);
    return ReadNetpbm(prefix + ".ppm");
}

Raster RenderPoints(const std::string& pdf, int page, const ScratchDir& scratch) {
    // 288 dpi is four pixels a point; the sample at offset 2 in each 4 x 4 cell sits at its
    // centre, and a rendering not a multiple of 4 loses its last partial cells to the integer
    // division.
    const Raster fine = RenderPage(pdf, page, 288, scratch);
    Raster r;
    r.width = fine.width / 4;
    r.height = fine.height / 4;
    r.rgb.resize(std::size_t(r.width) * std::size_t(r.height) * 3);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const auto* src = &fine.rgb[(std::size_t(4 * y + 2) * std::size_t(fine.width) +
                                         std::size_t(4 * x + 2)) *
                                        3];
            std::copy(src, src + 3,
                      &r.rgb[(std::size_t(y) * std::size_t(r.width) + std::size_t(x)) * 3]);
        }
    return r;
}

std::string StreamWithKey(const std::string& pdf, const std::string& key) {
    // Only the first occurrence of key counts; the /Length after it is read as a plain number, and
    // the body starts after the first "stream" line that follows the key.
    const std::size_t keyAt = pdf.find(key);
    if (keyAt == std::string::npos) return {};
    const std::size_t lengthAt = pdf.find("/Length ", keyAt);
    const std::size_t length = std::stoull(pdf.substr(lengthAt + 8));
    const std::size_t streamAt = pdf.find("stream\r\n", keyAt);
    return pdf.substr(streamAt + 8, length);
}

std::string Inflate(const std::string& zlibData) {
    // Starts at four times the input plus 1024 bytes and, while zlib reports the buffer too small,
    // doubles it and inflates again from the start.
    std::string out(zlibData.size() * 4 + 1024, '\0');
    for (;;) {
        uLongf size = uLongf(out.size());
        const int rc =
            uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(zlibData.data()), uLong(zlibData.size()));
        if (rc == Z_BUF_ERROR) {
            out.resize(out.size() * 2);
            continue;
        }
        if (rc != Z_OK) throw std::runtime_error("inflate failed");
        out.resize(size);
        return out;
    }
}

} // namespace folianth::test

namespace folianth::test {

namespace {

bool FaceListed(const TestFace& face) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.family));
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    // Only slant and weight are fetched; a face without them keeps the roman and regular defaults
    // set below.
    FcObjectSet* wanted = FcObjectSetBuild(FC_SLANT, FC_WEIGHT, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, wanted);
    bool listed = false;
    for (int i = 0; found && i < found->nfont && !listed; ++i) {
        int slant = FC_SLANT_ROMAN, weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(found->fonts[i], FC_SLANT, 0, &slant);
        FcPatternGetInteger(found->fonts[i], FC_WEIGHT, 0, &weight);
        // Light and book faces count as regular, as the font service treats them.
        const bool bold = weight >= FC_WEIGHT_DEMIBOLD;
        // Any slant other than roman counts as italic, and demibold or heavier as bold; the first
        // face matching both ends the search.
        listed = (slant != FC_SLANT_ROMAN) == face.italic && bold == face.bold;
    }
    // FcFontList can return null, in which case no face is listed and only the pattern and object
    // set are destroyed.
    if (found) FcFontSetDestroy(found);
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return listed;
}

} // namespace

::testing::AssertionResult FacesInstalled(std::initializer_list<TestFace> faces) {
    std::string missing;
    for (const TestFace& face : faces) {
        // Each missing face adds a line naming its family, weight, slant and package, so one
        // failure reports them all.
        if (FaceListed(face)) continue;
        missing += std::string("\n  ") + face.family + (face.bold ? " bold" : "") +
                   (face.italic ? " italic" : "") + ": install the Debian package " + face.package;
    }
    if (missing.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "faces this test needs are missing:" << missing;
}

} // namespace folianth::test
