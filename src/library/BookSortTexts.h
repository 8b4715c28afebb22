#pragma once
// BookSortTexts: one text per book of a library, read for sorting a long
// list by it: every book's id and its stored title, in plain arrays (the
// texts side by side in one UTF-16 buffer), with no object or hash entry
// per book. A million titles read in one pass over the book table.
//
//   const BookSortTexts titles = BookSortTexts::readTitles(db);
//   const qsizetype at = titles.find(id);          // -1: no such book
//   QStringView title = at < 0 ? QStringView() : titles.text(at);
//
// Read on the thread that uses the connection; the result is a plain value,
// usable on any thread once read. A failed read answers no books.

#include "core/LargeArrayAllocator.h"
#include "core/ValuesById.h"

#include <QByteArrayView>
#include <QStringView>
#include <QtGlobal>
#include <optional>
#include <vector>

class AppDatabase;

class BookSortTexts {
public:
    // Each book's title as stored (none, or NULL, as an empty text).
    static BookSortTexts readTitles(AppDatabase& db);
    // The rank of each book's title by id, as TextCollation::ranks gives
    // the titles' texts (an empty title 0, titles that compare equal the
    // same rank, ranks rising with the titles' order; not dense): read from
    // the stored sort keys (LibrarySortKeys) for every book whose sort text
    // is its title, walking their index, so that no collation key is made
    // for them; the other titles are keyed here and merged in. A million
    // books ranked in two passes over the file. None when the stored keys
    // do not order (LibrarySortKeys::areCurrent) or a read fails: the
    // caller then ranks the titles of readTitles itself.
    static std::optional<ValuesById> readTitleRanks(AppDatabase& db);

    qsizetype count() const { return qsizetype(mIds.size()); }
    qint64 id(qsizetype at) const { return mIds[size_t(at)]; }
    QStringView text(qsizetype at) const
    {
        return QStringView(mUnits.data() + mStarts[size_t(at)], mStarts[size_t(at) + 1] - mStarts[size_t(at)]);
    }
    // The position of a book; -1 when the library has none of that id.
    qsizetype find(qint64 id) const;

    // The most rows a reader reserves room for ahead, from a largest id.
    static constexpr qint64 kMostReserved = qint64(1) << 24;

    // UTF-8 bytes as read from the library, appended as UTF-16 units.
    static void appendUtf8(LargeArray<char16_t>& units, QByteArrayView utf8);

private:
    void pp_index();

    LargeArray<qint64> mIds;                         // ascending
    LargeArray<qsizetype> mStarts{0};               // text i: mUnits[mStarts[i] .. mStarts[i + 1])
    LargeArray<char16_t> mUnits;
    ValuesById mPositionOfId{-1, 0};
};
