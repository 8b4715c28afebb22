#pragma once
// FoundRecordRule: how a record found on the web is taken over into a book
// being edited, wherever it lands (a library book's record in the results
// view, an import item in the import pane). A found value replaces the
// book's only when it holds something: nothing found ever erases what the
// book has. Identifiers merge: the book keeps its own and gains the found
// ones it lacks, scheme and value compared ignoring letter case. A found
// type counts only when it is a book type (its code, or a label of the
// application's list); a synopsis of one character does not count.
//
// Pure functions on values; any thread.

#include "core/Pair.h"
#include "ebook/record/ZNTEBook.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace FoundRecordRule {

// What a found record brings, each value only when it counts.
struct Changes {
    std::optional<QString> title;
    std::optional<QStringList> authors;
    std::optional<QString> publisher;
    std::optional<ZNTEBookLib::PublicationDate> date;
    std::optional<QString> synopsis;
    std::optional<QString> collection;
    std::optional<double> indexInCollection;        // only with a collection
    std::optional<QString> genre;
    std::optional<QString> language;
    std::optional<QString> typeCode;                // the book type's code
    std::optional<qint64> pages;
    std::optional<QString> source;
    std::optional<QStringList> keywords;
    std::optional<QStringList> notes;
    std::optional<QString> citationData;
    std::optional<QString> audience;
    QList<Pair> identifiers;                         // the found ones, to merge
};
Changes changesFrom(const ZNTEBookLib::ZNTEBook& found);

// own, then each of found that own lacks (and no earlier one of found), in order.
QList<Pair> mergedIdentifiers(const QList<Pair>& own, const QList<Pair>& found);

// The code of a type that is a book type's code or label; none otherwise
// (a service's format list, a binding, a genre).
std::optional<QString> bookTypeCode(const QString& type);

// The changes of found written into target.
void applyTo(ZNTEBookLib::ZNTEBook& target, const ZNTEBookLib::ZNTEBook& found);

} // namespace FoundRecordRule
