#pragma once
// The document's one output: a buffered file writer that counts every byte it takes, so
// that its position is the only source of the object offsets in the cross-reference table.
// The file is written beside its final name under a temporary one and takes the final name
// only when it is complete: a run that fails or is abandoned leaves any earlier file of
// that name as it was, and never a partial file under it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace folianth {

struct TFileReference;

class TPDFOutput {
public:
    // Creates the temporary file beside `fileName`; raises EFileError when that fails.
    explicit TPDFOutput(const std::string& fileName);
    // An output that counts the bytes it takes and keeps none: no file is created, and
    // Close does nothing. For documents drawn only to render their pages.
    static std::unique_ptr<TPDFOutput> Discarding();
    // Without a successful Close, removes the temporary file; the final name is untouched.
    ~TPDFOutput();
    TPDFOutput(const TPDFOutput&) = delete;
    TPDFOutput& operator=(const TPDFOutput&) = delete;

    void Write(const void* data, std::size_t size);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // Appends a referenced file's bytes, copied by the kernel from the file to the output.
    void WriteFile(const TFileReference& file);
    std::uint64_t Position() const { return FPosition; }

    // Flushes, closes and gives the file its final name, replacing what was there; raises
    // EFileError (and removes the temporary file) when any of that fails.
    void Close();

private:
    TPDFOutput() = default;
    void Flush();
    void WriteThrough(const char* data, std::size_t size);
    void Discard() noexcept;

    int FFd = -1;
    std::string FFileName;
    std::string FTempName;
    std::uint64_t FPosition = 0;
    bool FDiscarding = false;
    std::vector<char> FBuffer;
};

} // namespace folianth
