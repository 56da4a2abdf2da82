/*
 * Gives the file dialog a fixed-size preview label and refills it from the picture renderer each
 * time the current file changes. PicturePreview turns the rendered bitmap into a QImage, and any
 * failure gives a null image, which clears the label.
 */
#include "app/gui/PictureOpenDialog.h"

#include "app/PictureRender.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QPixmap>

#include <exception>

namespace folianth {

namespace {
constexpr int PreviewSide = 200;
} // namespace

QImage PicturePreview(const QString& file, QSize box) {
    // Folders and missing paths get no preview and are not rendered.
    if (!QFileInfo(file).isFile()) return {};
    try {
        const TBitmap bitmap = RenderPicturePreview(file.toStdString(), box.width(), box.height());
        // 24-bit rows stored blue, green, red, without alignment.
        return QImage(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(),
                      qsizetype(bitmap.RowBytes()), QImage::Format_BGR888)
            .copy();
    } catch (const std::exception&) {
        // A file the renderer rejects gives a null image and so an empty preview.
        return {};
    }
}

TPictureOpenDialog::TPictureOpenDialog(QWidget* parent, const QString& filter)
    : QFileDialog(parent, QString(), QString(), filter) {
    // The platform's own dialog takes no widgets of ours.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setSizeGripEnabled(true);
    FPreview = new QLabel(this);
    FPreview->setObjectName("preview");
    FPreview->setFixedSize(PreviewSide, PreviewSide);
    FPreview->setAlignment(Qt::AlignCenter);
    FPreview->setFrameShape(QFrame::StyledPanel);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(FPreview, 0, grid->columnCount(), grid->rowCount(), 1);
    connect(this, &QFileDialog::currentChanged, this, &TPictureOpenDialog::ShowPreview);
}

void TPictureOpenDialog::ShowPreview(const QString& file) {
    const QImage image = PicturePreview(file, FPreview->size());
    // A null image clears the pixmap, so the previous file's preview does not stay.
    FPreview->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

QStringList OpenPictureFiles(QWidget* parent, const QString& filter) {
    TPictureOpenDialog dialog(parent, filter);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace folianth
