/*
 * Gathers the sender's class name, up to 31 stack frames and the what() text once, at
 * construction.
 */
#include "core/ZNTException.h"

#include "core/ZNTObject.h"

#include <execinfo.h>
#include <cstdlib>

namespace ZNTCoreLib {

ZNTException::ZNTException(qint64 code, const QString& message, const ZNTObject* sender)
    : mErrorNumber(code), mMessage(message)
{
    if (sender)
        mSenderName = sender->classname();
    void* frames[32];
    const int n = backtrace(frames, 32);
    if (char** symbols = backtrace_symbols(frames, n)) {
        for (int i = 1; i < n; ++i) // frame 0 is this constructor
            mStack.append(QString::fromLocal8Bit(symbols[i]));
        // backtrace_symbols() allocates one block for all the strings, so a single free releases
        // them.
        std::free(symbols);
    }
    mWhat = QStringLiteral("%1 (%2)").arg(message).arg(code).toUtf8();
}

} // namespace ZNTCoreLib
