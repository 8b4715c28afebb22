/*
 * Runs a callable inside a try block and turns whatever it throws into one ErrorReport and a false
 * answer.
 */
#include "ui/shared/GuardedCall.h"

#include "core/ErrorReport.h"
#include "core/ZNTException.h"

#include <exception>

namespace {

// An empty what leaves the message standing alone, without the colon.
void reportFailure(const QString& what, qint64 code, const QString& message)
{
    // The installed sink shows it and writes the log line.
    const QString text = what.isEmpty() ? message : what + QStringLiteral(": ") + message;
    reportError(ErrorReport{code, text, QString()});
}

} // namespace

bool runGuarded(const QString& what, const std::function<void()>& work)
{
    try {
        work();
        // Caught ahead of the general handlers so that the exception's own number is kept; the
        // others report -1.
        return true;
    } catch (const ZNTCoreLib::ZNTException& failure) {
        reportFailure(what, failure.errorNumber(), failure.message());
    } catch (const std::exception& failure) {
        reportFailure(what, -1, QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        reportFailure(what, -1, QStringLiteral("unknown failure"));
    }
    return false;
}
