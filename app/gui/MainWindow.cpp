#include "app/gui/MainWindow.h"

#include "app/ConversionDriver.h"
#include "app/FileNames.h"
#include "app/gui/MyProgress.h"
#include "app/gui/Shell.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace folianth {

namespace {
const char* const PictureFilter =
    "All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.png;*.tif;*.tiff;*.gif;*.webp;*.heic;*.heif;"
    "*.avif) (*.jpg *.jpeg *.bmp *.emf *.wmf *.png *.tif *.tiff *.gif *.webp *.heic *.heif "
    "*.avif);;"
    "JPEG Image File (*.jpg) (*.jpg);;JPEG Image File (*.jpeg) (*.jpeg);;"
    "Bitmaps (*.bmp) (*.bmp);;Enhanced Metafiles (*.emf) (*.emf);;Metafiles (*.wmf) (*.wmf);;"
    "PNG Image File (*.png) (*.png);;TIFF Image File (*.tif;*.tiff) (*.tif *.tiff);;"
    "GIF Image File (*.gif) (*.gif);;WebP Image File (*.webp) (*.webp);;"
    "HEIF Image File (*.heic;*.heif;*.avif) (*.heic *.heif *.avif)";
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
    lvpic->setHeaderLabels({"文件名", "大小", "日期"});
    lvpic->setColumnWidth(0, 300);
    lvpic->setColumnWidth(1, 100);
    lvpic->setColumnWidth(2, 150);
    lvpic->headerItem()->setTextAlignment(1, Qt::AlignRight);
    lvpic->setRootIsDecorated(false);
    lvpic->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvpic->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvpic->setContextMenuPolicy(Qt::ActionsContextMenu);
    lvpic->header()->setSectionsClickable(true);
    for (QAction* a : {static_cast<QAction*>(miDelete), static_cast<QAction*>(miClear),
                       static_cast<QAction*>(miMoveUp), static_cast<QAction*>(miMoveDown),
                       static_cast<QAction*>(miSortName), static_cast<QAction*>(miSortTime),
                       static_cast<QAction*>(miSortSize)}) {
        lvpic->addAction(a);
        if (a != miMoveUp) {
            auto* separator = new QAction(lvpic);
            separator->setSeparator(true);
            lvpic->addAction(separator);
        }
    }
    lvpic->removeAction(lvpic->actions().back()); // no separator after the last item
    connect(lvpic->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { Sort(column); });

    auto* side = new QVBoxLayout;
    btnhome = NamedButton("btnhome", "⤒", central);
    btnup = NamedButton("btnup", "↑", central);
    btndown = NamedButton("btndown", "↓", central);
    btnend = NamedButton("btnend", "⤓", central);
    for (QPushButton* b : {btnhome, btnup, btndown, btnend}) {
        b->setFixedSize(32, 32);
        side->addWidget(b);
    }
    side->addStretch();
    auto* bottom = new QHBoxLayout;
    btnAddFiles = NamedButton("btnAddFiles", "添加图片文件", central);
    btnAddFolder = NamedButton("btnAddFolder", "添加图片目录", central);
    btnCreatePdf = NamedButton("btnCreatePdf", "生成PDF", central);
    btnExit = NamedButton("btnExit", "退出", central);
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

    connect(btnhome, &QPushButton::clicked, this, [this] { MoveSelectedToTop(); });
    connect(btnup, &QPushButton::clicked, this, [this] { MoveSelectedUp(); });
    connect(btndown, &QPushButton::clicked, this, [this] { MoveSelectedDown(); });
    connect(btnend, &QPushButton::clicked, this, [this] { MoveSelectedToBottom(); });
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
    auto item = [this](const char* name, const char* caption, auto slot) {
        auto* a = new TMenuItem(name, caption, this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    miAddFiles = item("miAddFiles", "添加图片文件", [this] {
        const QStringList files =
            QFileDialog::getOpenFileNames(this, QString(), QString(), PictureFilter);
        AddPictureFiles(files);
    });
    miAddFolder = item("miAddFolder", "添加图片目录", [this] { AddPictureFolder(); });
    miCreatePdf = item("miCreatePdf", "生成PDF", [this] { CreatePdf(); });
    miExit = item("miExit", "退出", [this] { close(); });
    miDelete = item("miDelete", "删除选择文件", [this] { DeleteSelected(); });
    miClear = item("miClear", "清空文件列表", [this] { ClearList(); });
    miMoveUp = item("miMoveUp", "向上上移", [this] { MoveItemUp(); });
    miMoveDown = item("miMoveDown", "向下移动", [this] { MoveItemDown(); });
    miSortName = item("miSortName", "按文件名排序", [this] { Sort(0); });
    // Captions and keys agree: time sorts by the date column, size by the size column.
    miSortTime = item("miSortTime", "按时间排序", [this] { Sort(2); });
    miSortSize = item("miSortSize", "按大小排序", [this] { Sort(1); });
    miAbout = item("miAbout", "关于帮助", [this] {
        if (ShowAbout) RunCommand(ShowAbout);
    });
    miHelp = item("miHelp", "帮助", [this] { ShowHelp(); });

    QMenu* file = menuBar()->addMenu("文件(&F)");
    file->addAction(miAddFiles);
    file->addSeparator();
    file->addAction(miAddFolder);
    file->addSeparator();
    file->addAction(miCreatePdf);
    file->addSeparator();
    file->addAction(miExit);
    QMenu* edit = menuBar()->addMenu("编辑(&E)");
    edit->addAction(miDelete);
    edit->addSeparator();
    edit->addAction(miClear);
    edit->addSeparator();
    edit->addAction(miMoveUp);
    edit->addAction(miMoveDown);
    QMenu* sort = menuBar()->addMenu("排序(&S)");
    sort->addAction(miSortName);
    sort->addSeparator();
    sort->addAction(miSortTime);
    sort->addSeparator();
    sort->addAction(miSortSize);
    QMenu* help = menuBar()->addMenu("帮助(&H)");
    help->addAction(miAbout);
    help->addSeparator();
    help->addAction(miHelp);
}

// The view is a picture of the model: selection is read back before each command and the
// rows are shown again after it.
void TfrmFolianth::ReadSelection() {
    FList.ClearSelection();
    for (int i = 0; i < lvpic->topLevelItemCount() && i < FList.Count(); ++i)
        FList.SetSelected(i, lvpic->topLevelItem(i)->isSelected());
}

void TfrmFolianth::ShowList() {
    lvpic->clear();
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < FList.Count(); ++i) {
        const TPictureRow& row = FList.Row(i);
        auto* item = new QTreeWidgetItem({QString::fromStdString(row.FileName),
                                          QString::fromStdString(row.SizeText),
                                          QString::fromStdString(row.DateText)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        items.append(item);
    }
    lvpic->addTopLevelItems(items);
    for (int i = 0; i < FList.Count(); ++i)
        items[i]->setSelected(FList.Row(i).Selected);
}

void TfrmFolianth::Command(const std::function<void()>& command) {
    ReadSelection();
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
    if (!FPicdir || FPicdir->exec() != QDialog::Accepted) return;
    Command([this] {
        FList.AddFolder(FPicdir->edtpath->text().toStdString(), FPicdir->Kinds(),
                        FPicdir->ckbsub->isChecked(), FPicdir->rgaddmode->ItemIndex() != 1);
    });
}

void TfrmFolianth::CreatePdf() {
    if (FRunning || !FCreatePdf || FCreatePdf->exec() != QDialog::Accepted) return;
    FRunning = true;
    miCreatePdf->setEnabled(false);
    btnCreatePdf->setEnabled(false);
    RunCommand([this] {
        TMyProgress progress;
        TDriverOptions options = DriverOptions;
        options.AutoOrient = FCreatePdf->ckbAutoOrient->isChecked();
        TConversionDriver driver(progress, options);
        const std::vector<std::string> pictures = FList.FileNames();
        const std::string output = FCreatePdf->editpdf->text().toStdString();
        const int paper = FCreatePdf->rgpagesize->ItemIndex();
        const TPDFPageSize size = paper == 2 ? psA3 : psA4;
        const int stretch = FCreatePdf->rgpicset->ItemIndex();
        if (FCreatePdf->rgpdfcreatemode->ItemIndex() == 1) {
            if (paper == 0)
                driver.WriteSeparatePdfs(pictures, output);
            else
                driver.WriteSeparatePdfsOnPaper(pictures, size, stretch, output);
        } else if (paper == 0) {
            driver.WriteMergedPdf(pictures, output);
        } else {
            driver.WriteMergedPdfOnPaper(pictures, output, size, stretch);
        }
    });
    FRunning = false;
    miCreatePdf->setEnabled(true);
    btnCreatePdf->setEnabled(true);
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
    ShellOpenFile(QString::fromStdString(GetProgramFolder()) + "folianth.chm", "open");
}

void TfrmFolianth::closeEvent(QCloseEvent* event) {
    emit Closing();
    event->accept();
}

void TfrmFolianth::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Files dropped from the desktop's file manager are added; a folder adds its JPG pictures.
void TfrmFolianth::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    Command([&] {
        for (const QUrl& url : urls) {
            const QString path = url.toLocalFile();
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
