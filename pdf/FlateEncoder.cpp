/*
 * Feeds a zlib deflate stream piece by piece and appends its output to the caller's vector through
 * a fixed stack chunk. Write may be called any number of times, and Finish then flushes the rest
 * and the trailer once.
 */
#include "pdf/FlateEncoder.h"

#include "platform/Exception.h"

#include <string>

namespace folianth {

TFlateEncoder::TFlateEncoder(std::vector<std::uint8_t>& out, int level) : FOut(out) {
    if (deflateInit(&FZ, level) != Z_OK) throw Exception("Cannot start the deflate stream");
}

TFlateEncoder::~TFlateEncoder() {
    deflateEnd(&FZ);
}

// Runs deflate into a 16 KiB chunk and appends only the bytes it produced. A full chunk may mean
// more output is pending, and Z_FINISH must go on until Z_STREAM_END, so the loop repeats in both
// cases.
void TFlateEncoder::Run(int flush) {
    std::uint8_t chunk[1 << 14];
    int rc;
    do {
        FZ.next_out = chunk;
        FZ.avail_out = sizeof chunk;
        rc = deflate(&FZ, flush);
        if (rc == Z_STREAM_ERROR) throw Exception("Deflate failed");
        FOut.insert(FOut.end(), chunk, chunk + (sizeof chunk - FZ.avail_out));
    } while (FZ.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
}

void TFlateEncoder::Write(const void* data, std::size_t size) {
    // zlib's next_in is not const but deflate only reads from it.
    auto* p = static_cast<Bytef*>(const_cast<void*>(data));
    while (size > 0) {
        // avail_in is a uInt, so a larger input goes in 1 GiB pieces.
        const uInt take = size > (1u << 30) ? (1u << 30) : uInt(size);
        FZ.next_in = p;
        FZ.avail_in = take;
        Run(Z_NO_FLUSH);
        p += take;
        size -= take;
    }
}

void TFlateEncoder::Finish() {
    // A second Finish does nothing, because the stream is already ended.
    if (FFinished) return;
    FZ.next_in = nullptr;
    FZ.avail_in = 0;
    Run(Z_FINISH);
    FFinished = true;
}

std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> data, int level) {
    std::vector<std::uint8_t> out;
    // Reserving the worst-case size lets the vector usually take the whole output without growing.
    out.reserve(compressBound(uLong(data.size())));
    TFlateEncoder z(out, level);
    z.Write(data.data(), data.size());
    z.Finish();
    return out;
}

} // namespace folianth
