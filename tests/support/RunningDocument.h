#pragma once
// A document in generation writing into a scratch folder, for tests of page operations.

#include "pdf/PDFDocument.h"
#include "pdf/page/PDFPage.h"
#include "tests/support/TestSupport.h"

#include <string>
#include <vector>

namespace folianth::test {

struct RunningDocument {
    ScratchDir scratch;
    TPDFDocument doc;
    explicit RunningDocument(int resolution = 72) {
        doc.SetFileName(scratch.Path("doc.pdf"));
        doc.SetResolution(resolution);
        doc.BeginDoc();
    }
    TPDFPage& page() { return *doc.CurrentPage(); }
    // The current page's lines after its own opening "q".
    std::vector<std::string> Drawn() {
        std::vector<std::string> all = page().ContentLines();
        return std::vector<std::string>(all.begin() + 1, all.end());
    }
    // Ends the generation; the file's path.
    std::string Finish() {
        doc.EndDoc();
        return scratch.Path("doc.pdf");
    }
};

} // namespace folianth::test
