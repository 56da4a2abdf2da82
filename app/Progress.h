#pragma once
// How a conversion run reports its progress: the GUI's progress window and the command
// line's progress bar both implement it.

#include <string>

namespace folianth {

class TProgress {
public:
    virtual ~TProgress() = default;
    // A run of `count` steps begins; `showCancel` offers the user a way to stop it.
    virtual void Start(int count, const std::string& caption, bool showCancel) = 0;
    // One picture is done. Returns the cancel state as it stood when the call began, so
    // that a cancel confirmed during the call is seen at the next step.
    virtual bool StepIt(int step) = 0;
    virtual void Finish(bool keepOpen) = 0;
};

// A progress that shows nothing and never cancels.
class TSilentProgress : public TProgress {
public:
    void Start(int, const std::string&, bool) override {}
    bool StepIt(int) override { return false; }
    void Finish(bool) override {}
};

} // namespace folianth
