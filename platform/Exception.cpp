/*
 * Builds the JPEG exception's message from the decoder's number and keeps both values.
 */
#include "platform/Exception.h"

namespace folianth {

EJPEG::EJPEG(int messageCode, std::string decoderText)
    : Exception("JPEG error #" + std::to_string(messageCode)), FMessageCode(messageCode),
      FDecoderText(std::move(decoderText)) {}

} // namespace folianth
