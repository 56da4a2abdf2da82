#pragma once
// The picture-open dialog "with preview": a file dialog (multiple selection, resizable)
// with a preview of the file under the cursor beside its list.

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QSize>
#include <QString>

namespace folianth {

// The picture file fitted into `box` for a preview (JPEG and BMP decoded and made
// smaller, EMF and WMF drawn at the fitted size); a null image when the file is no
// picture we read.
QImage PicturePreview(const QString& file, QSize box);

class TPictureOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    TPictureOpenDialog(QWidget* parent, const QString& filter);
    QLabel* Preview() const { return FPreview; }

private:
    void ShowPreview(const QString& file);
    QLabel* FPreview;
};

// Shows the dialog; the chosen files in the order the dialog gives them, or none.
QStringList OpenPictureFiles(QWidget* parent, const QString& filter);

} // namespace folianth
