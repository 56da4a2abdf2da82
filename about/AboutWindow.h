#pragma once
// The about window: product name, version, the maker's links, the machine's memory, an
// OpenGL clock (on a display that has OpenGL) and a sprite walking across a picture.

#include "about/ClockMath.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QTimer>

namespace folianth {

class TClockWidget;

// A flicker-free picture box: the source is stretched into a frame image, which is what
// gets painted.
class TFsatPaintBox : public QWidget {
public:
    explicit TFsatPaintBox(QWidget* parent = nullptr);
    QImage Source;
    void Render();
    const QImage& Frame() const { return FFrame; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage FFrame;
};

// The background picture and the three-frame sprite strip, drawn here.
QImage BackgroundPicture();
QImage SpriteStrip();

class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget* parent = nullptr);
    ~TFrmAbout() override;

    void SpriteTick();
    const TSprite& Sprite() const { return FSprite; }
    TClockWidget* Clock() const { return GLPanel2; }
    TFsatPaintBox* PaintBox() const { return FBox; }
    // The sprite's 2-second timer; tests stop it and drive SpriteTick themselves, so that
    // how fast the machine is cannot move the sprite under them.
    QTimer& SpriteTimer() { return Timer1; }

    QLabel *ProcLabel, *Label5, *VerLabel, *CompanyLabel, *Label1, *Comments, *Label2, *Label3,
        *Label4, *MemLabel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Shutdown();

    QImage FBackground, FStrip;
    TSprite FSprite;
    TFsatPaintBox* FBox = nullptr;
    TClockWidget* GLPanel2 = nullptr;
    QTimer Timer1;
};

} // namespace folianth
