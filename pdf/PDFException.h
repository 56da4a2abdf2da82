#pragma once

#include "platform/Exception.h"

namespace folianth {

// The library's exception; carries one of the fixed messages of pdfResources.h.
class TPDFException : public Exception {
public:
    using Exception::Exception;
};

} // namespace folianth
