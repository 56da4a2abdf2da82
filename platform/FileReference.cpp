#include "platform/FileReference.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <sys/sendfile.h>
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

[[noreturn]] void RaiseChanged(const std::string& path) {
    throw EFileError("The file \"" + path + "\" changed while the PDF was being written");
}

TFileReference Referring(const std::string& path, const struct stat& st) {
    TFileReference ref;
    ref.Path = path;
    ref.Size = std::uint64_t(st.st_size);
    ref.ModifiedNs = MTimeNs(st);
    return ref;
}

// Checks that the open file is still the one referenced.
void CheckStillSame(const Fd& fd, const TFileReference& ref) {
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) Raise("Cannot read file", ref.Path);
    if (std::uint64_t(st.st_size) != ref.Size || MTimeNs(st) != ref.ModifiedNs)
        RaiseChanged(ref.Path);
}

constexpr std::size_t ChunkSize = std::size_t(1) << 20;

bool Unsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Writes all of data to out; false with errno set when the descriptor refuses.
bool WriteAll(int out, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(out, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// The ways of copying from a descriptor to another, fastest first: copy_file_range (the
// same file system, or any on newer kernels), sendfile, and reading and writing where
// neither applies.
enum class TCopyWay { FileRange, Sendfile, ReadWrite };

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
    CheckStillSame(fd, *this);
    // Not zero-filled: every byte handed on was read first.
    const std::size_t chunkSize = std::size_t(std::min<std::uint64_t>(Size, ChunkSize));
    const std::unique_ptr<std::uint8_t[]> chunk(
        new std::uint8_t[std::max<std::size_t>(chunkSize, 1)]);
    std::uint64_t left = Size;
    while (left > 0) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(left, chunkSize));
        const ssize_t n = ::read(fd.Get(), chunk.get(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Raise("Cannot read file", Path);
        if (n == 0) RaiseChanged(Path);
        sink(chunk.get(), std::size_t(n));
        left -= std::uint64_t(n);
    }
    // A picture written to while it was copied (a camera or a download still at work)
    // could have handed over a mixture of its old and new bytes.
    CheckStillSame(fd, *this);
}

void TFileReference::CopyToDescriptor(int out, const std::string& outName) const {
    const Fd fd(Path);
    CheckStillSame(fd, *this);
    TCopyWay way = TCopyWay::FileRange;
    std::unique_ptr<std::uint8_t[]> chunk;
    std::uint64_t left = Size;
    while (left > 0) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(left, ChunkSize << 10));
        ssize_t n = -1;
        if (way == TCopyWay::FileRange) {
            n = ::copy_file_range(fd.Get(), nullptr, out, nullptr, want, 0);
            if (n < 0 && Unsupported(errno)) way = TCopyWay::Sendfile;
        } else if (way == TCopyWay::Sendfile) {
            n = ::sendfile(out, fd.Get(), nullptr, want);
            if (n < 0 && Unsupported(errno)) way = TCopyWay::ReadWrite;
        } else {
            if (!chunk) chunk.reset(new std::uint8_t[ChunkSize]);
            n = ::read(fd.Get(), chunk.get(), std::min(want, ChunkSize));
            if (n < 0 && errno != EINTR) Raise("Cannot read file", Path);
            if (n > 0 && !WriteAll(out, chunk.get(), std::size_t(n)))
                Raise("Cannot write file", outName);
        }
        if (n < 0 && (errno == EINTR || Unsupported(errno))) continue;
        if (n < 0) Raise("Cannot write file", outName);
        if (n == 0) RaiseChanged(Path);
        left -= std::uint64_t(n);
    }
    // A picture written to while it was copied (a camera or a download still at work)
    // could have handed over a mixture of its old and new bytes.
    CheckStillSame(fd, *this);
}

} // namespace folianth
