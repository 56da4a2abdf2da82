// Opens every window of the desktop program on a real X display (Xvfb under ctest), in
// Chinese and in English, with the sample pictures listed, and saves a screenshot of each
// as a PNG file for a person to look at, with the sort menu open and the box that lists
// the pictures a run skipped.
//   gui_screenshots OUTPUT_FOLDER SAMPLE_PICTURE...

#include "about/AboutWindow.h"
#include "about/ClockWidget.h"
#include "app/gui/Application.h"
#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"
#include "app/gui/MyProgress.h"
#include "app/gui/Translations.h"

#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>

#include <cstdio>

using namespace folianth;

namespace {

// A picture counts as drawn when it holds more than a handful of colours.
bool Drawn(const QImage& image) {
    QImage small = image.scaled(64, 64);
    QSet<QRgb> colours;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            colours.insert(small.pixel(x, y));
    return colours.size() > 4;
}

// The windows in one language; returns the number of screenshots that failed.
int Screenshots(const QLocale& locale, const QString& folder, const QStringList& pictures) {
    const TTranslations translations(locale);
    const QString prefix = folder + "/" + (translations.Chinese() ? "zh_CN-" : "en-");
    TfrmFolianth main;
    TFrmCreatePDF createPdf;
    Tfrmpicdir picdir;
    main.SetDialogs(&createPdf, &picdir);
    main.AddPictureFiles(pictures);
    main.resize(829, 500);
    main.show();
    createPdf.show();
    picdir.show();
    TFrmAbout about(&main);
    about.show();
    TMyProgress progress;
    progress.Pictures.assign(1, {"/pictures/a-picture-with-a-long-name-being-converted.jpg"});
    progress.Pictures.push_back(progress.Pictures.front());
    progress.Start(int(progress.Pictures.size()) * 10, "正在导出Pdf", true);
    progress.StepIt(1); // shows the window
    // The sort menu open, and the box listing the pictures a run went past.
    QMenu* sort = main.menuBar()->actions()[2]->menu();
    sort->popup(main.mapToGlobal(QPoint(0, 0)));
    QMessageBox skipped(
        QMessageBox::Warning, QCoreApplication::applicationName(),
        SkippedPicturesText(
            {{"/pictures/scan 7.jpg", "/pictures/scan 7.jpg: JPEG error #53: Not a JPEG "
                                      "file: starts with 0x6e 0x6f"},
             {"/pictures/gone.jpg", "Cannot open file \"/pictures/gone.jpg\". No such "
                                    "file or directory"}}),
        QMessageBox::Ok);
    skipped.show();
    QCoreApplication::processEvents();

    const struct {
        QWidget* window;
        const char* name;
    } shots[] = {{&main, "main-window.png"},  {&createPdf, "create-pdf.png"},
                 {&picdir, "add-folder.png"}, {progress.Window(), "progress.png"},
                 {sort, "sort-menu.png"},     {&skipped, "skipped-pictures.png"},
                 {&about, "about.png"}};
    int failures = 0;
    for (const auto& s : shots) {
        const QImage image = s.window ? s.window->grab().toImage() : QImage();
        const QString path = prefix + s.name;
        if (image.isNull() || !image.save(path) || !Drawn(image)) {
            std::fprintf(stderr, "screenshot %s failed\n", path.toUtf8().constData());
            ++failures;
        }
    }
    about.close();
    return failures;
}

} // namespace

int main(int argc, char** argv) {
    UseClockSurfaceFormat();
    TApplication app(argc, argv);
    QApplication::setApplicationName("Folianth");
    if (argc < 2) return 2;
    const QString folder = argv[1];
    QDir().mkpath(folder);
    QStringList pictures;
    for (int i = 2; i < argc; ++i)
        pictures << argv[i];
    const int failures =
        Screenshots(QLocale(QLocale::Chinese, QLocale::China), folder, pictures) +
        Screenshots(QLocale(QLocale::English, QLocale::UnitedStates), folder, pictures);
    std::printf("screenshots in %s\n", folder.toUtf8().constData());
    return failures;
}
