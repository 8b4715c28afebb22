#include "library/BookSortTexts.h"

#include "core/InParallel.h"
#include "core/VariantConversions.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBRangeReader.h"
#include "library/AppDatabase.h"

#include <QString>
#include <algorithm>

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

} // namespace

BookSortTexts BookSortTexts::readTitles(AppDatabase& db)
{
    BookSortTexts texts;
    const SQLiteConnectionRef connection = db.connection().connection();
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
