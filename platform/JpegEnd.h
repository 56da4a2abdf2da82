#pragma once
// Whether a JPEG file reaches its end-of-image marker. A picture that is copied into a
// PDF as it is (never decoded) must be whole: one cut short (a download or a copy that
// stopped, a file truncated while the run listed it) would put image data into the PDF
// that no reader can decode. The markers are followed as the bytes go by, so that the
// check reads the file once, in pieces, without holding it.

#include "platform/FileReference.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace folianth {

class TJpegEndFinder {
public:
    // Takes the next bytes of the file; bytes after the end marker (data some cameras
    // append) are not looked at.
    void Feed(std::span<const std::uint8_t> bytes);
    bool FoundEnd() const { return FState == TState::End; }

private:
    enum class TState {
        Soi0,
        Soi1,   // the start-of-image marker
        Marker, // between segments: a 0xFF is expected (other bytes are skipped)
        Code,   // after 0xFF: the marker's code
        Length0,
        Length1,
        Segment, // inside a segment's body
        Scan,
        ScanFF, // entropy-coded data after a start-of-scan and a 0xFF within it
        End,
        Broken,
    };
    void TakeCode(std::uint8_t code);

    TState FState = TState::Soi0;
    bool FScanHeader = false; // the segment being skipped is a start of scan
    std::size_t FLength = 0;
};

// Reads the file through; raises EInvalidGraphic naming it when the picture ends before
// its end marker. Returns the file as it was read (its size and modification time), so
// that a later change can be told.
TFileReference CheckJpegComplete(const std::string& path);

} // namespace folianth
