#pragma once
// The peer the library benchmarks race: plain prepared sqlite3 stepping a
// SELECT of whole "resource" rows, each row read into a struct of Qt values
// (what the library's own reading of a row at least costs). Header-only;
// the benchmark links SQLite itself.
#include <QByteArray>
#include <QString>
#include <sqlite3.h>
#include <vector>

struct PlainResourceRow {
    qint64 id = 0;
    QString uid, title, sort, type, genre, language, date;
    double rating = 0;
    qint64 status = 0;
    QString audience, rightsHolder;
    qint64 pictureID = 0;
};

inline QString plainTextColumn(sqlite3_stmt* s, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)), sqlite3_column_bytes(s, column));
}

// Steps sql (its "?" bound, in order, to texts) and reads every row; the
// number of rows, -1 when it cannot be prepared.
inline qint64 plainResourceRows(sqlite3* db, const char* sql, const std::vector<QByteArray>& texts = {})
{
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &select, nullptr) != SQLITE_OK)
        return -1;
    for (std::size_t i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(select, int(i + 1), texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
    std::vector<PlainResourceRow> rows;
    while (sqlite3_step(select) == SQLITE_ROW) {
        rows.push_back(PlainResourceRow{sqlite3_column_int64(select, 0), plainTextColumn(select, 1),
                                        plainTextColumn(select, 2), plainTextColumn(select, 3),
                                        plainTextColumn(select, 4), plainTextColumn(select, 5),
                                        plainTextColumn(select, 6), plainTextColumn(select, 7),
                                        sqlite3_column_double(select, 8), sqlite3_column_int64(select, 9),
                                        plainTextColumn(select, 10), plainTextColumn(select, 11),
                                        sqlite3_column_int64(select, 12)});
    }
    sqlite3_finalize(select);
    return qint64(rows.size());
}
