#pragma once
// BookTitleOrder: the ids of a genre's books, or of the books without a
// genre, in the order every list shows them by sort title: the same order
// as the lists of AppDatabase (listOfBooksForCategories,
// listOfBooksWithoutGenre), read from the two columns it needs. No book is
// made: a genre of a few hundred thousand books is ordered in a fraction
// of a second.
//
//   const QList<qint64> ids = BookTitleOrder::ofGenre(db, QStringLiteral("History"));
//
// Read on the thread that uses the connection. A failed read, or an empty
// genre name, answers no ids.

#include <QList>
#include <QString>
#include <QVariantList>

class AppDatabase;

class BookTitleOrder {
public:
    // The books whose genre is exactly `genre`.
    static QList<qint64> ofGenre(AppDatabase& db, const QString& genre);
    // The books whose genre is NULL or empty.
    static QList<qint64> withoutGenre(AppDatabase& db);

private:
    static QList<qint64> p_read(AppDatabase& db, const QString& sql, const QVariantList& values);
};
