#pragma once
// LibraryPictures: the stored pictures of a library's books, collections
// and contributors ("pictures" rows), over its connection: a book's cover
// in the stored form of 197 x 256, the pictures of collections and
// contributors 256 high.
//
//   LibraryPictures(*library).bookCoverSet(book);
//
// Runs on the thread of the library's connection; each write nests in the
// caller's transaction. The owner's own row (its pictureID) is written by
// the caller.

#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>

class LibraryPictures {
public:
    explicit LibraryPictures(AppDatabase& library) : mLibrary(library) {}

    // Stores the cover of book's e-book record as a "pictures" row of 197 x
    // 256: the cover in its own proportions, centred on a transparent ground
    // and stored as PNG, or, when its shape is within a few hundredths of
    // the stored one, drawn over the whole and stored as JPEG. The row is
    // rewritten in place when the book's record has a pictureID that names a row, else
    // inserted; the record's pictureID is set. True when the row was
    // written, or when the book has no cover (nothing is written and
    // pictureID stays); false when a write failed or the library is not open.
    bool bookCoverSet(const AppBookRef& book);
    // Drops the stored cover of a stored book: the "pictures" row its
    // record's pictureID names is deleted and pictureID becomes 0 (so the
    // shelf falls back to the default cover). True when done or when the
    // book had no stored cover; false when the delete failed or the library
    // is not open.
    bool bookCoverRemove(const AppBookRef& book);
    // The stored cover of a stored book; none otherwise.
    QImage bookCoverGet(const AppBookRef& book);
    // The pictures of those ids, one per row found, in the database's order
    // (an id twice gives one); a null image for a row without a picture.
    QList<QImage> imagesByIDs(const QList<qint64>& pictureIDs);
    // Writes a picture (a QImage, or the bytes this program encoded from
    // one, written as they are) over the row pictureID names, or as a new row
    // whose id goes to pictureID. Shared by every owner of a picture.
    bool p_storePicture(const QVariant& picture, const QString& label, qint64& pictureID);
    // The collection and contributor form: 256 high, width in proportion;
    // true also when there is no picture (or one too narrow to keep a
    // column): pictureID and its row then stay.
    bool pp_storeOwnerPicture(const QImage& source, const QString& label, qint64& pictureID);

private:
    // source drawn stretched over a new transparent picture of size; none for
    // no source or an empty size.
    static QImage pp_pictureStretched(const QImage& source, const QSize& size);

    AppDatabase& mLibrary;
};
