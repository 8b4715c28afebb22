#pragma once
// LibraryBookDrag: what a drag of books carries out of a library window and
// what a window takes from a drop.
//
// Out: one file URL per existing book file ("text/uri-list"), each a copy in
// a private folder, and under kBooksType a property-list array with the
// text form (AppBook::toString) of each item's book. The copies of one drag
// live in a folder of their own (0700, one subfolder per book, so equal
// names never overwrite each other); a copy is offered only once it reads
// equal to its original; the folders go when the application quits.
//
// In: readTexts() takes the private array when it is within the caps;
// readBooks() turns its texts into books and refuses the whole drop at the
// first hostile item (a file outside the root the text states, after
// resolving links; a cover that is no picture or too large; a root that is
// not a library when the drag came from another process). Items of the
// receiving library are skipped and counted; a book repeated in the drop
// (one item per file) is taken once, by uid.
//
// Event-loop thread for the copies (they belong to the application object);
// the readers are pure and run on any thread.

#include "base/AppLocalization.h"
#include "core/FolderItem.h"
#include "model/book/AppBook.h"
#include "model/book/ImportRequest.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QMimeData;

namespace LibraryBookDrag {

// The private type's MIME name (frozen: other windows and processes read it).
inline const QString kBooksType = QStringLiteral("application/x-quernfield.folvanedata");
constexpr qint64 kMaxPayloadBytes = 64ll * 1024 * 1024; // the private data as a whole
constexpr qsizetype kMaxItems = 10000;
constexpr qint64 kMaxCoverBytes = 8ll * 1024 * 1024;     // one cover, encoded
constexpr int kCoverAllocationLimitMB = 64;               // one cover, decoded

// The private folder of one drag's copies.
class Copies {
public:
    // Makes the folder; none (isValid false) when it cannot be made.
    Copies();
    bool isValid() const { return !mFolder.isNull(); }
    FolderItem folder() const { return mFolder; }
    // Copies file into the subfolder of book (an index within the drag).
    // None when the copy fails or does not read equal to the original.
    FolderItem copy(const FolderItem& file, qsizetype book);

private:
    FolderItem mFolder;
};

// One drag's content: the copies' URLs and one text per item.
struct Payload {
    QList<QUrl> urls;
    QStringList texts;
    QList<AppBookRef> itemBooks;                         // the book of each item
};

// Copies every existing file of each book (in order, formats in their
// order) into copies; books without files add nothing.
Payload build(const QList<AppBookRef>& books, Copies& copies);
// The MIME data of a payload (caller owns it).
QMimeData* mimeData(const Payload& payload);

// The texts of the private type; none when the data has none, is not a
// property-list array of texts, or is over the caps.
std::optional<QStringList> readTexts(const QMimeData* data);

struct DroppedBooks {
    QList<AppBookRef> books;      // to store, in reading order, each uid once
    qsizetype ownItems = 0;       // items of the receiving library, skipped
    QString refusal;              // not empty: nothing may be taken
};
// libraryRoot is the receiving library's folder; foreignSource: the drag
// came from another process.
DroppedBooks readBooks(const QStringList& texts, const FolderItem& libraryRoot, bool foreignSource);

// Files and folders dropped from elsewhere: the local files the data's
// URLs name, in order (other URLs are left out).
QList<FolderItem> droppedFiles(const QMimeData* data);

// The import a dropped file or folder asks for: a file from the folder
// location with itself; a folder whose name holds "calibre" (any case) as
// a calibre folder; a folder holding "<its name>.fvbook" as the book
// packages of its parent; any other folder as a folder.
ImportRequest importRequestFor(const FolderItem& item);

// Whether a cover's bytes decode into a picture within the limits.
bool coverAcceptable(const QByteArray& bytes);

} // namespace LibraryBookDrag
