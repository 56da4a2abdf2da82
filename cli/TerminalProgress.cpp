/*
 * Installs the signal handlers that stop folianth-cli and draws its text progress bar. SIGINT only
 * sets InterruptRequested, which StepIt reads at each step to report a cancel; a second SIGINT,
 * SIGTERM or SIGHUP removes the partial output files and exits at once. The bar redraws the same
 * terminal line after Start and every StepIt, and Finish ends that line.
 */
#include "cli/TerminalProgress.h"

#include "platform/PartialFiles.h"

#include <unistd.h>

namespace folianth::cli {

volatile std::sig_atomic_t InterruptRequested = 0;

namespace {

// Ends the program at once, taking the file in the making with it, with the shell's
// status for the signal (128 + its number).
[[noreturn]] void StopNow(int signal) {
    // _exit rather than exit: it is allowed in a signal handler and runs no atexit handlers or
    // stream flushes. For example, SIGINT (2) exits with status 130.
    RemovePartialFiles();
    _exit(128 + signal);
}

extern "C" void OnInterrupt(int signal) {
    if (InterruptRequested) StopNow(signal);
    InterruptRequested = 1;
}

extern "C" void OnTermination(int signal) {
    StopNow(signal);
}

void Handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    // The zero-initialised action has no flags set, so the handler stays installed after it runs.
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

} // namespace

void InstallInterruptHandler() {
    Handle(SIGINT, OnInterrupt);
    Handle(SIGTERM, OnTermination);
    Handle(SIGHUP, OnTermination);
}

void TTerminalProgress::Start(int count, const std::string&, bool) {
    FCount = count;
    FDone = 0;
    Draw();
}

bool TTerminalProgress::StepIt(int step) {
    // The flag is read before the step is counted and drawn, so a SIGINT that arrives during a
    // picture cancels the run at its end.
    const bool cancel = InterruptRequested != 0;
    FDone += step;
    Draw();
    return cancel;
}

void TTerminalProgress::Finish(bool) {
    // Ends the bar's line only when something was drawn, so that later output starts on a fresh
    // line.
    if (FVisible && FDrawn) std::fputc('\n', FOut);
    FDrawn = false;
}

void TTerminalProgress::Draw() {
    // Nothing is drawn for a zero count, which also keeps the division below from dividing by
    // zero.
    if (!FVisible || FCount <= 0) return;
    constexpr int width = 40;
    // For example, 3 of 8 gives 3 × 40 / 8 = 15 '#' and 25 '.'. The %.*s precision takes that many
    // characters from each 40-character string, and \r draws over the previous bar.
    const int filled = FDone * width / FCount;
    std::fprintf(FOut, "\r[%.*s%.*s] %d/%d", filled, "########################################",
                 width - filled, "........................................", FDone, FCount);
    std::fflush(FOut);
    FDrawn = true;
}

} // namespace folianth::cli
