#include "app/gui/Dialogs.h"

#include "app/PictureList.h"
#include "app/gui/Shell.h"
#include "platform/Exception.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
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

Tfrmpicdir::Tfrmpicdir(QWidget* parent) : QDialog(parent) {
    setObjectName("frmpicdir");
    setWindowTitle("添加图片目录");
    resize(456, 244);
    auto* group = new QGroupBox("图片所在目录和格式", this);
    edtpath = new QLineEdit(group);
    edtpath->setObjectName("edtpath");
    btnpicpath = NamedButton("btnpicpath", "浏览", group);
    ckbJPG = Check("ckbJPG", "JPG", true, group);
    ckbBMP = Check("ckbBMP", "BMP", false, group);
    CKBEMF = Check("CKBEMF", "EMF", false, group);
    ckbWMF = Check("ckbWMF", "WMF", false, group);
    ckbPNG = Check("ckbPNG", "PNG", false, group);
    ckbTIF = Check("ckbTIF", "TIF", false, group);
    ckbGIF = Check("ckbGIF", "GIF", false, group);
    ckbWEBP = Check("ckbWEBP", "WEBP", false, group);
    ckbHEIC = Check("ckbHEIC", "HEIC", false, group);
    ckbsub = Check("ckbsub", "包括子目录", false, group);
    rgaddmode = new TRadioGroup("rgaddmode", "增加方式", {"清空", "追加"}, 0, this);
    Button1 = NamedButton("Button1", "确定", this);
    btnexit = NamedButton("btnexit", "取消", this);

    auto* grid = new QGridLayout(group);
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
    row->addWidget(group, 3);
    row->addWidget(rgaddmode, 1);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(btnpicpath, &QPushButton::clicked, this, [this] { BrowseFolderIntoEdit(edtpath); });
    connect(Button1, &QPushButton::clicked, this, [this] {
        RunCommand([this] {
            Validate();
            accept();
        });
    });
    connect(btnexit, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmpicdir::Validate() const {
    const QString text = edtpath->text();
    if (text.isEmpty()) throw Exception("目录不能为空");
    if (!QDir(text).exists()) throw Exception(("目录" + text + "不存在").toStdString());
}

unsigned Tfrmpicdir::Kinds() const {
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

TFrmCreatePDF::TFrmCreatePDF(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmCreatePDF");
    setWindowTitle("生成PDF");
    setFixedSize(392, 292);
    rgpdfcreatemode =
        new TRadioGroup("rgpdfcreatemode", "生成PDF方式", {"合并一个PDF", "分别一个PDF"}, 0, this);
    rgpagesize = new TRadioGroup("rgpagesize", "生成pdf的纸张", {"图片大小", "A4", "A3"}, 1, this);
    rgpicset = new TRadioGroup("rgpicset", "图片样式设置", {"保持图片纵横比例", "缩放到纸张大小"},
                               0, this);
    auto* output = new QGroupBox("输出文件", this);
    editpdf = new QLineEdit(QDir::homePath() + "/1.pdf", output);
    editpdf->setObjectName("editpdf");
    Button2 = NamedButton("Button2", "浏览", output);
    // Photos whose EXIF says they were taken turned are shown upright.
    ckbAutoOrient = Check("ckbAutoOrient", "按照片方向自动转正", true, this);
    Button1 = NamedButton("Button1", "确定", this);
    btnexit = NamedButton("btnexit", "取消", this);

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
    layout->addWidget(ckbAutoOrient);
    layout->addWidget(output);
    layout->addLayout(buttons);

    connect(Button2, &QPushButton::clicked, this, [this] {
        if (rgpdfcreatemode->ItemIndex() == 1)
            BrowseFolderIntoEdit(editpdf);
        else
            SaveDialogIntoEdit(editpdf, "*.pdf");
    });
    connect(Button1, &QPushButton::clicked, this, [this] {
        RunCommand([this] {
            Validate();
            accept();
        });
    });
    connect(btnexit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmCreatePDF::Validate() const {
    const QString text = editpdf->text();
    if (rgpdfcreatemode->ItemIndex() == 1) {
        if (text.isEmpty()) throw Exception("Cannot create the folder \"\"");
        std::error_code ec;
        std::filesystem::create_directories(text.toStdString(), ec);
        if (ec)
            throw Exception("Cannot create the folder \"" + text.toStdString() +
                            "\": " + ec.message());
        if (!text.endsWith('/')) throw Exception((text + "不是一个目录").toStdString());
        return;
    }
    const int dot = text.lastIndexOf('.');
    if (dot < 0 || text.mid(dot).toUpper() != ".PDF")
        throw Exception((text + "不是一个文件名").toStdString());
}

} // namespace folianth
