// libFuzzer target: naming a file's kind from its first bytes reads only those bytes and
// gives a phrase or nothing, whatever they are.
#include "platform/FileKind.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string kind = folianth::KindOfFileHead({data, size});
    if (kind.size() > 64) std::abort();
    return 0;
}
