/*
 * Drives the program's Qt windows headless through GoogleTest, checking the list commands, the
 * create-PDF and picture-folder dialogs, the progress window, the settings file, the help lookup,
 * both interface languages and the texts of picture and library errors. The helpers in the
 * anonymous namespace support every test. Boxes swaps the message-box and viewer hooks for
 * recorders, so a test reads what would have been shown. Picture writes small JPEG files of a
 * chosen size. Windows wires a main window to its two dialogs the way the program does. main
 * selects the offscreen platform before the application object exists, so no display is needed.
 */
#include "app/PictureErrors.h"
#include "app/Settings.h"
#include "app/gui/Application.h"
#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"
#include "app/gui/MyProgress.h"
#include "app/gui/PictureOpenDialog.h"
#include "app/gui/Program.h"
#include "app/gui/Shell.h"
#include "app/gui/Translations.h"
#include "pdf/pdfResources.h"
#include "platform/PictureKinds.h"
#include "platform/RasterFiles.h"
#include "platform/RasterPicture.h"
#include "tests/support/JpegMaker.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QMenuBar>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>

#include <filesystem>
#include <fstream>

using namespace folianth;
using namespace folianth::test;

// Failures show texts, not bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Boxes are recorded instead of shown.
struct Boxes {
    // errors gathers both plain error boxes and captioned ones, the latter as "caption|text", so a
    // test can check the caption and the text with one startsWith.
    std::vector<QString> errors, warnings, opened;
    // The answer every confirmation question gets; tests set it to false to answer Cancel and keep
    // a run going.
    bool confirmAnswer = true;
    // Counts how often a confirmation was asked, so a test can prove that a key did or did not ask
    // one.
    int confirms = 0;
    // Each hook captures this, so a Boxes must be declared before anything in the test that could
    // show a box, and must stay alive while such code runs.
    Boxes() {
        ShowErrorBox = [this](const QString& m) { errors.push_back(m); };
        ShowWarningBox = [this](const QString& m) { warnings.push_back(m); };
        // Records the path and reports success, so a help or open-folder command launches nothing
        // and its target can be compared afterwards.
        OpenWithDesktopViewer = [this](const QString& f) {
            opened.push_back(f);
            return true;
        };
        // Joined with "|" so that caption and text land in the same list as plain errors.
        ErrorBoxWithCaption = [this](const QString& c, const QString& t) {
            errors.push_back(c + "|" + t);
        };
        // Both arguments are ignored; only the count and the chosen answer matter to the tests.
        ConfirmBox = [this](const QString&, const QString&) {
            ++confirms;
            return confirmAnswer;
        };
    }
};

// Writes a 16 x 16 RGB JPEG and pads it with zero bytes up to the requested size, so the list's
// size column and size sort see a known file size, and returns the full path. For example, 3000
// gives a 3000-byte file, which the list shows as "3KB". If the JPEG is already larger than the
// request, it keeps its own size.
std::string Picture(const ScratchDir& dir, const std::string& name, int bytes) {
    // The same value also fills every colour byte, truncated to 8 bits: 3000 becomes 184, because
    // 3000 - 11 * 256 = 184.
    std::vector<std::uint8_t> rgb(16 * 16 * 3, std::uint8_t(bytes));
    std::string jpeg = MakeJpeg(16, 16, JpegKind::RGB, rgb);
    // The resize only grows the file: max keeps the JPEG's own length when that is the larger one.
    jpeg.resize(std::max<std::size_t>(jpeg.size(), std::size_t(bytes)), '\0');
    WriteFile(dir.Path(name), jpeg);
    return dir.Path(name);
}

// Builds the main window and both dialogs as members and hands the dialogs to the main window, so
// its menu commands open and read these instances.
struct Windows {
    TfrmFolianth main;
    TFrmCreatePDF createPdf;
    Tfrmpicdir picdir;
    Windows() { main.SetDialogs(&createPdf, &picdir); }
    // The three windows, in the order SaveSettings and LoadSettings receive them.
    std::vector<QObject*> all() { return {&main, &createPdf, &picdir}; }
    // Reduces the list model's order to one letter per picture: the character five from the end of
    // each path. For "/dir/A.jpg" that is the 'A' before ".jpg", so three rows read as "ABC".
    // Every name must therefore be a single letter followed by a four-character extension.
    std::string Names() {
        std::string s;
        for (const auto& n : main.List().FileNames())
            s += n.substr(n.size() - 5, 1);
        return s;
    }
    // Replaces the selection with the given row indexes of the list widget, so a command acts on
    // exactly those rows.
    void Select(std::initializer_list<int> rows) {
        main.lvpic->clearSelection();
        for (int r : rows)
            main.lvpic->topLevelItem(r)->setSelected(true);
    }
};

// Sets (or with nullptr removes) an environment variable for a test's length.
class ScopedEnv {
public:
    // The old value is read before anything changes; when the variable was unset, FOld stays
    // empty, and the destructor then unsets it instead of writing an empty string.
    ScopedEnv(const char* name, const char* value) : FName(name) {
        if (const char* old = std::getenv(name)) FOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back the value found at construction, so a test that clears HOME or XDG_CONFIG_HOME
    // leaves the process environment as it found it.
    ~ScopedEnv() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller passes a string
    // literal.
    const char* FName;
    // Empty means the variable did not exist before the object was made.
    std::optional<std::string> FOld;
};

// The width and height of the PDF's first picture, as pdfimages lists them.
std::string FirstImageSize(const std::string& pdf) {
    // The path is wrapped in single quotes so the shell passes it as one argument.
    std::istringstream lines(RunCommand("pdfimages -list '" + pdf + "'").output);
    std::string line, page, number, type, width, height;
    for (int i = 0; i < 3; ++i)
        std::getline(lines, line); // two header lines, then the first picture
    // Page, number and type come first, so width and height are the fourth and fifth columns. A
    // row beginning "1 0 image 595 595" yields "595 x 595".
    std::istringstream(line) >> page >> number >> type >> width >> height;
    return width + " x " + height;
}

// The titles of the document's outline entries, as qpdf reads them.
std::vector<std::string> OutlineTitles(const std::string& pdf) {
    // Only the outlines key is requested, so every "title" in the output belongs to a bookmark.
    const std::string json = RunCommand("qpdf --json=2 --json-key=outlines '" + pdf + "'").output;
    std::vector<std::string> titles;
    // The key includes the space after the colon, matching qpdf's indented JSON output.
    const std::string key = "\"title\": \"";
    // Each search resumes just past the key found before, so every title is taken once and in
    // document order. A PDF without bookmarks yields an empty vector.
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
        at += key.size();
        // A title runs from after the key to the next double quote.
        titles.push_back(json.substr(at, json.find('"', at) - at));
    }
    return titles;
}

// The texts of a window's buttons, check boxes, radio buttons and group boxes.
QStringList Captions(QWidget* window) {
    // The window title comes first. findChildren searches the whole widget tree, so controls
    // inside group boxes are included. The list is matched with contains, so the order of the
    // texts does not matter.
    QStringList texts{window->windowTitle()};
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        texts << b->text();
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        texts << g->title();
    return texts;
}

} // namespace

// GetVersionText keeps the first two parts of a four-part version and a single part as it is. An
// empty version is treated as a fatal error and reported in a captioned box.
TEST(Gui, VersionText) {
    Boxes boxes;
    EXPECT_EQ(GetVersionText("1.5.0.0"), "1.5");
    EXPECT_EQ(GetVersionText("10.2.3.4"), "10.2");
    EXPECT_EQ(GetVersionText("1.10.0.0"), "1.1");
    EXPECT_EQ(GetVersionText("7"), "7");
    // No box may appear for any of the well-formed versions; only the empty one below raises one.
    EXPECT_TRUE(boxes.errors.empty());
    EXPECT_EQ(GetVersionText(""), "");
    ASSERT_EQ(boxes.errors.size(), 1u);
    // The check covers the caption "错误" and the start of the text, joined by Boxes with "|".
    EXPECT_TRUE(boxes.errors[0].startsWith("错误|获取产品信息时遇到致命错误"));
    // The main window builds its title from the short version text, prefixed with "V".
    Windows w;
    EXPECT_EQ(w.main.windowTitle(), "Folianth V1.5");
}

// The folder dialog's OK (Button1) refuses an empty path and a folder that does not exist. Each
// refusal shows an error and leaves the dialog's result at Rejected; only an existing folder
// accepts it.
TEST(Gui, DialogValidation) {
    Boxes boxes;
    ScratchDir dir;
    Tfrmpicdir picdir;
    picdir.edtpath->setText("");
    picdir.Button1->click();
    picdir.edtpath->setText(QString::fromStdString(dir.Path("missing")));
    picdir.Button1->click();
    // A refused OK never calls accept, so the result is still the initial Rejected even after two
    // clicks.
    EXPECT_EQ(picdir.result(), QDialog::Rejected);
    picdir.edtpath->setText(QString::fromStdString(dir.Dir().string()));
    picdir.Button1->click();
    EXPECT_EQ(picdir.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.errors.size(), 2u);
    EXPECT_EQ(boxes.errors[0], "目录不能为空");
    EXPECT_EQ(boxes.errors[1], "目录" + QString::fromStdString(dir.Path("missing")) + "不存在");

    // A fresh create-PDF dialog starts at page size 1 with an output file ending in "/1.pdf".
    TFrmCreatePDF create;
    EXPECT_EQ(create.rgpagesize->ItemIndex(), 1);
    EXPECT_TRUE(create.editpdf->text().endsWith("/1.pdf"));
    // In mode 0, which merges everything into one file, the path must end in ".pdf". The ".pdx"
    // path is refused, while "A.PDF" is accepted below, so the check ignores case.
    const QString pdx = QString::fromStdString(dir.Path("1.pdx"));
    create.editpdf->setText(pdx);
    create.Button1->click();
    EXPECT_EQ(boxes.errors.back(), pdx + "不是一个文件名");
    create.editpdf->setText(QString::fromStdString(dir.Path("A.PDF")));
    create.Button1->click();
    EXPECT_EQ(create.result(), QDialog::Accepted);
    // The result is reset by hand, so the Accepted seen later can only come from the next OK.
    create.setResult(QDialog::Rejected);
    // Mode 1 writes one PDF per picture, so the path must name a folder and end in a slash. The
    // folder is created before the check, so the refused path still leaves a folder behind.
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

// Runs the list commands through the same buttons and menu actions the user presses. Names() reads
// the list model, so each expectation states the model's order after the command.
TEST(Gui, ListCommandsThroughMenusAndButtons) {
    Boxes boxes;
    ScratchDir dir;
    Windows w;
    w.main.AddPictureFiles({QString::fromStdString(Picture(dir, "A.jpg", 3000)),
                            QString::fromStdString(Picture(dir, "B.jpg", 1000)),
                            QString::fromStdString(Picture(dir, "C.jpg", 2000))});
    // The three files are 3000, 1000 and 2000 bytes long, so both the size column and the size
    // sort have known input.
    EXPECT_EQ(w.main.lvpic->topLevelItemCount(), 3);
    EXPECT_EQ(w.main.lvpic->topLevelItem(0)->text(1), "3KB");
    w.Select({2});
    w.main.btnhome->click();
    EXPECT_EQ(w.Names(), "CBA");
    w.Select({1, 2});
    w.main.btnup->click();
    EXPECT_EQ(w.Names(), "BAC");
    w.main.miSortSize->trigger(); // by the size column
    // The size sort is ascending: 1000, 2000 and 3000 bytes give B, C, A.
    EXPECT_EQ(w.Names(), "BCA");
    w.main.miSortName->trigger();
    EXPECT_EQ(w.Names(), "ABC");
    // The moved row stays selected; with B in row 1 of "ABC", Move Down gives "ACB".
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
    // The guide is not beside the test program, nor installed above it: the open-file
    // box names the file that was looked for.
    w.main.miHelp->trigger();
    // The error box's caption is "打开文件", and its text ends with the guide's expected install path
    // and "路径找不到！".
    EXPECT_TRUE(boxes.errors.back().startsWith("打开文件"));
    EXPECT_TRUE(boxes.errors.back().endsWith("share/folianth/folianth_zh_CN.html|路径找不到！"))
        << boxes.errors.back().toStdString();
    // Nothing reached the viewer hook, so the lookup failed before any open was attempted.
    EXPECT_TRUE(boxes.opened.empty());
}

// HelpFileName picks the guide for the current interface language from a program folder. It looks
// beside the program first and then in share/folianth next to a bin folder.
TEST(Gui, HelpOpensTheGuideOfTheInterfaceLanguage) {
    Boxes boxes;
    // The guides are shipped beside the program in the build folder.
    const QString programFolder = FOLIANTH_BUILD_DIR "/app/gui/";
    // With no TTranslations in scope here, the Chinese guide is expected.
    const QString chinese = HelpFileName(programFolder);
    EXPECT_EQ(chinese, programFolder + "folianth_zh_CN.html");
    EXPECT_TRUE(QString::fromStdString(ReadFile(chinese.toStdString())).contains("印章和页脚"));
    // ShellOpenFile goes through the OpenWithDesktopViewer hook, so the call is recorded, and the
    // test expects 42 from it when the hook reports success.
    EXPECT_EQ(ShellOpenFile(chinese, "open"), 42);
    EXPECT_EQ(boxes.opened, std::vector<QString>{chinese});
    {
        // The English locale is active only inside this block; the installed-layout check after it
        // again expects the Chinese name.
        TTranslations english(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString guide = HelpFileName(programFolder);
        EXPECT_EQ(guide, programFolder + "folianth_en.html");
        const QString text = QString::fromStdString(ReadFile(guide.toStdString()));
        // The English guide must cover the command-line tool, its --separate option, the
        // aspect-ratio option and the footer.
        for (const char* topic : {"folianth-cli", "--separate", "Keep the aspect ratio", "footer"})
            EXPECT_TRUE(text.contains(topic)) << topic;
    }
    // An installed program finds its guide under share/folianth beside its bin folder.
    ScratchDir dir;
    // Mimics an installed layout: the program sits in bin/ and its guide in share/folianth beside
    // it, with no guide next to the program.
    std::filesystem::create_directories(dir.Path("bin"));
    std::filesystem::create_directories(dir.Path("share/folianth"));
    WriteFile(dir.Path("share/folianth/folianth_zh_CN.html"), "<html></html>");
    EXPECT_EQ(HelpFileName(QString::fromStdString(dir.Path("bin/"))).toStdString(),
              dir.Path("share/folianth/folianth_zh_CN.html"));
    EXPECT_TRUE(boxes.errors.empty());
}

// TMyProgress keeps a hidden window until the first step. StepIt returns true once the run should
// stop. The window closes itself at the last step or at the first step after a cancel. Closing it,
// pressing Escape or clicking Cancel each ask the confirmation question.
TEST(Gui, ProgressWindowRules) {
    Boxes boxes;
    TMyProgress progress;
    // Each entry names the picture for one step; the window shows the one being worked on next.
    progress.Pictures = {{"/p/first.jpg"}, {"/p/second.bmp"}, {"/p/third.emf"}};
    progress.Start(3, "正在导出Pdf", true);
    ASSERT_NE(progress.Window(), nullptr);
    EXPECT_FALSE(progress.Window()->isVisible()); // hidden until the first step
    // false means the run goes on.
    EXPECT_FALSE(progress.StepIt(1));
    EXPECT_TRUE(progress.Window()->isVisible());
    EXPECT_EQ(progress.Window()->windowTitle(), "正在导出Pdf");
    // One picture done, the second under way.
    EXPECT_EQ(progress.CountText(), "1 / 3");
    EXPECT_EQ(progress.PictureText(), "second.bmp");
    // The texts are read from the window's labels, so the check covers what is shown, not just the
    // getters.
    const QStringList labels = [&] {
        QStringList texts;
        for (QLabel* l : progress.Window()->findChildren<QLabel*>())
            texts << l->text();
        return texts;
    }();
    EXPECT_TRUE(labels.contains("1 / 3"));
    EXPECT_TRUE(labels.contains("second.bmp"));
    // The window does not take the focus, and a stray Enter asks nothing; its close box
    // and Escape ask the cancel question.
    EXPECT_TRUE(progress.Window()->testAttribute(Qt::WA_ShowWithoutActivating));
    // Neither Return nor Enter may reach a default button or ask anything, so a key pressed for
    // another window cannot stop the run.
    QTest::keyClick(progress.Window(), Qt::Key_Return);
    QTest::keyClick(progress.Window(), Qt::Key_Enter);
    EXPECT_EQ(boxes.confirms, 0);
    // With the answer No, both the close box and Escape ask once each, leave the window open and
    // do not cancel.
    boxes.confirmAnswer = false;
    progress.Window()->close();
    EXPECT_EQ(boxes.confirms, 1);
    QTest::keyClick(progress.Window(), Qt::Key_Escape);
    EXPECT_EQ(boxes.confirms, 2);
    ASSERT_NE(progress.Window(), nullptr);
    EXPECT_TRUE(progress.Window()->isVisible());
    EXPECT_FALSE(progress.Cancelled());
    boxes.confirmAnswer = false;
    // The window keeps its stay-on-top flag after the question is answered.
    progress.CancelClicked(); // answered Cancel: the run goes on, the window stays on top
    EXPECT_FALSE(progress.Cancelled());
    EXPECT_TRUE(progress.Window()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(progress.StepIt(1));
    EXPECT_FALSE(progress.StepIt(1));
    // Steps two and three reach the total of 3, so the window is destroyed and Window() returns
    // null.
    EXPECT_EQ(progress.Window(), nullptr); // closed at the last step

    // The same object starts a second run with a fresh window.
    progress.Start(5, "x", true);
    progress.StepIt(1);
    boxes.confirmAnswer = true;
    // With the answer Yes, the close box marks the run cancelled, but the window stays until the
    // next StepIt.
    progress.Window()->close(); // the close box stops the run as Cancel does
    EXPECT_TRUE(progress.Cancelled());
    EXPECT_TRUE(progress.StepIt(1)); // the cancel is seen at the next step
    EXPECT_EQ(progress.Window(), nullptr);
    // Done counts both steps, including the one that reported the cancel.
    EXPECT_EQ(progress.Done(), 2);
    progress.Finish(false); // again: nothing
}

// WriteChosenPdf runs the create-PDF command with the dialog's current fields, without showing the
// dialog. It first writes one merged file, then one file per picture into a folder, then the
// English status text.
TEST(Gui, CreatePdfCommandWritesTheFile) {
    Boxes boxes;
    ScratchDir dir;
    Windows w;
    w.main.AddPictureFiles({QString::fromStdString(Picture(dir, "A.jpg", 100)),
                            QString::fromStdString(Picture(dir, "B.jpg", 100))});
    const std::string pdf = dir.Path("gui.pdf");
    w.createPdf.editpdf->setText(QString::fromStdString(pdf));
    // Page size 0 makes each page the size of its picture.
    w.createPdf.rgpagesize->SetItemIndex(0);
    // Without this the finished PDF would be handed to the viewer hook and show up in
    // boxes.opened, breaking the single-entry comparison below.
    w.main.DriverOptions.AutoLaunch = false;
    EXPECT_FALSE(w.main.btnOpenFolder->isVisible());
    // isVisible on the open-folder button can only become true while its window is shown.
    w.main.show();
    w.main.WriteChosenPdf();
    EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front().toStdString();
    ASSERT_TRUE(ValidPdf(pdf));
    EXPECT_EQ(PdfInfoField(pdf, "Pages"), "2");
    // The create command is usable again once the run ends.
    EXPECT_TRUE(w.main.miCreatePdf->isEnabled());
    // The status bar says what was written and opens its folder.
    EXPECT_EQ(w.main.StatusText->text(), "已生成" + QString::fromStdString(pdf) + "，共2页");
    EXPECT_TRUE(w.main.btnOpenFolder->isVisible());
    w.main.btnOpenFolder->click();
    // The button opens the folder holding the PDF, not the PDF itself.
    EXPECT_EQ(boxes.opened, std::vector<QString>{QString::fromStdString(dir.Dir().string())});

    w.createPdf.rgpdfcreatemode->SetItemIndex(1);
    const std::string folder = dir.Path("each") + "/";
    // WriteChosenPdf bypasses the dialog's OK, which is what creates the folder in this mode, so
    // the test creates it itself.
    std::filesystem::create_directories(folder); // as the dialog's OK does
    w.createPdf.editpdf->setText(QString::fromStdString(folder));
    w.main.WriteChosenPdf();
    EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.back().toStdString();
    // Each picture gives a PDF named after it: B.jpg becomes B.pdf in the folder.
    EXPECT_TRUE(ValidPdf(folder + "B.pdf"));
    EXPECT_EQ(w.main.StatusText->text(),
              "已在" + QString::fromStdString(folder) + "生成2个PDF文件");
    // The English translations are active before these windows are built, and the status text uses
    // the singular for one page.
    TTranslations english(QLocale(QLocale::English, QLocale::UnitedStates));
    Windows en;
    en.main.AddPictureFiles({QString::fromStdString(Picture(dir, "A.jpg", 100))});
    en.createPdf.editpdf->setText(QString::fromStdString(pdf));
    en.createPdf.rgpagesize->SetItemIndex(0);
    en.main.DriverOptions.AutoLaunch = false;
    en.main.WriteChosenPdf();
    EXPECT_EQ(en.main.StatusText->text(), "Wrote " + QString::fromStdString(pdf) + ", 1 page");
}

// The dialog's further options reach the run: skipping what cannot be read (listed in one
// box at the end), bookmarks, the sheets' resolution.
TEST(Gui, CreatePdfOptionsReachTheRun) {
    // Chinese is forced, so the error texts checked here do not depend on the machine's locale.
    Boxes boxes;
    TTranslations chinese(QLocale(QLocale::Chinese, QLocale::China));
    ScratchDir dir;
    const std::string bad = dir.Path("bad.jpg");
    // A file with a .jpg name that holds text, so the JPEG decoder fails on it.
    WriteFile(bad, "not a picture at all");
    Windows w;
    w.main.DriverOptions.AutoLaunch = false;
    w.main.AddPictureFiles({QString::fromStdString(Picture(dir, "A.jpg", 100)),
                            QString::fromStdString(bad),
                            QString::fromStdString(Picture(dir, "B.jpg", 100))});
    const std::string pdf = dir.Path("kept.pdf");
    w.createPdf.editpdf->setText(QString::fromStdString(pdf));
    // Without keep-going the unreadable picture ends the run.
    w.main.WriteChosenPdf();
    ASSERT_EQ(boxes.errors.size(), 1u);
    // The message starts with the file's path, then the decoder's error.
    EXPECT_TRUE(boxes.errors[0].startsWith(QString::fromStdString(bad) + ": JPEG错误#53"))
        << boxes.errors[0].toStdString();
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_TRUE(boxes.warnings.empty());

    w.createPdf.ckbKeepGoing->setChecked(true);
    w.createPdf.ckbBookmarks->setChecked(true);
    // With keep-going on, the bad file is skipped without a new error box. The two readable
    // pictures give two pages, and with bookmarks on, each page gets a bookmark titled with its
    // file name.
    w.main.WriteChosenPdf();
    EXPECT_EQ(boxes.errors.size(), 1u);
    ASSERT_TRUE(ValidPdf(pdf));
    EXPECT_EQ(PdfInfoField(pdf, "Pages"), "2");
    EXPECT_EQ(OutlineTitles(pdf), (std::vector<std::string>{"A.jpg", "B.jpg"}));
    EXPECT_EQ(w.main.StatusText->text(), "已生成" + QString::fromStdString(pdf) + "，共2页");
    ASSERT_EQ(boxes.warnings.size(), 1u);
    // The warning lists the skipped pictures: a heading with their count, then one line per
    // picture, each starting with its path.
    const QStringList lines = boxes.warnings[0].split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "以下1张图片无法读取，已跳过：");
    EXPECT_TRUE(lines[1].startsWith(QString::fromStdString(bad) + ": ")) << lines[1].toStdString();

    // Nothing readable: the error box, and the list of what was skipped.
    w.main.ClearList();
    w.main.AddPictureFiles({QString::fromStdString(bad)});
    // With nothing readable, the run ends in the error box, and the list of skipped pictures is
    // still shown as a second warning.
    w.main.WriteChosenPdf();
    EXPECT_EQ(boxes.errors.back(), "没有一张图片能够转换");
    EXPECT_EQ(boxes.warnings.size(), 2u);

    // The sheets' resolution: pictures re-encoded at the chosen dots per inch, or placed as
    // they are. A 16 x 16 picture fills the width of portrait A4, 595 points.
    w.main.ClearList();
    w.main.AddPictureFiles({QString::fromStdString(Picture(dir, "C.jpg", 100))});
    w.createPdf.ckbBookmarks->setChecked(false);
    // Each dpi is paired with the expected pixel size of the single embedded image; 0 means the
    // picture is embedded unchanged.
    const struct {
        int dpi;
        const char* size;
    } resolutions[] = {{72, "595 x 595"}, {150, "1240 x 1240"}, {0, "16 x 16"}};
    for (const auto& r : resolutions) {
        SCOPED_TRACE(r.dpi);
        // The same output path is rewritten in each pass, so each check reads the file from that
        // pass.
        w.createPdf.cbSheetDpi->SetValue(r.dpi);
        w.main.WriteChosenPdf();
        ASSERT_TRUE(ValidPdf(pdf));
        EXPECT_EQ(FirstImageSize(pdf), r.size);
        // Bookmarks were switched off above, so the rewritten PDF has no outline.
        EXPECT_TRUE(OutlineTitles(pdf).empty());
    }
    // No pass added an error: the count is still the two from the runs above.
    EXPECT_EQ(boxes.errors.size(), 2u);
    // The resolution belongs to the sheets: pages as large as the pictures have none.
    EXPECT_TRUE(w.createPdf.cbSheetDpi->isEnabled());
    w.createPdf.rgpagesize->SetItemIndex(0);
    EXPECT_FALSE(w.createPdf.cbSheetDpi->isEnabled());
    w.createPdf.rgpagesize->SetItemIndex(2);
    EXPECT_TRUE(w.createPdf.cbSheetDpi->isEnabled());
}

// Each page of a multi-page TIFF is a row of the list, named with its page in the
// interface's language; a page removed from the list is left out of the run; the progress,
// the bookmarks and the box of skipped pictures name the pages.
TEST(Gui, EveryTiffPageIsARowOfItsOwn) {
    Boxes boxes;
    ScratchDir dir;
    const std::string scan = dir.Path("scan.tif");
    // The fixture is copied so that the source tree is never written, and so that the path matches
    // the progress and skipped-picture texts built from "scan.tif".
    std::filesystem::copy_file(FOLIANTH_SOURCE_DIR "/tests/fixtures/kinds/g4-3pages.tif", scan);
    const QString path = QString::fromStdString(scan);
    const QString photo = QString::fromStdString(Picture(dir, "A.jpg", 100));
    // Per language: the text of the list's second row, the progress text for the second remaining
    // picture, the translated skipped-picture line and the bookmark titles.
    const struct {
        QLocale locale;
        QString secondRow, progress, skipped;
        std::vector<std::string> bookmarks;
    } languages[] = {
        {QLocale(QLocale::Chinese, QLocale::China),
         path + "（第2页，共3页）",
         "scan.tif（第3页，共3页）",
         "图片\"/p/scan.tif\"没有像素（第2页，共3页）",
         {"scan.tif，第1页", "scan.tif，第3页", "A.jpg"}},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         path + " (page 2 of 3)",
         "scan.tif (page 3 of 3)",
         "The picture \"/p/scan.tif\" has no pixels (page 2 of 3)",
         {"scan.tif, page 1", "scan.tif, page 3", "A.jpg"}},
    };
    // Each pass builds new windows after its TTranslations is in force, so their texts are in that
    // language.
    for (const auto& language : languages) {
        SCOPED_TRACE(language.locale.name().toStdString());
        TTranslations translations(language.locale);
        Windows w;
        w.main.DriverOptions.AutoLaunch = false;
        w.main.AddPictureFiles({path, photo});
        // Three TIFF pages plus the JPEG make four rows.
        ASSERT_EQ(w.main.lvpic->topLevelItemCount(), 4);
        // The row text and its tooltip carry the full path followed by the page and the page
        // count.
        EXPECT_EQ(w.main.lvpic->topLevelItem(1)->text(0), language.secondRow);
        EXPECT_EQ(w.main.lvpic->topLevelItem(1)->toolTip(0), language.secondRow);
        EXPECT_EQ(w.main.lvpic->topLevelItem(3)->text(0), photo); // a single picture as ever
        w.Select({1});
        // Removes page 2, so only pages 1 and 3 and the photo reach the runs below.
        w.main.DeleteSelected();
        ASSERT_EQ(w.main.lvpic->topLevelItemCount(), 3);

        const std::string pdf = dir.Path("scan.pdf");
        w.createPdf.editpdf->setText(QString::fromStdString(pdf));
        w.createPdf.ckbBookmarks->setChecked(true);
        w.main.WriteChosenPdf();
        ASSERT_TRUE(ValidPdf(pdf));
        EXPECT_EQ(PdfInfoField(pdf, "Pages"), "3");
        // The bookmarks name the TIFF pages with their page numbers and the photo by file name.
        EXPECT_EQ(OutlineTitles(pdf), language.bookmarks);

        // The folder is emptied on each pass so files left by the other language cannot satisfy
        // the checks. Unlike the dialog's OK, WriteChosenPdf takes the folder path here without a
        // trailing slash.
        std::filesystem::remove_all(dir.Path("one"));
        std::filesystem::create_directory(dir.Path("one"));
        w.createPdf.rgpdfcreatemode->SetItemIndex(1);
        w.createPdf.editpdf->setText(QString::fromStdString(dir.Path("one")));
        w.main.WriteChosenPdf();
        // A single-picture PDF made from a TIFF page carries the page number after a hyphen; the
        // removed page 2 gives no file.
        for (const char* name : {"scan-1.pdf", "scan-3.pdf", "A.pdf"})
            EXPECT_TRUE(ValidPdf(dir.Path(std::string("one/") + name))) << name;
        EXPECT_FALSE(std::filesystem::exists(dir.Path("one/scan-2.pdf")));

        TMyProgress progress;
        // The list's three remaining entries: page 1, page 3 and the photo.
        progress.Pictures = w.main.List().Pictures();
        progress.Start(3, "x", false);
        // After one step the progress names entry 1, which is page 3 of the TIFF.
        progress.StepIt(1);
        EXPECT_EQ(progress.PictureText(), language.progress);
        progress.Finish(true);
        // The 1 and 3 are read here as page index and page count; index 1 is shown as "page 2 of
        // 3". The English reason is translated into the active language.
        const QStringList lines =
            SkippedPicturesText(
                {{"/p/scan.tif", "The picture \"/p/scan.tif\" has no pixels", 1, 3}})
                .split('\n');
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[1], language.skipped);
    }
    EXPECT_TRUE(boxes.errors.empty());
}

// The box after a run with skipped pictures: each with its reason in the interface's
// language, a long list cut short.
TEST(Gui, SkippedPicturesText) {
    // Twenty identical entries exceed the number of lines the box shows, so the list is cut.
    const std::vector<TSkippedPicture> many(20, {"/p/x.jpg", "Cannot open file \"/p/x.jpg\""});
    const struct {
        QLocale locale;
        QString head, reason, more;
    } languages[] = {
        {QLocale(QLocale::Chinese, QLocale::China), "以下20张图片无法读取，已跳过：",
         "无法打开文件\"/p/x.jpg\"", "……另有5张"},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         "20 pictures could not be read and were skipped:", "Cannot open file \"/p/x.jpg\"",
         "... and 5 more"},
    };
    for (const auto& language : languages) {
        TTranslations translations(language.locale);
        const QStringList lines = SkippedPicturesText(many).split('\n');
        // 17 lines: the heading, 15 pictures, and a last line counting the other 20 - 15 = 5.
        ASSERT_EQ(lines.size(), 17);
        EXPECT_EQ(lines.front(), language.head);
        // The reason is translated as well, not just the frame around it.
        EXPECT_EQ(lines[1], language.reason);
        EXPECT_EQ(lines.back(), language.more);
    }
}

TEST(Gui, NaturalSortPutsSmallerNumbersFirst) {
    Boxes boxes;
    ScratchDir dir;
    Windows w;
    // The files are added one at a time, in an order matching neither sort.
    for (const char* name : {"p10.jpg", "P1.jpg", "p2.jpg"})
        w.main.AddPictureFiles({QString::fromStdString(Picture(dir, name, 100))});
    const auto shown = [&] {
        QStringList names;
        for (int i = 0; i < w.main.lvpic->topLevelItemCount(); ++i)
            names << QFileInfo(w.main.lvpic->topLevelItem(i)->text(0)).fileName();
        return names;
    };
    w.main.miSortName->trigger();
    // The plain name sort compares character by character, so "p10" comes before "p2" because '1'
    // is less than '2'.
    EXPECT_EQ(shown(), QStringList({"P1.jpg", "p10.jpg", "p2.jpg"}));
    w.main.miSortNatural->trigger();
    // The natural sort compares runs of digits by their value: 1, 2, 10.
    EXPECT_EQ(shown(), QStringList({"P1.jpg", "p2.jpg", "p10.jpg"}));
    // In the sort menu beside the name sort, and in the list's own menu.
    QMenu* sort = w.main.menuBar()->actions()[2]->menu();
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->actions()[1], w.main.miSortNatural);
    // The same action is also added to the list widget, so it appears in the list's own menu.
    EXPECT_TRUE(w.main.lvpic->actions().contains(w.main.miSortNatural));
    EXPECT_TRUE(boxes.errors.empty());
}

// TCfgWriteStream writes each record scrambled as hex after a two-byte count. SaveSettings writes
// one section per window, bounded by lines of stars and dashes, with one record per control in
// "name,property,value" form. The file ends with a line of bars.
TEST(Settings, RecordsAndFileLayout) {
    ScratchDir dir;
    const std::string file = dir.Path("records.set");
    {
        TCfgWriteStream out(file);
        out.WriteString("editpdf,Text,c:/1.pdf");
        out.WriteString("");
    }
    const std::string bytes = ReadFile(file);
    // Two leading bytes, 42 hex characters for the 21-character record, then 2 bytes for the empty
    // record.
    ASSERT_EQ(bytes.size(), 2 + 2 * 21 + 2u);
    // The leading value 42 is the same as the number of hex characters that follow.
    EXPECT_EQ(bytes[0], char(42));
    EXPECT_EQ(bytes[1], char(0));
    EXPECT_EQ(bytes.substr(2, 2), ScrambleText("e")); // 'e' XOR the key's first byte, in hex
    EXPECT_EQ(UnscrambleText(bytes.substr(2, 42)), "editpdf,Text,c:/1.pdf");
    // Text that is not hex gives an empty result rather than an exception.
    EXPECT_EQ(UnscrambleText("ZZ"), "");
    // The empty record adds only its two zero bytes.
    EXPECT_EQ(bytes.substr(44), std::string("\0\0", 2));

    Windows w;
    const std::string settings = dir.Path("folianth.set");
    SaveSettings(settings, w.all());
    TCfgReadStream in(settings);
    std::vector<std::string> records;
    // Records are read up to the one starting with "|||", which is the line of bars that ends the
    // file.
    for (;;) {
        records.push_back(in.ReadString());
        if (records.back().rfind("|||", 0) == 0) break;
    }
    // A section starts with 28 stars and then the window's object name.
    EXPECT_EQ(records.front(), std::string(28, '*'));
    EXPECT_EQ(records[1], "frmFolianth");
    EXPECT_EQ(records[2], "miAddFiles,checked,False");
    EXPECT_EQ(records.back(), std::string(21, '|'));
    const auto at = std::find(records.begin(), records.end(), "FrmCreatePDF");
    ASSERT_NE(at, records.end());
    // The create-PDF section lists its controls in this fixed order. Only the start of editpdf is
    // checked, because its default path depends on the machine.
    EXPECT_EQ(*(at + 1), "rgpdfcreatemode,itemindex,0");
    EXPECT_EQ(*(at + 2), "rgpagesize,itemindex,1");
    EXPECT_EQ(*(at + 3), "rgpicset,itemindex,0");
    EXPECT_EQ((at + 4)->rfind("editpdf,Text,", 0), 0u);
    EXPECT_EQ(*(at + 5), "ckbvector,checked,False");
    EXPECT_EQ(*(at + 6), "ckbKeepGoing,checked,False");
    EXPECT_EQ(*(at + 7), "ckbBookmarks,checked,False");
    EXPECT_EQ(*(at + 8), "cbSheetDpi,Value,72");
    EXPECT_EQ(*(at + 9), "ckbAutoOrient,checked,True");
    // Two lines of 18 dashes close the section.
    EXPECT_EQ(*(at + 10), std::string(18, '-'));
    EXPECT_EQ(*(at + 11), std::string(18, '-'));
    const auto pic = std::find(records.begin(), records.end(), "frmpicdir");
    ASSERT_NE(pic, records.end());
    EXPECT_EQ(*(pic + 1), "edtpath,Text,");
    EXPECT_EQ(*(pic + 2), "ckbJPG,checked,True");
    // The kinds beyond the first four follow WMF, each remembered as its own record.
    const std::vector<std::string> kinds(pic + 6, pic + 11);
    EXPECT_EQ(kinds, (std::vector<std::string>{"ckbPNG,checked,False", "ckbTIF,checked,False",
                                               "ckbGIF,checked,False", "ckbWEBP,checked,False",
                                               "ckbHEIC,checked,False"}));
    // The add mode is the record after them.
    EXPECT_EQ(*(pic + 12), "rgaddmode,itemindex,0");
    // The natural sort's check mark is stored like every other checkable menu item.
    const auto sortNatural =
        std::find(records.begin(), records.end(), "miSortNatural,checked,False");
    EXPECT_NE(sortNatural, records.end());
}

// Settings survive a save and a load, even when the file has been made read-only. An empty file
// shows one error box and keeps the defaults; a file cut in half throws. Unknown controls are
// skipped, and a section for an unknown window ends the reading without error.
TEST(Settings, RoundTripAndDamagedFiles) {
    Boxes boxes;
    ScratchDir dir;
    const std::string settings = dir.Path("folianth.set");
    {
        Windows w;
        w.createPdf.rgpdfcreatemode->SetItemIndex(1);
        // A value holding a comma must come back whole.
        w.createPdf.editpdf->setText("/data/a,b/");
        w.picdir.ckbBMP->setChecked(true);
        w.picdir.ckbHEIC->setChecked(true);
        w.picdir.rgaddmode->SetItemIndex(1);
        SaveSettings(settings, w.all());
    }
    // Read-only for the owner, so the second save has to replace the file rather than write into
    // it.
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
    // Well above the size of the file's head alone, so the replacing save wrote the windows'
    // records.
    EXPECT_GT(std::filesystem::file_size(settings), 100u);

    // An empty file is reported in one box, and every control keeps its default value.
    WriteFile(settings, ""); // 0 bytes: an error, the defaults stay
    {
        Windows w;
        RunCommand([&] { LoadSettings(settings, w.all()); });
        ASSERT_EQ(boxes.errors.size(), 1u);
        EXPECT_EQ(w.createPdf.rgpagesize->ItemIndex(), 1);
        // A save over the damaged file gives one that loads again without throwing.
        SaveSettings(settings, w.all());
        Windows again;
        EXPECT_NO_THROW(LoadSettings(settings, again.all()));
    }
    const std::string good = ReadFile(settings);
    // Half of a good file is not shown in a box: LoadSettings throws Exception.
    WriteFile(settings, good.substr(0, good.size() / 2)); // cut short
    {
        Windows w;
        EXPECT_THROW(LoadSettings(settings, w.all()), Exception);
    }
    // A section naming no window ends the reading quietly; an unknown control is ignored.
    {
        // A file written by hand: one known window with an unknown control "gone", then a section
        // for a window that does not exist and no closing line of bars.
        TCfgWriteStream out(settings);
        out.WriteString(std::string(28, '*'));
        out.WriteString("FrmCreatePDF");
        out.WriteString("gone,Text,x");
        out.WriteString("rgpicset,itemindex,1");
        out.WriteString("ckbvector,checked,True");
        out.WriteString(std::string(18, '-'));
        out.WriteString(std::string(18, '-'));
        out.WriteString(std::string(28, '*'));
        out.WriteString("noSuchWindow");
    }
    Windows w;
    EXPECT_NO_THROW(LoadSettings(settings, w.all()));
    // The known controls after the unknown one are still applied.
    EXPECT_EQ(w.createPdf.rgpicset->ItemIndex(), 1);
    EXPECT_TRUE(w.createPdf.ckbvector->isChecked());
}

// The open dialog previews the file under the cursor: made smaller in proportion, in its
// own colours (the bitmap's blue, green, red order read as such); nothing for a file that
// is no picture.
TEST(PictureOpenDialog, PreviewsTheCurrentFile) {
    // PicturePreview scales a file down to fit a box, keeping its proportions, and returns a null
    // image for a file that is not a picture. The open dialog shows that preview when the current
    // file changes.
    ScratchDir dir;
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 400 * 100; ++i)
        rgb.insert(rgb.end(), {220, 30, 20});
    WriteFile(dir.Path("red.jpg"), MakeJpeg(400, 100, JpegKind::RGB, rgb));
    WriteFile(dir.Path("text.jpg"), "no picture");
    const QImage preview = PicturePreview(QString::fromStdString(dir.Path("red.jpg")), {200, 200});
    // 400 x 100 fitted into 200 x 200 is halved on both sides, giving 200 x 50.
    ASSERT_EQ(preview.size(), QSize(200, 50));
    // The centre of the 200 x 50 preview is (100, 25).
    const QColor centre = preview.pixelColor(100, 25);
    EXPECT_GT(centre.red(), 180);
    EXPECT_LT(centre.blue(), 60);
    EXPECT_TRUE(PicturePreview(QString::fromStdString(dir.Path("text.jpg")), {200, 200}).isNull());

    TPictureOpenDialog dialog(nullptr, "All (*.jpg)");
    dialog.setDirectory(QString::fromStdString(dir.Dir().string()));
    // The signal is emitted by hand to run the dialog's preview slot without any user interaction.
    emit dialog.currentChanged(QString::fromStdString(dir.Path("red.jpg")));
    EXPECT_EQ(dialog.Preview()->pixmap().size(), QSize(200, 50));
    // The dialog lets the user pick several existing files.
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
}

// When no settings folder can be made, start-up shows a single warning, runs on with the default
// settings and shows no error when the window closes. Once a folder can be made, the file is
// written at exit and read at the next start.
TEST(Gui, StartUpWhereSettingsCannotBeSaved) {
    ScratchDir dir;
    WriteFile(dir.Path("plain-file"), "x");
    // A path below a regular file, so creating the settings folder there must fail.
    const std::string underFile = dir.Path("plain-file") + "/config";
    struct Case {
        const char* what;
        const char* xdgConfigHome;
        const char* home;
    } cases[] = {
        {"a settings folder that cannot be made", underFile.c_str(), nullptr},
        {"no HOME and no XDG_CONFIG_HOME", nullptr, nullptr},
        {"a relative XDG_CONFIG_HOME and no HOME", "relative/config", nullptr},
    };
    // The ScopedEnv objects are made inside the loop, so each case starts from the environment the
    // process had.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boxes boxes;
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        ScopedEnv home("HOME", c.home);
        // The bin folder does not exist, so no portable settings file beside the program can be
        // used.
        TProgram program(SettingsFileName(dir.Path("bin") + "/"));
        EXPECT_FALSE(program.CanSaveSettings());
        ASSERT_EQ(boxes.warnings.size(), 1u); // said once, at start-up
        EXPECT_TRUE(boxes.warnings[0].startsWith("设置无法保存"));
        EXPECT_TRUE(boxes.errors.empty());
        EXPECT_EQ(program.CreatePdf.rgpagesize->ItemIndex(), 1); // the defaults
        // Closing the window is where settings are saved, so a second warning or an error box
        // would appear here if the save were attempted.
        program.Main.close();
        EXPECT_EQ(boxes.warnings.size(), 1u);
        EXPECT_TRUE(boxes.errors.empty());
    }
    // A writable configuration folder: made at start-up, the file written at exit.
    Boxes boxes;
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.Path("config").c_str());
    {
        TProgram program(SettingsFileName(dir.Path("bin") + "/"));
        EXPECT_TRUE(program.CanSaveSettings());
        program.CreatePdf.rgpagesize->SetItemIndex(2);
        program.Main.close();
    }
    // The folder was made under XDG_CONFIG_HOME, and the file was written when the main window
    // closed.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path("config/folianth/folianth.set")));
    TProgram again(SettingsFileName(dir.Path("bin") + "/"));
    // The page size chosen in the first run is restored.
    EXPECT_EQ(again.CreatePdf.rgpagesize->ItemIndex(), 2);
    EXPECT_TRUE(boxes.warnings.empty());
    EXPECT_TRUE(boxes.errors.empty());
}

// The create-PDF dialog's further options are kept across a restart; a settings file of
// an earlier version, without them, leaves their defaults, and so does a resolution that
// is not among the choices.
TEST(Settings, FurtherOptionsAcrossARestart) {
    // XDG_CONFIG_HOME points into the scratch folder, so the user's own settings are never read or
    // written.
    Boxes boxes;
    ScratchDir dir;
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.Path("config").c_str());
    const std::string settings = SettingsFileName(dir.Path("bin") + "/");
    {
        TProgram program(settings);
        program.CreatePdf.ckbKeepGoing->setChecked(true);
        program.CreatePdf.ckbBookmarks->setChecked(true);
        // A dpi of 0 stands for placing pictures as they are; it must round-trip like the other
        // choices.
        program.CreatePdf.cbSheetDpi->SetValue(0);
        program.Main.close();
    }
    {
        TProgram program(settings);
        EXPECT_TRUE(program.CreatePdf.ckbKeepGoing->isChecked());
        EXPECT_TRUE(program.CreatePdf.ckbBookmarks->isChecked());
        EXPECT_EQ(program.CreatePdf.cbSheetDpi->Value(), 0);
        // The value 0 shows as "原图" in the combo box.
        EXPECT_EQ(program.CreatePdf.cbSheetDpi->currentText(), "原图");
    }
    // nullptr stands for a file with no resolution record. 97 is a resolution that is not among
    // the choices. In both cases the resolution falls back to 72, while the other records still
    // apply.
    for (const char* dpi : {static_cast<const char*>(nullptr), "cbSheetDpi,Value,97"}) {
        // The cast gives the initializer list the element type const char*, so nullptr can sit
        // beside a string literal.
        SCOPED_TRACE(dpi ? dpi : "an earlier version's file");
        {
            TCfgWriteStream out(settings);
            out.WriteString(std::string(28, '*'));
            out.WriteString("FrmCreatePDF");
            out.WriteString("rgpagesize,itemindex,2");
            if (dpi) out.WriteString(dpi);
            out.WriteString("editpdf,Text,/old/a.pdf");
            out.WriteString(std::string(18, '-'));
            out.WriteString(std::string(18, '-'));
            // Unlike the hand-written file in the damaged-files test, this one ends with the line
            // of bars.
            out.WriteString(std::string(21, '|'));
        }
        TProgram program(settings);
        EXPECT_EQ(program.CreatePdf.rgpagesize->ItemIndex(), 2);
        EXPECT_EQ(program.CreatePdf.editpdf->text(), "/old/a.pdf");
        // The options that have no record in this file keep their defaults.
        EXPECT_FALSE(program.CreatePdf.ckbKeepGoing->isChecked());
        EXPECT_FALSE(program.CreatePdf.ckbBookmarks->isChecked());
        EXPECT_EQ(program.CreatePdf.cbSheetDpi->Value(), 72);
    }
    EXPECT_TRUE(boxes.warnings.empty());
    EXPECT_TRUE(boxes.errors.empty());
}

// SettingsFileName prefers a settings file already present beside the program. Otherwise it uses
// XDG_CONFIG_HOME, and without that, HOME/.config, in both cases under folianth/folianth.set.
TEST(Settings, FileBesideTheProgramOnlyForAPortableCopy) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.Path("bin"));
    const std::string programFolder = dir.Path("bin") + "/";
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", dir.Path("config").c_str());
        EXPECT_EQ(SettingsFileName(programFolder), dir.Path("config") + "/folianth/folianth.set");
    }
    {
        // With XDG_CONFIG_HOME removed, the HOME-based path is used.
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", dir.Path("home").c_str());
        EXPECT_EQ(SettingsFileName(programFolder),
                  dir.Path("home") + "/.config/folianth/folianth.set");
        // Even an empty file beside the program is enough to make that location the one used.
        WriteFile(programFolder + "folianth.set", "");
        EXPECT_EQ(SettingsFileName(programFolder), programFolder + "folianth.set");
    }
}

// An exception thrown by an event handler ends in the error box, not in Qt's event loop.
TEST(Gui, NoExceptionLeavesTheEventLoop) {
    // sendEvent is dispatched through the application object made in main, so the catching being
    // checked happens there. A std::exception is shown translated, and anything else is shown as
    // an unknown error.
    Boxes boxes;
    TTranslations chinese(QLocale(QLocale::Chinese, QLocale::China));
    struct Throwing : QObject {
        bool event(QEvent*) override { throw EFileError("Cannot open file \"x.jpg\""); }
    } throwing;
    QEvent event(QEvent::User);
    // A caught exception makes sendEvent report the event as not handled.
    EXPECT_FALSE(QCoreApplication::sendEvent(&throwing, &event));
    ASSERT_EQ(boxes.errors.size(), 1u);
    // The English message from EFileError appears in Chinese.
    EXPECT_EQ(boxes.errors[0], "无法打开文件\"x.jpg\"");
    struct ThrowingAnything : QObject {
        bool event(QEvent*) override { throw 42; }
    } anything;
    // A thrown int carries no message, so the box shows the generic unknown-error text.
    QCoreApplication::sendEvent(&anything, &event);
    EXPECT_EQ(boxes.errors.back(), "发生了未知错误");
}

TEST(Gui, EnterInATextFieldPressesOk) {
    Boxes boxes;
    ScratchDir dir;
    Tfrmpicdir picdir;
    // Were Browse the default, Enter would open a modal folder chooser.
    ASSERT_TRUE(picdir.Button1->isDefault());
    // The dialog is shown so that the key reaches a visible dialog, and so that hiding it can be
    // checked after OK.
    picdir.show();
    picdir.edtpath->setText(QString::fromStdString(dir.Dir().string()));
    // Return in the line edit goes to the default button, so it runs the same checks as OK and
    // accepts the dialog for a folder that exists.
    QTest::keyClick(picdir.edtpath, Qt::Key_Return);
    EXPECT_EQ(picdir.result(), QDialog::Accepted);
    EXPECT_FALSE(picdir.isVisible());

    TFrmCreatePDF create;
    ASSERT_TRUE(create.Button1->isDefault());
    create.show();
    create.editpdf->setText(QString::fromStdString(dir.Path("a.pdf")));
    // The keypad's Enter key works like Return.
    QTest::keyClick(create.editpdf, Qt::Key_Enter);
    EXPECT_EQ(create.result(), QDialog::Accepted);
    EXPECT_FALSE(create.isVisible());
    EXPECT_TRUE(boxes.errors.empty());
}

// Cancel, Escape and the close box all put each dialog back to the values it had when it was
// shown. An OK makes its values the state the next Cancel returns to.
TEST(Gui, CancelRestoresTheDialogAsItOpened) {
    Boxes boxes;
    Windows w;
    // Cancel, Escape and the close box all restore.
    const std::function<void(QDialog&)> cancels[] = {
        [&](QDialog& d) { d.findChild<QPushButton*>("btnexit")->click(); },
        [&](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [&](QDialog& d) { d.close(); },
    };
    // Each way of cancelling runs on the same dialogs; because each pass ends by restoring, every
    // pass starts from the defaults.
    for (const auto& cancel : cancels) {
        w.createPdf.show();
        w.createPdf.rgpdfcreatemode->SetItemIndex(1);
        w.createPdf.rgpagesize->SetItemIndex(2);
        w.createPdf.editpdf->setText("/somewhere/else/");
        w.createPdf.ckbKeepGoing->setChecked(true);
        w.createPdf.ckbBookmarks->setChecked(true);
        w.createPdf.cbSheetDpi->SetValue(300);
        cancel(w.createPdf);
        EXPECT_FALSE(w.createPdf.isVisible());
        EXPECT_EQ(w.createPdf.rgpdfcreatemode->ItemIndex(), 0);
        EXPECT_EQ(w.createPdf.rgpagesize->ItemIndex(), 1);
        EXPECT_TRUE(w.createPdf.editpdf->text().endsWith("/1.pdf"));
        EXPECT_FALSE(w.createPdf.ckbKeepGoing->isChecked());
        EXPECT_FALSE(w.createPdf.ckbBookmarks->isChecked());
        EXPECT_EQ(w.createPdf.cbSheetDpi->Value(), 72);

        w.picdir.show();
        // A change to each kind of control: text, two check boxes and a radio group.
        w.picdir.edtpath->setText("/tmp");
        w.picdir.ckbBMP->setChecked(true);
        w.picdir.ckbJPG->setChecked(false);
        w.picdir.rgaddmode->SetItemIndex(1);
        cancel(w.picdir);
        EXPECT_EQ(w.picdir.edtpath->text(), "");
        EXPECT_FALSE(w.picdir.ckbBMP->isChecked());
        EXPECT_TRUE(w.picdir.ckbJPG->isChecked());
        EXPECT_EQ(w.picdir.rgaddmode->ItemIndex(), 0);
    }
    // OK keeps the choices, and the next Cancel goes back to them.
    ScratchDir dir;
    w.picdir.show();
    // The path must exist, or OK would refuse and nothing would be kept.
    w.picdir.edtpath->setText(QString::fromStdString(dir.Dir().string()));
    w.picdir.ckbsub->setChecked(true);
    w.picdir.Button1->click();
    w.picdir.show();
    w.picdir.ckbsub->setChecked(false);
    w.picdir.edtpath->setText("");
    w.picdir.btnexit->click();
    // The last Cancel brought back the value accepted by OK, not the default.
    EXPECT_TRUE(w.picdir.ckbsub->isChecked());
    w.createPdf.show();
    w.createPdf.editpdf->setText(QString::fromStdString(dir.Path("a.pdf")));
    w.createPdf.ckbKeepGoing->setChecked(true);
    w.createPdf.cbSheetDpi->SetValue(600);
    w.createPdf.Button1->click();
    w.createPdf.show();
    w.createPdf.ckbKeepGoing->setChecked(false);
    w.createPdf.cbSheetDpi->SetValue(150);
    w.createPdf.btnexit->click();
    EXPECT_TRUE(w.createPdf.ckbKeepGoing->isChecked());
    // Likewise, the resolution returns to the 600 that OK kept, not to 72.
    EXPECT_EQ(w.createPdf.cbSheetDpi->Value(), 600);
    EXPECT_EQ(w.picdir.edtpath->text().toStdString(), dir.Dir().string());
    EXPECT_TRUE(boxes.errors.empty());
}

// A folder dropped on the main window adds its JPEG files, sorted by name without regard to case
// but character by character. "img63" comes before "Img7" because '6' is less than '7', and the
// upper-case ".JPG" extension counts as well.
TEST(Gui, FolderScanThroughTheWindowIsInNameOrder) {
    Boxes boxes;
    ScratchDir dir;
    for (const char* name : {"img63.jpg", "IMG61.JPG", "img58.jpg", "Img7.jpg", "a10.jpg"})
        Picture(dir, name, 100);
    Windows w;
    // A folder dropped onto the window adds its JPG pictures.
    QMimeData data;
    // The drop carries one local-file URL that names the folder itself.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.Dir().string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w.main, &enter);
    // Accepting the drag-enter is what lets a real drop happen.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w.main, &drop);
    QStringList shown;
    for (int i = 0; i < w.main.lvpic->topLevelItemCount(); ++i)
        shown << QFileInfo(w.main.lvpic->topLevelItem(i)->text(0)).fileName();
    EXPECT_EQ(shown, QStringList({"a10.jpg", "img58.jpg", "IMG61.JPG", "img63.jpg", "Img7.jpg"}));
    // Long paths are elided in the middle; the tooltip holds the whole path.
    EXPECT_EQ(w.main.lvpic->textElideMode(), Qt::ElideMiddle);
    // The tooltip holds the path in full, because the row text may be shortened in the middle.
    EXPECT_EQ(w.main.lvpic->topLevelItem(0)->toolTip(0).toStdString(), dir.Path("a10.jpg"));
    EXPECT_TRUE(boxes.errors.empty());
}

TEST(Gui, KeyboardCommands) {
    Boxes boxes;
    ScratchDir dir;
    Windows w;
    // Shown and made active, because window shortcuts fire only in the active window.
    w.main.show();
    QApplication::setActiveWindow(&w.main);
    w.main.AddPictureFiles({QString::fromStdString(Picture(dir, "A.jpg", 100)),
                            QString::fromStdString(Picture(dir, "B.jpg", 100)),
                            QString::fromStdString(Picture(dir, "C.jpg", 100))});
    w.Select({0});
    // Ctrl+Down moves the selected A one row down, and the selection follows it, so Ctrl+Up moves
    // the same item back.
    QTest::keyClick(w.main.lvpic, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(w.Names(), "BAC");
    QTest::keyClick(w.main.lvpic, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(w.Names(), "ABC");
    w.Select({2});
    // Delete removes the selected last row, C.
    QTest::keyClick(w.main.lvpic, Qt::Key_Delete);
    EXPECT_EQ(w.Names(), "AB");
    EXPECT_EQ(w.main.miAddFiles->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(w.main.miAddFolder->shortcut(), QKeySequence("Ctrl+Shift+O"));
    EXPECT_EQ(w.main.miCreatePdf->shortcut(), QKeySequence("Ctrl+Return"));
    for (QPushButton* b : {w.main.btnhome, w.main.btnup, w.main.btndown, w.main.btnend}) {
        EXPECT_FALSE(b->toolTip().isEmpty());
        // The arrows are drawn at any pixel ratio.
        for (qreal ratio : {1.0, 2.0}) {
            // At ratio 2.0 a 20-pixel icon must give a 40-pixel-wide pixmap, so the arrows are
            // drawn sharp on high-density screens.
            const QPixmap p = b->icon().pixmap(QSize(20, 20), ratio);
            EXPECT_EQ(p.width(), int(20 * ratio));
        }
    }
    EXPECT_TRUE(boxes.errors.empty());
}

// Every caption, both languages: the English translation under an English locale, the
// Chinese texts under zh_CN, and dialogs large enough for their texts in either.
TEST(Gui, BothLanguages) {
    // Each language lists captions that must be present, not the full set. The English row uses
    // the United Kingdom locale, so any English locale is expected to give the English
    // translation.
    Boxes boxes;
    struct Expected {
        QLocale locale;
        QStringList createPdf, picdir;
        QString fileMenu, deleteItem, sideTip, openFailed, naturalSort, original;
    } languages[] = {
        {QLocale(QLocale::Chinese, QLocale::China),
         {"生成PDF", "合并一个PDF", "分别一个PDF", "保持图片纵横比例", "缩放到纸张大小", "确定",
          "取消", "浏览", "输出文件", "其他选项", "跳过无法读取的图片", "每张图片生成书签"},
         {"添加图片目录", "包括子目录", "清空", "追加", "确定", "取消", "图片所在目录和格式"},
         "文件(&F)",
         "删除选择文件",
         "移到最前",
         "无法打开文件\"/p/a.jpg\"。No such file or directory",
         "按文件名自然排序",
         "原图"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom),
         {"Create PDF", "Merge into one PDF", "One PDF per picture", "Keep the aspect ratio",
          "Scale to the paper size", "OK", "Cancel", "Browse...", "Output file", "Other options",
          "Skip pictures that cannot be read", "A bookmark for each picture"},
         {"Add picture folder", "Include subfolders", "Replace the list", "Append", "OK", "Cancel",
          "Folder of the pictures and their formats"},
         "&File",
         "Delete selected files",
         "Move to the top",
         "Cannot open file \"/p/a.jpg\". No such file or directory",
         "Sort by file name (natural order)",
         "Original"},
    };
    for (const Expected& language : languages) {
        SCOPED_TRACE(language.locale.name().toStdString());
        TTranslations translations(language.locale);
        // Qt's own translations must load as well, for the standard buttons and dialogs.
        EXPECT_TRUE(translations.QtTranslationLoaded()); // Qt's own buttons and dialogs
        Windows w;
        const QStringList createPdf = Captions(&w.createPdf), picdir = Captions(&w.picdir);
        for (const QString& text : language.createPdf)
            EXPECT_TRUE(createPdf.contains(text)) << text.toStdString();
        for (const QString& text : language.picdir)
            EXPECT_TRUE(picdir.contains(text)) << text.toStdString();
        EXPECT_EQ(w.main.menuBar()->actions().front()->text(), language.fileMenu);
        EXPECT_EQ(w.main.miDelete->text(), language.deleteItem);
        EXPECT_EQ(w.main.btnhome->toolTip(), language.sideTip);
        EXPECT_EQ(w.main.miSortNatural->text(), language.naturalSort);
        // The fifth entry of the resolution choices is the one for placing pictures as they are.
        EXPECT_EQ(w.createPdf.cbSheetDpi->itemText(4), language.original);
        EXPECT_EQ(
            TranslateLibraryMessage("Cannot open file \"/p/a.jpg\". No such file or directory"),
            language.openFailed);
        // Each dialog at least as large as designed, every caption whole.
        for (QDialog* dialog :
             {static_cast<QDialog*>(&w.createPdf), static_cast<QDialog*>(&w.picdir)}) {
            // The dialogs must be shown so that layouts run and widths can be compared with size
            // hints.
            dialog->show();
            // The least size for each dialog, checked in both languages.
            const QSize designed = dialog == &w.createPdf ? QSize(392, 266) : QSize(456, 218);
            EXPECT_GE(dialog->width(), designed.width());
            EXPECT_GE(dialog->height(), designed.height());
            // A button narrower than its size hint would cut off its translated caption.
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            for (QWidget* c : dialog->findChildren<QComboBox*>())
                EXPECT_GE(c->width(), c->sizeHint().width());
            dialog->hide();
        }
        // The settings file keeps its names and values whatever the language.
        ScratchDir dir;
        SaveSettings(dir.Path("s.set"), w.all());
        TCfgReadStream in(dir.Path("s.set"));
        std::vector<std::string> records;
        // Reading stops at the line of bars, or after 200 records if that line never comes.
        for (int i = 0; i < 200 && (records.empty() || records.back().rfind("|||", 0) != 0); ++i)
            records.push_back(in.ReadString());
        // Control names and values such as "False" are the same in both languages.
        for (const char* record : {"miAddFiles,checked,False", "rgpdfcreatemode,itemindex,0",
                                   "rgpicset,itemindex,0", "ckbJPG,checked,True"})
            EXPECT_NE(std::find(records.begin(), records.end(), record), records.end()) << record;
    }
    EXPECT_TRUE(boxes.errors.empty());
}

// Every message form of the library has its Chinese text, the PDF document's fixed
// messages among them.
TEST(Gui, LibraryMessagesHaveChineseTexts) {
    // Every message form the library can raise has a Chinese text with the same number of '%'
    // placeholders. Each fixed PDF-library message has a translation. Unknown messages pass
    // through unchanged, and picture errors are translated with their variable parts kept.
    TTranslations chinese(QLocale(QLocale::Chinese, QLocale::China));
    for (const char* form : LibraryMessageForms()) {
        const QString text = QCoreApplication::translate("LibraryMessage", form);
        EXPECT_NE(text, QString(form)) << form;
        // A different count of '%' would break the substitution of the variable parts.
        EXPECT_EQ(text.count('%'), QString(form).count('%')) << form;
    }
    using namespace pdfResources;
    for (const char* message :
         {SGenerationPDFFileInProgress, SGenerationPDFFileNotActivated,
          SCannotAccessToPageInOnePassMode, SOutOfRange, SCannotChangeThisValue, SPageInProgress,
          SCanvasAlreadyCreated, SCannotCreateURLToWatermark, SMaskImageCannotHaveMask,
          SUnknowMaskImageOutOfBound, SMaskImageNotMarkedAsMaskImage,
          SCreateMaskAvailableOnlyForBitmapImages, SNotValidImage,
          SCCITTCompressionWorkOnlyForBitmap, SCannotCompressNotMonochromeImageViaCCITT,
          SSoftMaskSizeMismatch, SNotSoftMaskImage, SNotSetOutputStream, SNotBWImage})
        EXPECT_NE(TranslateLibraryMessage(message), QString(message)) << message;
    // Variable parts are kept as they are, also when they look like placeholders.
    EXPECT_EQ(TranslateLibraryMessage("Bitmap size 5 x %1 is not supported"),
              "不支持5 x %1大小的位图");
    // A text that matches no form comes back unchanged.
    EXPECT_EQ(TranslateLibraryMessage("Something new"), "Something new");

    // The picture kinds' errors as the library raises them and the run describes them,
    // what a file that is no picture at all turned out to be included.
    ScratchDir dir;
    const std::string kinds = FOLIANTH_SOURCE_DIR "/tests/fixtures/kinds/";
    // png-named.jpg holds PNG data under a .jpg name. doc.png begins like a PDF. empty.gif has no
    // bytes. cut.png is the first half of a valid PNG.
    const std::string named = kinds + "png-named.jpg", document = dir.Path("doc.png"),
                      empty = dir.Path("empty.gif"), cut = dir.Path("cut.png");
    WriteFile(document, "%PDF-1.4\n");
    WriteFile(empty, "");
    const std::string png = ReadFile(kinds + "rgb8.png");
    WriteFile(cut, png.substr(0, png.size() / 2));
    // Runs a read, turns a thrown std::exception into the message the run would show for that
    // file, and returns an empty string if nothing was thrown.
    const auto described = [](const std::string& file, const std::function<void()>& read) {
        try {
            read();
        } catch (const std::exception& e) {
            return QString::fromStdString(DescribePictureError(file, e));
        }
        return QString();
    };
    // Only the content check is run, which is what raises the mismatches between file name and
    // content below.
    const auto kindOf = [&](const std::string& file) {
        return described(file, [&] { ContentKindOfFile(file); });
    };
    const QString q = "\"";
    const struct {
        QString message, chinese;
    } pictureErrors[] = {
        {kindOf(named),
         "文件" + q + QString::fromStdString(named) + q + "不是JPEG图片：其内容为PNG图片"},
        {kindOf(document), "文件" + q + QString::fromStdString(document) + q +
                               "不是PNG图片：其内容不属于本程序能读取的任何图片种类；该文件是PDF"
                               "文档，无法转换这种文件"},
        {kindOf(empty), "文件" + q + QString::fromStdString(empty) + q +
                            "不是GIF图片：其内容不属于本程序能读取的任何图片种类；该文件是空的"},
        {described("/p/huge.tif", [] { CheckPixelBudget(40000, 40000, "/p/huge.tif"); }),
         "图片\"/p/huge.tif\"太大（40000 x 40000像素；最多接受134217728像素）"},
        {described("/p/none.tif", [] { CheckPixelBudget(0, 5, "/p/none.tif"); }),
         "图片\"/p/none.tif\"没有像素"},
    };
    for (const auto& e : pictureErrors)
        EXPECT_EQ(TranslateLibraryMessage(e.message), e.chinese) << e.message.toStdString();
    // A decoder's own words stay as they are after the translated beginning.
    const QString damaged =
        described(cut, [&] { ReadRasterFile(cut, TContentKind::Png, 0, false); });
    // Only the beginning is translated; the decoder's own text stays after the colon.
    EXPECT_TRUE(TranslateLibraryMessage(damaged).startsWith("无法读取PNG图片" + q +
                                                            QString::fromStdString(cut) + q + "："))
        << damaged.toStdString();
}

int main(int argc, char** argv) {
    // Must come before the application object is made, because the platform plugin is chosen while
    // it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object is created before GoogleTest sees the arguments; the tests' event
    // dispatch goes through it.
    TApplication app(argc, argv);
    QApplication::setApplicationName("Folianth");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
