#pragma once
// The document's one output: a buffered file writer that counts every byte it takes, so
// that its position is the only source of the object offsets in the cross-reference table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folianth {

class TPDFOutput {
public:
    // Creates (or truncates) the file; raises EFileError when that fails.
    explicit TPDFOutput(const std::string& fileName);
    ~TPDFOutput(); // closes without reporting; call Close to learn of a failure
    TPDFOutput(const TPDFOutput&) = delete;
    TPDFOutput& operator=(const TPDFOutput&) = delete;

    void Write(const void* data, std::size_t size);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    std::uint64_t Position() const { return FPosition; }

    // Flushes and closes; raises EFileError when the data could not be written.
    void Close();

private:
    void Flush();

    int FFd = -1;
    std::string FFileName;
    std::uint64_t FPosition = 0;
    std::vector<char> FBuffer;
};

} // namespace folianth
