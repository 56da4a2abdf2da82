// libFuzzer target: the TrueType table readers (character map, glyph list, composite
// components) must read or refuse any bytes with their Exception.
#include "pdf/truetype/TrueTypeTables.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>

using namespace folianth;
using namespace folianth::truetype;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    // The first two bytes split the input into a `cmap` and a `loca` + `glyf` pair.
    const std::size_t split = std::min<std::size_t>(size - 2, (data[0] << 8 | data[1]));
    const Bytes cmap(data + 2, data + 2 + split);
    const Bytes rest(data + 2 + split, data + size);
    try {
        const CharMap map = ReadCharMap(cmap);
        for (std::uint32_t c : {0u, 32u, 65u, 0x4E2Du, 0xFFFFu})
            map.GlyphOf(c);
    } catch (const Exception&) {
    }
    try {
        const std::size_t locaSize = std::min<std::size_t>(rest.size(), 64);
        const Bytes loca(rest.begin(), rest.begin() + std::ptrdiff_t(locaSize));
        const Bytes glyf(rest.begin() + std::ptrdiff_t(locaSize), rest.end());
        std::vector<Glyph> glyphs = ReadGlyphs(loca, std::uint32_t(glyf.size()), size % 2, 15);
        for (Glyph& g : glyphs)
            g.Used = true;
        MarkComponents(glyphs, [&](std::uint32_t offset, std::uint32_t length) {
            return Bytes(glyf.begin() + offset, glyf.begin() + offset + length);
        });
    } catch (const Exception&) {
    }
    return 0;
}
