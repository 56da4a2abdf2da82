#include "about/AboutWindow.h"
#include "about/ClockMath.h"
#include "about/ClockWidget.h"
#include "app/gui/Shell.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <cmath>
#include <numbers>

using namespace folianth;

TEST(About, HandAngles) {
    const THandAngles a = HandAngles((15 * 3600 + 30 * 60) * 1000LL);
    EXPECT_DOUBLE_EQ(a.Hours, 465);
    EXPECT_DOUBLE_EQ(a.Minutes, 180);
    EXPECT_DOUBLE_EQ(a.Seconds, 0);
    const THandAngles b = HandAngles((3 * 3600 + 45) * 1000LL + 999);
    EXPECT_DOUBLE_EQ(b.Seconds, 270);
    EXPECT_DOUBLE_EQ(b.Minutes, 4.5);
}

TEST(About, MemoryLabel) {
    EXPECT_EQ(MemoryLabelText(2147483648ULL, 4294967295ULL), "可用内存：2048MB，共有内存：4095MB");
    std::uint64_t available = 0, total = 0;
    PhysicalMemory(available, total);
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
}

TEST(About, SpriteWrapsAndMovesWithTheKeys) {
    TSprite s(119, 235);
    EXPECT_EQ((std::array{s.X, s.Y, s.Frame}), (std::array{0, 100, 0}));
    for (int i = 0; i < 14; ++i)
        s.Tick(); // 112
    EXPECT_EQ(s.X, 112);
    EXPECT_EQ(s.Frame, 14 % 3);
    s.Tick(); // 120 passes the right edge
    EXPECT_EQ(s.X, 0);
    s.Press(TSprite::Key::Left);
    s.Tick(); // -5 + 8
    EXPECT_EQ(s.X, 3);
    s.X = -20;
    s.Tick();
    EXPECT_EQ(s.X, 119);
    s.Y = 2;
    s.Press(TSprite::Key::Up);
    s.Tick();
    EXPECT_EQ(s.Y, 235);
    s.Press(TSprite::Key::Down);
    s.Tick();
    EXPECT_EQ(s.Y, 0);
}

TEST(About, WindowTextsSpriteAndKeys) {
    TFrmAbout about;
    about.SpriteTimer().stop(); // no event has run yet: the timer cannot have fired
    about.show();
    QApplication::processEvents();
    EXPECT_EQ(about.windowTitle(), "关于");
    EXPECT_EQ(about.Label5->text(), "Folianth工具");
    EXPECT_EQ(about.VerLabel->text(), "版本号：1.5");
    EXPECT_TRUE(about.MemLabel->text().startsWith("可用内存："));
    EXPECT_EQ(about.Comments->text(), "http://www.folianth.org");
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&about, &right);
    EXPECT_EQ(about.Sprite().X, 5);
    about.SpriteTick();
    EXPECT_EQ(about.Sprite().X, 13);
    EXPECT_EQ(about.Sprite().Frame, 1);
    EXPECT_EQ(about.PaintBox()->Frame().size(), QSize(119, 235));
    about.close();
}

// On a real display: the clock's frame shows the hands where their angles put them.
TEST(About, ClockDrawsTheHands) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "OpenGL needs an X display";
    TFrmAbout about;
    TClockWidget* clock = about.Clock();
    ASSERT_NE(clock, nullptr);
    clock->Clock = [] { return (3 * 3600 + 30) * 1000LL; }; // 03:00:30
    about.show();
    QApplication::processEvents();
    clock->Tick();
    const QImage frame = clock->grabFramebuffer();
    frame.save(QString(FOLIANTH_BUILD_DIR) + "/screenshots/about-clock.png");
    about.grab().save(QString(FOLIANTH_BUILD_DIR) + "/screenshots/about.png");
    // Hour hand at 90 degrees: green to the right; second hand at 180: red below; minute
    // hand at 3 degrees: blue above the centre.
    auto near = [&](int x, int y, auto test) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (test(frame.pixelColor(x + dx, y + dy))) return true;
        return false;
    };
    EXPECT_TRUE(
        near(62, 50, [](QColor c) { return c.green() > 150 && c.red() < 100 && c.blue() < 100; }));
    // (The thin smoothed lines blend with the face around them.)
    EXPECT_TRUE(
        near(50, 72, [](QColor c) { return c.red() > 150 && c.green() < 120 && c.blue() < 60; }));
    EXPECT_TRUE(
        near(51, 28, [](QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 120; }));
    about.close(); // stops the clock thread before the context goes
}

TEST(About, ClockThreadRedrawsAndStops) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "OpenGL needs an X display";
    TFrmAbout about;
    about.SpriteTimer().stop();
    std::int64_t now = 10 * 1000; // read only on the GUI thread, inside Tick and paintGL
    about.Clock()->Clock = [&now] { return now; };
    about.show();
    // Serve the GUI thread until the clock thread has had the wanted second drawn: no
    // deadline, however slow the machine (ctest's own timeout catches a hang).
    auto serveUntilDrawn = [&](int second) {
        while (about.Clock()->DrawnSecond() != second)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    serveUntilDrawn(10);
    now = 11 * 1000;
    serveUntilDrawn(11); // and it draws again when the second changes
    about.close();       // the thread stops, serving the GUI thread until it has left
    EXPECT_FALSE(about.Clock()->ClockRunning());
    now = 12 * 1000;
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(about.Clock()->DrawnSecond(), 11); // nobody asks for a drawing any more
}

int main(int argc, char** argv) {
    UseClockSurfaceFormat();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Folianth");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
