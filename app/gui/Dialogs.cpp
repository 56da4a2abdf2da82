/*
 * Builds the two option dialogs on a shared base. The base takes a snapshot of every recorded
 * control's user property each time the dialog opens, and writes the snapshot back on reject, so
 * Cancel undoes any edits. OK runs the dialog's Validate inside RunCommand and accepts only when
 * Validate does not throw. The owner reads the dialog's public controls after exec returns
 * Accepted.
 */
#include "app/gui/Dialogs.h"

#include "app/PictureList.h"
#include "app/Settings.h"
#include "app/gui/Shell.h"
#include "platform/Exception.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaProperty>
#include <QShowEvent>
#include <QVBoxLayout>

#include <filesystem>

namespace folianth {

namespace {

QCheckBox* Check(const QString& name, const QString& caption, bool checked, QWidget* parent) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setChecked(checked);
    return c;
}
} // namespace

TOptionsDialog::TOptionsDialog(const QSize& designed, bool fixedSize, QWidget* parent)
    : QDialog(parent), FDesigned(designed), FFixedSize(fixedSize) {
    // This is the first size before the texts are measured; showEvent enlarges it when the dialog
    // opens.
    resize(designed);
}

void TOptionsDialog::SetButtons(QPushButton* ok, QPushButton* cancel,
                                std::function<void()> validate) {
    ok->setDefault(true);
    // If validate throws, accept is never reached, so the dialog stays open with the user's input.
    connect(ok, &QPushButton::clicked, this, [this, validate] {
        RunCommand([&] {
            validate();
            accept();
        });
    });
    // Cancel goes through reject, which restores the values taken on opening.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TOptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system; only the program's own show takes a new
    // snapshot, so a restore does not overwrite values taken when the dialog opened.
    if (event->spontaneous()) return; // restored from the task bar: not an opening
    // The controls the settings remember: named, with a user property of their own.
    FOpened.clear();
    for (QObject* child : findChildren<QObject*>()) {
        // Children whose PropertyRecord is empty are left out of the snapshot, so reject never
        // touches them.
        if (PropertyRecord(child).empty()) continue;
        // A QPointer turns null if the control is deleted while the dialog is open, and reject
        // then skips it.
        FOpened.emplace_back(child, child->metaObject()->userProperty().read(child));
    }
    // Measured when shown, when the texts of the interface's language are in place.
    const QSize size = FDesigned.expandedTo(sizeHint());
    if (FFixedSize)
        setFixedSize(size);
    else
        resize(size.expandedTo(this->size()));
}

void TOptionsDialog::reject() {
    // Writing the user property calls the control's own setter, such as SetItemIndex or SetValue,
    // so the same rules apply as for user input.
    for (const auto& [control, value] : FOpened)
        if (control) control->metaObject()->userProperty().write(control, value);
    QDialog::reject();
}

Tfrmpicdir::Tfrmpicdir(QWidget* parent) : TOptionsDialog(QSize(456, 244), false, parent) {
    setObjectName("frmpicdir");
    setWindowTitle(tr("添加图片目录"));
    auto* group = new QGroupBox(tr("图片所在目录和格式"), this);
    edtpath = new QLineEdit(group);
    edtpath->setObjectName("edtpath");
    btnpicpath = NamedButton("btnpicpath", tr("浏览"), group);
    // Only JPG starts ticked.
    ckbJPG = Check("ckbJPG", "JPG", true, group);
    ckbBMP = Check("ckbBMP", "BMP", false, group);
    CKBEMF = Check("CKBEMF", "EMF", false, group);
    ckbWMF = Check("ckbWMF", "WMF", false, group);
    ckbPNG = Check("ckbPNG", "PNG", false, group);
    ckbTIF = Check("ckbTIF", "TIF", false, group);
    ckbGIF = Check("ckbGIF", "GIF", false, group);
    ckbWEBP = Check("ckbWEBP", "WEBP", false, group);
    ckbHEIC = Check("ckbHEIC", "HEIC", false, group);
    ckbsub = Check("ckbsub", tr("包括子目录"), false, group);
    // Item 0 starts chosen; the main window treats any choice but 1 as clearing the list.
    rgaddmode = new TRadioGroup("rgaddmode", tr("增加方式"), {tr("清空"), tr("追加")}, 0, this);
    Button1 = NamedButton("Button1", tr("确定"), this);
    btnexit = NamedButton("btnexit", tr("取消"), this);

    auto* grid = new QGridLayout(group);
    // The path spans four columns, and the browse button takes the fifth, above the HEIC box.
    grid->addWidget(edtpath, 0, 0, 1, 4);
    grid->addWidget(btnpicpath, 0, 4);
    grid->addWidget(ckbJPG, 1, 0);
    grid->addWidget(ckbBMP, 1, 1);
    grid->addWidget(CKBEMF, 1, 2);
    grid->addWidget(ckbWMF, 1, 3);
    grid->addWidget(ckbPNG, 2, 0);
    grid->addWidget(ckbTIF, 2, 1);
    grid->addWidget(ckbGIF, 2, 2);
    grid->addWidget(ckbWEBP, 2, 3);
    grid->addWidget(ckbHEIC, 2, 4);
    grid->addWidget(ckbsub, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(btnexit);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    // The folder group gets three parts of the width and the radio group one.
    row->addWidget(group, 3);
    row->addWidget(rgaddmode, 1);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(btnpicpath, &QPushButton::clicked, this, [this] { BrowseFolderIntoEdit(edtpath); });
    SetButtons(Button1, btnexit, [this] { Validate(); });
}

void Tfrmpicdir::Validate() const {
    const QString text = edtpath->text();
    // Both checks throw, and RunCommand in SetButtons turns the throw into a message, so the
    // dialog stays open.
    if (text.isEmpty()) throw Exception(tr("目录不能为空").toStdString());
    if (!QDir(text).exists()) throw Exception(tr("目录%1不存在").arg(text).toStdString());
}

unsigned Tfrmpicdir::Kinds() const {
    // Each ticked box ORs in its flag; with no box ticked the result is 0, and the subfolder box
    // adds no flag.
    unsigned kinds = 0;
    if (ckbJPG->isChecked()) kinds |= pkfJpg;
    if (ckbBMP->isChecked()) kinds |= pkfBmp;
    if (CKBEMF->isChecked()) kinds |= pkfEmf;
    if (ckbWMF->isChecked()) kinds |= pkfWmf;
    if (ckbPNG->isChecked()) kinds |= pkfPng;
    if (ckbTIF->isChecked()) kinds |= pkfTif;
    if (ckbGIF->isChecked()) kinds |= pkfGif;
    if (ckbWEBP->isChecked()) kinds |= pkfWebp;
    if (ckbHEIC->isChecked()) kinds |= pkfHeic;
    return kinds;
}

// A fixed size: showEvent applies the measured size with setFixedSize.
TFrmCreatePDF::TFrmCreatePDF(QWidget* parent) : TOptionsDialog(QSize(392, 266), true, parent) {
    setObjectName("FrmCreatePDF");
    setWindowTitle(tr("生成PDF"));
    rgpdfcreatemode = new TRadioGroup("rgpdfcreatemode", tr("生成PDF方式"),
                                      {tr("合并一个PDF"), tr("分别一个PDF")}, 0, this);
    rgpagesize =
        new TRadioGroup("rgpagesize", tr("生成pdf的纸张"), {tr("图片大小"), "A4", "A3"}, 1, this);
    rgpicset = new TRadioGroup("rgpicset", tr("图片样式设置"),
                               {tr("保持图片纵横比例"), tr("缩放到纸张大小")}, 0, this);
    auto* output = new QGroupBox(tr("输出文件"), this);
    // The starting output is a file in the user's home folder.
    editpdf = new QLineEdit(QDir::homePath() + "/1.pdf", output);
    editpdf->setObjectName("editpdf");
    Button2 = NamedButton("Button2", tr("浏览"), output);
    Button1 = NamedButton("Button1", tr("确定"), this);
    btnexit = NamedButton("btnexit", tr("取消"), this);
    ckbvector = new QCheckBox(tr("EMF/WMF图元文件保持矢量图形"), this);
    ckbvector->setObjectName("ckbvector");
    auto* more = new QGroupBox(tr("其他选项"), this);
    ckbKeepGoing = Check("ckbKeepGoing", tr("跳过无法读取的图片"), false, more);
    ckbBookmarks = Check("ckbBookmarks", tr("每张图片生成书签"), false, more);
    cbSheetDpi = new TChoiceBox(
        "cbSheetDpi",
        {{"72 dpi", 72}, {"150 dpi", 150}, {"300 dpi", 300}, {"600 dpi", 600}, {tr("原图"), 0}}, 72,
        more);
    cbSheetDpi->setToolTip(tr("图片在A4、A3纸张上的分辨率；“原图”直接使用JPG图片本身的数据"));
    // Photos whose EXIF says they were taken turned are shown upright (made after the
    // other options: its settings record follows theirs).
    ckbAutoOrient = Check("ckbAutoOrient", tr("按照片方向自动转正"), true, more);
    auto* dpiLabel = new QLabel(tr("A4/A3分辨率"), more);
    dpiLabel->setBuddy(cbSheetDpi);

    auto* moreGrid = new QGridLayout(more);
    moreGrid->addWidget(ckbKeepGoing, 0, 0);
    moreGrid->addWidget(ckbBookmarks, 1, 0);
    moreGrid->addWidget(dpiLabel, 0, 1, Qt::AlignRight);
    moreGrid->addWidget(cbSheetDpi, 0, 2);
    moreGrid->addWidget(ckbAutoOrient, 1, 1, 1, 2);
    auto* outputRow = new QHBoxLayout(output);
    outputRow->addWidget(editpdf);
    outputRow->addWidget(Button2);
    auto* options = new QHBoxLayout;
    options->addWidget(rgpdfcreatemode, 3);
    options->addWidget(rgpagesize, 2);
    options->addWidget(rgpicset, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(btnexit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(ckbvector);
    layout->addWidget(more);
    layout->addWidget(output);
    layout->addLayout(buttons);

    connect(Button2, &QPushButton::clicked, this, [this] {
        // In separate mode the output names a folder, so a folder is chosen; in merged mode a save
        // dialog chooses a .pdf file.
        if (rgpdfcreatemode->ItemIndex() == 1)
            BrowseFolderIntoEdit(editpdf);
        else
            SaveDialogIntoEdit(editpdf, "*.pdf");
    });
    // The resolution is that of the sheets: pages as large as the pictures have none.
    const auto enableDpi = [this, dpiLabel](int paper) {
        // Paper index 0 is picture-sized pages, so the resolution choice and its label are
        // disabled.
        cbSheetDpi->setEnabled(paper != 0);
        dpiLabel->setEnabled(paper != 0);
    };
    connect(rgpagesize, &TRadioGroup::ItemIndexChanged, this, enableDpi);
    // This call sets the starting state, because the radio group signals only on a later change.
    enableDpi(rgpagesize->ItemIndex());
    SetButtons(Button1, btnexit, [this] { Validate(); });
}

void TFrmCreatePDF::Validate() const {
    const QString text = editpdf->text();
    if (rgpdfcreatemode->ItemIndex() == 1) {
        // An empty text is rejected before create_directories is called with it.
        if (text.isEmpty()) throw Exception("Cannot create the folder \"\"");
        std::error_code ec;
        // The error_code overload reports failure in ec instead of throwing; a folder that already
        // exists is no error.
        std::filesystem::create_directories(text.toStdString(), ec);
        if (ec)
            throw Exception("Cannot create the folder \"" + text.toStdString() +
                            "\": " + ec.message());
        // The trailing slash is checked only after creation: "out" is created and then rejected,
        // while "out/" passes.
        if (!text.endsWith('/')) throw Exception(tr("%1不是一个目录").arg(text).toStdString());
        return;
    }
    const int dot = text.lastIndexOf('.');
    // The extension is compared in upper case: "a.Pdf" passes, while "a.pdf.txt" and a name with
    // no dot fail. Neither the folder nor the file is checked for existence.
    if (dot < 0 || text.mid(dot).toUpper() != ".PDF")
        throw Exception(tr("%1不是一个文件名").arg(text).toStdString());
}

} // namespace folianth
