#pragma once
// The boxes and shell helpers of the desktop program. Tests replace the boxes' hooks.

#include <QString>

#include <functional>
#include <string>

class QLineEdit;
class QWidget;

namespace folianth {

// The standard error box: error icon, OK, titled with the application's title.
extern std::function<void(const QString& message)> ShowErrorBox;
// A warning box: warning icon, OK, titled with the application's title.
extern std::function<void(const QString& message)> ShowWarningBox;
// A question with OK and Cancel (Cancel the default); true for OK.
extern std::function<bool(const QString& text, const QString& caption)> ConfirmBox;
// An error box with its own caption.
extern std::function<void(const QString& caption, const QString& text)> ErrorBoxWithCaption;
// Opens a file with the desktop (false when that failed).
extern std::function<bool(const QString& file)> OpenWithDesktopViewer;

// The version as the caption shows it: up to the first "." and one character more
// ("1.5.0.0" gives "1.5"); an empty version shows the fatal-error box and gives "".
QString GetVersionText(const QString& version);

// Opens FileName with the desktop; failures are reported in a box captioned "打开文件" +
// the name. Returns the result code of the Windows convention (above 32 is success; 2 file
// not found, 3 path not found, 31 no application).
int ShellOpenFile(const QString& fileName, const QString& verb);

// The user guide in the interface's language: beside the program (a build or a portable
// copy), else where the installation puts it (share/folianth beside the bin folder).
QString HelpFileName(const QString& programFolder);

// Runs a command, showing an exception that ends it in the standard error box, the
// library's messages in the interface's language.
void RunCommand(const std::function<void()>& command);

void BrowseFolderIntoEdit(QLineEdit* edit);
void SaveDialogIntoEdit(QLineEdit* edit, const QString& filter);

} // namespace folianth
