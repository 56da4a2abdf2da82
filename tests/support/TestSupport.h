#pragma once
// Helpers shared by the test suites: scratch folders, files, running the third-party
// oracles (qpdf, poppler) and reading their outputs, and a structural check of the
// cross-reference table of any PDF a test writes.

#include "pdf/PDFException.h"
#include "platform/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace folianth::test {

// The message of the TPDFException that f raises, or "(no TPDFException)".
template <typename F> std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const TPDFException& e) {
        return e.what();
    }
    return "(no TPDFException)";
}

// The message of whatever exception f raises, or "(no error)".
template <typename F> std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// A fresh folder under the temporary directory, removed with its contents at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string Path(const std::string& name) const { return (FDir / name).string(); }
    const std::filesystem::path& Dir() const { return FDir; }

private:
    std::filesystem::path FDir;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

struct CommandResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};
// Runs a shell command line built by the test from its own paths.
CommandResult RunCommand(const std::string& commandLine);

// One field of `pdfinfo`'s report ("Pages", "Title", ...), without the padding.
std::string PdfInfoField(const std::string& pdf, const std::string& field);

// A TrueType face a test depends on, and the Debian package that installs it.
struct TestFace {
    const char* family;
    bool bold = false;
    bool italic = false;
    const char* package = "";
};
// Success when fontconfig lists every face under its exact family, in the asked weight
// and slant, as a TrueType file; otherwise names each missing face and its package, so a
// machine set up without it fails with the fix instead of a wrong resolution later.
::testing::AssertionResult FacesInstalled(std::initializer_list<TestFace> faces);

// `qpdf --check`: exit 0 only (3 means warnings).
::testing::AssertionResult QpdfCheckClean(const std::string& pdf);

// Every xref entry is 20 bytes and points at its "n 0 obj" line; startxref points at
// "xref"; the trailer's /Size is the entry count.
::testing::AssertionResult XrefConsistent(const std::string& pdfBytes);

// Both checks above on a written file.
::testing::AssertionResult ValidPdf(const std::string& pdf);

// A decoded picture from a PPM (P6) or PGM (P5) or PBM (P4) file, as 24-bit RGB.
struct Raster {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // 3 bytes per pixel, rows top-down
    TColor At(int x, int y) const;
};
Raster ReadNetpbm(const std::string& path);

// Renders page `page` (1-based) of a PDF at `dpi` with pdftoppm.
Raster RenderPage(const std::string& pdf, int page, int dpi, const ScratchDir& scratch);

// The body of the first stream object in `pdf` whose dictionary contains `key`.
// One sample per point of page `page`: rendered at four times 72 dpi and read at the
// centre of each 4 x 4 cell, so that pictures shown one pixel per point come back free of
// the renderer's smoothing at cell borders.
Raster RenderPoints(const std::string& pdf, int page, const ScratchDir& scratch);

std::string StreamWithKey(const std::string& pdfBytes, const std::string& key);
std::string Inflate(const std::string& zlibData);

} // namespace folianth::test
