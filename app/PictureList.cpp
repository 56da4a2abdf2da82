/*
 * Maintains the ordered picture rows in FRows. AddFolder visits the picture kinds in a fixed
 * order, ScanFolder collects matching files in sorted folder order, and AddPictureFile opens and
 * stats each, expanding a multi-page file into one row per page. Selection lives in each row's
 * Selected flag, which the move commands read and carry along; Sort reorders stably, then
 * PutPagesInOrder restores each file's page order.
 */
#include "app/PictureList.h"

#include "app/NaturalOrder.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folianth {

namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Byte order after mapping a-z to A-Z; a text that begins the other comes first.
bool LessIgnoringAsciiCase(const std::string& a, const std::string& b) {
    // Bytes compare unsigned after folding, so '_' (after 'Z') puts "_x" after "zeta", and
    // non-ASCII bytes sort after every ASCII letter.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(AsciiUpper(x)) <
               static_cast<unsigned char>(AsciiUpper(y));
    });
}

bool EndsWithIgnoringAsciiCase(const std::string& name, const std::string& extension) {
    // A name shorter than the extension cannot end in it, which also keeps start from wrapping
    // below zero.
    if (name.size() < extension.size()) return false;
    const std::size_t start = name.size() - extension.size();
    for (std::size_t i = 0; i < extension.size(); ++i)
        if (AsciiUpper(name[start + i]) != AsciiUpper(extension[i])) return false;
    return true;
}

bool EndsWithAny(const std::string& name, const std::vector<std::string>& extensions) {
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const std::string& e) { return EndsWithIgnoringAsciiCase(name, e); });
}

} // namespace

std::string SizeText(std::uint64_t bytes) {
    // Whole thousands, truncated: 1999 bytes give "1KB".
    return std::to_string(bytes / 1000) + "KB";
}

std::string DateText(std::int64_t secondsSinceEpoch) {
    const std::time_t t = std::time_t(secondsSinceEpoch);
    std::tm tm{};
    // A time the C library cannot convert gives an empty date text; so does a text too long for
    // buf, as strftime then returns 0.
    if (!localtime_r(&t, &tm)) return {};
    char buf[128];
    const std::size_t n = std::strftime(buf, sizeof buf, "%x %X", &tm);
    return std::string(buf, n);
}

void TPictureList::AddPictureFile(const std::string& fileName) {
    TPictureRow added;
    added.FileName = fileName;
    FRows.push_back(std::move(added));
    // Opened, not only looked up: a picture that cannot be read is refused here.
    struct stat st {};
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    // errno is read before close can change it; a folder opens for reading, so it is caught by
    // fstat and reported as EISDIR.
    const int error = fd < 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : errno;
    // Closed before the throw so no descriptor is left open.
    if (fd >= 0) ::close(fd);
    if (!ok) throw EFileError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
    TPictureRow& row = FRows.back();
    row.Size = std::uint64_t(st.st_size);
    // Whole seconds only; the nanoseconds of st_mtim are dropped.
    row.Time = std::int64_t(st.st_mtim.tv_sec);
    row.SizeText = SizeText(row.Size);
    row.DateText = DateText(row.Time);
    // Each page of a multi-page file is a picture of its own, in the list as in the run.
    row.PageCount = PageCountOf(fileName);
    // A copy, because push_back may reallocate FRows and leave row dangling. A 3-page file ends as
    // rows for pages 0, 1 and 2.
    const TPictureRow first = row;
    for (int page = 1; page < first.PageCount; ++page) {
        FRows.push_back(first);
        FRows.back().Page = page;
    }
}

void TPictureList::ScanFolder(const std::string& folder, std::vector<std::string>& results,
                              const std::vector<std::string>& extensions, bool withSubfolders) {
    std::string prefix = folder;
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    // Linux lists a folder in no particular order; entries are visited in case-insensitive
    // name order, as users expect and as other systems list them.
    std::vector<std::filesystem::directory_entry> entries;
    std::error_code ec;
    std::filesystem::directory_iterator it(prefix, ec), end;
    // Stops at the first read error, keeping the entries listed until then.
    for (; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return LessIgnoringAsciiCase(a.path().filename().string(), b.path().filename().string());
    });
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Also skips hidden files and hidden folders, which are never descended into.
        if (name.empty() || name[0] == '.') continue;
        std::error_code typeError;
        // is_directory follows symbolic links, so a link to a folder is scanned like a folder; a
        // failed check counts as false.
        if (entry.is_directory(typeError)) {
            if (withSubfolders) ScanFolder(prefix + name, results, extensions, withSubfolders);
            continue; // a folder named like a picture is not one
        }
        if (entry.is_regular_file(typeError) && EndsWithAny(name, extensions))
            results.push_back(prefix + name);
    }
}

void TPictureList::AddFolderPictures(const std::vector<std::string>& extensions,
                                     const std::string& folder, bool withSubfolders) {
    std::vector<std::string> found;
    ScanFolder(folder, found, extensions, withSubfolders);
    for (const std::string& file : found) {
        // An unreadable file throws out of this loop, so the files after it are not added.
        AddPictureFile(file);
        if (ProcessEvents) ProcessEvents();
    }
}

void TPictureList::AddFolder(const std::string& folder, unsigned kinds, bool withSubfolders,
                             bool clearFirst) {
    if (clearFirst) Clear();
    // Its order sets the list order; with subfolders each kind rescans the whole tree, so a
    // subfolder's JPEGs come before the top folder's BMPs.
    static const struct {
        TPictureKindFlag flag;
        std::vector<std::string> extensions;
    } order[] = {{pkfJpg, {".JPG", ".JPEG", ".JPE", ".JFIF"}},
                 {pkfBmp, {".BMP"}},
                 {pkfEmf, {".EMF"}},
                 {pkfWmf, {".WMF"}},
                 {pkfPng, {".PNG"}},
                 {pkfTif, {".TIF", ".TIFF"}},
                 {pkfGif, {".GIF"}},
                 {pkfWebp, {".WEBP"}},
                 {pkfHeic, {".HEIC", ".HEIF", ".AVIF"}}};
    for (const auto& kind : order)
        if (kinds & kind.flag) AddFolderPictures(kind.extensions, folder, withSubfolders);
}

void TPictureList::DeleteSelected() {
    std::erase_if(FRows, [](const TPictureRow& r) { return r.Selected; });
}

void TPictureList::ClearSelection() {
    for (TPictureRow& r : FRows)
        r.Selected = false;
}

int TPictureList::FirstSelected() const {
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].Selected) return int(i);
    return -1;
}

// Exchanges what a row shows; its selection and focus stay where they are.
void TPictureList::ExchangeContents(int a, int b) {
    TPictureRow& x = FRows[std::size_t(a)];
    TPictureRow& y = FRows[std::size_t(b)];
    std::swap(x, y);
    // std::swap moved the flags with the rows; swapping them again puts them back at their
    // indices.
    std::swap(x.Selected, y.Selected);
    std::swap(x.Focused, y.Focused);
}

void TPictureList::MoveItemUp() {
    const int row = FirstSelected();
    if (row < 0) return;
    ClearSelection();
    // The top row is deselected but not moved.
    if (row == 0) return;
    ExchangeContents(row, row - 1);
    // The selection follows the moved row, so repeated calls keep moving it.
    FRows[std::size_t(row - 1)].Selected = true;
}

void TPictureList::MoveItemDown() {
    const int row = FirstSelected();
    if (row < 0) return;
    ClearSelection();
    // The bottom row is deselected but not moved.
    if (row == Count() - 1) return;
    ExchangeContents(row, row + 1);
    FRows[std::size_t(row + 1)].Selected = true;
}

void TPictureList::SwapRows(int a, int b) {
    // at() throws std::out_of_range on a bad index; the whole row, flags included, moves.
    std::swap(FRows.at(std::size_t(a)), FRows.at(std::size_t(b)));
}

void TPictureList::MoveSelectedUp() {
    // Going down the list, each selected row moves up one with its flag: A, B*, C* becomes B*, C*,
    // A.
    for (int i = 1; i < Count(); ++i)
        if (FRows[std::size_t(i)].Selected) SwapRows(i, i - 1);
}

void TPictureList::MoveSelectedDown() {
    for (int i = Count() - 2; i >= 0; --i)
        if (FRows[std::size_t(i)].Selected) SwapRows(i, i + 1);
}

void TPictureList::MoveSelectedToTop() {
    // With one selected row, it and row 0 trade places.
    for (int i = 1; i < Count(); ++i)
        if (FRows[std::size_t(i)].Selected) SwapRows(i, 0);
}

void TPictureList::MoveSelectedToBottom() {
    // With one selected row, it and the last row trade places.
    for (int i = Count() - 2; i >= 0; --i)
        if (FRows[std::size_t(i)].Selected) SwapRows(i, Count() - 1);
}

void TPictureList::Sort(int key) {
    FSortKey = key;
    // Keys other than 1, 2 and 3 sort like key 0; the stable sort keeps equal keys in their former
    // order.
    std::stable_sort(FRows.begin(), FRows.end(), [key](const TPictureRow& a, const TPictureRow& b) {
        switch (key) {
        case 1:
            return a.Size < b.Size;
        case 2:
            return a.Time < b.Time;
        case 3:
            return NaturalLess(a.FileName, b.FileName);
        default:
            return LessIgnoringAsciiCase(a.FileName, b.FileName);
        }
    });
    // Needed after every key, size and date included.
    PutPagesInOrder();
}

// A sort by the file's name, size or date cannot tell a file's pages apart: whatever order
// they had, they take the places of the file's rows in page order (a file listed twice:
// its first copy's pages, then its second's).
void TPictureList::PutPagesInOrder() {
    struct Place {
        std::size_t row;
        int copy; // earlier rows of the same file and page
    };
    std::map<std::string, std::vector<Place>> placesOfFile;
    std::map<std::pair<std::string, int>, int> seen;
    // Only multi-page rows are gathered, each with the count of earlier rows of its file and page.
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].PageCount > 1)
            placesOfFile[FRows[i].FileName].push_back(
                {i, seen[{FRows[i].FileName, FRows[i].Page}]++});
    for (auto& [file, places] : placesOfFile) {
        std::vector<std::pair<Place, TPictureRow>> pages;
        for (const Place& place : places)
            pages.emplace_back(place, std::move(FRows[place.row]));
        // Example: f listed twice with pages 0 and 1, sorted into places 2, 3, 5, 6 as p1, p0, p1,
        // p0, gets p0, p1 in 2, 3 and again in 5, 6.
        std::stable_sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) {
            return std::pair(a.first.copy, a.second.Page) < std::pair(b.first.copy, b.second.Page);
        });
        for (std::size_t i = 0; i < places.size(); ++i)
            FRows[places[i].row] = std::move(pages[i].second);
    }
}

std::vector<TPictureRef> TPictureList::Pictures() const {
    std::vector<TPictureRef> pictures;
    pictures.reserve(FRows.size());
    for (const TPictureRow& r : FRows)
        pictures.push_back(r.Picture());
    return pictures;
}

std::vector<std::string> TPictureList::FileNames() const {
    std::vector<std::string> names;
    names.reserve(FRows.size());
    for (const TPictureRow& r : FRows)
        names.push_back(r.FileName);
    return names;
}

} // namespace folianth
