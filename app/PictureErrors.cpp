/*
 * Builds a user-facing error line from an exception: decoder text for JPEG errors, the file's
 * detected kind for content errors, then the file name placed before or after the message.
 */
#include "app/PictureErrors.h"

#include "platform/Exception.h"
#include "platform/FileKind.h"

namespace folianth {

std::string DescribePictureError(const std::string& file, const std::exception& error) {
    std::string message = error.what();
    const auto* jpeg = dynamic_cast<const EJPEG*>(&error);
    if (jpeg && !jpeg->DecoderText().empty()) message += ": " + jpeg->DecoderText();
    const bool aboutContents = jpeg || dynamic_cast<const EInvalidGraphic*>(&error);
    if (aboutContents && !file.empty()) {
        const std::string kind = KindOfFile(file);
        if (kind == "empty")
            message += "; the file is empty";
        else if (!kind.empty())
            message += "; the file is " + kind + ", a kind that cannot be converted";
    }
    // Example: an invalid graphic in a.png gives "a.png: <message>"; any other error gives
    // "<message> (while converting a.png)".
    if (file.empty() || message.find(file) != std::string::npos) return message;
    if (aboutContents) return file + ": " + message;
    return message + " (while converting " + file + ")";
}

} // namespace folianth
