#pragma once
// Asks the desktop to open a file with its associated program.

#include <functional>
#include <string>

namespace folianth {

// A launcher opens the file at the given path. Callers may install their own (tests do);
// a launcher may throw, and callers that must ignore failures catch everything.
using TLauncher = std::function<void(const std::string& path)>;

// Runs `xdg-open PATH` with an argument vector (never a shell) and does not wait for the
// viewer. Relative paths are made absolute so that no path can be read as an option.
void OpenWithDesktop(const std::string& path);

} // namespace folianth
