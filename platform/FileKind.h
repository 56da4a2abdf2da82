#pragma once
// Names the kind of a file from its first bytes, so that a refusal can say what a file is
// when it is clearly not a picture the program reads ("a PDF document", "text").

#include <cstdint>
#include <span>
#include <string>

namespace folianth {

// The kind of file whose first bytes are `head` (a few hundred bytes are plenty), as a
// phrase with its article: "a PDF document", "text", "empty"... Empty for the picture kinds
// the program reads (JPEG, BMP, PNG, TIFF, GIF, WebP, HEIF: SniffContentKind) and for bytes
// of no known kind.
std::string KindOfFileHead(std::span<const std::uint8_t> head);

// The same for the start of a file; empty when it cannot be read.
std::string KindOfFile(const std::string& fileName);

} // namespace folianth
