#include "library/BookSortTexts.h"

#include "core/VariantConversions.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "library/AppDatabase.h"

#include <QString>
#include <algorithm>

using namespace ZNTDatabaseLib;

BookSortTexts BookSortTexts::readTitles(AppDatabase& db)
{
    BookSortTexts texts;
    const SQLiteConnectionRef connection = db.connection();
    if (!connection)
        return texts;
    // Room for every book, from the largest id (SQLite finds it at once),
    // unless the ids lie too far apart for it to tell.
    if (const SQLiteRecordSetRef largest = connection->select(QStringLiteral("SELECT max(id) FROM resource"));
        largest && !largest->atEnd()) {
        const qint64 books = largest->raw(0).integer + 1;
        if (books > 0 && books <= kMostReserved) {
            texts.mIds.reserve(size_t(books));
            texts.mStarts.reserve(size_t(books) + 1);
        }
    }
    // The table in rowid order: no sort. Values are read raw and decoded
    // straight into the one buffer.
    const SQLiteRecordSetRef rows = connection->select(QStringLiteral("SELECT id, title FROM resource ORDER BY id"));
    if (!rows)
        return texts;
    for (; !rows->atEnd(); rows->moveNext()) {
        SQLiteRecordSet::Raw raw[2];
        if (!rows->rawRow(raw, 2))
            break;
        texts.mIds.push_back(raw[0].integer);
        switch (raw[1].kind) {
        case SQLiteRecordSet::Raw::Null: break;
        case SQLiteRecordSet::Raw::Text: appendUtf8(texts.mUnits, raw[1].bytes); break;
        default: {
            const QString shown = variantText(rows->value(1));
            texts.mUnits.insert(texts.mUnits.end(), shown.utf16(), shown.utf16() + shown.size());
            break;
        }
        }
        texts.mStarts.push_back(qsizetype(texts.mUnits.size()));
    }
    if (rows->errorCode() != 0)
        return {};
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
