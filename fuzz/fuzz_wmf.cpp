// libFuzzer target: the WMF translator must translate or refuse any bytes, and what it
// gives must be a whole enhanced metafile that the EMF reader frames to its end, no larger
// than a fixed multiple of the input.
#include "pdf/metafile/EmfReader.h"
#include "pdf/metafile/WmfTranslator.h"
#include "platform/EmfFormat.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>

using namespace folianth;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wmf::TWmfTranslation result;
    try {
        result = wmf::TranslateWmf({data, size});
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    // Font records grow the most (24 bytes to 368), regions are held to 16 bytes a byte.
    if (result.Emf.size() > 40 * size + 4096) __builtin_trap();
    const emf::TEmfReader reader(result.Emf);
    std::uint32_t last = 0;
    std::size_t framed = 0;
    reader.ForEach([&](const emf::TEmfRecord& r) {
        last = r.Type();
        framed += r.Size();
    });
    if (last != emf::EMR_EOF || framed != result.Emf.size() ||
        reader.Header().Bytes != result.Emf.size())
        __builtin_trap();
    return 0;
}
