#include "pdf/PDFOutput.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace folianth {

namespace {
constexpr std::size_t BufferSize = 1 << 16;
}

TPDFOutput::TPDFOutput(const std::string& fileName) : FFileName(fileName) {
    FFd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FFd < 0)
        throw EFileError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    FBuffer.reserve(BufferSize);
}

TPDFOutput::~TPDFOutput() {
    if (FFd >= 0) ::close(FFd);
}

void TPDFOutput::Write(const void* data, std::size_t size) {
    FPosition += size;
    const auto* p = static_cast<const char*>(data);
    if (FBuffer.size() + size > BufferSize) Flush();
    if (size >= BufferSize) {
        FBuffer.insert(FBuffer.end(), p, p + size);
        Flush();
        return;
    }
    FBuffer.insert(FBuffer.end(), p, p + size);
}

void TPDFOutput::Flush() {
    std::size_t done = 0;
    while (done < FBuffer.size()) {
        const ssize_t n = ::write(FFd, FBuffer.data() + done, FBuffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw EFileError("Cannot write file \"" + FFileName + "\". " + std::strerror(errno));
        done += std::size_t(n);
    }
    FBuffer.clear();
}

void TPDFOutput::Close() {
    if (FFd < 0) return;
    Flush();
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0)
        throw EFileError("Cannot write file \"" + FFileName + "\". " + std::strerror(errno));
}

} // namespace folianth
