#pragma once
// The OpenGL clock: a disc, twelve tori for the hours, a hub and three hands, drawn with
// OpenGL 1.1, GLU and freeglut's solids, and redrawn once a second by a clock thread that
// hands each drawing to the GUI thread and waits for it.

#include <QOpenGLWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace folianth {

// The clock's drawing needs a compatibility (fixed-function) context with a depth buffer:
// call before the QApplication exists.
void UseClockSurfaceFormat();

class TClockWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit TClockWidget(QWidget* parent = nullptr);
    ~TClockWidget() override;
    // Milliseconds since midnight; the local clock unless a test sets another.
    std::function<std::int64_t()> Clock;
    // Starts and stops the clock thread; stopping waits for it, running the GUI's events.
    void StartClock();
    void StopClock();
    bool ClockRunning() const { return FThread.joinable(); }
    // The GUI-thread routine: redraws when the second changed; true when it drew.
    bool Tick();
    std::uint32_t BackgroundColour = 0x00F0F0F0; // 0x00BBGGRR
    // The second last drawn, -1 before the first drawing.
    int DrawnSecond() const { return FLastSecond; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FRunning{false};
    int FLastSecond = -1;
};

} // namespace folianth
