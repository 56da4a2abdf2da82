#pragma once
// Errors about pictures in words a user can act on: the file named, the decoder's own
// explanation, and what the file is when it is clearly not a picture at all.

#include <exception>
#include <string>

namespace folianth {

// The error `error` raised while `file` was read or converted, as one line that names the
// file: "photo.jpg: JPEG error #53: Not a JPEG file: starts with 0x25 0x50; the file is a
// PDF document, a kind that cannot be converted". A message that names the file already is
// kept as it is.
std::string DescribePictureError(const std::string& file, const std::exception& error);

} // namespace folianth
