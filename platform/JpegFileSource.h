#pragma once
// A libjpeg data source that reads a file through one small buffer kept from picture to
// picture: the compressed bytes reach the decoder a chunk at a time while the chunk is still
// in the processor's cache, instead of being copied whole into fresh memory first. A file
// that shrinks while it is read simply ends early, as a file cut short does (the decoder
// warns and decodes what there is).

#include <memory>
#include <string>

struct jpeg_decompress_struct;

namespace folianth {

class TJpegFileSource {
public:
    TJpegFileSource();
    ~TJpegFileSource();
    TJpegFileSource(const TJpegFileSource&) = delete;
    TJpegFileSource& operator=(const TJpegFileSource&) = delete;

    // Opens the file (EFileError when it cannot be) and makes it the decoder's source, read
    // from its first byte. A file opened before is closed first.
    void Open(const std::string& path, jpeg_decompress_struct& cinfo);
    // Closes the file; the decoder must not read from this source again until Open.
    void Close();
    // After the decoder stopped with an error: the errno of the read that failed, or 0 when
    // the error was the decoder's own.
    int ReadError() const;

private:
    struct TState;
    std::unique_ptr<TState> F;
};

} // namespace folianth
