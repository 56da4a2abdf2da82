/*
 * Runs `pdfimages -list` on a PDF and parses each row into an ImageRow, and prints a row as the
 * fields tests compare, for failure messages.
 */
#include "tests/support/PdfImages.h"

#include "tests/support/TestSupport.h"

#include <sstream>

namespace folianth::test {

std::ostream& operator<<(std::ostream& os, const ImageRow& r) {
    return os << r.type << " " << r.width << "x" << r.height << " " << r.color << " " << r.bpc
              << " " << r.encoding;
}

std::vector<ImageRow> ImageList(const std::string& pdf) {
    std::istringstream list(RunCommand("pdfimages -list '" + pdf + "'").output);
    std::string line;
    std::vector<ImageRow> rows;
    // Skips the two heading lines: column names, then the dashes.
    for (int skip = 0; skip < 2 && std::getline(list, line); ++skip) {
    }
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        int page, number, components;
        ImageRow row;
        // Page, number and components are read only to reach the later columns; a line that does
        // not parse into all nine fields is dropped.
        if (fields >> page >> number >> row.type >> row.width >> row.height >> row.color >>
            components >> row.bpc >> row.encoding)
            rows.push_back(row);
    }
    return rows;
}

} // namespace folianth::test
