#include "render/MetafilePicture.h"

#include "platform/Exception.h"

namespace folianth {

// Placeholder until the page rasteriser lands.
TBitmap RenderMetafileBitmap(const std::string& fileName, int, int) {
    throw EInvalidGraphic("Metafile pictures cannot be rasterised yet: " + fileName);
}

} // namespace folianth
