#pragma once
// The general exception of the code base. Library errors derive from it (TPDFException);
// a few low-level routines raise it directly with their own text.

#include <stdexcept>
#include <string>

namespace folianth {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A file could not be created, opened, read or written.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

// A picture file is malformed, truncated or of an unsupported kind.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// The JPEG decoder refused the data; the message is "JPEG error #N" with the
// decoder's own message number, the decoder's text is kept for diagnostics.
class EJPEG : public Exception {
public:
    EJPEG(int messageCode, std::string decoderText);
    int MessageCode() const { return FMessageCode; }
    const std::string& DecoderText() const { return FDecoderText; }

private:
    int FMessageCode;
    std::string FDecoderText;
};

} // namespace folianth
