#include "platform/JpegFileSource.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>

namespace folianth {

namespace {

// Large enough that the reads cost little next to the decoding, small enough to stay in
// the second-level cache while the decoder goes through it.
constexpr std::size_t ChunkSize = 64 * 1024;

// The reading state, reached from libjpeg's callbacks through the manager it is given.
struct TReader {
    struct TManager {
        jpeg_source_mgr pub;
        TReader* owner;
    } manager{};
    int fd = -1;
    int readError = 0;
    bool startOfFile = true;
    std::unique_ptr<JOCTET[]> buffer{new JOCTET[ChunkSize]};

    static TReader& Of(j_decompress_ptr cinfo) {
        return *reinterpret_cast<TManager*>(cinfo->src)->owner;
    }

    // The next chunk. A read error stops the decoder (ReadError tells it from the decoder's
    // own); the end of the file before the end of the picture ends it with an end marker
    // and the decoder's warning, as libjpeg's own sources do.
    void Fill(j_decompress_ptr cinfo) {
        ssize_t n;
        do
            n = ::read(fd, buffer.get(), ChunkSize);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            readError = errno;
            ERREXIT(cinfo, JERR_FILE_READ);
        }
        if (n == 0) {
            if (startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
            WARNMS(cinfo, JWRN_JPEG_EOF);
            buffer[0] = 0xFF;
            buffer[1] = JPEG_EOI;
            n = 2;
        }
        manager.pub.next_input_byte = buffer.get();
        manager.pub.bytes_in_buffer = std::size_t(n);
        startOfFile = false;
    }
};

extern "C" void InitSource(j_decompress_ptr) {}
extern "C" boolean FillInputBuffer(j_decompress_ptr cinfo) {
    TReader::Of(cinfo).Fill(cinfo);
    return TRUE;
}
extern "C" void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr& src = *cinfo->src;
    while (std::size_t(count) > src.bytes_in_buffer) {
        count -= long(src.bytes_in_buffer);
        TReader::Of(cinfo).Fill(cinfo);
    }
    src.next_input_byte += count;
    src.bytes_in_buffer -= std::size_t(count);
}
extern "C" void TermSource(j_decompress_ptr) {}

} // namespace

struct TJpegFileSource::TState : TReader {};

TJpegFileSource::TJpegFileSource() : F(std::make_unique<TState>()) {
    F->manager.owner = F.get();
    F->manager.pub.init_source = InitSource;
    F->manager.pub.fill_input_buffer = FillInputBuffer;
    F->manager.pub.skip_input_data = SkipInputData;
    F->manager.pub.resync_to_restart = jpeg_resync_to_restart;
    F->manager.pub.term_source = TermSource;
}

TJpegFileSource::~TJpegFileSource() {
    Close();
}

void TJpegFileSource::Open(const std::string& path, jpeg_decompress_struct& cinfo) {
    Close();
    F->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (F->fd < 0) throw EFileError("Cannot open file \"" + path + "\". " + std::strerror(errno));
    // The decoder goes through the file once, front to back.
    ::posix_fadvise(F->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    F->readError = 0;
    F->startOfFile = true;
    F->manager.pub.next_input_byte = nullptr;
    F->manager.pub.bytes_in_buffer = 0;
    cinfo.src = &F->manager.pub;
}

void TJpegFileSource::Close() {
    if (F->fd >= 0) ::close(F->fd);
    F->fd = -1;
}

int TJpegFileSource::ReadError() const {
    return F->readError;
}

} // namespace folianth
