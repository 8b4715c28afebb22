#pragma once
// The short texts that tell the user why a file or folder gave no import item,
// localised (English keys). One place, so that the finders, the staging and
// the other-library read say the same thing the same way.

#include <QString>

namespace AppImportReasons {

QString emptyFile();              // a file of zero bytes
QString unreadable();             // a file or folder that cannot be read
QString damaged();                // invalid for its format (truncated, pointing outside itself)
QString passwordProtected();      // locked by a password
QString unsafeEntries();          // an archive holding links or names that leave it
QString noBook();                 // nothing of a book could be read from it
QString notABookFormat();         // a file chosen by name that is of no book format read here
QString pastLimits();             // reading it would pass a safety cap (size, entries, expansion, time)
QString alreadyInSession();       // staged earlier in this session
QString insideOpenLibrary();      // a file of the open library itself
QString openLibraryFolder();      // the open library's folder (or its books) as the start
QString notALibrary();            // another library's folder without its database
QString sameLibrary();            // the open library chosen as the other library
QString libraryUnreadable();      // another library that cannot be opened
QString formatOutsideLibrary();   // a format file outside the other library's folder
QString formatMissing();          // a format file that does not exist
QString noFormats();              // a book left without any format file

} // namespace AppImportReasons
