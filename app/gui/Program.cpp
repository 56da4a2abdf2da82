/*
 * Links the three windows together, loads the saved settings into them during construction and
 * saves them when the main window signals Closing. A settings folder that cannot be prepared turns
 * off saving for the whole session.
 */
#include "app/gui/Program.h"

#include "app/Settings.h"
#include "app/gui/Shell.h"
#include "app/gui/Translations.h"

#include <QCoreApplication>

#include <exception>

namespace folianth {

TProgram::TProgram(const std::string& settingsFile) : FSettingsFile(settingsFile) {
    Main.SetDialogs(&CreatePdf, &Picdir);
    try {
        PrepareSettingsFolder(FSettingsFile);
        // Reached only when the folder was prepared; otherwise FCanSave stays false and SaveAtExit
        // writes nothing.
        FCanSave = true;
    } catch (const std::exception& e) {
        ShowWarningBox(
            QCoreApplication::translate("TProgram", "设置无法保存，本次的选择在退出后不会保留。") +
            "\n" + TranslateLibraryMessage(QString::fromUtf8(e.what())));
    }
    // A load error is shown in the error box, and construction goes on with the windows' defaults.
    RunCommand([this] { LoadSettings(FSettingsFile, Windows()); });
    QObject::connect(&Main, &TfrmFolianth::Closing, [this] { SaveAtExit(); });
}

void TProgram::SaveAtExit() {
    if (FCanSave) RunCommand([this] { SaveSettings(FSettingsFile, Windows()); });
}

} // namespace folianth
