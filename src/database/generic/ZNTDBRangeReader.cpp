#include "database/generic/ZNTDBRangeReader.h"

#include "core/InParallel.h"
#include "database/generic/SQLiteStatement.h"
#include "database/generic/ZNTDBFieldInfo.h"

#include <QHash>
#include <QMutex>
#include <QThread>
#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

namespace ZNTDatabaseLib {

namespace {

std::atomic<qint64> gRowsPerRange{ZNTDBRangeReader::kRowsPerRange};
// How many parts of a read keep their connections at least: a search reads
// its ranges and a few other parts at once.
constexpr int kMostKeptParts = 8;
// A range's connection waits this long for a lock held for a moment
// (another connection opening or closing).
constexpr int kBusyTimeoutSeconds = 5;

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
    return perRange > 0 ? std::min(kMostRanges, InParallel::parts(rows, perRange)) : 1;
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

bool ZNTDBRangeReader::readRows(SQLiteConnection& connection, const QString& sql, const std::vector<QVariantList>& runs,
                                Part& part)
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
            part.codes.clear();
            for (int i = 0; i < found->columnCount(); ++i) {
                part.codes.append(found->declaredTypeCode(i));
                if (!isPlainColumn(part.codes.last()))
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
                block = std::make_shared<ZNTDBRowBlock>(count, nextBlockTextBytes(block));
            const int row = block->rows();
            for (int i = 0; i < count; ++i)
                appendPlain(*block, raws[i]);
            part.rows.append(ZNTDBRow(shape, block, row));
        }
        if (found->errorCode() != 0)
            return false;
    }
    return true;
}

bool ZNTDBRangeReader::join(std::vector<Part>& parts, ZNTDBRowList& rows)
{
    // A part that ran no statement knows no columns.
    const Part* shaped = nullptr;
    qsizetype total = 0;
    for (const Part& part : parts) {
        if (part.names.isEmpty() && part.rows.isEmpty())
            continue;
        if (!shaped)
            shaped = &part;
        else if (part.names != shaped->names || part.codes != shaped->codes)
            return false;
        total += part.rows.size();
    }
    rows.reserve(rows.size() + total);
    for (Part& part : parts)
        rows.append(std::move(part.rows));
    return true;
}

// The connections kept for one caller's connection, one per part of a
// read: part n takes the connection part n had the last time, whose mapping
// of the file already holds the pages that part reads (a page first
// touched through a mapping costs a fault, dear in a virtual machine), and
// gives it back when it is done.
class ZNTDBRangeReader::Kept {
public:
    explicit Kept(QString file) : mFile(std::move(file)) {}

    // Part part's kept connection while it still answers, else a new one;
    // none when the file does not open.
    SQLiteConnectionRef take(int part)
    {
        SQLiteConnectionRef connection;
        {
            QMutexLocker lock(&mMutex);
            if (size_t(part) < mIdle.size())
                connection = std::move(mIdle[size_t(part)]);
        }
        if (connection && connection->dataVersion())
            return connection;
        return pp_open(mFile);
    }
    // Kept for part part while the caller's connection is open and the
    // part is one of the first kMostKeptParts (or one per processor, if
    // more); else closed here, on the thread that used it.
    void giveBack(int part, SQLiteConnectionRef connection)
    {
        if (!connection || connection->inTransaction() || part < 0)
            return;
        QMutexLocker lock(&mMutex);
        if (mClosed || part >= std::max(kMostKeptParts, QThread::idealThreadCount()))
            return;
        if (size_t(part) >= mIdle.size())
            mIdle.resize(size_t(part) + 1);
        if (!mIdle[size_t(part)])
            mIdle[size_t(part)] = std::move(connection);
    }
    // Lets go of the idle connections (closed when the caller lets go of
    // the returned ones); a connection given back later is closed.
    std::vector<SQLiteConnectionRef> close()
    {
        QMutexLocker lock(&mMutex);
        mClosed = true;
        return std::exchange(mIdle, {});
    }
    const QString& file() const { return mFile; }

private:
    const QString mFile;
    QMutex mMutex;
    std::vector<SQLiteConnectionRef> mIdle;          // by part; empty where none is kept
    bool mClosed = false;
};

namespace {

// The kept connections of each caller's connection that has some. Never
// destroyed: connections close until the very end of the program.
struct KeptRegistry {
    QMutex mutex;
    QHash<const SQLiteConnection*, std::shared_ptr<ZNTDBRangeReader::Kept>> byMain;
};

KeptRegistry& keptRegistry()
{
    static KeptRegistry* const registry = new KeptRegistry;
    return *registry;
}

} // namespace

void ZNTDBRangeReader::closeKept(const SQLiteConnection* main)
{
    std::shared_ptr<Kept> kept;
    {
        KeptRegistry& registry = keptRegistry();
        QMutexLocker lock(&registry.mutex);
        kept = registry.byMain.take(main);
    }
    // Closed outside the registry's lock: each closing asks it again.
    if (kept)
        kept->close();
}

SQLiteConnectionRef ZNTDBRangeReader::pp_open(const QString& file)
{
    // The file mapped as the library's own connection maps it: a kept
    // connection touches a mapped page once, where a read copies the page
    // at every search. Not the whole file: each connection faults in its
    // own mapping, page by page, and a first search through a mapping of a
    // million books' file took twice as long as through this one.
    auto connection = SQLiteConnection::create();
    connection->setBusyTimeout(kBusyTimeoutSeconds);
    if (!connection->openFileReadOnly(file, false) || !connection->execute(QStringLiteral("PRAGMA query_only = 1"))
        || !connection->execute(QStringLiteral("PRAGMA mmap_size = 268435456")))
        return nullptr;
    return connection;
}

ZNTDBRangeReader::ZNTDBRangeReader(SQLiteConnection& main)
{
    const QString file = main.fileName();
    if (file.isEmpty() || !main.isOpen() || main.inTransaction() || rowsPerRange() <= 0)
        return;
    {
        KeptRegistry& registry = keptRegistry();
        QMutexLocker lock(&registry.mutex);
        std::shared_ptr<Kept>& kept = registry.byMain[&main];
        if (!kept || kept->file() != file)
            kept = std::make_shared<Kept>(file);
        mKept = kept;
    }
    SQLiteConnectionRef first = mKept->take(0);
    const std::optional<qint64> version = first ? first->dataVersion() : std::nullopt;
    if (!version)
        return;
    mDataVersion = *version;
    mFirst = std::move(first);
}

ZNTDBRangeReader::~ZNTDBRangeReader()
{
    if (mKept)
        mKept->giveBack(0, std::move(mFirst));
}

bool ZNTDBRangeReader::run(int parts, const std::function<bool(int part, SQLiteConnection& connection)>& work)
{
    if (!mFirst || parts < 1)
        return false;
    std::vector<char> done(size_t(parts), 0);
    InParallel::run(parts, [&](int part) {
        SQLiteConnectionRef own = part == 0 ? mFirst : mKept->take(part);
        if (own)
            done[size_t(part)] = work(part, *own);
        if (part != 0)
            mKept->giveBack(part, std::move(own));
    });
    // Every part began its reading after the first connection's version was
    // taken and ended before it is taken again: an unchanged version means
    // no commit came in between, so all read one state.
    const std::optional<qint64> after = mFirst->dataVersion();
    return after && *after == mDataVersion && std::all_of(done.cbegin(), done.cend(), [](char d) { return d != 0; });
}

bool ZNTDBRangeReader::read(const QString& sql, const std::vector<std::vector<QVariantList>>& parts, ZNTDBRowList& rows)
{
    if (parts.empty())
        return false;
    std::vector<Part> read(parts.size());
    return run(int(parts.size()),
               [&](int part, SQLiteConnection& connection) {
                   return readRows(connection, sql, parts[size_t(part)], read[size_t(part)]);
               })
        && join(read, rows);
}

} // namespace ZNTDatabaseLib
