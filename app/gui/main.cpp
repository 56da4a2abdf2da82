// folianth: the desktop program.

#include "about/AboutWindow.h"
#include "about/ClockWidget.h"
#include "app/FileNames.h"
#include "app/Settings.h"
#include "app/gui/Application.h"
#include "app/gui/Program.h"
#include "app/gui/Shell.h"
#include "app/gui/Translations.h"

#include <clocale>

using namespace folianth;

int main(int argc, char** argv) {
    UseClockSurfaceFormat();
    TApplication app(argc, argv);
    QApplication::setApplicationName("Folianth");
    setlocale(LC_NUMERIC, "C");
    int result = 1;
    // Whatever goes wrong before or after the event loop ends in the standard error box too.
    RunCommand([&] {
        TTranslations translations(QLocale::system());
        TProgram program(SettingsFileName(GetProgramFolder()));
        program.Main.ShowAbout = [&] {
            TFrmAbout about(&program.Main);
            about.exec();
        };
        program.Main.showMaximized();
        result = app.exec();
    });
    return result;
}
