/*
 * Holds the replaceable box and desktop hooks as std::function globals with Qt message-box
 * defaults, and the helpers built on them. These give the version text, open a file with a
 * Windows-style result code, run a command under an error box, find the guide and fill line edits
 * from file dialogs. Each box is parented to the active window, if there is one.
 */
#include "app/gui/Shell.h"

#include "app/gui/Translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

#include <exception>

namespace folianth {

std::function<void(const QString&)> ShowErrorBox = [](const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), message);
};

std::function<void(const QString&)> ShowWarningBox = [](const QString& message) {
    QMessageBox::warning(QApplication::activeWindow(), QApplication::applicationName(), message);
};

std::function<bool(const QString&, const QString&)> ConfirmBox = [](const QString& text,
                                                                    const QString& caption) {
    return QMessageBox::question(QApplication::activeWindow(), caption, text,
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
};

std::function<void(const QString&, const QString&)> ErrorBoxWithCaption = [](const QString& caption,
                                                                             const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), caption, text);
};

std::function<bool(const QString&)> OpenWithDesktopViewer = [](const QString& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
};

QString GetVersionText(const QString& version) {
    if (version.isEmpty()) {
        ErrorBoxWithCaption(
            QCoreApplication::translate("Shell", "错误"),
            QCoreApplication::translate("Shell",
                                        "获取产品信息时遇到致命错误，请尝试重新启动软件。") +
                "\r" +
                QCoreApplication::translate("Shell", "若仍未能解决问题，请联系产品服务人员。"));
        return {};
    }
    const int dot = version.indexOf('.');
    // With no dot only the first character is kept: "12" gives "1".
    if (dot < 0) return version.left(1);
    // For "10.2.3", dot is 2 and left(4) gives "10.2".
    return version.left(dot + 2);
}

int ShellOpenFile(const QString& fileName, const QString&) {
    const QFileInfo info(fileName);
    // 42 stands for success, being above 32 in the convention; the checks below replace it with a
    // failure code.
    int code = 42;
    // The checks run in order: a missing folder gives 3, a missing file 2, and a viewer that
    // refused gives 31.
    if (!info.dir().exists())
        code = 3;
    else if (!info.exists())
        code = 2;
    else if (!OpenWithDesktopViewer(info.absoluteFilePath()))
        code = 31;
    if (code > 32) return code;
    QString text;
    switch (code) {
    case 0:
        text = QCoreApplication::translate("Shell", "操作系统内存资源不足！");
        break;
    case 2:
        text = QCoreApplication::translate("Shell", "文件找不到！");
        break;
    case 3:
        text = QCoreApplication::translate("Shell", "路径找不到！");
        break;
    case 11:
        text = QCoreApplication::translate("Shell", "文件执行格式错误，不能打开！");
        break;
    case 27:
        text = QCoreApplication::translate("Shell", "文件名错误！");
        break;
    // Code 31 from the viewer check lands here.
    default:
        text = QCoreApplication::translate("Shell", "文件运行错误！");
    }
    // The translated caption is followed directly by the file name, with no separator.
    ErrorBoxWithCaption(QCoreApplication::translate("Shell", "打开文件") + fileName, text);
    return code;
}

void RunCommand(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        // Messages of exceptions pass through TranslateLibraryMessage; any other thrown value gets
        // the generic text below.
        ShowErrorBox(TranslateLibraryMessage(QString::fromUtf8(e.what())));
    } catch (...) {
        ShowErrorBox(QCoreApplication::translate("Shell", "发生了未知错误"));
    }
}

QString HelpFileName(const QString& programFolder) {
    // The guide's name is translated with the interface, so that each language opens its own.
    const QString name = QCoreApplication::translate("Shell", "folianth_zh_CN.html");
    // programFolder is joined by plain concatenation, so it must end with a separator.
    const QString beside = programFolder + name;
    // cleanPath resolves the "..": "/opt/app/bin/" gives "/opt/app/share/folianth/" plus the name.
    const QString installed = QDir::cleanPath(programFolder + "../share/folianth/" + name);
    // When neither file exists, the installed path is returned anyway.
    return QFileInfo::exists(beside) ? beside : installed;
}

void BrowseFolderIntoEdit(QLineEdit* edit) {
    const QString text = edit->text();
    // The folder part of the current text, up to and including its last '/': "/home/u/out/a.pdf"
    // gives "/home/u/out/", and text with no '/' gives "".
    const QString start = text.left(text.lastIndexOf('/') + 1);
    const QString chosen = QFileDialog::getExistingDirectory(
        edit->window(), QCoreApplication::translate("Shell", "选择文件路径"),
        QFileInfo(start).isDir() ? start : QString());
    if (chosen.isEmpty()) return;
    // The chosen folder always ends with '/' in the edit.
    edit->setText(chosen.endsWith('/') ? chosen : chosen + "/");
}

void SaveDialogIntoEdit(QLineEdit* edit, const QString& filter) {
    const QString chosen =
        QFileDialog::getSaveFileName(edit->window(), QString(), edit->text(), filter);
    // Cancelling the dialog leaves the edit's text unchanged.
    if (!chosen.isEmpty()) edit->setText(chosen);
}

} // namespace folianth
