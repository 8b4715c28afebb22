#include "library/BookTitleOrder.h"

#include "core/TextCollation.h"
#include "core/VariantConversions.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "library/AppDatabase.h"

#include <QStringView>
#include <vector>

using namespace ZNTDatabaseLib;

QList<qint64> BookTitleOrder::ofGenre(AppDatabase& db, const QString& genre)
{
    if (genre.isEmpty())
        return {};
    // The selection and the order of the rows as the book lists read them:
    // equal sort titles then keep the same places.
    return p_read(db, QStringLiteral("SELECT id, sort FROM resource WHERE genre= ? ORDER BY sort ASC"), {genre});
}

QList<qint64> BookTitleOrder::withoutGenre(AppDatabase& db)
{
    return p_read(db, QStringLiteral("SELECT id, sort FROM resource WHERE genre IS NULL OR genre='' ORDER BY sort ASC"),
                  {});
}

QList<qint64> BookTitleOrder::p_read(AppDatabase& db, const QString& sql, const QVariantList& values)
{
    const SQLiteConnectionRef connection = db.connection().sqlite();
    if (!connection)
        return {};
    const SQLiteRecordSetRef rows = connection->select(sql, values);
    if (!rows)
        return {};
    // The sort titles decoded side by side into one buffer (the UTF-16 of a
    // text has at most as many units as its UTF-8 has bytes), a value that
    // is no text as the rows show it.
    std::vector<qint64> ids;
    std::vector<qsizetype> starts{0};
    std::vector<char16_t> units;
    for (; !rows->atEnd(); rows->moveNext()) {
        SQLiteRecordSet::Raw raw[2];
        if (!rows->rawRow(raw, 2))
            break;
        ids.push_back(raw[0].integer);
        if (raw[1].kind == SQLiteRecordSet::Raw::Text) {
            const size_t at = units.size();
            units.resize(at + size_t(raw[1].bytes.size()));
            units.resize(at + size_t(TextCollation::decodeUtf8(raw[1].bytes, units.data() + at)));
        } else if (raw[1].kind != SQLiteRecordSet::Raw::Null) {
            const QString shown = variantText(rows->value(1));
            units.insert(units.end(), shown.utf16(), shown.utf16() + shown.size());
        }
        starts.push_back(qsizetype(units.size()));
    }
    if (rows->errorCode() != 0)
        return {};
    std::vector<QStringView> texts(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        texts[i] = QStringView(units.data() + starts[i], starts[i + 1] - starts[i]);
    QList<qint64> ordered;
    ordered.reserve(qsizetype(ids.size()));
    for (const qsizetype at : TextCollation::order(texts, Qt::AscendingOrder))
        ordered.append(ids[size_t(at)]);
    return ordered;
}
