#pragma once
// Windows metafiles (WMF) translated into enhanced metafiles: each record becomes the EMF
// records that playing it into an enhanced-metafile device context gives, so that the one
// EMF converter of the code base draws WMF pictures too. The records are played on the
// metafile recorder's canvas, which writes what the system writes (object slots, relative
// RestoreDC, 16-bit point forms, bounds through the mapping).
//
// No size in the data is trusted: a record's size is checked against what is left of the
// file, every count and offset against the record before anything is allocated or read.
// A record that cannot be framed ends the translation (nothing after it can be found); a
// record that is malformed, unknown or refused is skipped and costs only itself. The
// output grows with the input, record by record.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace folianth::wmf {

struct TWmfTranslation {
    // A complete enhanced metafile: header, records, EMR_EOF.
    std::vector<std::uint8_t> Emf;
    // The picture's size in pixels of the 96 pixels-per-inch reference device, which the
    // EMF header states as bounds and (in 0.01 mm) as frame.
    int Width = 0, Height = 0;
    bool Placeable = false;
    // Records read (header excluded, META_EOF excluded) and what became of them.
    std::size_t Records = 0;
    std::size_t Translated = 0; // gave EMF records, or state that later records use
    std::size_t Ignored = 0;    // known records with nothing to draw (escapes, palettes...)
    std::size_t Skipped = 0;    // unknown, malformed or refused records
    // A record could not be framed, or the file ended before META_EOF.
    bool Truncated = false;
};

// Whether the data starts like a Windows metafile (placeable or plain header).
bool IsWmf(std::span<const std::uint8_t> data);

// Raises EInvalidGraphic "Not a Windows metafile" when the data does not start with a
// sound WMF header.
TWmfTranslation TranslateWmf(std::span<const std::uint8_t> data);

} // namespace folianth::wmf
