#include "app/gui/MyProgress.h"

#include "app/gui/Shell.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace folianth {

TMyProgress::~TMyProgress() {
    Finish(false);
}

void TMyProgress::Start(int count, const std::string& caption, bool showCancel) {
    Finish(false);
    FWindow = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowMinMaxButtonsHint);
    FWindow->setWindowTitle(QString::fromStdString(caption));
    FWindow->resize(326, 96);
    if (const QScreen* screen = QApplication::primaryScreen())
        FWindow->move((screen->geometry().width() - 326) / 2, 200);
    FBar = new QProgressBar(FWindow);
    FBar->setGeometry(9, 25, 304, 20);
    FBar->setRange(0, 100);
    FBar->setValue(0);
    if (showCancel) {
        FCancel = new QPushButton("取消", FWindow);
        FCancel->setGeometry(246, 54, 62, 26);
        QObject::connect(FCancel, &QPushButton::clicked, FWindow, [this] { CancelClicked(); });
    }
    FCancelled = false;
    FMax = count;
    FPosition = 0;
}

bool TMyProgress::StepIt(int step) {
    const bool result = FCancelled;
    if (!FWindow) return result;
    if (!FWindow->isVisible()) FWindow->show();
    if (FCancelled) {
        Finish(false);
        return result;
    }
    FPosition += step;
    if (QApplication::activeWindow()) FWindow->raise();
    QApplication::processEvents(); // where the cancel button is clicked
    if (!FWindow) return result;   // closed while events ran
    if (FMax < 1) FMax = 1;
    FBar->setValue(FPosition * 100 / FMax);
    if (FPosition == FMax) Finish(false); // the run has counted its last picture
    return result;
}

void TMyProgress::Finish(bool) {
    if (FWindow) {
        QDialog* window = FWindow;
        FWindow = nullptr;
        window->close();
        delete window;
    }
}

void TMyProgress::CancelClicked() {
    if (!FWindow) return;
    FWindow->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (ConfirmBox("你确定终止吗", "终止")) {
        FCancelled = true;
        return;
    }
    if (FWindow) {
        FWindow->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        FWindow->show();
    }
}

} // namespace folianth
