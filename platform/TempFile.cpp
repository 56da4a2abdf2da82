/*
 * Wraps an unlinked temporary file as a byte store that only grows: Append writes at the end and
 * returns the offset, ReadAt reads back a stored range, and the descriptor is closed on
 * destruction.
 */
#include "platform/TempFile.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace folianth {

namespace {
[[noreturn]] void RaiseErrno(const char* what) {
    throw EFileError(std::string(what) + ": " + std::strerror(errno));
}
} // namespace

TAnonymousFile::TAnonymousFile() {
    const char* dir = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/folianth-XXXXXX";
    FFd = mkstemp(pattern.data());
    if (FFd < 0) RaiseErrno("Cannot create a temporary file");
    unlink(pattern.c_str());
}

TAnonymousFile::~TAnonymousFile() {
    if (FFd >= 0) close(FFd);
}

std::uint64_t TAnonymousFile::Append(const void* data, std::size_t size) {
    const std::uint64_t start = FSize;
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(FFd, p + done, size - done, off_t(start + done));
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes also raises, so the loop cannot spin.
        if (n <= 0) RaiseErrno("Cannot write a temporary file");
        done += std::size_t(n);
    }
    // FSize grows only after every byte is written; if a write fails it stays as it was.
    FSize += size;
    return start;
}

void TAnonymousFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
    auto* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(FFd, p + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // End of file counts as failure, so a range past Size() raises.
        if (n <= 0) RaiseErrno("Cannot read a temporary file");
        done += std::size_t(n);
    }
}

} // namespace folianth
