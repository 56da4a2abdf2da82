// emf2pdf: one enhanced metafile onto one PDF page with our converter, for measuring the
// converter on real files (scripts/eval-metafile-corpus.py) and against other programs
// (bench/bench_emf.sh).
//   emf2pdf [-v] [--compress] [--no-fit] IN.emf OUT.pdf
// -v prints what was converted on stdout; --no-fit leaves the converter's output where it
// falls instead of placing the header's frame on the page. Exit status 0 done, 1 an error
// (one line on stderr naming the file), 2 a usage error.

#include "tools/EmfToPdf.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

using namespace folianth;

int main(int argc, char** argv) {
    bool verbose = false;
    TEmfToPdfOptions options;
    std::string files[2];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-v")
            verbose = true;
        else if (arg == "--compress")
            options.Compression = ctFlate;
        else if (arg == "--no-fit")
            options.Fit = false;
        else if (count < 2 && (arg.empty() || arg[0] != '-'))
            files[count++] = arg;
        else
            count = 3;
    }
    if (count != 2) {
        std::fprintf(stderr, "usage: emf2pdf [-v] [--compress] [--no-fit] IN.emf OUT.pdf\n");
        return 2;
    }
    // A document that fails removes its file: never let that be a device or a folder.
    std::error_code error;
    const auto status = std::filesystem::status(files[1], error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        std::fprintf(stderr, "emf2pdf: %s is not a regular file\n", files[1].c_str());
        return 2;
    }
    try {
        const std::unique_ptr<emf::TEmfReader> reader = emf::TEmfReader::Open(files[0]);
        const TEmfToPdfResult result = WriteEmfAsPdf(*reader, files[1], options);
        if (verbose)
            std::printf("%s: %zu records, page %d x %d pt%s\n", files[0].c_str(), result.Records,
                        result.Placement.WidthPt, result.Placement.HeightPt,
                        result.Placement.Fitted && options.Fit ? ", frame fitted" : "");
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "emf2pdf: %s: out of memory\n", files[0].c_str());
        return 1;
    } catch (const std::exception& e) {
        // The reader's messages name the file already; the converter's and the writer's
        // do not.
        const std::string message = e.what();
        if (message.find(files[0]) != std::string::npos)
            std::fprintf(stderr, "emf2pdf: %s\n", message.c_str());
        else
            std::fprintf(stderr, "emf2pdf: %s: %s\n", files[0].c_str(), message.c_str());
        return 1;
    }
    return 0;
}
