#pragma once
// Metafiles made on the recorder's canvas and played onto a running document's page: how
// the converter's suites make their inputs and read what the page received.

#include "pdf/metafile/EMWParser.h"
#include "platform/Metafile.h"
#include "tests/support/RunningDocument.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace folianth::test {

// What `draw` records on an A4 canvas of the reference device, as a whole .emf.
inline std::vector<std::uint8_t> RecordMetafile(const std::function<void(TMetafileCanvas&)>& draw) {
    TMetafile metafile(793, 1123);
    {
        TMetafileCanvas canvas(metafile);
        draw(canvas);
    }
    return metafile.Bytes();
}

// Converts the metafile onto the page; the lines after the page's own "q", without the
// round line caps ("1 J") that every conversion begins with. `roundCapsFirst` tells
// whether they were there.
inline std::vector<std::string> ConvertedLines(std::vector<std::uint8_t> bytes, RunningDocument& r,
                                               bool* roundCapsFirst = nullptr) {
    TEMWParser parser(r.page());
    parser.LoadMetafile(std::move(bytes));
    parser.Execute();
    std::vector<std::string> lines = r.Drawn();
    const bool caps = !lines.empty() && lines.front() == "1 J";
    if (caps) lines.erase(lines.begin());
    if (roundCapsFirst) *roundCapsFirst = caps;
    return lines;
}

} // namespace folianth::test
