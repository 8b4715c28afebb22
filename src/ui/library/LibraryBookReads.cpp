#include "ui/library/LibraryBookReads.h"

#include "core/ThreadHandOver.h"
#include "library/AppLibraryReaders.h"
#include "ui/shared/GuardedCall.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <utility>

QList<AppBookRef> LibraryBookReads::booksInOrder(AppDatabase& db, const QList<qint64>& ids)
{
    if (ids.isEmpty())
        return {};
    QHash<qint64, AppBookRef> byID;
    for (const AppBookRef& book : db.bookByIDs(ids))
        byID.insert(book->resource()->id(), book);
    QList<AppBookRef> books;
    for (qint64 id : ids)
        if (const AppBookRef book = byID.value(id))
            books.append(book);
    return books;
}

void LibraryBookReads::readInFull(AppLibraryReaders* readers, QObject* context, const QList<AppBookRef>& books,
                                  StillWanted wanted, BooksThen then)
{
    if (!readers)
        return;
    readers->start([context, books, wanted = std::move(wanted), then = std::move(then)](AppDatabase* db) {
        QList<qint64> ids;
        for (const AppBookRef& book : books)
            if (book->existsInDB())
                ids.append(book->resource()->id());
        QHash<qint64, AppBookRef> read;
        if (db)
            for (const AppBookRef& full : booksInOrder(*db, ids))
                read.insert(full->resource()->id(), full);
        QList<AppBookRef> full;
        for (const AppBookRef& book : books) {
            if (!book->existsInDB())
                full.append(book);
            else if (const AppBookRef found = read.value(book->resource()->id()))
                full.append(found);
        }
        ThreadHandOver::invoke(
            context,
            [full, wanted, then] {
                if (wanted && !wanted())
                    return;
                runGuarded(QStringLiteral("reading books"), [&] { then(full); });
            },
            Qt::QueuedConnection);
    });
}

void LibraryBookReads::readForJob(AppLibraryReaders* readers, QObject* context, const FolderItem& folder,
                                  const QList<qint64>& ids, StillWanted wanted, BooksForJob then)
{
    if (!readers) {
        then(nullptr, {});
        return;
    }
    readers->start([context, folder, ids, wanted = std::move(wanted), then = std::move(then)](AppDatabase*) {
        AppDatabaseRef db = AppDatabase::openExisting(folder);
        QList<AppBookRef> books = db ? booksInOrder(*db, ids) : QList<AppBookRef>();
        ThreadHandOver::invoke(
            context,
            [wanted, then, db = std::move(db), books = std::move(books)] {
                if (wanted && !wanted())
                    return;
                then(db, books);
            },
            Qt::QueuedConnection);
    });
}
