#pragma once
// BookAuthorSortNames: the authors of every book of a library, read for
// sorting a long list by them, in plain arrays: each book's authors in their
// order as places of contributors, and the text each of those contributors
// sorts by (its stored sort form, "Marsh, Helena", else its name), side by
// side in one UTF-16 buffer. Only contributors linked to a book as authors
// have a place; no object or hash entry per book or per name.
//
//   const BookAuthorSortNames authors = BookAuthorSortNames::read(db);
//   for (const quint32 place : authors.authorsOf(id))   // empty: no authors, or no such book
//       use(authors.sortName(place));
//
// Read on the thread that uses the connection; the result is a plain value,
// usable on any thread once read. A failed read answers no books.

#include "core/LargeArrayAllocator.h"
#include "core/ValuesById.h"

#include <QStringView>
#include <QtGlobal>
#include <optional>
#include <span>
#include <vector>

class AppDatabase;
namespace ZNTDatabaseLib {
class SQLiteConnection;
}

class BookAuthorSortNames {
public:
    static BookAuthorSortNames read(AppDatabase& db);

    // Every author link of the library: by book id, then in the authors'
    // order (by position, none first, then as written). None on a failed read.
    struct Link {
        qint64 book = 0;
        qint64 contributor = 0;
    };
    static std::optional<LargeArray<Link>> readLinks(ZNTDatabaseLib::SQLiteConnection& connection);

    // The places of a book's authors, in the authors' order.
    std::span<const quint32> authorsOf(qint64 book) const;
    // Contributors with a place: 0 to contributorCount() - 1.
    qsizetype contributorCount() const { return qsizetype(mNameStarts.size()); }
    // What the contributor at place sorts by; empty when its row is missing.
    QStringView sortName(quint32 place) const
    {
        return QStringView(mUnits.data() + mNameStarts[place], mNameSizes[place]);
    }
    size_t linkCount() const { return mPlaces.size(); }

private:
    LargeArray<qint64> mBooks;                       // ascending, each with at least one author
    LargeArray<quint32> mStarts{0};                  // book i's authors: mPlaces[mStarts[i] .. mStarts[i + 1])
    LargeArray<quint32> mPlaces;
    ValuesById mBookAt{-1, 0};
    LargeArray<size_t> mNameStarts;                  // by place, into mUnits
    LargeArray<quint32> mNameSizes;
    LargeArray<char16_t> mUnits;
};
