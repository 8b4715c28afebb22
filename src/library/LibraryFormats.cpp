// LibraryFormats: the formats of books and their locations.
#include "library/LibraryFormats.h"

#include "library/AppDatabase.h"
#include "library/LibraryLinkRows.h"

#include "database/records/DBLocation.h"

#include <algorithm>

using namespace ZNTDatabaseLib;

namespace {

// What a format record held before a write, to give it back when the
// write is undone.
struct FormatIds {
    // The record itself is reached through this reference, so restore() changes what the caller
    // holds.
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

bool LibraryFormats::p_updateFormats(qint64 bookId, const QList<DBResourceFormatRef>& formats)
{
    if (!mLibrary.isValid())
        return false;
    QList<FormatIds> saved;
    // Rolling back takes away the rows but not the ids already set in the records, so fail() has
    // to do both.
    SQLiteConnection::Savepoint frame(*mLibrary.connection().sqlite());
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
        // Saved before the first setter runs. If the first format is inserted and the second
        // fails, the first one's new id is taken back too, as its row is gone.
        saved.append({format, format->id(), format->resourceID(), format->locationID()});

        // The location goes first because the format's own row carries its id.
        auto location = std::make_shared<DBLocation>(format->location());
        if (location->isStorable()) {
            const qint64 locationID = format->locationID();
            // A positive id is not enough: with locationID 12 and no row 12 left, the location is
            // inserted and the format takes the new row's id.
            if (locationID > 0
                && LibraryLinkRows(mLibrary).p_linkEntryExists(
                    DBLocation::kTable, {Pair(QString(DBObjectCore::kColumnId), locationID)})) {
                location->setId(locationID);
                if (!mLibrary.update(location))
                    return fail();
            } else {
                if (!mLibrary.insert(location))
                    return fail();
                // Read before the format's own insert, which would replace the connection's last
                // row id.
                format->setLocationID(mLibrary.connection().lastInsertRowID());
            }
        }
        // A resourceID already set is kept, even when it differs from bookId.
        if (format->resourceID() == 0)
            format->setResourceID(bookId);
        if (format->exists()) {
            if (!mLibrary.update(format))
                return fail();
        } else {
            if (!mLibrary.insert(format))
                return fail();
            format->setId(mLibrary.connection().lastInsertRowID());
        }
    }
    if (frame.isActive() && !frame.release()) {
        mLibrary.connection().setStatus(AppLibraryStatus::codeOf(mLibrary.connection().sqlite()->errorCode()));
        restore(saved);
        return false;
    }
    return true;
}

bool LibraryFormats::updateBookFormats(const AppBookRef& book)
{
    if (!mLibrary.isValid() || !book || !book->existsInDB())
        return false;
    const qint64 bookId = book->resource()->id();
    // The localised copies go second; a failure in either undoes both.
    return mLibrary.connection().inOneFrame([&] {
        return p_updateFormats(bookId, book->availableFormats())
            && p_updateFormats(bookId, book->availableLocalizations());
    });
}

QList<bool> LibraryFormats::updateBooksFormats(const QList<AppBookRef>& books)
{
    QList<bool> written(books.size(), false);
    if (!mLibrary.isValid())
        return written;
    // A book's own call gives ids back only when that book fails. Once it has succeeded its saved
    // ids are gone, so a failed commit needs this list over all books.
    QList<FormatIds> saved;
    for (const AppBookRef& book : books) {
        if (!book)
            continue;
        for (const AppBook::FormatList& formats : {book->availableFormats(), book->availableLocalizations()})
            for (const DBResourceFormatRef& format : formats)
                if (format)
                    saved.append({format, format->id(), format->resourceID(), format->locationID()});
    }
    // The frame around all books; each book's write nests in it. With three books of which the
    // second fails, the answer is true, false, true.
    SQLiteConnection::Savepoint frame(*mLibrary.connection().sqlite());
    if (!frame.isActive())
        return written;
    // Through the library's own call, which a library of a test may watch.
    for (qsizetype i = 0; i < books.size(); ++i)
        written[i] = mLibrary.updateBookFormats(books.at(i));
    if (!frame.release()) {
        // The code is read before the rollback, which runs on the same connection and may replace
        // it; the status is set last for the same reason.
        const auto code = AppLibraryStatus::codeOf(mLibrary.connection().sqlite()->errorCode());
        frame.rollback();
        restore(saved);
        mLibrary.connection().setStatus(code);
        // A fresh list, since written may say true for books whose rows have just been undone.
        return QList<bool>(books.size(), false);
    }
    return written;
}

bool LibraryFormats::removeBookFormats(const QList<DBResourceFormatRef>& formats)
{
    if (!mLibrary.isValid())
        return false;
    return mLibrary.connection().inOneFrame([&] {
        // Each takes its location row with it (its declared link).
        return std::all_of(formats.cbegin(), formats.cend(), [this](const DBResourceFormatRef& format) {
            // Null formats and those never stored count as removed; the first removal that fails
            // ends the walk and makes the whole answer false.
            return !format || !format->exists() || mLibrary.remove(format);
        });
    });
}

bool LibraryFormats::pp_bookFormatCheck(const DBResourceFormatRef& format)
{
    if (!format)
        return false;
    const DBResourceFormat::DataReferenceRef location = format->location();
    if (!location)
        return true;
    // The tag may stand anywhere in the data type. Such a path means something only against the
    // library's folder, so it is resolved here and not by file() below.
    if (location->dataType().contains(DBLocation::kLibraryPathTag, Qt::CaseInsensitive)) {
        const FolderItem root = mLibrary.rootFolder();
        if (root.isNull())
            return false;
        const FolderItem file = location->fileRelativeTo(root);
        return !file.isNull() && file.exists();
    }
    const FolderItem file = location->file();
    // No file counts as present here, the opposite of the branch above: a location that names no
    // file has none to miss, while a library path that leads to none is a missing file.
    return file.isNull() || file.exists();
}

