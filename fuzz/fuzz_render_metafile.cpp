// libFuzzer target: any bytes taken as a metafile picture (EMF, or WMF through the
// translator), converted onto a page and rasterised onto a small bitmap. Data that is no
// metafile may be refused; but whatever the converter writes, the rasteriser must draw:
// an ERenderError means the converter wrote an operator or resource the rasteriser does
// not know, and stops the run.
#include "fuzz/MetafileTargets.h"
#include "platform/Exception.h"
#include "render/MetafilePicture.h"
#include "render/RenderError.h"

#include <cstddef>
#include <cstdint>

using namespace folianth;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::PrepareMetafileTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const TBitmap bitmap = RenderMetafileData({data, size}, 32, 24);
        if (bitmap.Width() != 32 || bitmap.Height() != 24) __builtin_trap();
    } catch (const ERenderError&) {
        __builtin_trap();
    } catch (const Exception&) {
    }
    return 0;
}
