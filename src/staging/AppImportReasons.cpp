// The reasons shown for files that gave no import item (see the header).
#include "staging/AppImportReasons.h"

#include "model/book/AppModelEnvironment.h"

namespace AppImportReasons {

QString emptyFile() { return environmentText("The file is empty."); }
QString unreadable() { return environmentText("The item cannot be read."); }
// The fallback of reasonFor: a status without a case of its own there is shown to the user as
// damage.
QString damaged() { return environmentText("The file is damaged or not of its kind."); }
// A PDF that is not valid but reports encryption gets this text, not damaged().
QString passwordProtected() { return environmentText("The file is protected by a password."); }
QString unsafeEntries() { return environmentText("The file holds links or names that lead outside it."); }
// Also given when an extraction tool is missing or failed, so the file itself may be sound.
QString noBook() { return environmentText("No book could be read from the item."); }
QString notABookFormat() { return environmentText("The file is not of a book format this program imports."); }
// Stands for four statuses in reasonFor, a timeout included; fileHazard reports the other three
// and ignores the timeout.
QString pastLimits() { return environmentText("The file cannot be read within the safe limits (it is too large or expands too far)."); }
QString alreadyInSession() { return environmentText("The file is already in this import."); }
QString insideOpenLibrary() { return environmentText("The file belongs to the open library."); }
QString openLibraryFolder() { return environmentText("The open library's own folder cannot be imported."); }
QString notALibrary() { return environmentText("The folder holds no library."); }
QString sameLibrary() { return environmentText("This is the open library."); }
// Also answered when the open library's uids cannot be read, since its books could not then be
// left out.
QString libraryUnreadable() { return environmentText("The library cannot be read."); }
QString formatOutsideLibrary() { return environmentText("The file lies outside the library's folder."); }
// formatFile tests this before formatOutsideLibrary(), which needs a file to compare.
QString formatMissing() { return environmentText("The file is missing."); }
QString noFormats() { return environmentText("The book has no file."); }

} // namespace AppImportReasons
