#pragma once
// The picture list: the ordered pictures of a conversion run (a file, or one page of a
// multi-page file), with the texts the list shows for each (file name, size, date), their
// selection, and every edit the main window and the command line make: add files and
// folders, delete, clear, move, sort.

#include "app/PictureSource.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace folianth {

// One row: a picture file, or one page of a multi-page file (each of its pages a row,
// the file's size and date on each).
struct TPictureRow {
    std::string FileName;
    int Page = 0;         // from 0
    int PageCount = 1;    // of the file
    std::string SizeText; // size in bytes div 1000, then "KB"
    std::string DateText; // last-write time, local, in the user's locale format
    std::uint64_t Size = 0;
    std::int64_t Time = 0; // last-write time, seconds since the epoch
    bool Selected = false;
    bool Focused = false;

    TPictureRef Picture() const { return {FileName, Page, PageCount}; }
};

// Picture kinds a folder is scanned for, always in this order. pkfTif finds .tif and .tiff,
// pkfHeic .heic, .heif and .avif.
enum TPictureKindFlag : unsigned {
    pkfJpg = 1,
    pkfBmp = 2,
    pkfEmf = 4,
    pkfWmf = 8,
    pkfPng = 16,
    pkfTif = 32,
    pkfGif = 64,
    pkfWebp = 128,
    pkfHeic = 256
};

// The size column's text: 999 bytes give "0KB", 1536000 give "1536KB".
std::string SizeText(std::uint64_t bytes);
// Short date then long time of the locale (LC_TIME), in local time.
std::string DateText(std::int64_t secondsSinceEpoch);

class TPictureList {
public:
    // Appends a row, or a row for each page of a multi-page file; when the file cannot be
    // read one row stays with empty size and date and EFileError is raised.
    void AddPictureFile(const std::string& fileName);

    // Appends to `results` the regular files below `folder` whose names end in one of
    // `extensions` (each with its dot, ASCII letters compared case-insensitively), each folder
    // in case-insensitive name order; a subfolder's hits come at the subfolder's place.
    // Names beginning with "." are skipped; a folder that cannot be read gives nothing.
    static void ScanFolder(const std::string& folder, std::vector<std::string>& results,
                           const std::vector<std::string>& extensions, bool withSubfolders);
    static void ScanFolder(const std::string& folder, std::vector<std::string>& results,
                           const std::string& extension, bool withSubfolders) {
        ScanFolder(folder, results, std::vector<std::string>{extension}, withSubfolders);
    }
    void AddFolderPictures(const std::vector<std::string>& extensions, const std::string& folder,
                           bool withSubfolders);
    // The add-folder command: optionally clears, then adds JPG, BMP, EMF, WMF, PNG, TIF,
    // GIF, WEBP, HEIC pictures in that order for each kind in `kinds` (TPictureKindFlag bits).
    // A kind takes all its names, in the folder's own order: JPG also .jpeg, .jpe and .jfif,
    // TIF .tif and .tiff, HEIC .heic, .heif and .avif.
    void AddFolder(const std::string& folder, unsigned kinds, bool withSubfolders, bool clearFirst);

    void DeleteSelected();
    void Clear() { FRows.clear(); }

    void MoveItemUp();
    void MoveItemDown();
    void MoveSelectedUp();
    void MoveSelectedDown();
    void MoveSelectedToTop();
    void MoveSelectedToBottom();
    void SwapRows(int a, int b);

    // 0 file name (case-insensitive ordinal), 1 size, 2 date, 3 file name in natural
    // order ("photo 2" before "photo 10"); numbers and times compare as such; rows with
    // equal keys keep their order, except that the pages of a file come in page order in
    // the places its rows take.
    void Sort(int key);
    int SortKey() const { return FSortKey; }

    int Count() const { return int(FRows.size()); }
    const TPictureRow& Row(int index) const { return FRows.at(std::size_t(index)); }
    void SetSelected(int index, bool selected) { FRows.at(std::size_t(index)).Selected = selected; }
    void ClearSelection();
    // The file of every row (a multi-page file's once for each of its rows).
    std::vector<std::string> FileNames() const;
    // The pictures of the rows, in order: what a run converts.
    std::vector<TPictureRef> Pictures() const;

    // Called after every folder entry scanned, so that a window stays responsive.
    std::function<void()> ProcessEvents;

private:
    int FirstSelected() const;
    void ExchangeContents(int a, int b);
    void PutPagesInOrder();

    std::vector<TPictureRow> FRows;
    int FSortKey = 0;
};

} // namespace folianth
