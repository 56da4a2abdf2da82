// Opens the desktop program's windows on a real X display (Xvfb under ctest), lists the
// sample pictures, and saves screenshots of the main window and both dialogs as PNG files
// for a person to look at.
//   gui_screenshots OUTPUT_FOLDER SAMPLE_PICTURE...

#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace folianth;

// A picture counts as drawn when it holds more than a handful of colours.
static bool Drawn(const QImage& image) {
    QImage small = image.scaled(64, 64);
    QSet<QRgb> colours;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            colours.insert(small.pixel(x, y));
    return colours.size() > 4;
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Folianth");
    if (argc < 2) return 2;
    const QString folder = argv[1];
    QDir().mkpath(folder);
    TfrmFolianth main;
    TFrmCreatePDF createPdf;
    Tfrmpicdir picdir;
    main.SetDialogs(&createPdf, &picdir);
    QStringList pictures;
    for (int i = 2; i < argc; ++i)
        pictures << argv[i];
    main.AddPictureFiles(pictures);
    main.resize(829, 500);
    main.show();
    createPdf.show();
    picdir.show();
    int failures = 0;
    QTimer::singleShot(500, [&] {
        const struct {
            QWidget* window;
            const char* name;
        } shots[] = {{&main, "main-window.png"},
                     {&createPdf, "create-pdf.png"},
                     {&picdir, "add-folder.png"}};
        for (const auto& s : shots) {
            const QImage image = s.window->grab().toImage();
            const QString path = folder + "/" + s.name;
            if (!image.save(path) || !Drawn(image)) {
                std::fprintf(stderr, "screenshot %s failed\n", s.name);
                ++failures;
            }
        }
        app.quit();
    });
    app.exec();
    std::printf("screenshots in %s\n", folder.toUtf8().constData());
    return failures;
}
