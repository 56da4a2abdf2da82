/*
 * Starts xdg-open on an absolute path through posix_spawnp, which looks the program up on PATH and
 * passes the argument vector as it is, then returns at once while a detached thread waits for the
 * child.
 */
#include "platform/Launcher.h"

#include "platform/Exception.h"

#include <cstring>
#include <filesystem>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace folianth {

void OpenWithDesktop(const std::string& path) {
    const std::string absolute = std::filesystem::absolute(path).string();
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(absolute.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    // posix_spawnp returns its error number instead of setting errno, so rc is what strerror is
    // given.
    if (rc != 0) throw Exception("Cannot start xdg-open: " + std::string(std::strerror(rc)));
    // Reap the child in the background so that it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

} // namespace folianth
