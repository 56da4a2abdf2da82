#pragma once
// The progress window of a conversion run: hidden until the first picture is done, a bar
// and a cancel button whose confirmed click stops the run after the current picture, and
// gone once the last picture is counted.

#include "app/Progress.h"

#include <QDialog>
#include <QPointer>

class QProgressBar;
class QPushButton;

namespace folianth {

class TMyProgress : public TProgress {
public:
    ~TMyProgress() override;
    void Start(int count, const std::string& caption, bool showCancel) override;
    bool StepIt(int step) override;
    void Finish(bool force) override;

    QDialog* Window() const { return FWindow; }
    int Position() const { return FPosition; }
    int Max() const { return FMax; }
    bool Cancelled() const { return FCancelled; }
    // What the cancel button does (tests call it directly).
    void CancelClicked();

private:
    QPointer<QDialog> FWindow;
    QProgressBar* FBar = nullptr;
    QPushButton* FCancel = nullptr;
    int FMax = 1;
    int FPosition = 0;
    bool FCancelled = false;
};

} // namespace folianth
