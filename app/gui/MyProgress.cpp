/*
 * Builds and drives the progress window of a conversion run. Start throws away any earlier window
 * and makes a new hidden one with a bar, a count label, a picture label and, if asked, a cancel
 * button. Each StepIt shows the window, moves the position, redraws it and runs pending events so
 * that clicks get through, and Finish deletes the window. A confirmed cancel only sets a flag. The
 * next StepIt sees that flag, removes the window and reports it to the caller.
 */
#include "app/gui/MyProgress.h"

#include "app/gui/PictureCaption.h"
#include "app/gui/Shell.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <functional>

namespace folianth {

namespace {

// The run's caption comes from the driver; it is translated here, where it is shown.
const char* const KnownCaptions[] = {QT_TRANSLATE_NOOP("TMyProgress", "正在导出Pdf")};

// A window whose close box and Escape key ask before they stop anything.
class TProgressWindow : public QDialog {
public:
    explicit TProgressWindow(std::function<void()> onCancel)
        : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
          FOnCancel(std::move(onCancel)) {
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // Escape ends in reject; overriding it asks the cancel question instead of closing the dialog.
    void reject() override { FOnCancel(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        // The window stays open here; the answer to the question decides, and StepIt later removes
        // the window.
        event->ignore();
        FOnCancel();
    }

private:
    std::function<void()> FOnCancel;
};

} // namespace

TMyProgress::~TMyProgress() {
    // A window still open is deleted here, so it cannot outlive this object, whose lambdas capture
    // this.
    Finish(false);
}

void TMyProgress::Start(int count, const std::string& caption, bool showCancel) {
    // A window left from an earlier run is deleted first, so each run gets fresh labels and a
    // fresh bar.
    Finish(false);
    // FCancel is checked when the callback runs, so with no cancel button the close box and Escape
    // do nothing.
    FWindow = new TProgressWindow([this] {
        if (FCancel) CancelClicked();
    });
    QString title = QString::fromStdString(caption);
    // Only a caption found in KnownCaptions is translated; any other caption is shown as given.
    for (const char* known : KnownCaptions)
        if (caption == known) title = QCoreApplication::translate("TMyProgress", known);
    FWindow->setWindowTitle(title);
    FWindow->resize(326, 96);
    if (const QScreen* screen = QApplication::primaryScreen())
        FWindow->move((screen->geometry().width() - 326) / 2, 200);
    FBar = new QProgressBar(FWindow);
    FBar->setGeometry(9, 25, 304, 20);
    FBar->setRange(0, 100);
    FBar->setValue(0);
    FCount = new QLabel(FWindow);
    FCount->setGeometry(9, 4, 304, 18);
    FPicture = new QLabel(FWindow);
    FPicture->setGeometry(9, 54, 230, 26);
    FCancel = nullptr;
    if (showCancel) {
        FCancel = new QPushButton(QCoreApplication::translate("TMyProgress", "取消"), FWindow);
        FCancel->setGeometry(246, 54, 62, 26);
        // Never focused nor default: only a deliberate click asks the question.
        FCancel->setFocusPolicy(Qt::NoFocus);
        FCancel->setAutoDefault(false);
        QObject::connect(FCancel, &QPushButton::clicked, FWindow, [this] { CancelClicked(); });
    }
    // Per-run state is reset; count may be 0, and StepIt raises FMax to 1 before dividing.
    FCancelled = false;
    FMax = count;
    FPosition = 0;
    FDone = 0;
}

QString TMyProgress::CountText() const {
    return QString("%1 / %2").arg(FPosition).arg(FMax);
}

// The picture the run works on after the last step: the next one, or the last when all
// are done.
QString TMyProgress::PictureText() const {
    if (Pictures.empty()) return {};
    const std::size_t index =
        std::min<std::size_t>(std::size_t(std::max(FPosition, 0)), Pictures.size() - 1);
    const TPictureRef& picture = Pictures[index];
    return WithPage(QFileInfo(QString::fromStdString(picture.File)).fileName(), picture);
}

void TMyProgress::ShowState() {
    FCount->setText(CountText());
    const QString name = PictureText();
    // Eliding in the middle keeps both the start and the end of the name, with its page, visible;
    // the tooltip holds the whole name.
    FPicture->setText(FPicture->fontMetrics().elidedText(name, Qt::ElideMiddle, FPicture->width()));
    FPicture->setToolTip(name);
}

bool TMyProgress::StepIt(int step) {
    // The flag as it was on entry: a cancel confirmed during this call's event processing is
    // reported by the next call, after one more picture is counted.
    const bool result = FCancelled;
    // Before Start or after Finish nothing is counted.
    if (!FWindow) return result;
    ++FDone;
    if (!FWindow->isVisible()) FWindow->show();
    if (FCancelled) {
        Finish(false);
        return result;
    }
    FPosition += step;
    if (QApplication::activeWindow()) FWindow->raise();
    ShowState();
    QApplication::processEvents(); // where the cancel button is clicked
    // FWindow is a QPointer, so it is null here if the window was deleted while events ran.
    if (!FWindow) return result;   // closed while events ran
    if (FMax < 1) FMax = 1;
    // Percent of the run: with FMax 8 and FPosition 3 the bar shows 300 / 8 = 37.
    FBar->setValue(FPosition * 100 / FMax);
    // The window closes only when the position equals FMax exactly.
    if (FPosition == FMax) Finish(false); // the run has counted its last picture
    return result;
}

void TMyProgress::Finish(bool) {
    if (FWindow) {
        QDialog* window = FWindow;
        // FWindow is cleared before the delete, so a call made while the window is being hidden or
        // deleted finds no window.
        FWindow = nullptr;
        FCancel = nullptr;
        window->hide();
        delete window;
    }
}

void TMyProgress::CancelClicked() {
    if (!FWindow || FCancelled) return;
    // Stay-on-top is dropped so the question box can appear above the window; it is restored if
    // the user declines.
    FWindow->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (ConfirmBox(QCoreApplication::translate("TMyProgress", "你确定终止吗"),
                   QCoreApplication::translate("TMyProgress", "终止"))) {
        // Only the flag is set; StepIt stops the run and removes the window.
        FCancelled = true;
        return;
    }
    if (FWindow) {
        FWindow->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Changing a window's flags hides it in Qt, so it is shown again.
        FWindow->show();
    }
}

} // namespace folianth
