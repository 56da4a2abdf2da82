#pragma once
// The rasteriser's own failure: the page holds something outside the closed set of
// operators and resources that our library writes (or data that the library could not
// have written). An internal error, never a user's: it names what was met, so that a test
// shows at once which operator or resource the rasteriser still lacks.

#include "platform/Exception.h"

#include <string>

namespace folianth {

class ERenderError : public Exception {
public:
    explicit ERenderError(const std::string& message) : Exception("Page rasteriser: " + message) {}
};

} // namespace folianth
