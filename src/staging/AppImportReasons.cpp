// The reasons shown for files that gave no import item (see the header).
#include "staging/AppImportReasons.h"

#include "model/book/AppModelEnvironment.h"

namespace {

QString localized(const char* key)
{
    const QString text = QString::fromUtf8(key);
    const auto environment = AppModelEnvironment::shared();
    return environment ? environment->localizedString(text) : text;
}

} // namespace

namespace AppImportReasons {

QString emptyFile() { return localized("The file is empty."); }
QString unreadable() { return localized("The item cannot be read."); }
QString damaged() { return localized("The file is damaged or not of its kind."); }
QString passwordProtected() { return localized("The file is protected by a password."); }
QString unsafeEntries() { return localized("The file holds links or names that lead outside it."); }
QString noBook() { return localized("No book could be read from the item."); }
QString notABookFormat() { return localized("The file is not of a book format this program imports."); }
QString pastLimits() { return localized("The file cannot be read within the safe limits (it is too large or expands too far)."); }
QString alreadyInSession() { return localized("The file is already in this import."); }
QString insideOpenLibrary() { return localized("The file belongs to the open library."); }
QString openLibraryFolder() { return localized("The open library's own folder cannot be imported."); }
QString notALibrary() { return localized("The folder holds no library."); }
QString sameLibrary() { return localized("This is the open library."); }
QString libraryUnreadable() { return localized("The library cannot be read."); }
QString formatOutsideLibrary() { return localized("The file lies outside the library's folder."); }
QString formatMissing() { return localized("The file is missing."); }
QString noFormats() { return localized("The book has no file."); }

} // namespace AppImportReasons
