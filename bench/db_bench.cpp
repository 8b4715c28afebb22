// Inserts 100,000 entities in one transaction through the generic database
// layer and fetches them back, and does the same with plain prepared sqlite3
// calls in the same run; prints rows/s for each with the ratio (wall-clock,
// and the CPU-time ratio beside it). "fetch" reads entities (a dictionary
// and an object per row), "rows" plain values by column (ZNTDBRow), the form
// book lists use. Usage: db_bench [rounds]
//
// Both sides start from the same Qt values (texts as QString) and end with
// them (rows read into QString and numbers), so the difference is what the
// layer adds: entities, dictionaries, the schema and the savepoint frame.
#include "database/generic/ZNTDB.h"
#include "database/generic/ZNTDBEntity.h"
#include "database/generic/ZNTSQLiteDBConnector.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace ZNTDatabaseLib;

namespace {

constexpr int kRows = 100000;
const char* const kSchema =
    "CREATE TABLE books (id INTEGER PRIMARY KEY, title TEXT, sort TEXT, rating REAL, year INTEGER, added TEXT);";

struct Book {
    QString title;
    QString sort;
    double rating;
    qint64 year;
    QString added;
};

std::vector<Book> gBooks;
QTemporaryDir* gDir = nullptr;
int gFileCounter = 0;

void makeBooks()
{
    gBooks.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        gBooks.push_back(Book{QStringLiteral("The Book of Things, volume %1").arg(i),
                              QStringLiteral("book of things, volume %1").arg(i), (i % 50) / 10.0, 1900 + i % 120,
                              QStringLiteral("2024-03-%1 10:15:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'))});
    }
}

QString newFile()
{
    return gDir->filePath(QStringLiteral("bench-%1.db").arg(++gFileCounter));
}

// A file database with the books table, through the layer's connector (so
// both sides use the same file settings: WAL mode).
ZNTDBRef openLayer(const QString& path)
{
    QFile script(gDir->filePath(QStringLiteral("schema.sql")));
    if (!script.exists() && script.open(QIODevice::WriteOnly))
        script.write(kSchema);
    script.close();
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    connector->setFileUrl(FolderItem(path));
    connector->setFileDBStrucureForCreationUrl(FolderItem(script.fileName()));
    auto controller = std::make_shared<ZNTDB>();
    controller->connect(connector);
    return controller;
}

ZNTDBStorableList makeEntities()
{
    ZNTDBStorableList entities;
    entities.reserve(kRows);
    // The layer takes entities from the end of the list: fill it backwards
    // so both sides store the rows in the same order.
    for (int i = kRows - 1; i >= 0; --i) {
        const Book& b = gBooks[i];
        Dictionary d = Dictionary::create();
        d.setValue(ZNTDBEntity::kTableKey, QStringLiteral("books"));
        d.setValue(QStringLiteral("title"), b.title);
        d.setValue(QStringLiteral("sort"), b.sort);
        d.setValue(QStringLiteral("rating"), b.rating);
        d.setValue(QStringLiteral("year"), b.year);
        d.setValue(QStringLiteral("added"), b.added);
        entities.append(std::make_shared<ZNTDBEntity>(d));
    }
    return entities;
}

// One measured run: wall-clock and process CPU time in seconds.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <class Work>
Timing measure(Work work)
{
    QElapsedTimer wall;
    const double cpu = cpuSeconds();
    wall.start();
    const bool ok = work();
    Timing t{double(wall.nsecsElapsed()) / 1e9, cpuSeconds() - cpu};
    if (!ok) {
        std::fprintf(stderr, "a run failed\n");
        std::exit(1);
    }
    return t;
}

Timing layerInsert()
{
    ZNTDBRef db = openLayer(newFile());
    ZNTDBStorableList entities = makeEntities();
    db->tableExists(QStringLiteral("books"));         // the schema is read before timing
    ZNTDBStorableList stored;
    const Timing t = measure([&] {
        stored = db->insert(entities);
        return stored.size() == kRows;
    });
    return t;                                         // the caller's entities are freed untimed
}

Timing plainInsert()
{
    const QString path = newFile();
    openLayer(path);                                  // same file settings (WAL)
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const Timing t = measure([db] {
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO books (title, sort, rating, year, added) VALUES (?, ?, ?, ?, ?)", -1,
                           &insert, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        bool ok = true;
        for (const Book& b : gBooks) {
            const QByteArray title = b.title.toUtf8();
            const QByteArray sort = b.sort.toUtf8();
            const QByteArray added = b.added.toUtf8();
            sqlite3_bind_text(insert, 1, title.constData(), int(title.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, sort.constData(), int(sort.size()), SQLITE_STATIC);
            sqlite3_bind_double(insert, 3, b.rating);
            sqlite3_bind_int64(insert, 4, b.year);
            sqlite3_bind_text(insert, 5, added.constData(), int(added.size()), SQLITE_STATIC);
            ok = ok && sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_finalize(insert);
        return ok;
    });
    sqlite3_close(db);
    return t;
}

QString gFetchFile;

// Both fetches keep their rows to the end of the run and free them inside it.
Timing layerFetch(const ZNTDBRef& db)
{
    return measure([&db] {
        const ZNTDBStorableList rows = db->fetch(QStringLiteral("SELECT * FROM books"));
        benchmark::DoNotOptimize(rows.data());
        return rows.size() == kRows;
    });
}

// The same rows as plain values (no entity per row), as book lists read them.
// Rows keep their texts as UTF-8 until read: every value is read here, so
// that this side too ends with Qt values.
Timing layerFetchRows(const ZNTDBRef& db)
{
    return measure([&db] {
        const ZNTDBRowList rows = db->fetchRows(QStringLiteral("SELECT * FROM books"));
        qsizetype read = 0;
        for (const ZNTDBRow& row : rows) {
            const QString title = row.text(1);
            const QString sort = row.text(2);
            const QString added = row.text(5);
            read += title.size() + sort.size() + added.size() + (row.integer(0) + row.integer(4) > 0)
                + (row.real(3) > 0);
        }
        benchmark::DoNotOptimize(read);
        return rows.size() == kRows;
    });
}

struct Row {
    qint64 id;
    QString title;
    QString sort;
    double rating;
    qint64 year;
    QString added;
};

QString textColumn(sqlite3_stmt* s, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)), sqlite3_column_bytes(s, column));
}

Timing plainFetch(sqlite3* db)
{
    return measure([db] {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM books", -1, &select, nullptr);
        std::vector<Row> rows;
        while (sqlite3_step(select) == SQLITE_ROW) {
            rows.push_back(Row{sqlite3_column_int64(select, 0), textColumn(select, 1), textColumn(select, 2),
                               sqlite3_column_double(select, 3), sqlite3_column_int64(select, 4),
                               textColumn(select, 5)});
        }
        sqlite3_finalize(select);
        benchmark::DoNotOptimize(rows.data());
        return rows.size() == size_t(kRows);
    });
}

void keepBest(Timing& best, const Timing& t)
{
    if (best.wall == 0 || t.wall < best.wall)
        best.wall = t.wall;
    if (best.cpu == 0 || t.cpu < best.cpu)
        best.cpu = t.cpu;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 7;
    QTemporaryDir dir;
    gDir = &dir;
    makeBooks();
    gFetchFile = newFile();
    ZNTDBRef fetchDb = openLayer(gFetchFile);
    {
        ZNTDBStorableList entities = makeEntities();
        if (fetchDb->insert(entities).size() != kRows) {
            std::fprintf(stderr, "cannot fill %s\n", qPrintable(gFetchFile));
            return 1;
        }
    }
    sqlite3* plainDb = nullptr;
    sqlite3_open_v2(gFetchFile.toUtf8().constData(), &plainDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);

    // The four runs take turns, round after round, and each keeps its best
    // time: a machine busy with other work slows single runs, not the best.
    Timing layerIns, plainIns, layerGet, layerRows, plainGet;
    for (int round = 0; round < rounds; ++round) {
        keepBest(layerIns, layerInsert());
        keepBest(plainIns, plainInsert());
        keepBest(layerGet, layerFetch(fetchDb));
        keepBest(layerRows, layerFetchRows(fetchDb));
        keepBest(plainGet, plainFetch(plainDb));
    }
    sqlite3_close(plainDb);

    std::printf("%d rows, best of %d rounds\n", kRows, rounds);
    std::printf("%-8s %14s %14s %8s %12s\n", "", "layer rows/s", "sqlite3 rows/s", "ratio", "CPU ratio");
    const auto line = [](const char* what, const Timing& ours, const Timing& theirs) {
        std::printf("%-8s %14.0f %14.0f %8.2f %12.2f\n", what, kRows / ours.wall, kRows / theirs.wall,
                    theirs.wall / ours.wall, theirs.cpu / ours.cpu);
    };
    line("insert", layerIns, plainIns);
    line("fetch", layerGet, plainGet);
    line("rows", layerRows, plainGet);
    return 0;
}
