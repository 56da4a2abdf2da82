#include "cli/TerminalProgress.h"

namespace folianth::cli {

volatile std::sig_atomic_t InterruptRequested = 0;

extern "C" void OnInterrupt(int) {
    InterruptRequested = 1;
    std::signal(SIGINT, SIG_DFL);
}

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

void TTerminalProgress::Start(int count, const std::string&, bool) {
    FCount = count;
    FDone = 0;
    Draw();
}

bool TTerminalProgress::StepIt(int step) {
    const bool cancel = InterruptRequested != 0;
    FDone += step;
    Draw();
    return cancel;
}

void TTerminalProgress::Finish(bool) {
    if (FVisible && FDrawn) std::fputc('\n', FOut);
    FDrawn = false;
}

void TTerminalProgress::Draw() {
    if (!FVisible || FCount <= 0) return;
    constexpr int width = 40;
    const int filled = FDone * width / FCount;
    std::fprintf(FOut, "\r[%.*s%.*s] %d/%d", filled, "########################################",
                 width - filled, "........................................", FDone, FCount);
    std::fflush(FOut);
    FDrawn = true;
}

} // namespace folianth::cli
