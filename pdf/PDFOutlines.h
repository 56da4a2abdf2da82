#pragma once
// The document outline (bookmarks): a flat list of entries, each a title that leads to a
// page. Entries are numbered and written at EndDoc, after the pages, whose object numbers
// they name; an empty outline writes nothing.

#include <string>
#include <vector>

namespace folianth {

class TPDFDocument;
class TPDFPage;

class TPDFOutlines {
public:
    explicit TPDFOutlines(TPDFDocument& owner) : FOwner(owner) {}

    // Appends an entry titled `title` (UTF-8) that shows `page` whole.
    void Add(const std::string& title, const TPDFPage& page);
    int Count() const { return int(FEntries.size()); }
    void Clear() { FEntries.clear(); }

    // Writes the outline's root and its entries; returns the root's object number (0 when
    // the outline is empty).
    int Save();

private:
    struct Entry {
        std::string Title;
        int PageObject = 0;
        int ObjectNumber = 0;
    };
    TPDFDocument& FOwner;
    std::vector<Entry> FEntries;
};

} // namespace folianth
