#pragma once
// The add-folder dialog and the create-PDF dialog.

#include "app/gui/Controls.h"

#include <functional>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVariant>

#include <utility>
#include <vector>

namespace folianth {

// A dialog of options: OK is its default button, so that Enter in a text field presses it;
// Cancel (the button, Escape or the close box) puts the controls back as they were when
// the dialog opened; its size is at least the designed one and grows to fit its texts.
class TOptionsDialog : public QDialog {
    Q_OBJECT
public:
    TOptionsDialog(const QSize& designed, bool fixedSize, QWidget* parent);
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    // Makes OK the default button and connects OK and Cancel.
    void SetButtons(QPushButton* ok, QPushButton* cancel, std::function<void()> validate);

private:
    QSize FDesigned;
    bool FFixedSize;
    // The value of every named control's user property when the dialog opened.
    std::vector<std::pair<QPointer<QObject>, QVariant>> FOpened;
};

class Tfrmpicdir : public TOptionsDialog {
    Q_OBJECT
public:
    explicit Tfrmpicdir(QWidget* parent = nullptr);
    // Raises Exception with the dialog's message when the folder is empty or missing.
    void Validate() const;
    // The picture kinds ticked, as TPictureKindFlag bits.
    unsigned Kinds() const;

    QLineEdit* edtpath;
    QPushButton* btnpicpath;
    QCheckBox *ckbJPG, *ckbBMP, *CKBEMF, *ckbWMF, *ckbsub;
    QCheckBox *ckbPNG, *ckbTIF, *ckbGIF, *ckbWEBP, *ckbHEIC;
    TRadioGroup* rgaddmode;
    QPushButton *Button1, *btnexit;
};

class TFrmCreatePDF : public TOptionsDialog {
    Q_OBJECT
public:
    explicit TFrmCreatePDF(QWidget* parent = nullptr);
    // Raises Exception with the dialog's message; in separate mode the folder is created
    // first, as the check of its delimiter comes after.
    void Validate() const;

    TRadioGroup *rgpdfcreatemode, *rgpagesize, *rgpicset;
    QLineEdit* editpdf;
    QCheckBox* ckbAutoOrient;
    QPushButton *Button2, *Button1, *btnexit;
    // EMF and WMF pictures as vector content rather than as JPEGs.
    QCheckBox* ckbvector;
    // Skip pictures that cannot be read; a bookmark per picture; on A4/A3 the dots per
    // inch of the re-encoded pictures, 0 for the pictures' own data.
    QCheckBox *ckbKeepGoing, *ckbBookmarks;
    TChoiceBox* cbSheetDpi;
};

} // namespace folianth
