#include "library/LibrarySelectionSummary.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/SQLiteStatement.h"
#include "database/records/RecordValues.h"
#include "library/AppDatabase.h"
#include "library/GrownPageCache.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <limits>
#include <vector>

using ZNTDatabaseLib::kIDsPerStatement;
using ZNTDatabaseLib::SQLiteRecordSet;
using ZNTDatabaseLib::SQLiteStatement;

namespace {

// Each entry once, letter case ignored, in the order met (the rows met
// already are left out by the caller: most books share them).
struct OnceEach {
    QStringList entries;
    QSet<QString> seen;                              // folded
    void add(const QString& entry)
    {
        const QString folded = entry.toCaseFolded();
        if (!seen.contains(folded)) {
            seen.insert(folded);
            entries.append(entry);
        }
    }
};

// One statement text per query: a slice is padded with NULLs (which match
// nothing), so that the connection keeps it prepared.
QString sliceStatement(const QString& head, const char* tail = "")
{
    QString marks;
    marks.reserve(kIDsPerStatement * 2);
    for (qsizetype i = 0; i < kIDsPerStatement; ++i)
        marks += i == 0 ? QLatin1String("?") : QLatin1String(",?");
    return head + QStringLiteral(" IN (") + marks + QLatin1Char(')') + QLatin1String(tail);
}

QVariantList paddedSlice(const QList<qint64>& ids)
{
    QVariantList values;
    values.reserve(kIDsPerStatement);
    for (const qint64 id : ids)
        values.append(id);
    while (values.size() < kIDsPerStatement)
        values.append(QVariant());
    return values;
}

// The columns read of the rows, and what is made of them.
constexpr const char* kBookColumns = "SELECT id,type,rating FROM resource WHERE coalesce(title,'')<>''";
constexpr const char* kLinkColumns = "SELECT resourceID,annotationsID FROM resource_annotations_link";
constexpr const char* kTextColumns = "SELECT id,role,content FROM annotations";
constexpr const char* kTextRoles = "lower(role) IN ('kwd','note')";
constexpr const char* kFormatColumns = "SELECT resourceID,format FROM resourceFormat";

// A few distinct texts that many rows share (types, formats): each kept
// once, a row's text looked up by its bytes, with no text made for it.
struct SharedTexts {
    QList<QString> texts;
    QHash<QByteArray, int> at;                       // by UTF-8 bytes
    int of(const SQLiteRecordSet& row, int column)
    {
        const SQLiteRecordSet::Raw raw = row.raw(column);
        if (raw.kind != SQLiteRecordSet::Raw::Text)
            return add(RecordValues::text(row.value(column)));
        // fromRawData: the look-up copies nothing; a new text's key is copied.
        const QByteArray bytes = QByteArray::fromRawData(raw.bytes.data(), raw.bytes.size());
        if (const auto found = at.constFind(bytes); found != at.cend())
            return *found;
        // Bytes not met before may still read as a text met before (ill-formed
        // UTF-8 reads as replacement characters): one text, both its keys.
        const int index = add(QString::fromUtf8(raw.bytes));
        at.insert(QByteArray(raw.bytes.data(), raw.bytes.size()), index);
        return index;
    }
    int add(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        if (const auto found = at.constFind(bytes); found != at.cend())
            return *found;
        texts.append(text);
        at.insert(bytes, int(texts.size() - 1));
        return int(texts.size() - 1);
    }
};

// A column's integer and double as stored, with no value made for them.
qint64 integerAt(const SQLiteRecordSet& row, int column)
{
    const SQLiteRecordSet::Raw raw = row.raw(column);
    return raw.kind == SQLiteRecordSet::Raw::Integer ? raw.integer : RecordValues::integer(row.value(column));
}

double realAt(const SQLiteRecordSet& row, int column)
{
    const SQLiteRecordSet::Raw raw = row.raw(column);
    switch (raw.kind) {
    case SQLiteRecordSet::Raw::Real:
        return raw.real;
    case SQLiteRecordSet::Raw::Integer:
        return double(raw.integer);
    case SQLiteRecordSet::Raw::Null:
        return 0;
    default:
        return RecordValues::real(row.value(column));
    }
}

} // namespace

// What one book of the selection holds, and the annotation rows read. A
// book keeps its texts as places in the shared lists and its few links
// inline: a hundred thousand books then cost no allocation each, made and
// freed.
struct LibrarySelectionSummary::Reading {
    struct Book {
        bool found = false;                          // a row with a title
        int type = -1;                               // in types
        double rating = 0;
        QVarLengthArray<qint64, 4> annotations;      // in stored order
        QVarLengthArray<int, 2> formats;             // in formatNames
    };
    struct Text {
        bool keyword = false;                        // else a note
        QString content;
        bool met = false;                            // by a book summed up
    };
    QList<qint64> order;                             // the selection's ids, each once
    std::vector<Book> books;                         // of order, at its places
    // A book's place by its id: a library's ids are mostly close together,
    // so most selections index an array from their lowest id (a hash of a
    // hundred thousand ids costs more than the rows' reading); ids spread
    // wide go to a hash.
    qint64 lowest = 0;
    std::vector<qint32> placePlusOne;                // by id - lowest; 0: not in the selection
    QHash<qint64, qsizetype> placeOf;                // by id, when the ids are spread wide
    Book* book(qint64 id)
    {
        if (!placePlusOne.empty()) {
            const quint64 at = quint64(id - lowest);
            return at < placePlusOne.size() && placePlusOne[at] ? &books[size_t(placePlusOne[at] - 1)] : nullptr;
        }
        const auto found = placeOf.constFind(id);
        return found == placeOf.cend() ? nullptr : &books[size_t(*found)];
    }
    // order made of ids (each once, the positive ones), and the places.
    void place(const QList<qint64>& ids)
    {
        qint64 low = std::numeric_limits<qint64>::max();
        qint64 high = 0;
        for (const qint64 id : ids) {
            if (id > 0) {
                low = std::min(low, id);
                high = std::max(high, id);
            }
        }
        order.reserve(ids.size());
        if (high > 0 && quint64(high - low) < quint64(ids.size()) * 4 + 4096) {
            lowest = low;
            placePlusOne.assign(size_t(high - low + 1), 0);
            for (const qint64 id : ids) {
                if (id <= 0)
                    continue;
                qint32& at = placePlusOne[size_t(id - low)];
                if (at == 0) {
                    order.append(id);
                    at = qint32(order.size());
                }
            }
        } else {
            placeOf.reserve(ids.size());
            for (const qint64 id : ids) {
                if (id > 0 && !placeOf.contains(id)) {
                    placeOf.insert(id, order.size());
                    order.append(id);
                }
            }
        }
        books.resize(size_t(order.size()));
    }
    QHash<qint64, Text> texts;                       // the keyword and note rows, by id
    SharedTexts types;
    SharedTexts formatNames;
    std::shared_ptr<ZNTDatabaseLib::SQLiteConnection> connection;
    const std::atomic<bool>* stop = nullptr;

    bool stopped() const { return stop && stop->load(); }

    // Every row of sql (values bound) handed to each; false when it failed.
    bool walk(const QString& sql, const QVariantList& values, const std::function<void(const SQLiteRecordSet& row)>& each)
    {
        SQLiteStatement statement = connection->cachedStatement(sql);
        const std::shared_ptr<SQLiteRecordSet> rows = statement.isNull() ? nullptr : statement.select(values);
        if (!rows)
            return false;
        qint64 walked = 0;
        for (; !rows->atEnd(); rows->moveNext()) {
            // A whole table is long: a stop is looked at as it goes.
            if (++walked % 8192 == 0 && stopped())
                break;
            each(*rows);
        }
        const bool whole = rows->errorCode() == 0 && !stopped();
        rows->close();                               // the cached statement is free for the next use
        return whole;
    }
    void takeBook(const SQLiteRecordSet& row)
    {
        Book* const found = book(integerAt(row, 0));
        if (!found)
            return;
        found->found = true;
        found->type = types.of(row, 1);
        found->rating = realAt(row, 2);
    }
    // A link to a row that is no keyword or note (or is gone) links nothing.
    void takeLink(const SQLiteRecordSet& row)
    {
        const qint64 text = integerAt(row, 1);
        if (!texts.contains(text))
            return;
        if (Book* const found = book(integerAt(row, 0)))
            found->annotations.append(text);
    }
    void takeText(const SQLiteRecordSet& row)
    {
        const bool keyword = RecordValues::text(row.value(1)).compare(QLatin1String("kwd"), Qt::CaseInsensitive) == 0;
        texts.insert(RecordValues::integer(row.value(0)), {keyword, RecordValues::text(row.value(2)), false});
    }
    void takeFormat(const SQLiteRecordSet& row)
    {
        if (Book* const found = book(integerAt(row, 0)))
            found->formats.append(formatNames.of(row, 1));
    }
};

std::optional<BookSelectionSummary> LibrarySelectionSummary::read(const QList<qint64>& ids,
                                                                  const std::atomic<bool>* stop,
                                                                  const std::function<void(qint64 done)>& progress)
{
    if (!mLibrary.isValid() || !mLibrary.connection().sqlite())
        return std::nullopt;
    Reading reading;
    reading.connection = mLibrary.connection().sqlite();
    reading.stop = stop;
    reading.place(ids);
    if (reading.stopped())
        return std::nullopt;
    // Both roads touch pages all over the file, each a few times.
    const GrownPageCache cache(*reading.connection, reading.order.size() > kIDsPerStatement);
    Road road = mRoad;
    if (road == Road::fastest) {
        // A seek per book and table costs more than reading every row of
        // the tables once, when the selection holds much of the library.
        // A selection of one slice or less reads by ids whatever the
        // library holds: the books are not counted for it.
        qint64 stored = 0;
        if (reading.order.size() > kIDsPerStatement)
            reading.walk(QStringLiteral("SELECT count(*) FROM resource"), {},
                         [&](const SQLiteRecordSet& row) { stored = RecordValues::integer(row.value(0)); });
        road = reading.order.size() > kIDsPerStatement && reading.order.size() * 2 >= stored ? Road::wholeTables
                                                                                          : Road::byIDs;
    }
    const bool whole = road == Road::wholeTables ? pp_readTables(reading, ids.size(), progress)
                                                 : pp_readSlices(reading, ids.size(), progress);
    if (!whole || reading.stopped())
        return std::nullopt;

    // The books in the selection's order.
    BookSelectionSummary summary;
    summary.ids.reserve(reading.order.size());
    OnceEach keywords;
    OnceEach notes;
    QList<qsizetype> formatPlace(reading.formatNames.texts.size(), -1);  // in summary.formats
    bool typeShared = true;
    bool ratingShared = true;
    for (qsizetype place = 0; place < reading.order.size(); ++place) {
        const Reading::Book& book = reading.books[size_t(place)];
        const qint64 id = reading.order.at(place);
        if (!book.found)
            continue;                                // rule 1
        const QString bookType = book.type >= 0 ? reading.types.texts.at(book.type) : QString();
        if (summary.ids.isEmpty()) {
            summary.type = bookType;
            summary.rating = book.rating;
        } else {
            typeShared = typeShared && bookType.compare(*summary.type, Qt::CaseInsensitive) == 0;
            ratingShared = ratingShared && book.rating == *summary.rating;
        }
        summary.ids.append(id);
        for (const qint64 annotation : book.annotations) {
            Reading::Text& text = reading.texts[annotation];
            if (!text.met) {
                text.met = true;
                (text.keyword ? keywords : notes).add(text.content);
            }
        }
        for (const int format : book.formats) {
            const QString& type = reading.formatNames.texts.at(format);
            if (type == QLatin1String("???"))
                continue;
            if (formatPlace[format] < 0) {
                formatPlace[format] = summary.formats.size();
                summary.formats.append({type, 1});
            } else {
                ++summary.formats[formatPlace[format]].second;
            }
        }
    }
    if (!typeShared)
        summary.type.reset();
    if (!ratingShared)
        summary.rating.reset();
    summary.keywords = std::move(keywords.entries);
    summary.notes = std::move(notes.entries);
    return summary;
}

bool LibrarySelectionSummary::pp_readTables(Reading& reading, qint64 total,
                                            const std::function<void(qint64 done)>& progress)
{
    // Each table read once in the order of its rows (a link's and a
    // format's order is the order of their ids), a third of the way each.
    const auto third = [&](int part) {
        if (progress)
            progress(total * part / 3);
    };
    if (!reading.walk(QLatin1String(kBookColumns), {}, [&](const SQLiteRecordSet& row) { reading.takeBook(row); }))
        return false;
    third(1);
    if (!reading.walk(QLatin1String(kTextColumns) + QStringLiteral(" WHERE ") + QLatin1String(kTextRoles), {},
                      [&](const SQLiteRecordSet& row) { reading.takeText(row); })
        || !reading.walk(QLatin1String(kLinkColumns) + QStringLiteral(" ORDER BY id"), {},
                         [&](const SQLiteRecordSet& row) { reading.takeLink(row); }))
        return false;
    third(2);
    if (!reading.walk(QLatin1String(kFormatColumns) + QStringLiteral(" ORDER BY id"), {},
                      [&](const SQLiteRecordSet& row) { reading.takeFormat(row); }))
        return false;
    third(3);
    return true;
}

bool LibrarySelectionSummary::pp_readSlices(Reading& reading, qint64 total,
                                            const std::function<void(qint64 done)>& progress)
{
    static const QString books = sliceStatement(QLatin1String(kBookColumns) + QStringLiteral(" AND id"));
    static const QString links = sliceStatement(
        QStringLiteral("SELECT l.resourceID,l.annotationsID FROM resource_annotations_link l JOIN annotations a "
                       "ON a.id=l.annotationsID WHERE lower(a.role) IN ('kwd','note') AND l.resourceID"),
        " ORDER BY l.resourceID,l.id");
    static const QString texts = sliceStatement(QLatin1String(kTextColumns) + QStringLiteral(" WHERE id"));
    static const QString formats =
        sliceStatement(QLatin1String(kFormatColumns) + QStringLiteral(" WHERE resourceID"), " ORDER BY resourceID,id");
    for (qsizetype first = 0; first < reading.order.size(); first += kIDsPerStatement) {
        if (reading.stopped())
            return false;
        const QList<qint64> slice = reading.order.mid(first, kIDsPerStatement);
        const QVariantList values = paddedSlice(slice);
        bool ok = reading.walk(books, values, [&](const SQLiteRecordSet& row) { reading.takeBook(row); });
        // The links first; the texts of the rows not met before, then.
        QList<std::pair<qint64, qint64>> linked;
        QList<qint64> unread;
        QSet<qint64> unreadOnce;
        ok = ok && reading.walk(links, values, [&](const SQLiteRecordSet& row) {
            const qint64 text = RecordValues::integer(row.value(1));
            linked.append({RecordValues::integer(row.value(0)), text});
            if (!reading.texts.contains(text) && !unreadOnce.contains(text)) {
                unreadOnce.insert(text);
                unread.append(text);
            }
        });
        for (qsizetype at = 0; ok && at < unread.size(); at += kIDsPerStatement)
            ok = reading.walk(texts, paddedSlice(unread.mid(at, kIDsPerStatement)),
                              [&](const SQLiteRecordSet& row) { reading.takeText(row); });
        for (const auto& [book, text] : std::as_const(linked))
            if (Reading::Book* const found = reading.book(book); found && reading.texts.contains(text))
                found->annotations.append(text);
        ok = ok && reading.walk(formats, values, [&](const SQLiteRecordSet& row) { reading.takeFormat(row); });
        if (!ok)
            return false;
        if (progress)
            progress(total * (first + slice.size()) / reading.order.size());
    }
    return true;
}
