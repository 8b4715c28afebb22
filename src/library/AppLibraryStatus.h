#pragma once
// AppLibraryStatus: the one place where a library's status code becomes
// words for the user. A write, a read or an opening that failed hands its
// status (SQLite's result code, or the library's own 1000 "not open" and
// 1001 "no folder") to report(), which names the cause in words as the
// report's explanation and keeps the code in its details:
//
//   reportError(AppLibraryStatus::report(code, localized("The collection could not be removed"), sender));
//   -> "The collection could not be removed" / "The library cannot be written: it is read-only." / "Status code: 8"
//
// The texts are localised (English keys, the default table). Any thread;
// nothing here fails: a code without words of its own gets a general text.

#include "core/ErrorReport.h"

#include <QString>

namespace AppLibraryStatus {

// A text of the default table in the interface's language (key: the English text).
QString localized(const char* key);
// What went wrong, in words: "The library cannot be written: it is read-only." for 8.
QString cause(qint64 status);
// "Status code: 8": the technical details of a report.
QString details(qint64 status);
// A report of what failed (the message), its cause and the code; a
// failure without a status (0) is reported as -1.
ErrorReport report(qint64 status, const QString& what, const QString& sender);

} // namespace AppLibraryStatus
