#include "platform/FileReference.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folianth {

namespace {

std::int64_t MTimeNs(const struct stat& st) {
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

[[noreturn]] void Raise(const std::string& what, const std::string& path) {
    throw EFileError(what + " \"" + path + "\". " + std::strerror(errno));
}

// An open descriptor, closed on every path.
class Fd {
public:
    explicit Fd(const std::string& path) : FFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (FFd < 0) Raise("Cannot open file", path);
    }
    ~Fd() { ::close(FFd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

TFileReference Referring(const std::string& path, const struct stat& st) {
    TFileReference ref;
    ref.Path = path;
    ref.Size = std::uint64_t(st.st_size);
    ref.ModifiedNs = MTimeNs(st);
    return ref;
}

[[noreturn]] void RaiseChanged(const std::string& path) {
    throw EFileError("The file \"" + path + "\" changed while the PDF was being written");
}

} // namespace

TFileReference TFileReference::Of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) Raise("Cannot open file", path);
    return Referring(path, st);
}

TFileReference TFileReference::OfOpen(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) Raise("Cannot read file", path);
    return Referring(path, st);
}

void TFileReference::CheckUnchanged() const {
    const TFileReference now = Of(Path);
    if (now.Size != Size || now.ModifiedNs != ModifiedNs) RaiseChanged(Path);
}

void TFileReference::CopyTo(
    const std::function<void(const std::uint8_t*, std::size_t)>& sink) const {
    const Fd fd(Path);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) Raise("Cannot read file", Path);
    if (std::uint64_t(st.st_size) != Size || MTimeNs(st) != ModifiedNs) RaiseChanged(Path);
    std::vector<std::uint8_t> chunk(std::size_t(1) << 20);
    std::uint64_t left = Size;
    while (left > 0) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(left, chunk.size()));
        const ssize_t n = ::read(fd.Get(), chunk.data(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Raise("Cannot read file", Path);
        if (n == 0) RaiseChanged(Path);
        sink(chunk.data(), std::size_t(n));
        left -= std::uint64_t(n);
    }
    // A picture written to while it was copied (a camera or a download still at work)
    // could have handed over a mixture of its old and new bytes.
    if (::fstat(fd.Get(), &st) != 0) Raise("Cannot read file", Path);
    if (std::uint64_t(st.st_size) != Size || MTimeNs(st) != ModifiedNs) RaiseChanged(Path);
}

} // namespace folianth
