#pragma once

#include <string>

namespace folianth {

// The folder of the running program, ending in "/".
std::string GetProgramFolder();

// The file name without its folder and without its last extension ("/a/b.x.jpg" gives
// "b.x").
std::string GetBareFileName(const std::string& fileName);

} // namespace folianth
