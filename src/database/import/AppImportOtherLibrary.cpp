// Reading another library for import (see the header).
#include "database/import/AppImportOtherLibrary.h"

#include "database/import/AppImportReasons.h"

// All three arguments are ignored: the result is a default-made read whose error is the
// libraryUnreadable() reason, the same answer for every folder.
AppOtherLibraryRead readOtherLibrary(const QString& otherFolder, const QString& openLibraryFile,
                                     const std::atomic_bool* stop)
{
    Q_UNUSED(otherFolder);
    Q_UNUSED(openLibraryFile);
    Q_UNUSED(stop);
    AppOtherLibraryRead read;
    read.error = AppImportReasons::libraryUnreadable();
    return read;
}
