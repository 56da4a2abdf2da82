#pragma once
// JPEG decoding and encoding a row at a time, for pictures re-encoded at another size:
// nothing holds the whole picture, and a worker keeps its decoder, encoder and their
// buffers from one picture to the next. Decoder errors raise EJPEG as TJPEGImage's do.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace folianth {

// The libjpeg-turbo settings that trade a little accuracy for speed: the fast integer DCT
// and, when decoding, the merged (non-fancy) chroma upsampling.
struct TJpegSpeed {
    bool FastDct = false;
    bool FastUpsampling = false;
};

class TJpegRowDecoder {
public:
    TJpegRowDecoder();
    ~TJpegRowDecoder();
    TJpegRowDecoder(const TJpegRowDecoder&) = delete;
    TJpegRowDecoder& operator=(const TJpegRowDecoder&) = delete;

    // Reads the file and its header; Width and Height are then the picture's.
    void Open(const std::string& path);
    int Width() const;
    int Height() const;
    // Starts decoding at eighths/8 of the size (1 to 16: libjpeg-turbo scales in its
    // inverse DCT by any eighth); OutputWidth and OutputHeight are then the decoded size.
    void Start(unsigned eighths, TJpegSpeed speed);
    int OutputWidth() const;
    int OutputHeight() const;
    // The next row as blue, green, red, valid until the next call; null after the last.
    const std::uint8_t* ReadRow();
    // The decoder's first warning for the picture (a file cut short decodes as far as its
    // data goes), empty when there was none.
    const std::string& Warning() const;

private:
    struct TState;
    std::unique_ptr<TState> F;
};

class TJpegRowEncoder {
public:
    TJpegRowEncoder();
    ~TJpegRowEncoder();
    TJpegRowEncoder(const TJpegRowEncoder&) = delete;
    TJpegRowEncoder& operator=(const TJpegRowEncoder&) = delete;

    // Starts a baseline JPEG of width x height pixels at quality (1..100).
    void Start(int width, int height, int quality, TJpegSpeed speed);
    // The next row, blue, green, red.
    void WriteRow(const std::uint8_t* row);
    // Ends the picture and returns its bytes.
    std::vector<std::uint8_t> Finish();

private:
    struct TState;
    std::unique_ptr<TState> F;
};

} // namespace folianth
