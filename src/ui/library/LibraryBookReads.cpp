#include "ui/library/LibraryBookReads.h"

#include "core/ThreadHandOver.h"
#include "library/AppDatabase.h"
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
    // The given books are the window's, asked on its thread alone: a book
    // makes its record the first time it is asked for it (not a thing for
    // two threads at once), so the worker gets their ids, read here without
    // making records, and the answer is put together back on this thread.
    QList<qint64> ids;                               // by book; 0 for one not stored
    QList<qint64> storedIDs;
    for (const AppBookRef& book : books) {
        ids.append(book->storedID());
        if (ids.last() != 0)
            storedIDs.append(ids.last());
    }
    readers->start([context, books, ids, storedIDs, wanted = std::move(wanted),
                    then = std::move(then)](AppDatabase* db) {
        QHash<qint64, AppBookRef> read;
        if (db)
            for (const AppBookRef& full : booksInOrder(*db, storedIDs))
                read.insert(full->resource()->id(), full);
        ThreadHandOver::invoke(
            context,
            [books, ids, read, wanted, then] {
                if (wanted && !wanted())
                    return;
                QList<AppBookRef> full;
                for (qsizetype i = 0; i < books.size(); ++i) {
                    if (ids.at(i) == 0)
                        full.append(books.at(i));
                    else if (const AppBookRef found = read.value(ids.at(i)))
                        full.append(found);
                }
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
