#pragma once
// The add-folder dialog and the create-PDF dialog.

#include "app/gui/Controls.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace folianth {

class Tfrmpicdir : public QDialog {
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

class TFrmCreatePDF : public QDialog {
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
};

} // namespace folianth
