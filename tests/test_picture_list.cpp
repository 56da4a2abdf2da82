#include "app/PictureList.h"
#include "platform/Exception.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

using namespace folianth;
using namespace folianth::test;

namespace folianth {
// Failures show the picture, not its bytes.
void PrintTo(const TPictureRef& picture, std::ostream* out) {
    *out << picture.File << " page " << picture.Page + 1 << " of " << picture.PageCount;
}
} // namespace folianth

namespace {

// A list of rows named by letters; a "*" after a letter marks it selected.
TPictureList ListOf(const std::string& rows, const ScratchDir& dir) {
    TPictureList list;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == '*') continue;
        const std::string path = dir.Path(std::string(1, rows[i]));
        if (!std::filesystem::exists(path)) WriteFile(path, std::string(1, rows[i]));
        list.AddPictureFile(path);
        if (i + 1 < rows.size() && rows[i + 1] == '*') list.SetSelected(list.Count() - 1, true);
    }
    return list;
}

// Each row's letter, and its page number when it is a page of a multi-page file.
std::string RowsOf(const TPictureList& list) {
    std::string s;
    for (int i = 0; i < list.Count(); ++i) {
        s += list.Row(i).FileName.back();
        if (list.Row(i).PageCount > 1) s += std::to_string(list.Row(i).Page + 1);
        if (list.Row(i).Selected) s += '*';
    }
    return s;
}

} // namespace

TEST(PictureList, MoveOperations) {
    ScratchDir dir;
    const struct {
        const char* before;
        void (TPictureList::*op)();
        const char* after;
    } cases[] = {
        {"ABC*", &TPictureList::MoveSelectedToTop, "C*BA"},
        {"AB*C*D", &TPictureList::MoveSelectedToTop, "C*AB*D"},
        {"AB*C*", &TPictureList::MoveSelectedUp, "B*C*A"},
        {"A*B*C", &TPictureList::MoveSelectedUp, "B*A*C"},
        {"AB*C*", &TPictureList::MoveSelectedDown, "AC*B*"},
        {"A*BC*", &TPictureList::MoveSelectedDown, "BA*C*"},
        {"A*BC", &TPictureList::MoveSelectedToBottom, "CBA*"},
        {"AB*C", &TPictureList::MoveItemUp, "B*AC"},
        {"A*B*C", &TPictureList::MoveItemUp, "ABC"},    // the first row only loses its selection
        {"AB*C*", &TPictureList::MoveItemDown, "ACB*"}, // the first selected row moves
        {"ABC*", &TPictureList::MoveItemDown, "ABC"},
        {"ABC", &TPictureList::MoveItemUp, "ABC"},
        {"ABC", &TPictureList::MoveSelectedUp, "ABC"},
        {"A*BC*", &TPictureList::DeleteSelected, "B"},
    };
    for (const auto& c : cases) {
        TPictureList list = ListOf(c.before, dir);
        (list.*c.op)();
        EXPECT_EQ(RowsOf(list), c.after) << c.before;
    }
}

// Each page of a multi-page file (a TIFF) is a row of its own, with the file's size and
// date: it moves and goes alone, a sort keeps a file's pages in page order, and the run
// gets exactly the pages left.
TEST(PictureList, EveryPageOfAMultiPageFileIsARow) {
    ScratchDir dir;
    std::filesystem::copy_file("tests/fixtures/kinds/g4-3pages.tif", dir.Path("T"));
    TPictureList list = ListOf("ATB", dir);
    EXPECT_EQ(RowsOf(list), "AT1T2T3B");
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(list.Row(row).Picture(), (TPictureRef{dir.Path("T"), row - 1, 3}));
        EXPECT_EQ(list.Row(row).Size, std::filesystem::file_size(dir.Path("T")));
        EXPECT_EQ(list.Row(row).DateText, list.Row(1).DateText);
    }
    EXPECT_EQ(list.Row(0).Picture(), (TPictureRef{dir.Path("A"), 0, 1}));

    list.SetSelected(2, true);
    list.MoveSelectedToTop(); // exchanged with the top row
    EXPECT_EQ(RowsOf(list), "T2*T1AT3B");
    list.MoveItemDown();
    EXPECT_EQ(RowsOf(list), "T1T2*AT3B");
    list.Sort(0);
    EXPECT_EQ(RowsOf(list), "ABT1T2*T3");
    list.ClearSelection();
    list.SetSelected(4, true);
    list.MoveSelectedToTop();
    EXPECT_EQ(RowsOf(list), "T3*BT1T2A");
    list.Sort(1);                         // by size: B and A of one byte first, in their order
    EXPECT_EQ(RowsOf(list), "BAT1T2T3*"); // the pages back in order, the selection with them
    list.DeleteSelected();
    EXPECT_EQ(list.Pictures(),
              (std::vector<TPictureRef>{
                  {dir.Path("B")}, {dir.Path("A")}, {dir.Path("T"), 0, 3}, {dir.Path("T"), 1, 3}}));

    // A file listed twice stays two runs of pages; a TIFF whose pages cannot be counted is
    // one row, its error left to the run.
    TPictureList twice = ListOf("TT", dir);
    twice.Sort(0);
    EXPECT_EQ(RowsOf(twice), "T1T2T3T1T2T3");
    WriteFile(dir.Path("X.tif"), std::string("II*\0garbage", 11));
    twice.AddPictureFile(dir.Path("X.tif"));
    EXPECT_EQ(twice.Count(), 7);
    EXPECT_EQ(twice.Row(6).PageCount, 1);
}

TEST(PictureList, RowsCarrySizeAndDateTexts) {
    ScratchDir dir;
    EXPECT_EQ(SizeText(999), "0KB");
    EXPECT_EQ(SizeText(1536000), "1536KB");
    WriteFile(dir.Path("empty.jpg"), "");
    TPictureList list;
    list.AddPictureFile(dir.Path("empty.jpg"));
    EXPECT_EQ(list.Row(0).SizeText, "0KB");
    EXPECT_FALSE(list.Row(0).DateText.empty());
    // A file that cannot be opened: the row stays, without size and date, and the error
    // names the file.
    EXPECT_NE(ErrorOf([&] { list.AddPictureFile(dir.Path("missing.jpg")); }).find("missing.jpg"),
              std::string::npos);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Row(1).SizeText, "");
    EXPECT_THROW(list.AddPictureFile(dir.Dir().string()), EFileError);
}

TEST(PictureList, SortsByNameSizeAndDateAsValues) {
    ScratchDir dir;
    WriteFile(dir.Path("b.jpg"), std::string(10000, 'x')); // 10KB
    WriteFile(dir.Path("A.jpg"), std::string(9000, 'x'));  // 9KB
    WriteFile(dir.Path("c.jpg"), std::string(9000, 'x'));  // the same size
    auto setTime = [&](const char* name, long seconds) {
        timespec times[2] = {{seconds, 0}, {seconds, 0}};
        utimensat(AT_FDCWD, dir.Path(name).c_str(), times, 0);
    };
    setTime("b.jpg", 1000000000);
    setTime("A.jpg", 1500000000);
    setTime("c.jpg", 900000000);
    TPictureList list;
    for (const char* name : {"b.jpg", "c.jpg", "A.jpg"})
        list.AddPictureFile(dir.Path(name));
    auto names = [&] {
        std::string s;
        for (int i = 0; i < list.Count(); ++i)
            s += list.Row(i).FileName.substr(list.Row(i).FileName.size() - 5, 1);
        return s;
    };
    list.Sort(1);
    EXPECT_EQ(names(), "cAb"); // equal sizes keep their order; 9KB before 10KB
    EXPECT_EQ(list.SortKey(), 1);
    list.Sort(0);
    EXPECT_EQ(names(), "Abc"); // case-insensitive
    list.Sort(2);
    EXPECT_EQ(names(), "cbA");
}

TEST(PictureList, FolderScanOrderAndFilters) {
    ScratchDir dir;
    const std::string root = dir.Path("pics");
    std::filesystem::create_directories(root + "/sub/deeper");
    std::filesystem::create_directories(root + "/folder.jpg");
    std::filesystem::create_directories(root + "/Sub2");
    for (const char* f :
         {"img63.jpg", "c.BMP", "IMG61.JPG", "photo.jpeg", ".hidden.jpg", "sub/a.jpg",
          "sub/deeper/z.jpg", "sub/e.bmp", "x.wmf", "notes.txt", "img58.jpg", "Sub2/b.jpg"})
        WriteFile(root + "/" + f, "x");
    std::filesystem::create_directories(root + "/.dotdir");
    WriteFile(root + "/.dotdir/in.jpg", "x");

    // Each folder in case-insensitive name order, whatever order the system lists it in; a
    // subfolder's hits come at the subfolder's place.
    std::vector<std::string> found;
    TPictureList::ScanFolder(root, found, ".JPG", true);
    const std::vector<std::string> expected = {root + "/img58.jpg",        root + "/IMG61.JPG",
                                               root + "/img63.jpg",        root + "/sub/a.jpg",
                                               root + "/sub/deeper/z.jpg", root + "/Sub2/b.jpg"};
    EXPECT_EQ(found, expected); // not .jpeg, not dot names, not the folder folder.jpg

    found.clear();
    TPictureList::ScanFolder(root + "/", found, ".jpg", false);
    EXPECT_EQ(found.size(), 3u);
    found.clear();
    TPictureList::ScanFolder(dir.Path("gone"), found, ".JPG", true);
    EXPECT_TRUE(found.empty());

    // Kinds come in the fixed order: every JPG (.jpeg too), then every BMP, then EMF, WMF.
    TPictureList list = ListOf("Q", dir);
    list.AddFolder(root, pkfBmp | pkfJpg | pkfWmf, true, false);
    ASSERT_EQ(list.Count(), 1 + 7 + 2 + 1);
    EXPECT_EQ(list.Row(0).FileName, dir.Path("Q"));
    auto upperExt = [&](int row) {
        std::string e = list.Row(row).FileName.substr(list.Row(row).FileName.size() - 3);
        for (char& ch : e)
            ch = char(std::toupper(ch));
        return e;
    };
    for (int row = 1; row <= 7; ++row)
        EXPECT_TRUE(upperExt(row) == "JPG" || upperExt(row) == "PEG") << row;
    EXPECT_EQ(upperExt(8), "BMP");
    EXPECT_EQ(upperExt(9), "BMP");
    EXPECT_EQ(list.Row(10).FileName, root + "/x.wmf");
    list.AddFolder(root, pkfJpg, false, true);
    EXPECT_EQ(list.Count(), 4); // img58, IMG61, img63, photo.jpeg
}

// The natural order: numbers by value, letters without case, equal names kept in order.
TEST(PictureList, NaturalSort) {
    ScratchDir dir;
    const std::vector<std::string> given = {"img10.jpg", "IMG9.jpg", "img 2.jpg", "img09.jpg",
                                            "a.jpg",     "img2.jpg", "img1b.jpg", "img1a.jpg"};
    TPictureList list;
    for (const std::string& name : given) {
        WriteFile(dir.Path(name), "x");
        list.AddPictureFile(dir.Path(name));
    }
    list.Sort(3);
    std::vector<std::string> sorted;
    for (int i = 0; i < list.Count(); ++i)
        sorted.push_back(std::filesystem::path(list.Row(i).FileName).filename().string());
    EXPECT_EQ(sorted, (std::vector<std::string>{"a.jpg", "img 2.jpg", "img1a.jpg", "img1b.jpg",
                                                "img2.jpg", "IMG9.jpg", "img09.jpg", "img10.jpg"}));
    EXPECT_EQ(list.SortKey(), 3);
}
