#include "app/Settings.h"
#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"
#include "app/gui/MyProgress.h"
#include "app/gui/Shell.h"
#include "tests/support/JpegMaker.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace folianth;
using namespace folianth::test;

namespace {

// Boxes are recorded instead of shown.
struct Boxes {
    std::vector<QString> errors;
    bool confirmAnswer = true;
    int confirms = 0;
    Boxes() {
        ShowErrorBox = [this](const QString& m) { errors.push_back(m); };
        ErrorBoxWithCaption = [this](const QString& c, const QString& t) {
            errors.push_back(c + "|" + t);
        };
        ConfirmBox = [this](const QString&, const QString&) {
            ++confirms;
            return confirmAnswer;
        };
    }
};

std::string Picture(const ScratchDir& dir, const std::string& name, int bytes) {
    std::vector<std::uint8_t> rgb(16 * 16 * 3, std::uint8_t(bytes));
    std::string jpeg = MakeJpeg(16, 16, JpegKind::RGB, rgb);
    jpeg.resize(std::max<std::size_t>(jpeg.size(), std::size_t(bytes)), '\0');
    WriteFile(dir.Path(name), jpeg);
    return dir.Path(name);
}

struct Windows {
    TfrmFolianth main;
    TFrmCreatePDF createPdf;
    Tfrmpicdir picdir;
    Windows() { main.SetDialogs(&createPdf, &picdir); }
    std::vector<QObject*> all() { return {&main, &createPdf, &picdir}; }
    std::string Names() {
        std::string s;
        for (const auto& n : main.List().FileNames())
            s += n.substr(n.size() - 5, 1);
        return s;
    }
    void Select(std::initializer_list<int> rows) {
        main.lvpic->clearSelection();
        for (int r : rows)
            main.lvpic->topLevelItem(r)->setSelected(true);
    }
};

} // namespace

TEST(Gui, VersionText) {
    Boxes boxes;
    EXPECT_EQ(GetVersionText("1.5.0.0"), "1.5");
    EXPECT_EQ(GetVersionText("10.2.3.4"), "10.2");
    EXPECT_EQ(GetVersionText("1.10.0.0"), "1.1");
    EXPECT_EQ(GetVersionText("7"), "7");
    EXPECT_TRUE(boxes.errors.empty());
    EXPECT_EQ(GetVersionText(""), "");
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_TRUE(boxes.errors[0].startsWith("错误|获取产品信息时遇到致命错误"));
    Windows w;
    EXPECT_EQ(w.main.windowTitle(), "Folianth V1.5");
}

TEST(Gui, DialogValidation) {
    Boxes boxes;
    ScratchDir dir;
    Tfrmpicdir picdir;
    picdir.edtpath->setText("");
    picdir.Button1->click();
    picdir.edtpath->setText(QString::fromStdString(dir.Path("missing")));
    picdir.Button1->click();
    EXPECT_EQ(picdir.result(), QDialog::Rejected);
    picdir.edtpath->setText(QString::fromStdString(dir.Dir().string()));
    picdir.Button1->click();
    EXPECT_EQ(picdir.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.errors.size(), 2u);
    EXPECT_EQ(boxes.errors[0], "目录不能为空");
    EXPECT_EQ(boxes.errors[1], "目录" + QString::fromStdString(dir.Path("missing")) + "不存在");

    TFrmCreatePDF create;
    EXPECT_EQ(create.rgpagesize->ItemIndex(), 1);
    EXPECT_TRUE(create.editpdf->text().endsWith("/1.pdf"));
    const QString pdx = QString::fromStdString(dir.Path("1.pdx"));
    create.editpdf->setText(pdx);
    create.Button1->click();
    EXPECT_EQ(boxes.errors.back(), pdx + "不是一个文件名");
    create.editpdf->setText(QString::fromStdString(dir.Path("A.PDF")));
    create.Button1->click();
    EXPECT_EQ(create.result(), QDialog::Accepted);
    create.setResult(QDialog::Rejected);
    create.rgpdfcreatemode->SetItemIndex(1);
    const QString out = QString::fromStdString(dir.Path("out"));
    create.editpdf->setText(out);
    create.Button1->click();
    EXPECT_EQ(boxes.errors.back(), out + "不是一个目录");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("out"))); // created before the check
    create.editpdf->setText(out + "/");
    create.Button1->click();
    EXPECT_EQ(create.result(), QDialog::Accepted);
}

TEST(Gui, ListCommandsThroughMenusAndButtons) {
    Boxes boxes;
    ScratchDir dir;
    Windows w;
    w.main.AddPictureFiles({QString::fromStdString(Picture(dir, "A.jpg", 3000)),
                            QString::fromStdString(Picture(dir, "B.jpg", 1000)),
                            QString::fromStdString(Picture(dir, "C.jpg", 2000))});
    EXPECT_EQ(w.main.lvpic->topLevelItemCount(), 3);
    EXPECT_EQ(w.main.lvpic->topLevelItem(0)->text(1), "3KB");
    w.Select({2});
    w.main.btnhome->click();
    EXPECT_EQ(w.Names(), "CBA");
    w.Select({1, 2});
    w.main.btnup->click();
    EXPECT_EQ(w.Names(), "BAC");
    w.main.miSortSize->trigger(); // by the size column
    EXPECT_EQ(w.Names(), "BCA");
    w.main.miSortName->trigger();
    EXPECT_EQ(w.Names(), "ABC");
    w.Select({1});
    w.main.miMoveDown->trigger();
    EXPECT_EQ(w.Names(), "ACB");
    w.Select({0});
    w.main.miDelete->trigger();
    EXPECT_EQ(w.Names(), "CB");
    w.main.miClear->trigger();
    EXPECT_EQ(w.main.lvpic->topLevelItemCount(), 0);
    // A missing file: the row stays, the error is shown, the window goes on.
    w.main.AddPictureFiles({QString::fromStdString(dir.Path("nothing.jpg"))});
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_TRUE(boxes.errors[0].contains("nothing.jpg"));
    EXPECT_EQ(w.main.lvpic->topLevelItemCount(), 1);
    // The help file is missing: the open-file box says so.
    w.main.miHelp->trigger();
    EXPECT_TRUE(boxes.errors.back().startsWith("打开文件"));
    EXPECT_TRUE(boxes.errors.back().endsWith("folianth.chm|文件找不到！"));
}

TEST(Gui, ProgressWindowRules) {
    Boxes boxes;
    TMyProgress progress;
    progress.Start(3, "正在导出Pdf", true);
    ASSERT_NE(progress.Window(), nullptr);
    EXPECT_FALSE(progress.Window()->isVisible()); // hidden until the first step
    EXPECT_FALSE(progress.StepIt(1));
    EXPECT_TRUE(progress.Window()->isVisible());
    EXPECT_EQ(progress.Window()->windowTitle(), "正在导出Pdf");
    boxes.confirmAnswer = false;
    progress.CancelClicked(); // answered Cancel: the run goes on, the window stays on top
    EXPECT_FALSE(progress.Cancelled());
    EXPECT_TRUE(progress.Window()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(progress.StepIt(1));
    EXPECT_FALSE(progress.StepIt(1));
    EXPECT_EQ(progress.Window(), nullptr); // closed at the last step

    progress.Start(5, "x", true);
    progress.StepIt(1);
    boxes.confirmAnswer = true;
    progress.CancelClicked();
    EXPECT_TRUE(progress.StepIt(1)); // the cancel is seen at the next step
    EXPECT_EQ(progress.Window(), nullptr);
    progress.Finish(false); // again: nothing
}

TEST(Gui, CreatePdfCommandWritesTheFile) {
    Boxes boxes;
    ScratchDir dir;
    Windows w;
    w.main.AddPictureFiles({QString::fromStdString(Picture(dir, "A.jpg", 100)),
                            QString::fromStdString(Picture(dir, "B.jpg", 100))});
    const std::string pdf = dir.Path("gui.pdf");
    w.createPdf.editpdf->setText(QString::fromStdString(pdf));
    w.createPdf.rgpagesize->SetItemIndex(0);
    QTimer::singleShot(0, &w.createPdf, [&] { w.createPdf.Button1->click(); });
    w.main.DriverOptions.AutoLaunch = false;
    w.main.CreatePdf();
    EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front().toStdString();
    ASSERT_TRUE(ValidPdf(pdf));
    EXPECT_EQ(PdfInfoField(pdf, "Pages"), "2");
    EXPECT_TRUE(w.main.miCreatePdf->isEnabled());
}

TEST(Settings, RecordsAndFileLayout) {
    ScratchDir dir;
    const std::string file = dir.Path("records.set");
    {
        TCfgWriteStream out(file);
        out.WriteString("editpdf,Text,c:/1.pdf");
        out.WriteString("");
    }
    const std::string bytes = ReadFile(file);
    ASSERT_EQ(bytes.size(), 2 + 2 * 21 + 2u);
    EXPECT_EQ(bytes[0], char(42));
    EXPECT_EQ(bytes[1], char(0));
    EXPECT_EQ(bytes.substr(2, 2), ScrambleText("e")); // 'e' XOR the key's first byte, in hex
    EXPECT_EQ(UnscrambleText(bytes.substr(2, 42)), "editpdf,Text,c:/1.pdf");
    EXPECT_EQ(UnscrambleText("ZZ"), "");
    EXPECT_EQ(bytes.substr(44), std::string("\0\0", 2));

    Windows w;
    const std::string settings = dir.Path("folianth.set");
    SaveSettings(settings, w.all());
    TCfgReadStream in(settings);
    std::vector<std::string> records;
    for (;;) {
        records.push_back(in.ReadString());
        if (records.back().rfind("|||", 0) == 0) break;
    }
    EXPECT_EQ(records.front(), std::string(28, '*'));
    EXPECT_EQ(records[1], "frmFolianth");
    EXPECT_EQ(records[2], "miAddFiles,checked,False");
    EXPECT_EQ(records.back(), std::string(21, '|'));
    const auto at = std::find(records.begin(), records.end(), "FrmCreatePDF");
    ASSERT_NE(at, records.end());
    EXPECT_EQ(*(at + 1), "rgpdfcreatemode,itemindex,0");
    EXPECT_EQ(*(at + 2), "rgpagesize,itemindex,1");
    EXPECT_EQ(*(at + 3), "rgpicset,itemindex,0");
    EXPECT_EQ((at + 4)->rfind("editpdf,Text,", 0), 0u);
    EXPECT_EQ(*(at + 5), "ckbAutoOrient,checked,True");
    EXPECT_EQ(*(at + 6), std::string(18, '-'));
    EXPECT_EQ(*(at + 7), std::string(18, '-'));
    const auto pic = std::find(records.begin(), records.end(), "frmpicdir");
    ASSERT_NE(pic, records.end());
    EXPECT_EQ(*(pic + 1), "edtpath,Text,");
    EXPECT_EQ(*(pic + 2), "ckbJPG,checked,True");
    // The kinds beyond the first four follow WMF, each remembered as its own record.
    const std::vector<std::string> kinds(pic + 6, pic + 11);
    EXPECT_EQ(kinds, (std::vector<std::string>{"ckbPNG,checked,False", "ckbTIF,checked,False",
                                               "ckbGIF,checked,False", "ckbWEBP,checked,False",
                                               "ckbHEIC,checked,False"}));
    EXPECT_EQ(*(pic + 12), "rgaddmode,itemindex,0");
}

TEST(Settings, RoundTripAndDamagedFiles) {
    Boxes boxes;
    ScratchDir dir;
    const std::string settings = dir.Path("folianth.set");
    {
        Windows w;
        w.createPdf.rgpdfcreatemode->SetItemIndex(1);
        w.createPdf.editpdf->setText("/data/a,b/");
        w.picdir.ckbBMP->setChecked(true);
        w.picdir.ckbHEIC->setChecked(true);
        w.picdir.rgaddmode->SetItemIndex(1);
        SaveSettings(settings, w.all());
    }
    std::filesystem::permissions(settings, std::filesystem::perms::owner_read);
    {
        Windows w;
        LoadSettings(settings, w.all());
        EXPECT_EQ(w.createPdf.rgpdfcreatemode->ItemIndex(), 1);
        EXPECT_EQ(w.createPdf.editpdf->text(), "/data/a,b/");
        EXPECT_TRUE(w.picdir.ckbBMP->isChecked());
        EXPECT_TRUE(w.picdir.ckbHEIC->isChecked());
        EXPECT_FALSE(w.picdir.ckbPNG->isChecked());
        EXPECT_EQ(w.picdir.rgaddmode->ItemIndex(), 1);
        SaveSettings(settings, w.all()); // a read-only file is replaced
    }
    EXPECT_GT(std::filesystem::file_size(settings), 100u);

    WriteFile(settings, ""); // 0 bytes: an error, the defaults stay
    {
        Windows w;
        RunCommand([&] { LoadSettings(settings, w.all()); });
        ASSERT_EQ(boxes.errors.size(), 1u);
        EXPECT_EQ(w.createPdf.rgpagesize->ItemIndex(), 1);
        SaveSettings(settings, w.all());
        Windows again;
        EXPECT_NO_THROW(LoadSettings(settings, again.all()));
    }
    const std::string good = ReadFile(settings);
    WriteFile(settings, good.substr(0, good.size() / 2)); // cut short
    {
        Windows w;
        EXPECT_THROW(LoadSettings(settings, w.all()), Exception);
    }
    // A section naming no window ends the reading quietly; an unknown control is ignored.
    {
        TCfgWriteStream out(settings);
        out.WriteString(std::string(28, '*'));
        out.WriteString("FrmCreatePDF");
        out.WriteString("gone,Text,x");
        out.WriteString("rgpicset,itemindex,1");
        out.WriteString(std::string(18, '-'));
        out.WriteString(std::string(18, '-'));
        out.WriteString(std::string(28, '*'));
        out.WriteString("noSuchWindow");
    }
    Windows w;
    EXPECT_NO_THROW(LoadSettings(settings, w.all()));
    EXPECT_EQ(w.createPdf.rgpicset->ItemIndex(), 1);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Folianth");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
