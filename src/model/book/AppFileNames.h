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
#include <functional>

namespace AppFileNames {

// The longest name, in bytes of UTF-8, that Linux file systems take.
constexpr qsizetype kMaxNameBytes = 255;
// What safeName keeps at least, whatever is reserved.
constexpr qsizetype kMinNameBytes = 32;
// An extension longer than this is part of the name (safeFileName).
constexpr qsizetype kMaxExtensionBytes = 16;
// Room for the "_N" that zntFileAutoRename adds to a name that is taken.
constexpr qsizetype kRenameBytes = 12;

// The name made safe as one path component: control characters dropped,
// "/", "\\" and ":" become "-", a leading "." becomes "_" (so neither "."
// nor ".." nor a hidden name can come out), trailing blanks and dots are
// trimmed, and the result is cut to kMaxNameBytes - reservedBytes bytes of
// UTF-8 (never fewer than kMinNameBytes) on a character boundary: never
// inside a surrogate pair or a combining sequence. The caller reserves the
// bytes of what it appends (an extension, a rename number). A name that is
// empty afterwards gives fallback (itself passed through the same rules,
// "Untitled" when that is empty too).
QString safeName(const QString& name, const QString& fallback = QString(), qsizetype reservedBytes = 0);

// A file name made safe as safeName does, but a cut shortens the part
// before the extension: "Long title.epub" keeps ".epub".
QString safeFileName(const QString& fileName);

// The item named name (already safe) inside folder, or none when name is
// not one component, the item is a link (dangling or not) or would not lie
// inside folder (links of the folder's existing parts resolved).
FolderItem confinedChild(const FolderItem& folder, const QString& name);

// safeName, then confinedChild.
FolderItem safeChild(const FolderItem& folder, const QString& name,
                     const QString& fallback = QString());

// confinedChild for name, or, when something (a link included) is there,
// for the first free numbered name beside it (zntFileAutoRename); none
// when neither is possible.
FolderItem freeChild(const FolderItem& folder, const QString& name);

// confinedChild for fileName (already safe), or, when something (a link
// included) is there, for the first free "name (N).ext" beside it, N from
// 2 up, cut to fit with its number; none when neither is possible. The
// names a person gives copies of a file, where the "_N" of freeChild would
// read as part of the title. A taken name for which isCopy answers true (a
// file, never a link) is given instead: the copy is there already.
FolderItem freeCopyChild(const FolderItem& folder, const QString& fileName,
                         const std::function<bool(const FolderItem&)>& isCopy = {});

// Whether the item is a symbolic link, dangling or not.
bool isLink(const FolderItem& item);
// Whether anything, a dangling link included, is at the item's path.
bool isTaken(const FolderItem& item);

// Whether item lies inside folder (or is folder itself), comparing the
// canonical paths of what exists.
bool isInside(const FolderItem& item, const FolderItem& folder);

// A two-letter language code (letters only, either case): the form in which
// a code may become a record or a folder.
bool isLanguageCode(const QString& code);

} // namespace AppFileNames
