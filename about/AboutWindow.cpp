/*
 * Builds the about dialog. It lays out fixed-position labels, some filled in only when the dialog
 * is shown, and a picture box where a sprite walks over a painted landscape. On an X11 display it
 * also adds an OpenGL clock. A 2-second timer calls SpriteTick, which paints the sprite's current
 * frame onto a copy of the background and hands it to the box, and the arrow keys move the sprite
 * between ticks. Three labels act as links through the event filter, and both closing and
 * destroying the dialog go through Shutdown, which stops the clock thread and the timer.
 */
#include "about/AboutWindow.h"

#include "about/ClockWidget.h"
#include "app/PageDecorations.h"
#include "app/gui/Shell.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

namespace folianth {

TFsatPaintBox::TFsatPaintBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent); // no background erasing: no flicker
    resize(192, 192);
}

// Rebuilds the frame at the widget's current size with Source stretched over it, then queues a
// repaint. The box is sized to the background, so a 119 x 235 source is copied 1:1.
void TFsatPaintBox::Render() {
    FFrame = QImage(size(), QImage::Format_ARGB32);
    QPainter p(&FFrame);
    p.drawImage(rect(), Source);
    p.end();
    update();
}

// A resize leaves a frame of the old size, so it is rebuilt here before painting. Otherwise part
// of the widget would go unpainted, which the opaque-paint attribute does not allow.
void TFsatPaintBox::paintEvent(QPaintEvent*) {
    if (FFrame.size() != size()) Render();
    QPainter(this).drawImage(0, 0, FFrame);
}

// The sky's 160 rows and the grass's 75 rows cover all 235 rows, so no pixel of the uninitialised
// image is left unpainted.
QImage BackgroundPicture() {
    QImage image(119, 235, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 160);
    sky.setColorAt(0, QColor(120, 170, 230));
    sky.setColorAt(1, QColor(230, 240, 250));
    p.fillRect(0, 0, 119, 160, sky);
    p.fillRect(0, 160, 119, 75, QColor(90, 150, 70));
    p.setBrush(QColor(250, 220, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(80, 20, 24, 24);
    p.setBrush(QColor(60, 110, 50));
    p.drawPolygon(QPolygon({QPoint(0, 160), QPoint(30, 120), QPoint(60, 160)}));
    return image;
}

QImage SpriteStrip() {
    // Three frames of a walking figure on a magenta key colour (the pixel at (0, 0)).
    const int w = 24, h = 32;
    QImage strip(3 * w, h, QImage::Format_ARGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, false);
    // For each frame: the stride of the first leg, then the reach of the arm. The second leg goes
    // half the first stride the other way, and frame 1, with (0, 0), is the standing pose.
    const int legs[3][2] = {{-5, 5}, {0, 0}, {5, -5}};
    for (int f = 0; f < 3; ++f) {
        // The frame centres are 12, 36 and 60.
        const int cx = f * w + w / 2;
        p.setPen(QPen(QColor(40, 40, 60), 2));
        p.setBrush(QColor(250, 210, 170));
        p.drawEllipse(cx - 4, 2, 8, 8);          // head
        p.drawLine(cx, 10, cx, 21);              // body
        p.drawLine(cx, 13, cx + legs[f][1], 18); // arms
        p.drawLine(cx, 21, cx + legs[f][0], 30); // legs
        p.drawLine(cx, 21, cx - legs[f][0] / 2, 30);
    }
    return strip;
}

// The sprite wraps at the background's width and height, 119 and 235.
TFrmAbout::TFrmAbout(QWidget* parent)
    : QDialog(parent), FBackground(BackgroundPicture()), FStrip(SpriteStrip()),
      FSprite(FBackground.width(), FBackground.height()) {
    setObjectName("FrmAbout");
    setWindowTitle(tr("关于"));
    setFixedSize(474, 280);
    auto label = [this](const QString& name, const QString& text, const QColor& colour, int x,
                        int y, int w, int h) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, h);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, colour);
        l->setPalette(pal);
        return l;
    };
    auto* panel = new QWidget(this);
    panel->setGeometry(0, 0, 122, 280);
    FBox = new TFsatPaintBox(panel);
    FBox->setGeometry(1, 1, FBackground.width(), FBackground.height());
    auto* hint = new QLabel(tr("按←↑→↓可移动"), panel);
    hint->setGeometry(4, 245, 116, 20);

    ProcLabel = label("ProcLabel", tr("Folianth工具"), Qt::red, 240, 20, 230, 34);
    QFont big("楷体_GB2312");
    big.setPixelSize(24);
    big.setBold(true);
    ProcLabel->setFont(big);
    ProcLabel->setAlignment(Qt::AlignCenter);
    // A grey copy of the title sits 2 pixels right and down and is lowered behind it, so it reads
    // as a drop shadow. Its text is copied in showEvent.
    Label5 = label("Label5", "", Qt::gray, 242, 22, 230, 34);
    Label5->setFont(big);
    Label5->setAlignment(Qt::AlignCenter);
    Label5->lower();
    VerLabel = label("VerLabel", "", Qt::red, 240, 60, 230, 20);
    CompanyLabel =
        label("CompanyLabel", tr("Folianth 倾力奉献"), QColor(0, 128, 0), 240, 85, 230, 20);
    const QString web = QString(LinkText).section('/', 0, 2); // the address without its path
    Label1 = label("Label1", tr("网址："), Qt::blue, 128, 150, 70, 20);
    Comments = label("Comments", web, Qt::blue, 198, 150, 270, 20);
    Label2 = label("Label2", tr("技术支持："), Qt::blue, 128, 172, 70, 20);
    Label3 = label("Label3", StampText, Qt::blue, 198, 172, 270, 20);
    Label4 = label("Label4", "2024-2026", QColor(0, 128, 0), 128, 194, 200, 20);
    MemLabel = label("MemLabel", "", Qt::black, 128, 216, 340, 30);
    MemLabel->setWordWrap(true);
    // Only these three labels get the hover colouring and click handling of eventFilter.
    for (QLabel* l : {Comments, Label2, Label3}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    auto* exit = new QPushButton(tr("退出"), this);
    exit->setObjectName("RzBitBtn1");
    exit->setGeometry(390, 248, 75, 26);
    connect(exit, &QPushButton::clicked, this, &QDialog::close);

    // OpenGL needs a real display; elsewhere the clock's place stays empty.
    if (QGuiApplication::platformName() == "xcb") {
        GLPanel2 = new TClockWidget(this);
        GLPanel2->setObjectName("GLPanel2");
        GLPanel2->move(128, 40);
        // The colour is packed as 0x00BBGGRR for the clock's clear colour: a window colour of
        // (240, 240, 240) gives 0x00F0F0F0.
        const QColor window = palette().color(QPalette::Window);
        GLPanel2->BackgroundColour = std::uint32_t(window.red()) |
                                     (std::uint32_t(window.green()) << 8) |
                                     (std::uint32_t(window.blue()) << 16);
    }
    Timer1.setInterval(2000);
    connect(&Timer1, &QTimer::timeout, this, [this] { SpriteTick(); });
    Timer1.start();
    // Until the first tick, two seconds in, the box shows the background without the sprite.
    FBox->Source = FBackground;
    FBox->Render();
}

TFrmAbout::~TFrmAbout() {
    Shutdown();
}

void TFrmAbout::showEvent(QShowEvent* event) {
    Label5->setText(ProcLabel->text());
    VerLabel->setText(tr("版本号：") + GetVersionText(FOLIANTH_VERSION));
    // The memory figures are read on each showing, so they are current whenever the dialog opens.
    std::uint64_t available = 0, total = 0;
    PhysicalMemory(available, total);
    // The same text as MemoryLabelText, in the interface's language.
    MemLabel->setText(
        tr("可用内存：%1MB，共有内存：%2MB").arg(int(available >> 20)).arg(int(total >> 20)));
    if (GLPanel2) GLPanel2->StartClock();
    QDialog::showEvent(event);
}

void TFrmAbout::SpriteTick() {
    // Each tick starts from a clean background, so the sprite leaves no trail.
    QImage frame = FBackground;
    const int w = FStrip.width() / 3;
    const QImage sprite = FStrip.copy(FSprite.Frame * w, 0, w, FStrip.height());
    // Every pixel equal to the strip's corner colour is made fully transparent before the frame is
    // drawn.
    const QRgb key = FStrip.pixel(0, 0);
    QImage masked = sprite.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y)
        for (int x = 0; x < masked.width(); ++x)
            if (masked.pixel(x, y) == key) masked.setPixel(x, y, qRgba(0, 0, 0, 0));
    QPainter(&frame).drawImage(FSprite.X, FSprite.Y, masked);
    FBox->Source = frame;
    // The sprite advances after drawing, so what is drawn is the frame and position left by the
    // previous tick plus any key presses since.
    FSprite.Tick();
    FBox->Render();
}

// Arrow keys move the sprite by 5 pixels but redraw nothing here; the move shows at the next tick.
// Other keys go to the dialog's own handling.
void TFrmAbout::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        FSprite.Press(TSprite::Key::Left);
        break;
    case Qt::Key_Right:
        FSprite.Press(TSprite::Key::Right);
        break;
    case Qt::Key_Up:
        FSprite.Press(TSprite::Key::Up);
        break;
    case Qt::Key_Down:
        FSprite.Press(TSprite::Key::Down);
        break;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TFrmAbout::eventFilter(QObject* watched, QEvent* event) {
    auto* l = qobject_cast<QLabel*>(watched);
    auto colour = [l](const QColor& c) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, c);
        l->setPalette(pal);
    };
    if (event->type() == QEvent::Enter) colour(Qt::red);
    if (event->type() == QEvent::Leave && l != Label2) colour(Qt::blue);
    // Only Comments and Label3 act on a click. Comments opens its text as an address, Label3 opens
    // its text as a mail address, and Label2 only changes colour.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (l == Comments) QDesktopServices::openUrl(QUrl(Comments->text()));
        if (l == Label3) QDesktopServices::openUrl(QUrl("mailto:" + Label3->text()));
    }
    // The event is always passed on, so the labels still receive it.
    return QDialog::eventFilter(watched, event);
}

void TFrmAbout::closeEvent(QCloseEvent* event) {
    Shutdown();
    QDialog::closeEvent(event);
}

// The clock thread stops before the rendering context goes; then the sprite timer.
void TFrmAbout::Shutdown() {
    // This is reached from both closeEvent and the destructor. A second StopClock returns at once
    // because the thread is no longer joinable, and stopping a stopped timer does nothing.
    if (GLPanel2) GLPanel2->StopClock();
    Timer1.stop();
}

} // namespace folianth
