#include "database/generic/ZNTDBRangeReader.h"

#include "core/InParallel.h"
#include "database/generic/SQLiteStatement.h"
#include "database/generic/ZNTDBFieldInfo.h"

#include <QVarLengthArray>
#include <atomic>
#include <limits>

namespace ZNTDatabaseLib {

namespace {

std::atomic<qint64> gRowsPerRange{ZNTDBRangeReader::kRowsPerRange};
// A range's connection waits this long for a lock held for a moment
// (another connection opening or closing).
constexpr int kBusyTimeoutSeconds = 5;

// The rows one part read, and what its statement's columns were.
struct PartRows {
    ZNTDBRowList rows;
    QStringList names;
    QList<qint64> codes;
    bool read = false;
};

// Runs sql once per values list on connection into part; false when a
// column is not plain, a statement fails or a walk breaks off.
bool readPart(SQLiteConnection& connection, const QString& sql, const std::vector<QVariantList>& runs, PartRows& part)
{
    SQLiteStatement statement = connection.cachedStatement(sql);
    if (statement.isNull())
        return false;
    ZNTDBRowShapeRef shape;
    std::shared_ptr<ZNTDBRowBlock> block;
    QVarLengthArray<SQLiteRecordSet::Raw, 32> raws;
    for (const QVariantList& values : runs) {
        const SQLiteRecordSetRef found = statement.select(values);
        if (!found)
            return false;
        if (!shape) {
            part.names = found->columnNames();
            for (int i = 0; i < found->columnCount(); ++i) {
                part.codes.append(found->declaredTypeCode(i));
                if (!ZNTDBRangeReader::isPlainColumn(part.codes.last()))
                    return false;
            }
            // A shape of the part's own: its rows count their references
            // to it without touching another thread's.
            shape = std::make_shared<const ZNTDBRowShape>(part.names);
            raws.resize(found->columnCount());
        } else if (found->columnNames() != part.names) {
            return false;
        }
        const int count = int(raws.size());
        for (; found->rawRow(raws.data(), count); found->moveNext()) {
            if (!block || block->isFull())
                block = std::make_shared<ZNTDBRowBlock>(count, ZNTDBRangeReader::nextBlockTextBytes(block));
            const int row = block->rows();
            for (int i = 0; i < count; ++i)
                ZNTDBRangeReader::appendPlain(*block, raws[i]);
            part.rows.append(ZNTDBRow(shape, block, row));
        }
        if (found->errorCode() != 0)
            return false;
    }
    return true;
}

} // namespace

qint64 ZNTDBRangeReader::rowsPerRange()
{
    return gRowsPerRange.load();
}

void ZNTDBRangeReader::setRowsPerRange(qint64 rows)
{
    gRowsPerRange.store(std::max<qint64>(0, rows));
}

int ZNTDBRangeReader::rangesFor(qint64 rows)
{
    const qint64 perRange = rowsPerRange();
    return perRange > 0 ? InParallel::parts(rows, perRange) : 1;
}

bool ZNTDBRangeReader::isPlainColumn(qint64 code)
{
    return code >= 0 && code != ZNTDBFieldInfo::kPicture && code != ZNTDBFieldInfo::kBinary
        && code != ZNTDBFieldInfo::kLongText && code != ZNTDBFieldInfo::kLongBinary;
}

void ZNTDBRangeReader::appendPlain(ZNTDBRowBlock& block, const SQLiteRecordSet::Raw& raw)
{
    switch (raw.kind) {
    case SQLiteRecordSet::Raw::Null: block.appendNone(); break;
    case SQLiteRecordSet::Raw::Integer: block.appendInteger(raw.integer); break;
    case SQLiteRecordSet::Raw::Real: block.appendReal(raw.real); break;
    case SQLiteRecordSet::Raw::Text: block.appendText(raw.bytes); break;
    case SQLiteRecordSet::Raw::Blob:
        // As SQLiteRecordSet::value() gives it: an empty blob is an empty block, not none.
        block.appendVariant(QVariant(raw.bytes.isEmpty() ? QByteArray("") : raw.bytes.toByteArray()));
        break;
    }
}

qsizetype ZNTDBRangeReader::nextBlockTextBytes(const std::shared_ptr<ZNTDBRowBlock>& block)
{
    // Room for the texts of a block like the last, and an eighth more.
    return block ? block->textBytes() + block->textBytes() / 8 : 0;
}

ZNTDBRangeReader::RowIDs ZNTDBRangeReader::rowIDs(SQLiteConnection& connection, const QString& table)
{
    // Nothing a range reader could read: spare the query.
    if (connection.fileName().isEmpty() || connection.inTransaction())
        return {};
    // Each by itself: SQLite finds a lone min() or max() at the end of the
    // table's tree, where the two together would walk the whole table.
    const QString name = SQLiteConnection::identifier(table);
    const SQLiteRecordSetRef span = connection.select(QStringLiteral("SELECT (SELECT min(rowid) from ") + name
                                                      + QStringLiteral("), (SELECT max(rowid) from ") + name
                                                      + QLatin1Char(')'));
    if (!span || span->atEnd())
        return {};
    const SQLiteRecordSet::Raw first = span->raw(0);
    const SQLiteRecordSet::Raw last = span->raw(1);
    if (first.kind != SQLiteRecordSet::Raw::Integer || last.kind != SQLiteRecordSet::Raw::Integer || first.integer < 0)
        return {};
    return {first.integer, last.integer};
}

SQLiteConnectionRef ZNTDBRangeReader::pp_open(const QString& file)
{
    // No mapping of the file: a connection's first touch of each mapped
    // page costs more than reading it, and these connections live for one
    // read.
    auto connection = SQLiteConnection::create();
    connection->setBusyTimeout(kBusyTimeoutSeconds);
    if (!connection->openFileReadOnly(file, false))
        return nullptr;
    return connection;
}

ZNTDBRangeReader::ZNTDBRangeReader(SQLiteConnection& main)
{
    mFile = main.fileName();
    if (mFile.isEmpty() || !main.isOpen() || main.inTransaction() || rowsPerRange() <= 0)
        return;
    SQLiteConnectionRef first = pp_open(mFile);
    const std::optional<qint64> version = first ? first->dataVersion() : std::nullopt;
    if (!version)
        return;
    mDataVersion = *version;
    mFirst = std::move(first);
}

ZNTDBRangeReader::~ZNTDBRangeReader() = default;

bool ZNTDBRangeReader::read(const QString& sql, const std::vector<std::vector<QVariantList>>& parts, ZNTDBRowList& rows)
{
    if (!mFirst || parts.empty())
        return false;
    std::vector<PartRows> read(parts.size());
    InParallel::run(int(parts.size()), [&](int part) {
        SQLiteConnectionRef own = part == 0 ? mFirst : pp_open(mFile);
        if (own)
            read[size_t(part)].read = readPart(*own, sql, parts[size_t(part)], read[size_t(part)]);
        if (part != 0)
            own.reset();                             // closed on the thread that used it
    });
    // Every part began its reading after the first connection's version was
    // taken and ended before it is taken again: an unchanged version means
    // no commit came in between, so all read one state.
    const std::optional<qint64> after = mFirst->dataVersion();
    if (!after || *after != mDataVersion)
        return false;
    qsizetype total = 0;
    for (const PartRows& part : read) {
        if (!part.read || part.names != read.front().names || part.codes != read.front().codes)
            return false;
        total += part.rows.size();
    }
    rows.reserve(rows.size() + total);
    for (PartRows& part : read)
        rows.append(std::move(part.rows));
    return true;
}

} // namespace ZNTDatabaseLib
