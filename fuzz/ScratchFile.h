#pragma once
// The name of a file of this process, for targets whose code under test writes one. It
// lies in memory (/dev/shm) where the system has such a folder: the writer syncs the file
// before it renames it, and on a disk that sync costs more than the whole input.

#include <string>
#include <unistd.h>

namespace folianth::fuzz {

inline std::string ScratchPath(const std::string& stem) {
    const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return dir + "/" + stem + "-" + std::to_string(getpid()) + ".pdf";
}

} // namespace folianth::fuzz
