#pragma once
// The arithmetic of the about window: the clock's hand angles, the memory label, and the
// walking sprite's position and frame.

#include <cstdint>
#include <string>

namespace folianth {

struct THandAngles {
    double Hours = 0, Minutes = 0, Seconds = 0; // degrees, clockwise from 12
};

// Angles for t milliseconds since midnight (the hour hand keeps turning past 360).
THandAngles HandAngles(std::int64_t msSinceMidnight);

// "可用内存：%dMB，共有内存：%dMB" with the byte counts shifted right by 20.
std::string MemoryLabelText(std::uint64_t availableBytes, std::uint64_t totalBytes);

// Available and total physical memory from /proc/meminfo (0, 0 when unreadable).
void PhysicalMemory(std::uint64_t& available, std::uint64_t& total);

// The sprite walking over the background: 8 pixels a tick to the right, wrapping at the
// edges; the arrow keys push it by 5.
class TSprite {
public:
    TSprite(int width, int height) : FWidth(width), FHeight(height) {}
    // Advances the frame and the position after a frame is drawn.
    void Tick();
    enum class Key { Left, Right, Up, Down };
    void Press(Key key);
    int X = 0, Y = 100, Frame = 0;

private:
    int FWidth, FHeight;
};

} // namespace folianth
