/*
 * Splits paths: the program's folder from the /proc/self/exe link or else the working directory,
 * and a file's bare name.
 */
#include "app/FileNames.h"

#include <filesystem>

#include <unistd.h>

namespace folianth {

std::string GetProgramFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string folder =
        ec ? std::filesystem::current_path().string() : self.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string GetBareFileName(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // Searched only after the folder is cut off, so "a.b/c" stays "c", and ".profile" becomes
    // empty.
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

} // namespace folianth
