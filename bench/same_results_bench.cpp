// same_results_bench [--books N] [--only sort|list]: the tables of searches and sorts whose
// books must come out the same however the library reads them, run on the
// standard library of N generated books without covers (100,000 unless
// given; made once in the benchmarks' cache folder and reused, only read
// here). Each row is checked against its plain reference, as the tests
// check it on their small libraries, and printed with "same" or
// "DIFFERENT", its time and how many books it gave:
//   index keys      the quick search through the text index against a scan
//   keys            the quick search's books (each once, in id order)
//                   against the rows of its statement
//   advanced rows   the advanced search's books against a SELECT written
//                   out by hand
//   sort orders     the book list sorted on its worker against a stable sort
//                   of the values read by plain SQL
//   key ids         the quick search's ids alone against the same rows
//   id sort order   the window's list of ids sorted on a worker, the same way
//   whole list      the whole list's books (and its ids alone) against the sort texts read by
//                   plain SQL in their index's order, sorted stably; and
//                   the record of every 97th book against that of a book
//                   made from its row read as the library's generic record
// With "--only sort" or "--only list", that table alone. The last line counts the rows
// that differ; the exit status is 1 when any does.
#include "BenchSupport.h"
#include "GeneratedLibrary.h"

#include "support/QuietShell.h"
#include "support/SameResultTables.h"

#include "base/AppLocalizedLists.h"
#include "core/Variant.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "library/BookListIDs.h"
#include "library/LibraryBookLists.h"
#include "library/QuickSearchQuery.h"
#include "ui/library/LibraryBookIDList.h"
#include "ui/library/AdvancedSearchWind.h"
#include "ui/library/ListBooks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <optional>

namespace {

int rowsRun = 0;
int rowsDifferent = 0;

void report(const char* table, const QString& row, bool same, double ms, qsizetype books)
{
    ++rowsRun;
    if (!same)
        ++rowsDifferent;
    std::printf("%-14s %-50s %-9s %10.1f ms %9lld books\n", table, qPrintable(row), same ? "same" : "DIFFERENT", ms,
                static_cast<long long>(books));
}

// Books' ids in their order.
QList<qint64> idsInOrder(const QList<AppBookRef>& books)
{
    QList<qint64> ids;
    ids.reserve(books.size());
    for (const AppBookRef& book : books)
        ids.append(book->resource()->id());
    return ids;
}

void indexKeys(const AppDatabaseRef& library)
{
    if (!library->hasSearchIndex())
        std::printf("the library has no text index: both ways scan\n");
    QList<std::pair<QString, bool>> keys;
    for (const SameResults::IndexKeyRow& r : SameResults::indexKeyRows())
        keys.append({QString::fromUtf8(r.key), r.synopses});
    for (const QString& key : SameResults::shortKeys())
        keys.append({key, false});
    for (const auto& [key, synopses] : keys) {
        QElapsedTimer clock;
        clock.start();
        const SameResults::BothWays both = SameResults::quickSearchBothWays(library, key, synopses);
        const bool same = both.indexed == both.scanned && both.scanError == 0 && both.indexError == 0;
        report("index key", QLatin1Char('"') + key + (synopses ? QStringLiteral("\" with synopses") : QStringLiteral("\"")),
               same, msSince(clock), both.indexed.size());
    }
}

void keys(const AppDatabaseRef& library)
{
    for (const SameResults::KeyRow& r : SameResults::keyRows()) {
        const QString key = QString::fromUtf8(r.key);
        QElapsedTimer clock;
        clock.start();
        const QList<qint64> expected = SameResults::statementIds(library, key, r.synopses);
        const QList<qint64> found = idsInOrder(library->booksForKey(key, r.synopses));
        report("key", QString::fromUtf8(r.why), found == expected && library->error() == 0, msSince(clock),
               found.size());
        // The ids alone, as the window's list of ids holds the answer.
        clock.start();
        const std::vector<qint64> ids = QuickSearchQuery(key, r.synopses).bookIDs(*library);
        report("key ids", QString::fromUtf8(r.why),
               QList<qint64>(ids.cbegin(), ids.cend()) == expected && library->error() == 0, msSince(clock), qsizetype(ids.size()));
    }
}

void advancedRows(const AppDatabaseRef& library, const AppLocalizedLists& lists)
{
    // The keys as the window offers them.
    const QList<AppAdvancedQueryKeyInfoRef> keys = AdvancedSearchWind(library).keysList();
    for (const SameResults::AdvancedRow& r : SameResults::advancedRows()) {
        QElapsedTimer clock;
        clock.start();
        const auto rows = SameResults::queryRows<AdvancedSearchWind::QueryRow>(keys, lists, r.rows);
        const QList<qint64> found = SameResults::sortedIds(
            AdvancedSearchWind::queryForRows(QString::fromUtf8(r.tag), rows).books(*library));
        const std::optional<QList<qint64>> expected = SameResults::selectedIds(*library->connection().sqlite(), r.sql);
        report("advanced row", QString::fromUtf8(r.why), expected && found == *expected && !SameResults::holdsTwice(found),
               msSince(clock), found.size());
    }
}

// Whether a book's record holds what that of a basic book made from the
// generic record of its row holds: the same columns in the same order, the
// same kinds and values.
bool sameRecord(const AppBookRef& book, const Dictionary& row)
{
    const Dictionary made = book->resource()->data();
    if (made.count() != row.count())
        return false;
    for (qsizetype i = 0; i < row.count(); ++i) {
        const auto& [key, value] = row.at(i);
        const auto& [madeKey, madeValue] = made.at(i);
        if (madeKey != key || madeValue.metaType() != value.metaType() || !variantEquals(madeValue, value))
            return false;
    }
    return true;
}

void wholeList(const AppDatabaseRef& library)
{
    QElapsedTimer clock;
    clock.start();
    const QList<AppBookRef> books = library->listOfBooks(BookDetail::Basic);
    const double ms = msSince(clock);
    // The sort texts in their index's order (the bytes, equal ones by id;
    // none first), a book without one as the empty text.
    QList<qint64> indexed;
    QHash<qint64, QStringList> sortTexts;
    const auto rows = library->connection().sqlite()->select(QStringLiteral("SELECT id, sort FROM resource ORDER BY sort, id"));
    for (bool more = rows && !rows->atEnd(); more; more = rows->moveNext()) {
        indexed.append(rows->value(0).toLongLong());
        sortTexts.insert(indexed.last(), {rows->value(1).toString()});
    }
    const QList<qint64> expected = SameResults::referenceSorted(indexed, sortTexts, Qt::AscendingOrder);
    report("whole list", QStringLiteral("the books in their order"), idsInOrder(books) == expected && library->error() == 0,
           ms, books.size());
    clock.start();
    const std::vector<qint64> ids = LibraryBookLists(*library).listOfBookIDs();
    report("whole list", QStringLiteral("the ids in their order"),
           QList<qint64>(ids.cbegin(), ids.cend()) == expected && library->error() == 0, msSince(clock), qsizetype(ids.size()));
    clock.start();
    bool same = true;
    qsizetype checked = 0;
    for (qsizetype i = 0; i < books.size() && same; i += 97, ++checked) {
        const ZNTDatabaseLib::ZNTDBStorableList row = library->connection().fetch(QStringLiteral("SELECT * from resource WHERE id = ?"),
                                                     {books.at(i)->storedID()});
        same = row.size() == 1
            && sameRecord(books.at(i), AppBook(std::make_shared<DBResource>(row.first()->data()), true).resource()->data());
    }
    report("whole list", QStringLiteral("every 97th book's record against its row"), same, msSince(clock), checked);
}

void sortOrders(const AppDatabaseRef& library, const QString& folder)
{
    const QList<AppBookRef> books = library->listOfBooks(BookDetail::Basic);
    const QHash<qint64, QStringList> authorTexts = SameResults::libraryAuthorSortTexts(*library->connection().sqlite());
    const QHash<qint64, QStringList> titleTexts = SameResults::libraryTitles(*library->connection().sqlite());
    AppLibraryReaders readers(FolderItem(folder), 2);
    ListBooks list;
    list.setLibraryReaders(&readers);
    list.resize(900, 600);
    // With each book's library id, as the window's list task hands them over.
    list.addItem(QList<ZNTViewableItemRef>(books.cbegin(), books.cend()), BookListIDs::of(books));
    int sorted = 0;
    list.sortFinishedHandler = [&sorted] { ++sorted; };
    const auto ids = [&list] {
        QList<qint64> stored;
        stored.reserve(list.count());
        for (const ZNTViewableItemRef& item : list.items())
            stored.append(std::static_pointer_cast<AppBook>(item)->storedID());
        return stored;
    };
    for (const SameResults::SortRow& r : SameResults::sortRows()) {
        const QList<qint64> before = ids();
        const int finished = sorted;
        QElapsedTimer clock;
        clock.start();
        list.sortByColumnValue(r.byAuthors ? ListBooks::authors : ListBooks::title, r.order);
        const bool done = runEventsUntil([&] { return sorted > finished; }, 600000);
        const double ms = msSince(clock);
        const QList<qint64> after = ids();
        report("sort order", QString::fromUtf8(r.why),
               done && after == SameResults::referenceSorted(before, r.byAuthors ? authorTexts : titleTexts, r.order),
               ms, after.size());
    }
    // The window's rows as ids, sorted from the whole list's order.
    LibraryBookIDList rows(&readers, library);
    const std::vector<qint64> start = LibraryBookLists(*library).listOfBookIDs();
    for (const SameResults::SortRow& r : SameResults::sortRows()) {
        rows.setIDs(start);
        const QList<qint64> before(start.cbegin(), start.cend());
        std::optional<bool> finished;
        QElapsedTimer clock;
        clock.start();
        rows.sortByColumn(r.byAuthors ? ListBooks::authors : ListBooks::title, r.order,
                          [&finished](bool done) { finished = done; });
        const bool done = runEventsUntil([&] { return finished.has_value(); }, 600000) && *finished;
        const double ms = msSince(clock);
        const QList<qint64> after(rows.ids().cbegin(), rows.ids().cend());
        report("id sort order", QString::fromUtf8(r.why),
               done && after == SameResults::referenceSorted(before, r.byAuthors ? authorTexts : titleTexts, r.order),
               ms, after.size());
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    const AppLocalizedLists lists(QStringLiteral("en"));
    QuietShell shell;
    shell.givenLocalizedLists = &lists;
    QString folder;
    const AppDatabaseRef library = openStandardLibrary("same_results_bench", booksOption(argc, argv), false, &folder);
    if (!library)
        return 1;
    std::printf("library of %u books in %s; load %s", library->countBooks(), qPrintable(folder),
                loadAverageLine().constData());
    QElapsedTimer all;
    all.start();
    const QString only = benchOption(argc, argv, "--only");
    if (only.isEmpty()) {
        indexKeys(library);
        keys(library);
        advancedRows(library, lists);
    }
    if (only.isEmpty() || only == QLatin1String("list"))
        wholeList(library);
    if (only.isEmpty() || only == QLatin1String("sort"))
        sortOrders(library, folder);
    std::printf("%d of %d rows the same, %d different, in %.1f s; load %s", rowsRun - rowsDifferent, rowsRun,
                rowsDifferent, msSince(all) / 1000, loadAverageLine().constData());
    return rowsDifferent == 0 ? 0 : 1;
}
