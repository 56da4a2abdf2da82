#pragma once
// A file whose bytes are read when they are needed, with the size and modification time
// that identified it when it was referenced: a picture that changes in between is
// reported instead of being written half old, half new.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace folianth {

struct TFileReference {
    std::string Path;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;

    // Raises EFileError when the file cannot be examined.
    static TFileReference Of(const std::string& path);
    // The file open on `fd`, by the name `path`.
    static TFileReference OfOpen(int fd, const std::string& path);

    // Raises EFileError when the file's size or modification time is no longer this one's.
    void CheckUnchanged() const;

    // Hands the file to `sink` in chunks; raises EFileError when it changed since it was
    // referenced.
    void CopyTo(const std::function<void(const std::uint8_t*, std::size_t)>& sink) const;
    // Appends the file to the open descriptor `out` (at its file offset) inside the kernel,
    // without passing the bytes through this process; raises EFileError as CopyTo does, and
    // naming `outName` when writing fails.
    void CopyToDescriptor(int out, const std::string& outName) const;
};

} // namespace folianth
