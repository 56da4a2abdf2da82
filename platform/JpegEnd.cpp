/*
 * Follows a JPEG's marker structure to tell whether the file reaches its end-of-image marker.
 * TJpegEndFinder keeps its place in FState, FLength and FScanHeader between calls to Feed, so the
 * bytes may come in chunks split anywhere. TakeCode picks the state that follows each marker code.
 * CheckJpegComplete feeds the file in 256 KiB chunks until the end marker is found or the file
 * runs out. Once End or Broken is reached, further bytes are ignored.
 */
#include "platform/JpegEnd.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace folianth {

namespace {

constexpr std::uint8_t SOI = 0xD8, EOI = 0xD9, SOS = 0xDA, TEM = 0x01, RST0 = 0xD0, RST7 = 0xD7;

// These markers carry no length field, so after them the finder looks for the next 0xFF.
bool StandsAlone(std::uint8_t code) {
    return code == TEM || (code >= RST0 && code <= RST7) || code == SOI;
}

} // namespace

void TJpegEndFinder::TakeCode(std::uint8_t code) {
    if (code == 0xFF) return; // fill bytes before the code
    if (code == EOI) {
        FState = TState::End;
    } else if (code == 0x00 || StandsAlone(code)) {
        FState = TState::Marker;
    } else {
        // Remembers a start of scan, so that after its header is skipped the entropy-coded data is
        // searched rather than parsed as segments.
        FScanHeader = code == SOS;
        FState = TState::Length0;
    }
}

void TJpegEndFinder::Feed(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    while (p < end && FState != TState::End && FState != TState::Broken) {
        switch (FState) {
        case TState::Soi0:
            FState = *p++ == 0xFF ? TState::Soi1 : TState::Broken;
            break;
        case TState::Soi1:
            FState = *p++ == SOI ? TState::Marker : TState::Broken;
            break;
        case TState::Marker:
            if (*p++ == 0xFF) FState = TState::Code;
            break;
        case TState::Code:
            TakeCode(*p++);
            break;
        case TState::Length0:
            FLength = std::size_t(*p++) << 8;
            FState = TState::Length1;
            break;
        case TState::Length1:
            FLength |= *p++;
            // The length counts its own two bytes, so a value below 2 cannot be valid; 0x0010
            // leaves 14 body bytes to skip.
            if (FLength < 2) {
                FState = TState::Broken;
                break;
            }
            FLength -= 2;
            FState = TState::Segment;
            [[fallthrough]];
        case TState::Segment: {
            // A body may span chunks: with 14 bytes left and 5 in this chunk, 5 are skipped and 9
            // carry over to the next Feed.
            const std::size_t skip = std::min<std::size_t>(FLength, std::size_t(end - p));
            p += skip;
            FLength -= skip;
            if (FLength == 0) FState = FScanHeader ? TState::Scan : TState::Marker;
            break;
        }
        case TState::Scan: {
            // Entropy-coded data holds 0xFF only before a stuffed 0 or a marker.
            const void* ff = std::memchr(p, 0xFF, std::size_t(end - p));
            p = ff ? static_cast<const std::uint8_t*>(ff) + 1 : end;
            if (ff) FState = TState::ScanFF;
            break;
        }
        case TState::ScanFF: {
            const std::uint8_t code = *p++;
            // Stuffed zeros and restart markers stay inside the scan; a further 0xFF is fill and
            // keeps the state at ScanFF.
            if (code == 0x00 || (code >= RST0 && code <= RST7))
                FState = TState::Scan;
            else if (code != 0xFF)
                TakeCode(code); // the scan ends: tables, another scan, or the end
            break;
        }
        case TState::End:
        case TState::Broken:
            break;
        }
    }
}

namespace {

[[noreturn]] void CannotRead(const std::string& path, int error) {
    throw EFileError("Cannot read file \"" + path + "\". " + std::strerror(error));
}

} // namespace

TFileReference CheckJpegComplete(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFileError("Cannot open file \"" + path + "\". " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Taken before any byte is read, so it describes the file as it was opened.
    const TFileReference checked = TFileReference::OfOpen(fd, path);
    TJpegEndFinder finder;
    std::vector<std::uint8_t> chunk(std::size_t(1) << 18);
    while (!finder.FoundEnd()) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) CannotRead(path, errno);
        // The end of the file ends the loop; FoundEnd then decides whether it was cut short.
        if (n == 0) break;
        finder.Feed({chunk.data(), std::size_t(n)});
    }
    if (!finder.FoundEnd())
        throw EInvalidGraphic("The JPEG picture \"" + path + "\" is cut short: it ends before " +
                              "its end marker");
    return checked;
}

} // namespace folianth
