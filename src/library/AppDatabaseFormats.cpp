// AppDatabase: the formats of books and their locations.
#include "library/AppDatabase.h"

#include "database/records/DBLocation.h"

#include <algorithm>

using namespace ZNTDatabaseLib;

namespace {

// What a format record held before a write, to give it back when the
// write is undone.
struct FormatIds {
    DBResourceFormatRef format;
    qint64 id;
    qint64 resourceID;
    qint64 locationID;
};

void restore(const QList<FormatIds>& saved)
{
    for (const FormatIds& ids : saved) {
        ids.format->setId(ids.id);
        ids.format->setResourceID(ids.resourceID);
        ids.format->setLocationID(ids.locationID);
    }
}

} // namespace

// Writes the location of each format before the format itself, whose row holds the locationID. All
// formats of the list are written or none: any failure rolls back the frame and gives the objects
// their former ids.
bool AppDatabase::p_updateFormats(qint64 bookId, const QList<DBResourceFormatRef>& formats)
{
    if (!isValid())
        return false;
    QList<FormatIds> saved;
    SQLiteConnection::Savepoint frame(*db);
    const auto fail = [&] {
        frame.rollback();
        restore(saved);
        return false;
    };
    for (const DBResourceFormatRef& format : formats) {
        if (!format || format->hiddenToDB())
            continue;
        if (!format->exists() && format->format() == QLatin1String("???"))
            continue;                                // an unrecognised format is never stored
        // Saved before the first setter below, so that restore() brings back the values from
        // before this write.
        saved.append({format, format->id(), format->resourceID(), format->locationID()});

        // The id set on this object is not seen by the format, which learns of a new row only
        // through setLocationID. A location that is not storable leaves the format's locationID
        // and the row it names as they are.
        auto location = std::make_shared<DBLocation>(format->location());
        if (location->isStorable()) {
            const qint64 locationID = format->locationID();
            // An id alone is not enough, as its row may be gone. With locationID 12 and row 12
            // present, that row is rewritten; without the row, a new one is inserted and the
            // format takes its id.
            if (locationID > 0 && p_linkEntryExists(DBLocation::kTable, {Pair(QString(DBObjectCore::kColumnId), locationID)})) {
                location->setId(locationID);
                if (!update(location))
                    return fail();
            } else {
                if (!insert(location))
                    return fail();
                format->setLocationID(lastInsertRowID());
            }
        }
        // Only a format without a book is given this one; a resourceID already set is kept.
        if (format->resourceID() == 0)
            format->setResourceID(bookId);
        if (format->exists()) {
            if (!update(format))
                return fail();
        } else {
            if (!insert(format))
                return fail();
            format->setId(lastInsertRowID());
        }
    }
    if (frame.isActive() && !frame.release()) {
        libraryError = db->errorCode();
        restore(saved);
        return false;
    }
    return true;
}

bool AppDatabase::updateBookFormats(const AppBookRef& book)
{
    if (!isValid() || !book || !book->existsInDB())
        return false;
    const qint64 bookId = book->resource()->id();
    // The localised copies go second; a failure in either undoes both.
    return pp_inOneFrame([&] {
        return p_updateFormats(bookId, book->availableFormats())
            && p_updateFormats(bookId, book->availableLocalizations());
    });
}

// Gives one result per book, at the index of the book. A book that fails is undone by its own
// frame and does not stop the others, so three books may give {true, false, true}.
QList<bool> AppDatabase::updateBooksFormats(const QList<AppBookRef>& books)
{
    QList<bool> written(books.size(), false);
    if (!isValid())
        return written;
    // Kept for all books in advance: by the time the outer release can fail, the frames of the
    // single books are finished and no longer hold their old ids.
    QList<FormatIds> saved;
    for (const AppBookRef& book : books) {
        if (!book)
            continue;
        for (const AppBook::FormatList& formats : {book->availableFormats(), book->availableLocalizations()})
            for (const DBResourceFormatRef& format : formats)
                if (format)
                    saved.append({format, format->id(), format->resourceID(), format->locationID()});
    }
    SQLiteConnection::Savepoint frame(*db);
    if (!frame.isActive())
        return written;
    for (qsizetype i = 0; i < books.size(); ++i)
        written[i] = updateBookFormats(books.at(i));
    if (!frame.release()) {
        // The code is read before the rollback, which may itself change the connection's error,
        // and is stored once the undoing is done. Since nothing stays written, every book is then
        // reported as false, even those that had succeeded.
        const qint64 code = db->errorCode();
        frame.rollback();
        restore(saved);
        libraryError = code;
        return QList<bool>(books.size(), false);
    }
    return written;
}

// Null formats and formats that are not stored count as done, so an empty list succeeds. The first
// removal that fails ends the loop and undoes the earlier ones.
bool AppDatabase::removeBookFormats(const QList<DBResourceFormatRef>& formats)
{
    if (!isValid())
        return false;
    return pp_inOneFrame([&] {
        // Each takes its location row with it (its declared link).
        return std::all_of(formats.cbegin(), formats.cend(), [this](const DBResourceFormatRef& format) {
            return !format || !format->exists() || remove(format);
        });
    });
}

// Tells whether the file of a format can be taken as present. A format without a location passes,
// as there is no file to look for.
bool AppDatabase::pp_bookFormatCheck(const DBResourceFormatRef& format)
{
    if (!format)
        return false;
    const DBResourceFormat::DataReferenceRef location = format->location();
    if (!location)
        return true;
    // A location inside the library is resolved against the root folder, so without a root it
    // fails, and so does one that resolves to no file. Elsewhere a location that names no file
    // passes, and only a named file that is missing fails.
    if (location->dataType().contains(DBLocation::kLibraryPathTag, Qt::CaseInsensitive)) {
        const FolderItem root = rootFolder();
        if (root.isNull())
            return false;
        const FolderItem file = location->fileRelativeTo(root);
        return !file.isNull() && file.exists();
    }
    const FolderItem file = location->file();
    return file.isNull() || file.exists();
}
