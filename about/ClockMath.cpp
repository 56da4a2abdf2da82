/*
 * Holds the about window's plain arithmetic: hand angles from milliseconds since midnight, the
 * memory label and its figures from /proc/meminfo, and the sprite's stepping and key moves.
 */
#include "about/ClockMath.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace folianth {

THandAngles HandAngles(std::int64_t t) {
    const std::int64_t s = t / 1000;
    THandAngles a;
    // At 01:02:03 (t = 3723000) the hours angle is 31.025, minutes is (3723 − 3600) / 60 × 6 =
    // 12.3, and seconds is 3 × 6 = 18.
    a.Hours = double(s) / 3600.0 * 30.0;
    a.Minutes = double(s - (t / 3600000) * 3600) / 60.0 * 6.0;
    a.Seconds = double(s % 60) * 6.0;
    return a;
}

std::string MemoryLabelText(std::uint64_t availableBytes, std::uint64_t totalBytes) {
    char text[128];
    std::snprintf(text, sizeof text, "可用内存：%dMB，共有内存：%dMB", int(availableBytes >> 20),
                  int(totalBytes >> 20));
    return text;
}

void PhysicalMemory(std::uint64_t& available, std::uint64_t& total) {
    // Both values start at 0, so a missing file or key leaves 0. /proc/meminfo gives kB, hence the
    // × 1024.
    available = total = 0;
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kb = 0;
        fields >> key >> kb;
        if (key == "MemTotal:") total = kb * 1024;
        if (key == "MemAvailable:") available = kb * 1024;
    }
}

void TSprite::Tick() {
    Frame = (Frame + 1) % 3;
    X += 8;
    // X wraps past the right edge to 0: at width 119, 112 + 8 = 120 becomes 0. Y moves only
    // through Press, but its wrapping happens here.
    if (X > FWidth) X = 0;
    if (X < 0) X = FWidth;
    if (Y < 0) Y = FHeight;
    if (Y > FHeight) Y = 0;
}

void TSprite::Press(Key key) {
    switch (key) {
    case Key::Left:
        X -= 5;
        break;
    case Key::Right:
        X += 5;
        break;
    case Key::Up:
        Y -= 5;
        break;
    case Key::Down:
        Y += 5;
        break;
    }
}

} // namespace folianth
