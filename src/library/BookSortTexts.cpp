#include "library/BookSortTexts.h"

#include "core/InParallel.h"
#include "core/TextCollation.h"
#include "core/VariantConversions.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBRangeReader.h"
#include "library/AppDatabase.h"
#include "library/LibrarySortKeys.h"

#include <QSet>
#include <QString>
#include <algorithm>
#include <cstring>
#include <string>

using namespace ZNTDatabaseLib;

namespace {

// The titles of a run of rows: ids, texts side by side, the end of each.
struct TitlesRead {
    LargeArray<qint64> ids;
    LargeArray<qsizetype> ends;                      // of text i in units
    LargeArray<char16_t> units;
};

// Appends the rows sql reads (id, title) to read; false when it fails.
// Values are read raw and decoded straight into the one buffer.
bool appendTitles(SQLiteConnection& connection, const QString& sql, const QVariantList& bounds, TitlesRead& read)
{
    const SQLiteRecordSetRef rows = connection.select(sql, bounds);
    if (!rows)
        return false;
    for (; !rows->atEnd(); rows->moveNext()) {
        SQLiteRecordSet::Raw raw[2];
        if (!rows->rawRow(raw, 2))
            break;
        read.ids.push_back(raw[0].integer);
        switch (raw[1].kind) {
        case SQLiteRecordSet::Raw::Null: break;
        case SQLiteRecordSet::Raw::Text: BookSortTexts::appendUtf8(read.units, raw[1].bytes); break;
        default: {
            const QString shown = variantText(rows->value(1));
            read.units.insert(read.units.end(), shown.utf16(), shown.utf16() + shown.size());
            break;
        }
        }
        read.ends.push_back(qsizetype(read.units.size()));
    }
    return rows->errorCode() == 0;
}

// The collator's part of a stored or made sort key (TextCollation::sortKey):
// its bytes up to and with the zero byte that ends them. Such parts compare
// as bytes in the collation's order, the shorter first on a common prefix,
// and are equal for texts the collation finds equal.
QByteArrayView collatorPart(QByteArrayView key)
{
    const void* end = key.isEmpty() ? nullptr : std::memchr(key.data(), 0, size_t(key.size()));
    return end ? key.first(static_cast<const char*>(end) - key.data() + 1) : key;
}

int compareParts(QByteArrayView a, QByteArrayView b)
{
    const int common = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
    if (common != 0)
        return common;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Gives ranks in order: 0 for an empty text, the next number for each text
// after one it differs from.
class Ranker {
public:
    void add(qint64 id, QByteArrayView part)
    {
        mIds.push_back(id);
        if (part.isEmpty()) {
            mRanks.push_back(0);
            return;
        }
        if (mRank == 0 || compareParts(part, QByteArrayView(mLast.data(), qsizetype(mLast.size()))) != 0) {
            ++mRank;
            mLast.assign(part.data(), size_t(part.size()));
        }
        mRanks.push_back(mRank);
    }
    ValuesById values() const
    {
        const qint64 largest = mIds.empty() ? -1 : *std::max_element(mIds.cbegin(), mIds.cend());
        ValuesById ranks(largest, mIds.size());
        for (size_t at = 0; at < mIds.size(); ++at)
            ranks.set(mIds[at], mRanks[at]);
        return ranks;
    }

private:
    LargeArray<qint64> mIds;
    LargeArray<quint32> mRanks;
    quint32 mRank = 0;
    std::string mLast;                               // the collator's part of the last text ranked
};

} // namespace

std::optional<ValuesById> BookSortTexts::readTitleRanks(AppDatabase& db)
{
    const SQLiteConnectionRef connection = db.connection().sqlite();
    if (!connection)
        return std::nullopt;
    // One snapshot for the check and both reads.
    SQLiteConnection::Savepoint frame(*connection);
    if (!frame.isActive() || !LibrarySortKeys(*connection).areCurrent())
        return std::nullopt;
    // The books whose stored key is not their title's (another sort text,
    // none) or whose title is empty: keyed here, in the keys' order. Most
    // books have none of these.
    struct Own {
        qint64 id;
        QByteArray key;                              // the collator's part only; empty for an empty title
    };
    std::vector<Own> own;
    QSet<qint64> ownIds;
    {
        const SQLiteRecordSetRef rows = connection->select(
            QStringLiteral("SELECT id, title FROM resource WHERE sort IS NOT title OR title = ''"));
        if (!rows)
            return std::nullopt;
        for (; !rows->atEnd(); rows->moveNext()) {
            const QString title = variantText(rows->value(1));
            QByteArray key;
            if (!title.isEmpty()) {
                key = TextCollation::sortKey(title);
                if (key.isEmpty())
                    return std::nullopt;
                key.truncate(collatorPart(key).size());
            }
            own.push_back({rows->value(0).toLongLong(), std::move(key)});
            ownIds.insert(own.back().id);
        }
        if (rows->errorCode() != 0)
            return std::nullopt;
    }
    std::stable_sort(own.begin(), own.end(), [](const Own& a, const Own& b) { return compareParts(a.key, b.key) < 0; });
    // Every other book in the order of its key, the own ones merged in
    // before the first key that sorts after theirs.
    Ranker ranker;
    auto next = own.cbegin();
    const SQLiteRecordSetRef rows =
        connection->select(QStringLiteral("SELECT id, sortKey FROM resource_sort_key ORDER BY sortKey, id"));
    if (!rows)
        return std::nullopt;
    for (; !rows->atEnd(); rows->moveNext()) {
        SQLiteRecordSet::Raw raw[2];
        if (!rows->rawRow(raw, 2))
            break;
        if (!ownIds.isEmpty() && ownIds.contains(raw[0].integer))
            continue;
        const QByteArrayView part = collatorPart(raw[1].bytes);
        for (; next != own.cend() && compareParts(next->key, part) < 0; ++next)
            ranker.add(next->id, next->key);
        ranker.add(raw[0].integer, part);
    }
    if (rows->errorCode() != 0)
        return std::nullopt;
    for (; next != own.cend(); ++next)
        ranker.add(next->id, next->key);
    frame.release();
    return ranker.values();
}

BookSortTexts BookSortTexts::readTitles(AppDatabase& db)
{
    BookSortTexts texts;
    const SQLiteConnectionRef connection = db.connection().sqlite();
    if (!connection)
        return texts;
    // The table in rowid order: no sort. A large one is read in row-id
    // ranges at once (ZNTDBRangeReader::readTable), joined in the ranges'
    // order, with room for every book reserved ahead.
    static const QString titles = QStringLiteral("SELECT id, title FROM resource ORDER BY id");
    static const QString titlesInRange = QStringLiteral("SELECT id, title FROM resource WHERE id BETWEEN ? AND ? ORDER BY id");
    std::optional<std::vector<TitlesRead>> read = ZNTDBRangeReader::readTable<TitlesRead>(
        *connection, QStringLiteral("resource"), kMostReserved,
        [](SQLiteConnection& own, const QVariantList& bounds, TitlesRead& part, qint64 room) {
            part.ids.reserve(size_t(room));
            part.ends.reserve(size_t(room));
            return appendTitles(own, bounds.isEmpty() ? titles : titlesInRange, bounds, part);
        });
    if (!read)
        return texts;
    std::vector<TitlesRead>& ranges = *read;
    // The ranges side by side, each copied on a thread of its own.
    std::vector<size_t> firstRow(ranges.size() + 1, 0);
    std::vector<size_t> firstUnit(ranges.size() + 1, 0);
    for (size_t range = 0; range < ranges.size(); ++range) {
        firstRow[range + 1] = firstRow[range] + ranges[range].ids.size();
        firstUnit[range + 1] = firstUnit[range] + ranges[range].units.size();
    }
    texts.mIds.resize(firstRow.back());
    texts.mStarts.resize(firstRow.back() + 1);
    texts.mUnits.resize(firstUnit.back());
    InParallel::run(int(ranges.size()), [&](int part) {
        const TitlesRead& range = ranges[size_t(part)];
        std::copy(range.ids.cbegin(), range.ids.cend(), texts.mIds.begin() + qsizetype(firstRow[size_t(part)]));
        std::copy(range.units.cbegin(), range.units.cend(), texts.mUnits.begin() + qsizetype(firstUnit[size_t(part)]));
        qsizetype* starts = texts.mStarts.data() + firstRow[size_t(part)] + 1;
        for (const qsizetype end : range.ends)
            *starts++ = end + qsizetype(firstUnit[size_t(part)]);
    });
    texts.pp_index();
    return texts;
}

void BookSortTexts::appendUtf8(LargeArray<char16_t>& units, QByteArrayView utf8)
{
    // Most texts are ASCII: copied unit by unit, the rest decoded as any
    // stored text is.
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    qsizetype ascii = 0;
    while (ascii < utf8.size() && in[ascii] < 0x80)
        ++ascii;
    if (ascii == utf8.size()) {
        units.insert(units.end(), in, in + ascii);
    } else {
        const QString decoded = QString::fromUtf8(utf8);
        units.insert(units.end(), decoded.utf16(), decoded.utf16() + decoded.size());
    }
}

void BookSortTexts::pp_index()
{
    if (mIds.empty() || mIds.size() >= size_t(ValuesById::kNone))
        return;
    mPositionOfId = ValuesById(mIds.back(), mIds.size());
    for (size_t at = 0; at < mIds.size(); ++at)
        mPositionOfId.set(mIds[at], quint32(at));
}

qsizetype BookSortTexts::find(qint64 id) const
{
    const quint32 at = mPositionOfId.value(id);
    return at == ValuesById::kNone ? -1 : qsizetype(at);
}
