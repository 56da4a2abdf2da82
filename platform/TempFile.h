#pragma once
// A private temporary file: created with mkstemp in $TMPDIR (or /tmp) and removed from the
// folder at once, so it disappears with its descriptor on every path, a crash included.

#include <cstddef>
#include <cstdint>

namespace folianth {

class TAnonymousFile {
public:
    TAnonymousFile();
    ~TAnonymousFile();
    TAnonymousFile(const TAnonymousFile&) = delete;
    TAnonymousFile& operator=(const TAnonymousFile&) = delete;

    // Appends bytes at the end; returns the offset where they start.
    std::uint64_t Append(const void* data, std::size_t size);
    // Reads exactly `size` bytes at `offset`.
    void ReadAt(std::uint64_t offset, void* data, std::size_t size) const;
    std::uint64_t Size() const { return FSize; }

private:
    int FFd = -1;
    std::uint64_t FSize = 0;
};

} // namespace folianth
