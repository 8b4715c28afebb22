#pragma once
// Small operations over file items and file names, used all over the program.
// Free functions without state: callable from any thread. Every file
// operation runs in-process (no shell, no helper program).
//
// How they fail:
//  - fileExtension and recursiveDelete given no item (a null FolderItem)
//    throw ZNTException -108: the caller passed nothing to work on.
//  - recursiveDelete reports by its result (see below); the others answer
//    empty text or none, never an error.

#include "core/FolderItem.h"
#include "core/UndeclaredText.h"

#include <QString>
#include <QStringConverter>
#include <optional>

namespace ZNTCoreLib {

// The text after the last "." of the item's name, letter case kept; empty
// when the name holds no dot or ends in one. A name that only begins with a
// dot gives what follows it (".profile" gives "profile").
QString fileExtension(const FolderItem& item);

// The bytes of an item and, for a folder, of everything below it, as
// `du -sb` counts them: the apparent size of every entry (folders included,
// links as links, never followed), a file with several names once. What
// cannot be read counts nothing; no item: 0. Walks the disk: call it on a
// worker.
quint64 zntFolderBytes(const FolderItem& folder);

// Deletes the item: a file, a link (never what it points to) or a whole
// folder tree. Returns
//     0  deleted
//   -50  the item is not there, or it is locked (immutable), or it is "/"
//     1  something could not be deleted; what could be deleted is gone
// Blocks the calling thread until done.
qint64 recursiveDelete(const FolderItem& item);

// The whole text file. A byte-order mark decides the encoding whatever is
// asked (FE FF UTF-16 big-endian, FF FE UTF-16 little-endian, EF BB BF
// UTF-8) and is dropped; otherwise the bytes are read in the given encoding,
// or, when none is given, in the one they are found to be in
// (zntUndeclaredText, core/UndeclaredText.h: UTF-16 without a mark, UTF-8,
// an East Asian encoding, else Windows-1252). No item, a folder, a missing
// or unreadable file: empty text.
QString zntLoadText(const FolderItem& file,
                    std::optional<QStringConverter::Encoding> encoding = std::nullopt);
// The same for bytes already read: the whole text, or (TextBytes::Opening)
// the opening of a longer one, which leaves out a character cut at its end
// so that the start of a text decodes as the whole does. A whole text's
// last character is never left out.
QString zntDecodeText(const QByteArray& bytes, std::optional<QStringConverter::Encoding> encoding = std::nullopt,
                      TextBytes part = TextBytes::Whole);

// Writes bytes to file through the one writer (core/FileSaver.h): a failed
// save leaves the old file whole. False when there is no item or the save
// fails; the failure in words (the file, why, what stays) then goes to error
// when one is given. The folder must exist.
bool zntSaveFile(const FolderItem& file, const QByteArray& bytes, QString* error = nullptr);

// The item itself when nothing is at its path; otherwise the first free name
// beside it, numbered before the first dot of the name: book.epub gives
// book_1.epub, archive.tar.gz archive_1.tar.gz, README README_1, .hidden
// _1.hidden. A dangling link counts as taken. No item: none.
FolderItem zntFileAutoRename(const FolderItem& item);

// The name made safe as one file name: a leading "." becomes "_"; every ":",
// "/" and NUL character becomes the replacement (which may be empty or
// longer; its own ":", "/" and NUL characters are dropped first).
QString zntFileNameCheck(const QString& name, const QString& replacement);

// The item that a relative path names under a base, or none.
//  - The starting folder is the base when it is a folder, else its parent;
//    the home folder when there is no base.
//  - One leading and one trailing "/" are dropped: "/a/b" is still under the
//    starting folder. Empty and "." parts are skipped.
//  - ".." steps back to the previous part, but never above the starting
//    folder: a path that would leave it gives none.
//  - The last part is cut at its first "#" (an anchor inside a file).
//  - Every folder on the way and the final item must exist; otherwise none.
FolderItem zntFolderitemFromRelativePath(const QString& relativePath, const FolderItem& base);
// The same for a path that names a file by its own name, with no anchor
// (the path of an address, a listed file): its last part is not cut, since
// a file's name may hold "#" ("C# Notes.html").
FolderItem zntFolderitemFromRelativeFilePath(const QString& relativePath, const FolderItem& base);

// The names of a relative path resolved by name alone: empty and "." parts
// are skipped and ".." steps back one name. None when ".." would climb above
// the start or when no name remains. Nothing here looks at the disk.
std::optional<QStringList> zntConfinedPathNames(const QStringList& parts);

// Whether two files hold the same bytes; false when either cannot be read.
bool zntSameFileBytes(const FolderItem& a, const FolderItem& b);

} // namespace ZNTCoreLib
