#include "platform/PartialFiles.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstring>

#include <unistd.h>

namespace folianth {

namespace {

// A few outputs can be open at once (a merged file, a file per picture); one writer per
// slot. `State` is 0 free, 1 being filled or emptied, 2 holding a path.
struct Slot {
    std::atomic<int> State{0};
    char Path[PATH_MAX];
};
std::array<Slot, 8> Slots;

} // namespace

bool RegisterPartialFile(const std::string& path) noexcept {
    if (path.size() >= PATH_MAX) return false;
    for (Slot& slot : Slots) {
        int expected = 0;
        if (!slot.State.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slot.Path, path.c_str(), path.size() + 1);
        slot.State.store(2);
        return true;
    }
    return false;
}

void UnregisterPartialFile(const std::string& path) noexcept {
    for (Slot& slot : Slots) {
        if (slot.State.load() != 2 || path != slot.Path) continue;
        int expected = 2;
        if (slot.State.compare_exchange_strong(expected, 1)) slot.State.store(0);
        return;
    }
}

void RemovePartialFiles() noexcept {
    for (Slot& slot : Slots)
        if (slot.State.load() == 2) ::unlink(slot.Path);
}

} // namespace folianth
