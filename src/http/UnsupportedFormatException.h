#pragma once
// Raised by the HTTP parsers for input that cannot be a message (a request
// line that is not three fields). The server answers it with 400.

#include "core/ZNTException.h"

namespace HTTP {

class UnsupportedFormatException : public ZNTCoreLib::ZNTException {
public:
    static constexpr qint64 kCode = 400;
    explicit UnsupportedFormatException(const QString& message = QString())
        : ZNTException(kCode, message)
    {
    }
};

} // namespace HTTP
