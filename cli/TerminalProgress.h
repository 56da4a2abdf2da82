#pragma once
// A progress bar on standard error for folianth-cli. The interrupt signal plays the cancel
// button: it is read at the start of each step.

#include "app/Progress.h"

#include <csignal>
#include <cstdio>

namespace folianth::cli {

// Set by the SIGINT handler.
extern volatile std::sig_atomic_t InterruptRequested;
// The first SIGINT asks the run to stop after the current picture; a second one, SIGTERM
// and SIGHUP end the program at once (status 130, 143, 129), leaving no file in the making.
void InstallInterruptHandler();

class TTerminalProgress : public TProgress {
public:
    // Draws on `out` only when `visible`.
    TTerminalProgress(std::FILE* out, bool visible) : FOut(out), FVisible(visible) {}
    void Start(int count, const std::string& caption, bool showCancel) override;
    bool StepIt(int step) override;
    void Finish(bool keepOpen) override;

private:
    void Draw();
    std::FILE* FOut;
    bool FVisible;
    int FCount = 0;
    int FDone = 0;
    bool FDrawn = false;
};

} // namespace folianth::cli
