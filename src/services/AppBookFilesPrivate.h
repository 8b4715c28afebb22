#pragma once
// Steps shared by the sources of AppBookFiles; not for other callers.
// Pure functions over paths, callable from any thread.

#include "core/ErrorReport.h"
#include "core/FolderItem.h"

#include <QString>

namespace bookfiles {

// The canonical form of a path, links and ".." resolved; for a path that
// does not exist yet its folder's canonical form with its name. Empty when
// its folder does not exist either.
QString canonicalPath(const QString& path);
// The "/"-separated path of path below base, both resolved; empty when it
// does not lie strictly inside base.
QString relativePath(const QString& path, const FolderItem& base);
// A failed file operation, to the error-report service (code: the system's
// error number where there is one).
void reportFailure(const QString& message, qint64 code = 1);
// Forgets that a book folder (canonical path) was made for a book: it is gone.
void releaseFolderClaim(const QString& canonicalFolder);
// Deletes a file (or link); a failure is reported with the system's message.
bool removeFile(const QString& path);
// The system's message for an error number.
QString systemMessage(int error);

} // namespace bookfiles
