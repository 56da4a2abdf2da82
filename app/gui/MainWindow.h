#pragma once
// The main window: the picture list with its three columns, the side buttons that move
// rows, the bottom buttons, the main and context menus, and every command.

#include "app/ConversionDriver.h"
#include "app/PictureList.h"
#include "app/gui/Controls.h"
#include "app/gui/Dialogs.h"

#include <QLabel>
#include <QMainWindow>
#include <QTreeWidget>

#include <memory>

namespace folianth {

class TMyProgress;

// The box's text after a run that went past pictures it could not read: how many, then
// each with its reason, in the interface's language.
QString SkippedPicturesText(const std::vector<TSkippedPicture>& skipped);

class TfrmFolianth : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmFolianth(QWidget* parent = nullptr);
    // The two dialogs, created after the main window, that its commands show.
    void SetDialogs(TFrmCreatePDF* createPdf, Tfrmpicdir* picdir);
    ~TfrmFolianth() override;

    // The commands (menus, buttons and tests call them).
    void AddPictureFiles(const QStringList& files);
    void AddPictureFolder();
    void CreatePdf();
    // The run of the create-PDF command with the dialog's current choices.
    void WriteChosenPdf();
    void DeleteSelected();
    void ClearList();
    void MoveItemUp();
    void MoveItemDown();
    void Sort(int key);
    void MoveSelectedToTop();
    void MoveSelectedUp();
    void MoveSelectedDown();
    void MoveSelectedToBottom();
    void ShowHelp();

    TPictureList& List() { return FList; }
    // How runs of the create-PDF command are made (the desktop opens every finished file).
    TDriverOptions DriverOptions;
    // The "关于帮助" command: the program sets the about window here.
    std::function<void()> ShowAbout;
    QTreeWidget* lvpic;
    TMenuItem *miAddFiles, *miAddFolder, *miCreatePdf, *miExit, *miDelete, *miClear, *miMoveUp,
        *miMoveDown, *miSortName, *miSortNatural, *miSortTime, *miSortSize, *miAbout, *miHelp;
    QPushButton *btnhome, *btnup, *btndown, *btnend, *btnAddFiles, *btnAddFolder, *btnCreatePdf,
        *btnExit;
    // After a run: what was written, and the button that opens its folder.
    QLabel* StatusText;
    QPushButton* btnOpenFolder;

signals:
    void Closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ReadSelection();
    void ShowList();
    void BuildMenus();
    void Command(const std::function<void()>& command);
    void Convert(TConversionDriver& driver, const std::vector<TPictureRef>& pictures,
                 const std::string& target);
    void ReportWritten(const QString& output, bool separate, int written);

    TFrmCreatePDF* FCreatePdf = nullptr;
    Tfrmpicdir* FPicdir = nullptr;
    TPictureList FList;
    bool FRunning = false;
    QString FWrittenFolder;
};

} // namespace folianth
