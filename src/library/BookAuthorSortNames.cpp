#include "library/BookAuthorSortNames.h"

#include "core/InParallel.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBRangeReader.h"
#include "library/AppDatabase.h"
#include "library/BookSortTexts.h"

#include <QString>
#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

using namespace ZNTDatabaseLib;

namespace {

// One author link as read: the book, the author's position (NULL first, as
// SQL orders it), the link's own id, the contributor.
struct AuthorLinkRow {
    qint64 book;
    qint64 position;
    qint64 link;
    qint64 contributor;
};

constexpr qsizetype kLinksPerSortPart = 65536;       // fewer are sorted on the calling thread alone

bool authorLinkBefore(const AuthorLinkRow& a, const AuthorLinkRow& b)
{
    return std::tie(a.book, a.position, a.link) < std::tie(b.book, b.position, b.link);
}

// Appends the links sql reads to rows, their values read raw (no variant or
// row per link); false when the statement fails.
bool appendAuthorLinkRows(SQLiteConnection& connection, const QString& sql, const QVariantList& bounds,
                          LargeArray<AuthorLinkRow>& rows)
{
    const SQLiteRecordSetRef links = connection.select(sql, bounds);
    if (!links)
        return false;
    for (; !links->atEnd(); links->moveNext()) {
        SQLiteRecordSet::Raw raw[4];
        if (!links->rawRow(raw, 4))
            break;
        rows.push_back(AuthorLinkRow{raw[0].integer,
                                     raw[1].kind == SQLiteRecordSet::Raw::Null ? std::numeric_limits<qint64>::min()
                                                                                : raw[1].integer,
                                     raw[2].integer, raw[3].integer});
    }
    return links->errorCode() == 0;
}

} // namespace

std::optional<LargeArray<BookAuthorSortNames::Link>> BookAuthorSortNames::readLinks(SQLiteConnection& connection)
{
    // A plain scan of the link table: the covering index (contributorID,
    // role, resourceID) lacks the authors' positions, and an ORDER BY here
    // would sort every link in a temporary B-tree. A large table is read in
    // row-id ranges at once (ZNTDBRangeReader::readTable), the ranges in
    // their order: the links as one scan gives them.
    static const QString links = QStringLiteral(
        "SELECT resourceID, contributorIndexInList, id, contributorID FROM resource_contributor_link WHERE role = 'aut'");
    static const QString linksInRange = links + QStringLiteral(" AND rowid BETWEEN ? AND ?");
    std::optional<std::vector<LargeArray<AuthorLinkRow>>> read = ZNTDBRangeReader::readTable<LargeArray<AuthorLinkRow>>(
        connection, QStringLiteral("resource_contributor_link"), BookSortTexts::kMostReserved,
        [](SQLiteConnection& own, const QVariantList& bounds, LargeArray<AuthorLinkRow>& part, qint64 room) {
            part.reserve(size_t(room));
            return appendAuthorLinkRows(own, bounds.isEmpty() ? links : linksInRange, bounds, part);
        });
    if (!read)
        return std::nullopt;
    std::vector<LargeArray<AuthorLinkRow>>& ranges = *read;
    // The links come nearly in order (a book's links are written
    // together): put in order only when they are not. Each range is looked
    // at and copied on a thread of its own.
    const int parts = int(ranges.size());
    std::vector<char> sorted(ranges.size(), 0);
    InParallel::run(parts, [&](int part) {
        sorted[size_t(part)] = std::is_sorted(ranges[size_t(part)].cbegin(), ranges[size_t(part)].cend(), authorLinkBefore);
    });
    bool inOrder = std::all_of(sorted.cbegin(), sorted.cend(), [](char s) { return s != 0; });
    const AuthorLinkRow* last = nullptr;
    for (const LargeArray<AuthorLinkRow>& range : ranges) {
        if (range.empty())
            continue;
        inOrder = inOrder && (!last || !authorLinkBefore(range.front(), *last));
        last = &range.back();
    }
    if (!inOrder) {
        for (size_t range = 1; range < ranges.size(); ++range) {
            ranges.front().insert(ranges.front().end(), ranges[range].cbegin(), ranges[range].cend());
            LargeArray<AuthorLinkRow>().swap(ranges[range]);
        }
        ranges.resize(1);
        // Every link differs by its id: one order, whichever sort.
        InParallel::sort(ranges.front().data(), qsizetype(ranges.front().size()), kLinksPerSortPart, authorLinkBefore);
    }
    std::vector<size_t> starts(ranges.size() + 1, 0);
    for (size_t range = 0; range < ranges.size(); ++range)
        starts[range + 1] = starts[range] + ranges[range].size();
    LargeArray<Link> ordered(starts.back());
    InParallel::run(int(ranges.size()), [&](int part) {
        Link* to = ordered.data() + starts[size_t(part)];
        for (const AuthorLinkRow& row : ranges[size_t(part)])
            *to++ = Link{row.book, row.contributor};
    });
    return ordered;
}

BookAuthorSortNames BookAuthorSortNames::read(AppDatabase& db)
{
    BookAuthorSortNames authors;
    const SQLiteConnectionRef connection = db.connection().sqlite();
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
