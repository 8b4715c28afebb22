#pragma once
// The one gate through which a name taken from a book, a series, a
// contributor, a language code or a library becomes a file or folder name,
// and the check that what it names stays inside the chosen folder. Every
// export and import of this library goes through here, so a hostile name
// ("../x", "a/b", control characters) can never reach outside its folder.
//
// Pure functions: callable from any thread; nothing here touches the disk
// except confinedChild, which only resolves existing parent paths.
#include "core/FolderItem.h"
#include <QString>

namespace AppFileNames {

// The name made safe as one path component: control characters dropped,
// "/", "\\" and ":" become "-", a leading "." becomes "_" (so neither "."
// nor ".." nor a hidden name can come out), trailing blanks and dots are
// trimmed, and the result is cut to 200 characters. A name that is empty
// afterwards gives fallback (itself passed through the same rules, "Untitled"
// when that is empty too).
QString safeName(const QString& name, const QString& fallback = QString());

// The item named name (already safe) inside folder, or none when name is
// not one component or the item would not lie inside folder (links of the
// folder's existing parts resolved).
FolderItem confinedChild(const FolderItem& folder, const QString& name);

// safeName, then confinedChild.
FolderItem safeChild(const FolderItem& folder, const QString& name,
                     const QString& fallback = QString());

// Whether item lies inside folder (or is folder itself), comparing the
// canonical paths of what exists.
bool isInside(const FolderItem& item, const FolderItem& folder);

// A two-letter language code (letters only, either case): the form in which
// a code may become a record or a folder.
bool isLanguageCode(const QString& code);

} // namespace AppFileNames
