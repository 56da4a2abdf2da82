// folianth: the desktop program.

#include "about/AboutWindow.h"
#include "about/ClockWidget.h"
#include "app/Settings.h"
#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"
#include "app/gui/Shell.h"

#include <QApplication>

using namespace folianth;

int main(int argc, char** argv) {
    UseClockSurfaceFormat();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Folianth");
    setlocale(LC_NUMERIC, "C");
    // The main window first, then the create-PDF dialog, then the add-folder dialog.
    TfrmFolianth main;
    TFrmCreatePDF createPdf;
    Tfrmpicdir picdir;
    main.SetDialogs(&createPdf, &picdir);
    main.ShowAbout = [&] {
        TFrmAbout about(&main);
        about.exec();
    };
    const std::vector<QObject*> windows = {&main, &createPdf, &picdir};
    const std::string settings = SettingsFileName();
    RunCommand([&] { LoadSettings(settings, windows); });
    QObject::connect(&main, &TfrmFolianth::Closing,
                     [&] { RunCommand([&] { SaveSettings(settings, windows); }); });
    main.showMaximized();
    return app.exec();
}
