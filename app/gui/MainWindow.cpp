/*
 * Runs the main window: FList holds the picture list, and the tree view lvpic only displays it.
 * Every list command goes through Command, which copies the view's selection into FList, runs the
 * change through RunCommand, then rebuilds the view from FList. The menu items carry the handlers;
 * buttons, the context menu and header clicks trigger the same code. Adding a folder and writing a
 * PDF read the dialogs passed to SetDialogs and return early until those dialogs are set. A PDF
 * run copies the dialog's choices into driver options, converts, then reports the written output
 * and any skipped pictures.
 */
#include "app/gui/MainWindow.h"

#include "app/ConversionDriver.h"
#include "app/FileNames.h"
#include "app/PictureErrors.h"
#include "app/gui/MyProgress.h"
#include "app/gui/PictureCaption.h"
#include "app/gui/PictureOpenDialog.h"
#include "app/gui/Shell.h"
#include "app/gui/Translations.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

namespace folianth {

namespace {
// Entries are separated by ";;", and each one ends with its space-separated patterns in
// parentheses.
const char* const PictureFilter =
    "All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.png;*.tif;*.tiff;*.gif;*.webp;*.heic;*.heif;"
    "*.avif) (*.jpg *.jpeg *.bmp *.emf *.wmf *.png *.tif *.tiff *.gif *.webp *.heic *.heif "
    "*.avif);;"
    "JPEG Image File (*.jpg) (*.jpg);;JPEG Image File (*.jpeg) (*.jpeg);;"
    "Bitmaps (*.bmp) (*.bmp);;Enhanced Metafiles (*.emf) (*.emf);;Metafiles (*.wmf) (*.wmf);;"
    "PNG Image File (*.png) (*.png);;TIFF Image File (*.tif;*.tiff) (*.tif *.tiff);;"
    "GIF Image File (*.gif) (*.gif);;WebP Image File (*.webp) (*.webp);;"
    "HEIF Image File (*.heic;*.heif;*.avif) (*.heic *.heif *.avif)";

// Why a picture could not be read, in the interface's language. A reason about the
// contents begins with the file's name, which stays as it is.
QString PictureErrorText(const TSkippedPicture& picture) {
    const QString file = QString::fromStdString(picture.File);
    const QString reason = QString::fromStdString(picture.Reason);
    // For file "a.jpg" and reason "a.jpg: bad data", only "bad data" goes to translation, so the
    // name itself is never altered; a reason without that prefix is translated whole.
    if (reason.startsWith(file + ": "))
        return file + ": " + TranslateLibraryMessage(reason.mid(file.size() + 2));
    return TranslateLibraryMessage(reason);
}
} // namespace

TfrmFolianth::TfrmFolianth(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmFolianth");
    setWindowTitle("Folianth V" + GetVersionText(FOLIANTH_VERSION));
    resize(829, 500);
    setFont(QFont("宋体", 9));
    setAcceptDrops(true);
    BuildMenus();

    auto* central = new QWidget(this);
    lvpic = new QTreeWidget(central);
    lvpic->setObjectName("lvpic");
    lvpic->setColumnCount(3);
    lvpic->setHeaderLabels({tr("文件名"), tr("大小"), tr("日期")});
    lvpic->setColumnWidth(0, 300);
    lvpic->setColumnWidth(1, 100);
    lvpic->setColumnWidth(2, 150);
    lvpic->headerItem()->setTextAlignment(1, Qt::AlignRight);
    lvpic->setRootIsDecorated(false);
    lvpic->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvpic->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvpic->setContextMenuPolicy(Qt::ActionsContextMenu);
    lvpic->header()->setSectionsClickable(true);
    // Long paths keep their beginning and their file name; the tooltip shows them whole.
    lvpic->setTextElideMode(Qt::ElideMiddle);
    // The casts give the initializer list a single element type, since the items are TMenuItem
    // pointers.
    for (QAction* a : {static_cast<QAction*>(miDelete), static_cast<QAction*>(miClear),
                       static_cast<QAction*>(miMoveUp), static_cast<QAction*>(miMoveDown),
                       static_cast<QAction*>(miSortName), static_cast<QAction*>(miSortNatural),
                       static_cast<QAction*>(miSortTime), static_cast<QAction*>(miSortSize)}) {
        lvpic->addAction(a);
        // Move up and sort by name get no separator after them, so each pairs with the next item,
        // as in the menus.
        if (a != miMoveUp && a != miSortName) {
            auto* separator = new QAction(lvpic);
            separator->setSeparator(true);
            lvpic->addAction(separator);
        }
    }
    // The loop also put a separator after the last item; this removes it.
    lvpic->removeAction(lvpic->actions().back()); // no separator after the last item
    // The header column index is the sort key: 0 name, 1 size, 2 date, the same keys the menu
    // items pass.
    connect(lvpic->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { Sort(column); });

    auto* side = new QVBoxLayout;
    btnhome = NamedButton("btnhome", QString(), central);
    btnup = NamedButton("btnup", QString(), central);
    btndown = NamedButton("btndown", QString(), central);
    btnend = NamedButton("btnend", QString(), central);
    btnhome->setIcon(ArrowIcon(true, true));
    btnup->setIcon(ArrowIcon(true, false));
    btndown->setIcon(ArrowIcon(false, false));
    btnend->setIcon(ArrowIcon(false, true));
    btnhome->setToolTip(tr("移到最前"));
    btnup->setToolTip(tr("上移"));
    btndown->setToolTip(tr("下移"));
    btnend->setToolTip(tr("移到最后"));
    for (QPushButton* b : {btnhome, btnup, btndown, btnend}) {
        b->setFixedSize(32, 32);
        b->setIconSize(QSize(20, 20));
        side->addWidget(b);
    }
    side->addStretch();
    auto* bottom = new QHBoxLayout;
    btnAddFiles = NamedButton("btnAddFiles", tr("添加图片文件"), central);
    btnAddFolder = NamedButton("btnAddFolder", tr("添加图片目录"), central);
    btnCreatePdf = NamedButton("btnCreatePdf", tr("生成PDF"), central);
    btnExit = NamedButton("btnExit", tr("退出"), central);
    bottom->addStretch();
    for (QPushButton* b : {btnAddFiles, btnAddFolder, btnCreatePdf, btnExit})
        bottom->addWidget(b);
    auto* top = new QHBoxLayout;
    top->addWidget(lvpic);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(top);
    layout->addLayout(bottom);
    setCentralWidget(central);
    StatusText = new QLabel(statusBar());
    btnOpenFolder = NamedButton("btnOpenFolder", tr("打开文件夹"), statusBar());
    // The button stays hidden until ReportWritten shows it after a successful run.
    btnOpenFolder->hide();
    statusBar()->addWidget(StatusText, 1);
    statusBar()->addPermanentWidget(btnOpenFolder);
    connect(btnOpenFolder, &QPushButton::clicked, this, [this] {
        // FWrittenFolder stays empty until the first successful run.
        if (!FWrittenFolder.isEmpty()) OpenWithDesktopViewer(FWrittenFolder);
    });

    connect(btnhome, &QPushButton::clicked, this, [this] { MoveSelectedToTop(); });
    connect(btnup, &QPushButton::clicked, this, [this] { MoveSelectedUp(); });
    connect(btndown, &QPushButton::clicked, this, [this] { MoveSelectedDown(); });
    connect(btnend, &QPushButton::clicked, this, [this] { MoveSelectedToBottom(); });
    // The buttons trigger the menu actions, so a button and its shortcut run the same handler.
    connect(btnAddFiles, &QPushButton::clicked, miAddFiles, &QAction::trigger);
    connect(btnAddFolder, &QPushButton::clicked, miAddFolder, &QAction::trigger);
    connect(btnCreatePdf, &QPushButton::clicked, miCreatePdf, &QAction::trigger);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
}

TfrmFolianth::~TfrmFolianth() = default;

void TfrmFolianth::SetDialogs(TFrmCreatePDF* createPdf, Tfrmpicdir* picdir) {
    FCreatePdf = createPdf;
    FPicdir = picdir;
}

void TfrmFolianth::BuildMenus() {
    auto item = [this](const char* name, const QString& caption, auto slot) {
        // Parented to the window, so the items live as long as it does.
        auto* a = new TMenuItem(name, caption, this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    miAddFiles = item("miAddFiles", tr("添加图片文件"), [this] {
        const QStringList files = OpenPictureFiles(this, PictureFilter);
        // With an empty list the loop adds nothing, but the view is still rebuilt.
        AddPictureFiles(files);
    });
    miAddFolder = item("miAddFolder", tr("添加图片目录"), [this] { AddPictureFolder(); });
    miCreatePdf = item("miCreatePdf", tr("生成PDF"), [this] { CreatePdf(); });
    miExit = item("miExit", tr("退出"), [this] { close(); });
    miDelete = item("miDelete", tr("删除选择文件"), [this] { DeleteSelected(); });
    miClear = item("miClear", tr("清空文件列表"), [this] { ClearList(); });
    miMoveUp = item("miMoveUp", tr("向上上移"), [this] { MoveItemUp(); });
    miMoveDown = item("miMoveDown", tr("向下移动"), [this] { MoveItemDown(); });
    miSortName = item("miSortName", tr("按文件名排序"), [this] { Sort(0); });
    // Numbers in names by their value: "p2" before "p10".
    miSortNatural = item("miSortNatural", tr("按文件名自然排序"), [this] { Sort(3); });
    // Captions and keys agree: time sorts by the date column, size by the size column.
    miSortTime = item("miSortTime", tr("按时间排序"), [this] { Sort(2); });
    miSortSize = item("miSortSize", tr("按大小排序"), [this] { Sort(1); });
    miAbout = item("miAbout", tr("关于帮助"), [this] {
        // ShowAbout may be unset, in which case the item does nothing; when set, it runs through
        // RunCommand like any other command.
        if (ShowAbout) RunCommand(ShowAbout);
    });
    miHelp = item("miHelp", tr("帮助"), [this] { ShowHelp(); });
    miAddFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    miAddFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    miCreatePdf->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    miDelete->setShortcut(QKeySequence::Delete);
    miMoveUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    miMoveDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    miHelp->setShortcut(QKeySequence::HelpContents);

    QMenu* file = menuBar()->addMenu(tr("文件(&F)"));
    file->addAction(miAddFiles);
    file->addSeparator();
    file->addAction(miAddFolder);
    file->addSeparator();
    file->addAction(miCreatePdf);
    file->addSeparator();
    file->addAction(miExit);
    QMenu* edit = menuBar()->addMenu(tr("编辑(&E)"));
    edit->addAction(miDelete);
    edit->addSeparator();
    edit->addAction(miClear);
    edit->addSeparator();
    edit->addAction(miMoveUp);
    edit->addAction(miMoveDown);
    QMenu* sort = menuBar()->addMenu(tr("排序(&S)"));
    sort->addAction(miSortName);
    sort->addAction(miSortNatural);
    sort->addSeparator();
    sort->addAction(miSortTime);
    sort->addSeparator();
    sort->addAction(miSortSize);
    QMenu* help = menuBar()->addMenu(tr("帮助(&H)"));
    help->addAction(miAbout);
    help->addSeparator();
    help->addAction(miHelp);
}

// The view is a picture of the model: selection is read back before each command and the
// rows are shown again after it.
void TfrmFolianth::ReadSelection() {
    // Selection is cleared first, so rows beyond the view's count end up unselected; the loop
    // stops at the shorter of the two counts.
    FList.ClearSelection();
    for (int i = 0; i < lvpic->topLevelItemCount() && i < FList.Count(); ++i)
        FList.SetSelected(i, lvpic->topLevelItem(i)->isSelected());
}

void TfrmFolianth::ShowList() {
    // The view is rebuilt from nothing on every command; clear deletes the old items.
    lvpic->clear();
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < FList.Count(); ++i) {
        const TPictureRow& row = FList.Row(i);
        auto* item = new QTreeWidgetItem(
            {WithPage(QString::fromStdString(row.FileName), row.Page, row.PageCount),
             QString::fromStdString(row.SizeText), QString::fromStdString(row.DateText)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // The full text goes in the tooltip because the column elides the middle of long names.
        item->setToolTip(0, item->text(0));
        items.append(item);
    }
    lvpic->addTopLevelItems(items);
    // setSelected works through the item's view, so it runs only after the items have been added.
    for (int i = 0; i < FList.Count(); ++i)
        items[i]->setSelected(FList.Row(i).Selected);
}

void TfrmFolianth::Command(const std::function<void()>& command) {
    ReadSelection();
    // ShowList runs after RunCommand returns even when the command failed, so the view shows
    // whatever state FList was left in.
    RunCommand(command);
    ShowList();
}

void TfrmFolianth::AddPictureFiles(const QStringList& files) {
    Command([&] {
        for (const QString& f : files)
            FList.AddPictureFile(f.toStdString());
    });
}

void TfrmFolianth::AddPictureFolder() {
    // Cancel, or no dialog set, returns before the selection is read or the list is touched.
    if (!FPicdir || FPicdir->exec() != QDialog::Accepted) return;
    Command([this] {
        // Add mode 1 keeps the list; any other index, -1 included, passes true and clears it.
        FList.AddFolder(FPicdir->edtpath->text().toStdString(), FPicdir->Kinds(),
                        FPicdir->ckbsub->isChecked(), FPicdir->rgaddmode->ItemIndex() != 1);
    });
}

void TfrmFolianth::CreatePdf() {
    // FRunning stops a second run from starting, for example through a shortcut, while one is
    // still going.
    if (FRunning || !FCreatePdf || FCreatePdf->exec() != QDialog::Accepted) return;
    WriteChosenPdf();
}

void TfrmFolianth::WriteChosenPdf() {
    if (FRunning || !FCreatePdf) return;
    FRunning = true;
    miCreatePdf->setEnabled(false);
    btnCreatePdf->setEnabled(false);
    TMyProgress progress;
    // The pictures are copied once, before the run, into the progress object the driver reports
    // to.
    progress.Pictures = FList.Pictures();
    const bool separate = FCreatePdf->rgpdfcreatemode->ItemIndex() == 1;
    const QString output = FCreatePdf->editpdf->text();
    bool finished = false;
    // Starts from a copy of DriverOptions; only the fields set below come from the dialog.
    TDriverOptions options = DriverOptions;
    options.KeepGoing = FCreatePdf->ckbKeepGoing->isChecked();
    options.Bookmarks = FCreatePdf->ckbBookmarks->isChecked();
    options.SheetDpi = FCreatePdf->cbSheetDpi->Value();
    options.VectorMetafiles = FCreatePdf->ckbvector->isChecked();
    options.AutoOrient = FCreatePdf->ckbAutoOrient->isChecked();
    options.BookmarkTitle = PictureBookmarkTitle;
    TConversionDriver driver(progress, options);
    RunCommand([&] {
        try {
            Convert(driver, progress.Pictures, output.toStdString());
            // finished is set only when Convert returns normally, so a failure never reports
            // written output.
            finished = true;
        } catch (const std::exception& e) {
            // A picture that cannot be read is named, with the decoder's own words.
            const std::string& file = driver.CurrentPicture();
            const std::string reason = DescribePictureError(file, e);
            // rfind at position 0 tests for a prefix; if there is no current picture, or the
            // reason does not start with its name, the exception is rethrown and RunCommand
            // reports it in the usual way.
            if (file.empty() || reason.rfind(file + ": ", 0) != 0) throw;
            ShowErrorBox(WithPage(PictureErrorText({file, reason}), driver.CurrentPage()));
        }
    });
    // Skipped pictures are listed even after a failed run.
    if (finished) ReportWritten(output, separate, driver.PicturesWritten());
    if (!driver.Skipped().empty()) ShowWarningBox(SkippedPicturesText(driver.Skipped()));
    // This is reached because RunCommand does not let the exception out, so the button and menu
    // item are always enabled again.
    FRunning = false;
    miCreatePdf->setEnabled(true);
    btnCreatePdf->setEnabled(true);
}

// The run the dialog's mode and paper choose.
void TfrmFolianth::Convert(TConversionDriver& driver, const std::vector<TPictureRef>& pictures,
                           const std::string& target) {
    const int paper = FCreatePdf->rgpagesize->ItemIndex();
    // Index 0 gives custom, picture-sized pages, 2 gives A3, and anything else, -1 included, gives
    // A4.
    const TPDFPageSize size = paper == 0 ? psCustom : paper == 2 ? psA3 : psA4;
    // Picture-sized pages always get 0; on sheets the picture-style index is passed as it is.
    const int stretch = paper == 0 ? 0 : FCreatePdf->rgpicset->ItemIndex();
    if (FCreatePdf->rgpdfcreatemode->ItemIndex() == 1)
        driver.WriteSeparate(pictures, target, size, stretch);
    else
        driver.WriteMerged(pictures, target, size, stretch);
}

void TfrmFolianth::DeleteSelected() {
    Command([this] { FList.DeleteSelected(); });
}
void TfrmFolianth::ClearList() {
    Command([this] { FList.Clear(); });
}
void TfrmFolianth::MoveItemUp() {
    Command([this] { FList.MoveItemUp(); });
}
void TfrmFolianth::MoveItemDown() {
    Command([this] { FList.MoveItemDown(); });
}
void TfrmFolianth::Sort(int key) {
    Command([this, key] { FList.Sort(key); });
}
void TfrmFolianth::MoveSelectedToTop() {
    Command([this] { FList.MoveSelectedToTop(); });
}
void TfrmFolianth::MoveSelectedUp() {
    Command([this] { FList.MoveSelectedUp(); });
}
void TfrmFolianth::MoveSelectedDown() {
    Command([this] { FList.MoveSelectedDown(); });
}
void TfrmFolianth::MoveSelectedToBottom() {
    Command([this] { FList.MoveSelectedToBottom(); });
}

void TfrmFolianth::ShowHelp() {
    // The help file is looked up in the program's own folder.
    ShellOpenFile(HelpFileName(QString::fromStdString(GetProgramFolder())), "open");
}

void TfrmFolianth::ReportWritten(const QString& output, bool separate, int written) {
    if (separate) {
        // In separate mode the output is already the folder; in merged mode the folder is the
        // file's, so "/home/u/1.pdf" opens "/home/u".
        FWrittenFolder = output;
        // written fills %n, which selects the plural form, and output fills %1.
        StatusText->setText(tr("已在%1生成%n个PDF文件", nullptr, written).arg(output));
    } else {
        FWrittenFolder = QFileInfo(output).absolutePath();
        StatusText->setText(tr("已生成%1，共%n页", nullptr, written).arg(output));
    }
    // The tooltip repeats the text, since a long path can be cut off in the status bar.
    StatusText->setToolTip(StatusText->text());
    btnOpenFolder->show();
}

QString SkippedPicturesText(const std::vector<TSkippedPicture>& skipped) {
    // A box taller than the screen hides its OK button: a long list is cut short.
    const std::size_t shown = std::min<std::size_t>(skipped.size(), 15);
    QString text = TfrmFolianth::tr("以下%n张图片无法读取，已跳过：", nullptr, int(skipped.size()));
    for (const TSkippedPicture& picture : std::span(skipped).first(shown))
        text += "\n" + WithPage(PictureErrorText(picture), picture.Page, picture.PageCount);
    if (shown < skipped.size())
        text += "\n" + TfrmFolianth::tr("……另有%n张", nullptr, int(skipped.size() - shown));
    return text;
}

void TfrmFolianth::closeEvent(QCloseEvent* event) {
    // The close is always accepted; Closing is emitted first, so listeners run before the window
    // closes.
    emit Closing();
    event->accept();
}

void TfrmFolianth::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted; any other drag is refused and never drops here.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Files dropped from the desktop's file manager are added; a folder adds its JPG pictures.
void TfrmFolianth::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    Command([&] {
        for (const QUrl& url : urls) {
            const QString path = url.toLocalFile();
            // URLs that are not local files give an empty path and are skipped.
            if (path.isEmpty()) continue;
            if (QFileInfo(path).isDir())
                FList.AddFolder(path.toStdString(), pkfJpg, false, false);
            else
                FList.AddPictureFile(path.toStdString());
        }
    });
    event->acceptProposedAction();
}

} // namespace folianth
