#pragma once
// LibrarySelectionSummary: what the stored books of a selection hold
// together, read from a few columns of their rows over a library's
// connection, a slice of ids at a time, without making any book: what the
// book form shows for a selection of any size (a whole library of a
// hundred thousand books reads in well under a second).
//
//   std::atomic<bool> stop{false};
//   const auto summary = LibrarySelectionSummary(*db).read(ids, &stop, [](qint64 done) { ... });
//
// Rules (those of BookFormCommon, which does the same over books in memory):
//  1. The books are the ids' rows that are books (a row with a title), each
//     once, in the order given; an id without such a row is left out.
//  2. The type is the first book's when every book has it (letter case
//     ignored), none where two differ; the rating likewise (an unrated
//     book's is 0).
//  3. Keywords and notes: each once (letter case ignored), in the order
//     met: book by book in the selection's order, each book's in stored order.
//  4. Formats: each type of format record once ("???" left out), with the
//     number of records of that type, in the order met.
//  5. stop is read as it goes: a stop, or a library that cannot answer,
//     gives none. progress gets the share of the ids looked at so far, in
//     ids (the last report: all of them).
//  6. Two roads, one answer: a selection of much of the library reads each
//     table once, row after row (a seek per book would cost more); a
//     smaller one reads the rows of its ids, a slice of them at a time.
//
// Runs on the thread of the library's connection; nothing here writes.

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>

class AppDatabase;

struct BookSelectionSummary {
    QList<qint64> ids;                               // rule 1
    std::optional<QString> type;                     // rule 2
    std::optional<double> rating;
    QStringList keywords;                            // rule 3
    QStringList notes;
    QList<std::pair<QString, qint64>> formats;       // rule 4

    qsizetype count() const { return ids.size(); }
};

class LibrarySelectionSummary {
public:
    // Rule 6: fastest chooses by the selection's share of the library.
    enum class Road { fastest, byIDs, wholeTables };

    explicit LibrarySelectionSummary(AppDatabase& library, Road road = Road::fastest) : mLibrary(library), mRoad(road) {}

    std::optional<BookSelectionSummary> read(const QList<qint64>& ids, const std::atomic<bool>* stop = nullptr,
                                             const std::function<void(qint64 done)>& progress = {});

private:
    struct Reading;
    // Each fills reading's books and texts; false when stopped or failed.
    bool pp_readTables(Reading& reading, qint64 total, const std::function<void(qint64 done)>& progress);
    bool pp_readSlices(Reading& reading, qint64 total, const std::function<void(qint64 done)>& progress);

    AppDatabase& mLibrary;
    const Road mRoad;
};
