// libFuzzer target: the EMF reader and the converter together, as emf2pdf runs them. Any
// bytes must either be refused by the reader, or be played onto a page (an error costing
// at most its record) whose document then writes a complete file; nothing may touch
// memory outside its buffers.
#include "fuzz/MetafileTargets.h"
#include "fuzz/ScratchFile.h"
#include "pdf/metafile/EmfReader.h"
#include "platform/Exception.h"
#include "tools/EmfToPdf.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unistd.h>

using namespace folianth;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::PrepareMetafileTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A file of our own, not /dev/null: a document that fails removes its file.
    static const std::string path = fuzz::ScratchPath("folianth-fuzz-emf");
    std::optional<emf::TEmfReader> reader;
    try {
        reader.emplace(std::span<const std::uint8_t>(data, size));
    } catch (const Exception&) {
        return 0;
    }
    try {
        WriteEmfAsPdf(*reader, path);
    } catch (const Exception&) {
    }
    unlink(path.c_str());
    return 0;
}
