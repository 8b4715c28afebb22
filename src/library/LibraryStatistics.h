#pragma once
// LibraryStatistics: the counts and sizes of a whole library, read over its
// connection: books of each kind, collections, contributors, genres, the
// bytes of the formats, and the languages' shares. Nothing is cached: each
// call asks the file.
//
//   const quint32 pdfs = LibraryStatistics(*library).countPDFs();
//
// Runs on the thread of the connection, like every read of it. A connection
// that is not open, or a statement that fails, answers 0 or an empty list.

#include "core/Pair.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace ZNTDatabaseLib {
class ZNTDB;
}

class LibraryStatistics {
public:
    explicit LibraryStatistics(ZNTDatabaseLib::ZNTDB& connection) : mConnection(connection) {}

    quint32 countBooks();
    quint32 countCollections();
    quint32 countCategories();                       // distinct genres; NULL not counted, "" counted
    quint32 countEBooks();
    quint32 countPDFs();
    quint32 countComics();
    quint32 countTexts();                            // text, RTF, word-processor and HTML books
    qint64 countAuthors();                           // contributors with at least one "aut" link
    qint64 countPublishers();                        // ... one "pbl" link
    qint64 countBooksForStatus(qint64 flags);        // books carrying every bit of flags (0: all)
    // Bytes of the formats measured in "Kb" whose location kind contains kind.
    quint64 bytesSizeOfDataType(const QString& kind);
    // Bytes of the formats measured in "Kb" whose files lie outside the
    // library folder: every kind that names a file (paths, saved links,
    // bookmarks, file URLs) and is not library-relative; web addresses and
    // embedded data are no files and count nowhere.
    quint64 bytesSizeOutsideLibrary();
    // (language as stored, share of all books in percent), languages in
    // ascending order; a NULL language comes first as "" and counts the
    // books whose language is "".
    QList<Pair> languagesStatistics();

private:
    // The first column of the first row of a COUNT statement, clamped to
    // quint32; 0 for any other text or a failure.
    quint32 pp_count(const QString& sql, const QVariantList& values = {});
    qint64 pp_countContributors(const QString& role); // 0 for an empty role
    quint64 pp_kilobytesOfFormats(const QString& condition, const QVariantList& values);

    ZNTDatabaseLib::ZNTDB& mConnection;
};
