#pragma once
// The progress window of a conversion run: hidden until the first picture is done, a bar,
// the count of pictures done ("n / m") and the name of the picture being converted, and a
// cancel button whose confirmed click stops the run after the current picture; gone once
// the last picture is counted. It never takes the keyboard focus, so that a stray Enter
// does not open the cancel question; its close box and Escape ask that question too.

#include "app/PictureSource.h"
#include "app/Progress.h"

#include <QDialog>
#include <QPointer>

#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace folianth {

class TMyProgress : public TProgress {
public:
    ~TMyProgress() override;
    void Start(int count, const std::string& caption, bool showCancel) override;
    bool StepIt(int step) override;
    void Finish(bool force) override;

    // The pictures of the run in their order, whose names (and pages) the window shows.
    std::vector<TPictureRef> Pictures;

    QDialog* Window() const { return FWindow; }
    int Position() const { return FPosition; }
    int Max() const { return FMax; }
    bool Cancelled() const { return FCancelled; }
    // The pictures done in the last run, the one at which it was cancelled included.
    int Done() const { return FDone; }
    QString CountText() const;
    QString PictureText() const;
    // What the cancel button, the close box and Escape do (tests call it directly).
    void CancelClicked();

private:
    void ShowState();

    QPointer<QDialog> FWindow;
    QProgressBar* FBar = nullptr;
    QLabel* FCount = nullptr;
    QLabel* FPicture = nullptr;
    QPushButton* FCancel = nullptr;
    int FMax = 1;
    int FPosition = 0;
    int FDone = 0;
    bool FCancelled = false;
};

} // namespace folianth
