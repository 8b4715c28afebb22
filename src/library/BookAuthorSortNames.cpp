#include "library/BookAuthorSortNames.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "library/AppDatabase.h"
#include "library/BookSortTexts.h"

#include <QString>
#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

using namespace ZNTDatabaseLib;

std::optional<LargeArray<BookAuthorSortNames::Link>> BookAuthorSortNames::readLinks(SQLiteConnection& connection)
{
    // A plain scan of the link table: the covering index (contributorID,
    // role, resourceID) lacks the authors' positions, and an ORDER BY here
    // would sort every link in a temporary B-tree. The links come nearly in
    // order (a book's links are written together), so ordering them here is
    // cheap. Values are read raw: no variant or row is made per link. Room
    // for every link is reserved from the largest link id, which SQLite
    // finds at once (unless the ids lie too far apart for it to tell).
    struct Row {
        qint64 book;
        qint64 position;                             // NULL first, as SQL orders it
        qint64 link;
        qint64 contributor;
    };
    LargeArray<Row> rows;
    if (const SQLiteRecordSetRef largest = connection.select(QStringLiteral("SELECT max(id) FROM resource_contributor_link"));
        largest && !largest->atEnd()) {
        const qint64 links = largest->raw(0).integer + 1;
        if (links > 0 && links <= BookSortTexts::kMostReserved)
            rows.reserve(size_t(links));
    }
    const SQLiteRecordSetRef links = connection.select(QStringLiteral(
        "SELECT resourceID, contributorIndexInList, id, contributorID FROM resource_contributor_link"
        " WHERE role = 'aut'"));
    if (!links)
        return std::nullopt;
    for (; !links->atEnd(); links->moveNext()) {
        SQLiteRecordSet::Raw raw[4];
        if (!links->rawRow(raw, 4))
            break;
        rows.push_back(Row{raw[0].integer,
                           raw[1].kind == SQLiteRecordSet::Raw::Null ? std::numeric_limits<qint64>::min() : raw[1].integer,
                           raw[2].integer, raw[3].integer});
    }
    if (links->errorCode() != 0)
        return std::nullopt;
    const auto before = [](const Row& a, const Row& b) {
        return std::tie(a.book, a.position, a.link) < std::tie(b.book, b.position, b.link);
    };
    if (!std::is_sorted(rows.cbegin(), rows.cend(), before))
        std::sort(rows.begin(), rows.end(), before);
    LargeArray<Link> ordered;
    ordered.reserve(rows.size());
    for (const Row& row : rows)
        ordered.push_back({row.book, row.contributor});
    return ordered;
}

BookAuthorSortNames BookAuthorSortNames::read(AppDatabase& db)
{
    BookAuthorSortNames authors;
    const SQLiteConnectionRef connection = db.connection();
    if (!connection)
        return authors;
    std::optional<LargeArray<Link>> read = readLinks(*connection);
    if (!read)
        return authors;
    const LargeArray<Link>& rows = *read;
    qint64 largestContributor = 0;
    for (const Link& link : rows)
        largestContributor = std::max(largestContributor, link.contributor);

    // Each contributor takes a place at its first link.
    ValuesById placeOf(largestContributor, rows.size());
    quint32 places = 0;
    authors.mPlaces.reserve(rows.size());
    for (size_t at = 0; at < rows.size(); ++at) {
        if (at > 0 && rows[at].book != rows[at - 1].book)
            authors.mStarts.push_back(quint32(at));
        if (at == 0 || rows[at].book != rows[at - 1].book)
            authors.mBooks.push_back(rows[at].book);
        quint32 place = placeOf.value(rows[at].contributor);
        if (place == ValuesById::kNone) {
            place = places++;
            placeOf.set(rows[at].contributor, place);
        }
        authors.mPlaces.push_back(place);
    }
    authors.mStarts.push_back(quint32(rows.size()));
    read.reset();

    // The names of those contributors only: the others are passed over
    // without being decoded.
    authors.mNameStarts.assign(places, 0);
    authors.mNameSizes.assign(places, 0);
    const SQLiteRecordSetRef names = connection->select(QStringLiteral("SELECT id, name, sort FROM contributor"));
    if (!names)
        return {};
    for (; !names->atEnd(); names->moveNext()) {
        SQLiteRecordSet::Raw raw[3];
        if (!names->rawRow(raw, 3))
            break;
        const quint32 place = placeOf.value(raw[0].integer);
        if (place == ValuesById::kNone)
            continue;
        const size_t start = authors.mUnits.size();
        BookSortTexts::appendUtf8(authors.mUnits, raw[2].bytes.isEmpty() ? raw[1].bytes : raw[2].bytes);
        authors.mNameStarts[place] = start;
        authors.mNameSizes[place] = quint32(authors.mUnits.size() - start);
    }
    if (names->errorCode() != 0)
        return {};
    if (!authors.mBooks.empty() && authors.mBooks.size() < size_t(ValuesById::kNone)) {
        authors.mBookAt = ValuesById(authors.mBooks.back(), authors.mBooks.size());
        for (size_t at = 0; at < authors.mBooks.size(); ++at)
            authors.mBookAt.set(authors.mBooks[at], quint32(at));
    }
    return authors;
}

std::span<const quint32> BookAuthorSortNames::authorsOf(qint64 book) const
{
    const quint32 at = mBookAt.value(book);
    if (at == ValuesById::kNone)
        return {};
    return std::span<const quint32>(mPlaces.data() + mStarts[at], mStarts[at + 1] - mStarts[at]);
}
