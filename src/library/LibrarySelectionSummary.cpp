#include "library/LibrarySelectionSummary.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/records/RecordValues.h"
#include "library/AppDatabase.h"

#include <QHash>
#include <QSet>

namespace {

// Each entry once, letter case ignored, in the order met.
struct OnceEach {
    QStringList entries;
    QSet<QString> seen;
    void add(const QString& entry)
    {
        const QString folded = entry.toCaseFolded();
        if (!seen.contains(folded)) {
            seen.insert(folded);
            entries.append(entry);
        }
    }
};

// One statement text per query: the slice is padded with NULLs (which match
// nothing), so that the connection keeps it prepared.
QString selectionStatement(const char* head, const char* tail)
{
    QString marks;
    marks.reserve(LibrarySelectionSummary::kIDsPerSlice * 2);
    for (qsizetype i = 0; i < LibrarySelectionSummary::kIDsPerSlice; ++i)
        marks += i == 0 ? QLatin1String("?") : QLatin1String(",?");
    return QLatin1String(head) + QStringLiteral(" IN (") + marks + QLatin1Char(')') + QLatin1String(tail);
}

} // namespace

std::optional<BookSelectionSummary> LibrarySelectionSummary::read(const QList<qint64>& ids,
                                                                  const std::atomic<bool>* stop,
                                                                  const std::function<void(qint64 done)>& progress)
{
    using ZNTDatabaseLib::SQLiteRecordSet;
    using ZNTDatabaseLib::SQLiteStatement;
    if (!mLibrary.isValid())
        return std::nullopt;
    const ZNTDatabaseLib::SQLiteConnectionRef connection = mLibrary.connection().connection();
    if (!connection)
        return std::nullopt;
    static const QString books = selectionStatement("SELECT id,type,rating FROM resource WHERE coalesce(title,'')<>'' AND id", "");
    static const QString annotations =
        selectionStatement("SELECT l.resourceID,a.role,a.content FROM resource_annotations_link l JOIN annotations a "
                           "ON a.id=l.annotationsID WHERE lower(a.role) IN ('kwd','note') AND l.resourceID",
                           " ORDER BY l.resourceID,l.id");
    static const QString formats =
        selectionStatement("SELECT resourceID,format FROM resourceFormat WHERE resourceID", " ORDER BY resourceID,id");

    BookSelectionSummary summary;
    OnceEach keywords;
    OnceEach notes;
    QList<std::pair<QString, qint64>>& formatCounts = summary.formats;
    QHash<QString, qsizetype> formatAt;              // a type's place in formatCounts
    bool typeShared = true;
    bool ratingShared = true;
    QSet<qint64> taken;

    // The ids of a slice, each once over the whole selection, in its order.
    QList<qint64> slice;
    qsizetype next = 0;
    qint64 looked = 0;
    while (next < ids.size()) {
        if (stop && stop->load())
            return std::nullopt;
        slice.clear();
        while (next < ids.size() && slice.size() < kIDsPerSlice) {
            const qint64 id = ids.at(next++);
            ++looked;
            if (id > 0 && !taken.contains(id)) {
                taken.insert(id);
                slice.append(id);
            }
        }
        if (slice.isEmpty())
            continue;
        QVariantList values;
        values.reserve(kIDsPerSlice);
        for (const qint64 id : std::as_const(slice))
            values.append(id);
        while (values.size() < kIDsPerSlice)
            values.append(QVariant());

        const auto walk = [&](const QString& sql, const std::function<void(const SQLiteRecordSet& row)>& each) {
            SQLiteStatement statement = connection->cachedStatement(sql);
            const std::shared_ptr<SQLiteRecordSet> rows = statement.isNull() ? nullptr : statement.select(values);
            if (!rows)
                return false;
            for (; !rows->atEnd(); rows->moveNext())
                each(*rows);
            const bool whole = rows->errorCode() == 0;
            rows->close();                           // the cached statement is free for the next slice
            return whole;
        };

        // The rows come in the database's order; the books go in the selection's.
        struct Row {
            QString type;
            double rating = 0;
            QStringList keywords, notes, formats;
        };
        QHash<qint64, Row> rows;
        rows.reserve(slice.size());
        bool ok = walk(books, [&](const SQLiteRecordSet& row) {
            Row& book = rows[RecordValues::integer(row.value(0))];
            book.type = RecordValues::text(row.value(1));
            book.rating = RecordValues::real(row.value(2));
        });
        ok = ok && walk(annotations, [&](const SQLiteRecordSet& row) {
            const auto found = rows.find(RecordValues::integer(row.value(0)));
            if (found == rows.end())
                return;
            const QString role = RecordValues::text(row.value(1));
            (role.compare(QLatin1String("kwd"), Qt::CaseInsensitive) == 0 ? found->keywords : found->notes)
                .append(RecordValues::text(row.value(2)));
        });
        ok = ok && walk(formats, [&](const SQLiteRecordSet& row) {
            const auto found = rows.find(RecordValues::integer(row.value(0)));
            if (found != rows.end())
                found->formats.append(RecordValues::text(row.value(1)));
        });
        if (!ok)
            return std::nullopt;

        for (const qint64 id : std::as_const(slice)) {
            const auto found = rows.constFind(id);
            if (found == rows.cend())
                continue;                            // rule 1
            const Row& book = *found;
            if (summary.ids.isEmpty()) {
                summary.type = book.type;
                summary.rating = book.rating;
            } else {
                typeShared = typeShared && book.type.compare(*summary.type, Qt::CaseInsensitive) == 0;
                ratingShared = ratingShared && book.rating == *summary.rating;
            }
            summary.ids.append(id);
            for (const QString& keyword : book.keywords)
                keywords.add(keyword);
            for (const QString& note : book.notes)
                notes.add(note);
            for (const QString& type : book.formats) {
                if (type == QLatin1String("???"))
                    continue;
                const auto at = formatAt.constFind(type);
                if (at == formatAt.cend()) {
                    formatAt.insert(type, formatCounts.size());
                    formatCounts.append({type, 1});
                } else {
                    ++formatCounts[*at].second;
                }
            }
        }
        if (progress)
            progress(looked);
    }
    if (!typeShared)
        summary.type.reset();
    if (!ratingShared)
        summary.rating.reset();
    summary.keywords = std::move(keywords.entries);
    summary.notes = std::move(notes.entries);
    return summary;
}
