#pragma once
// The desktop program's windows and their settings from start to end: the main window,
// then the create-PDF dialog, then the add-folder dialog; the saved settings applied once
// all three exist and written again when the main window closes.

#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"

#include <string>
#include <vector>

namespace folianth {

class TProgram {
public:
    // settingsFile: where the settings live (SettingsFileName); empty when there is no
    // place for them. A folder that cannot be made or written is said once, and the
    // program goes on with the windows' defaults.
    explicit TProgram(const std::string& settingsFile);

    bool CanSaveSettings() const { return FCanSave; }
    std::vector<QObject*> Windows() { return {&Main, &CreatePdf, &Picdir}; }

    TfrmFolianth Main;
    TFrmCreatePDF CreatePdf;
    Tfrmpicdir Picdir;

private:
    void SaveAtExit();

    std::string FSettingsFile;
    bool FCanSave = false;
};

} // namespace folianth
