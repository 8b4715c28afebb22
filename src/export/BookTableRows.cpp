/*
 * Gathers the table fields of many books with five queries over a whole list of ids. read() gives
 * each distinct id a slot, the pp_read methods fill the slots from their rows through the
 * id-to-slot map, and pp_appendBook() turns a slot into a row once every id is known to have a
 * book. The five queries fill different members, so they do not depend on each other's order; the
 * order of the rows inside a query does matter, as it decides which publisher, main format and
 * series come first.
 */
#include "export/BookTableRows.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBResourceFormat.h"
#include "database/records/RecordValues.h"
#include "ebook/record/BookIdentifier.h"
#include "ebook/record/PublicationDate.h"
#include "library/AppDatabase.h"
#include "library/SchemaNames.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookContributor.h"
#include "model/book/AppModelEnvironment.h"

#include <QHash>

namespace MetadataExporterLib {

using ZNTDatabaseLib::SQLiteRecordSetRef;

// What the queries gather for one book before its row is made. The lists keep the order of the
// rows, and the flags tell a value that is empty from one that never came.
struct BookTableRows::Parts {
    qint64 id = 0;
    bool found = false;
    QString title;
    QString uid;
    QString date;
    QString language;
    QString genre;
    double rating = 0;
    QStringList authors;
    QString publisher;                               // the first
    bool hasPublisher = false;
    QStringList localizedLanguages;
    QString mainFormat;
    bool hasMainFormat = false;
    QStringList otherFormats;
    bool inCollection = false;
    QString seriesTitle;                             // of the first collection: names the book's series
    QStringList collections;
    QStringList identifiers;
};

namespace {

bool sameFormatName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// " IN (1,2,3)" over the ids, each once: they are integers, written as such.
QString inList(const QList<qint64>& ids)
{
    QString in = QStringLiteral(" IN (");
    in.reserve(ids.size() * 8 + 8);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            in += QLatin1Char(',');
        in += QString::number(ids.at(i));
    }
    in += QLatin1Char(')');
    return in;
}

// Hands each row of sql to read. False when the statement failed.
template <class Read>
bool tableRowsEach(AppDatabase& library, const QString& sql, Read&& read)
{
    const auto connection = library.connection().sqlite();
    if (!connection)
        return false;
    const SQLiteRecordSetRef rows = connection->select(sql);
    if (!rows)
        return false;
    for (; !rows->atEnd(); rows->moveNext())
        read(*rows);
    // The code is read after the loop and before close(), to tell a result read to its end from
    // one cut short by an error. Rows already handed to read stay in the slots, so the caller has
    // to drop them on false.
    const bool whole = rows->errorCode() == 0;
    rows->close();
    return whole;
}

} // namespace

// Adds a row to into for each id, in the order given and with repeats kept, or adds none at all:
// false leaves into as it was, with missingID() naming an id. An empty list succeeds and adds
// nothing.
bool BookTableRows::read(const QList<qint64>& ids, AppBookMetadataTable::TableRows& into)
{
    mMissingID = 0;
    QList<qint64> distinct;
    QHash<qint64, qsizetype> at;
    for (const qint64 id : ids) {
        // For the ids 7, 3, 7 the slots are 7 and 3, and the map takes 7 to 0 and 3 to 1. An id of
        // 0 or less gets no slot and is caught as missing below.
        if (id > 0 && !at.contains(id)) {
            at.insert(id, distinct.size());
            distinct.append(id);
        }
    }
    QList<Parts> parts(distinct.size());
    for (qsizetype i = 0; i < distinct.size(); ++i)
        parts[i].id = distinct.at(i);
    if (!distinct.isEmpty()) {
        const QString in = inList(distinct);
        if (!mLibrary.isValid() || !pp_readBooks(in, parts, at) || !pp_readContributors(in, parts, at)
            || !pp_readFormats(in, parts, at) || !pp_readCollections(in, parts, at) || !pp_readIdentifiers(in, parts, at)) {
            mMissingID = ids.first();                // unread, the books are none (as a full read has it)
            return false;
        }
    }
    // Every id is checked before the first row is appended; checking while appending could leave
    // part of the list in into.
    for (const qint64 id : ids) {
        const auto found = at.constFind(id);
        if (found == at.cend() || !parts.at(found.value()).found) {
            mMissingID = id;
            return false;
        }
    }
    for (const qint64 id : ids)
        pp_appendBook(parts.at(at.value(id)), into);
    return true;
}

bool BookTableRows::pp_readBooks(const QString& in, QList<Parts>& parts, const QHash<qint64, qsizetype>& at)
{
    return tableRowsEach(mLibrary,
                         QStringLiteral("SELECT id,title,uid,pubblicationDate,language,genre,rating FROM resource WHERE id") + in,
                         [&](const ZNTDatabaseLib::SQLiteRecordSet& row) {
                             const auto found = at.constFind(RecordValues::integer(row.value(0)));
                             if (found == at.cend())
                                 return;
                             Parts& book = parts[found.value()];
                             book.title = RecordValues::text(row.value(1));
                             // A row without a title makes no book (as a full read has it).
                             book.found = !book.title.isEmpty();
                             book.uid = RecordValues::text(row.value(2));
                             // A date that does not parse leaves the field empty, and the book
                             // still counts.
                             if (const auto date = ZNTEBookLib::PublicationDate::parse(RecordValues::text(row.value(3))))
                                 book.date = date->text();
                             book.language = RecordValues::text(row.value(4));
                             book.genre = RecordValues::text(row.value(5));
                             book.rating = RecordValues::real(row.value(6));
                         });
}

bool BookTableRows::pp_readContributors(const QString& in, QList<Parts>& parts, const QHash<qint64, qsizetype>& at)
{
    // The rows follow each book's contributor index, then the link's id, which fixes the order of
    // the authors and which publisher is the first.
    return tableRowsEach(
        mLibrary,
        QStringLiteral("SELECT l.resourceID,l.role,c.name FROM contributor c,resource_contributor_link l "
                       "WHERE c.id=l.contributorID AND l.resourceID")
            + in + QStringLiteral(" ORDER BY l.resourceID,l.contributorIndexInList,l.id"),
        [&](const ZNTDatabaseLib::SQLiteRecordSet& row) {
            const auto found = at.constFind(RecordValues::integer(row.value(0)));
            if (found == at.cend())
                return;
            Parts& book = parts[found.value()];
            const QString role = RecordValues::text(row.value(1));
            const QString name = RecordValues::text(row.value(2));
            if (role == AppBookContributor::kRoleAuthor) {
                // Compared exactly: a repeated name is kept once, at its first place, while names
                // that differ in case both stay.
                if (!book.authors.contains(name))
                    book.authors.append(name);
            } else if (role == AppBookContributor::kRolePublisher && !book.hasPublisher) {
                book.publisher = name;
                // A flag, not a test for an empty name: a first publisher with an empty name still
                // keeps later ones out.
                book.hasPublisher = true;
            }
        });
}

// Traced for the copies placeholder, epub, EPUB, pdf: epub takes the main place from the
// placeholder, EPUB is the same name and is dropped, pdf joins the others, and the field reads
// "EPUB,PDF".
bool BookTableRows::pp_readFormats(const QString& in, QList<Parts>& parts, const QHash<qint64, qsizetype>& at)
{
    // A copy counts only with its location row: a book adds no format without a location.
    return tableRowsEach(
        mLibrary,
        QStringLiteral("SELECT f.resourceID,f.format,f.description FROM resourceFormat f JOIN location loc "
                       "ON loc.id=f.locationID WHERE f.resourceID")
            + in + QStringLiteral(" ORDER BY f.resourceID,f.id"),
        [&](const ZNTDatabaseLib::SQLiteRecordSet& row) {
            const auto found = at.constFind(RecordValues::integer(row.value(0)));
            if (found == at.cend())
                return;
            Parts& book = parts[found.value()];
            const QString format = RecordValues::text(row.value(1));
            const QString description = RecordValues::text(row.value(2));
            if (description.contains(DBResourceFormat::kLocalizedMarker, Qt::CaseInsensitive)) {
                const QStringList pieces = description.split(QLatin1Char('='));
                // Only a description with exactly one "=" names a language; any other adds an
                // empty entry. Such a copy counts as a language and not as a format, hence the
                // return.
                book.localizedLanguages.append(pieces.size() == 2 ? pieces.at(1) : QString());
                return;
            }
            // The first copy is the main one; a placeholder only until another comes.
            if (!book.hasMainFormat || sameFormatName(book.mainFormat, QString(AppBook::kPlaceholderFormat))) {
                book.mainFormat = format;
                book.hasMainFormat = true;
                return;
            }
            if (sameFormatName(format, book.mainFormat))
                return;
            for (const QString& other : std::as_const(book.otherFormats)) {
                if (sameFormatName(other, format))
                    return;
            }
            book.otherFormats.append(format);
        });
}

bool BookTableRows::pp_readCollections(const QString& in, QList<Parts>& parts, const QHash<qint64, qsizetype>& at)
{
    // The inner join drops a link that has no collection row. The link's id decides which
    // collection comes first.
    return tableRowsEach(
        mLibrary,
        QStringLiteral("SELECT l.resourceID,l.") + SchemaNames::kIndexInCollection + QStringLiteral(",c.title FROM ")
            + SchemaNames::kBookCollectionLinks + QStringLiteral(" l JOIN collection c ON c.id=l.collectionID WHERE l.resourceID")
            + in + QStringLiteral(" ORDER BY l.resourceID,l.id"),
        [&](const ZNTDatabaseLib::SQLiteRecordSet& row) {
            const auto found = at.constFind(RecordValues::integer(row.value(0)));
            if (found == at.cend())
                return;
            Parts& book = parts[found.value()];
            const qint64 number = RecordValues::integer(row.value(1));
            const QString title = RecordValues::text(row.value(2));
            if (!book.inCollection) {
                book.inCollection = true;
                book.seriesTitle = title;
            }
            // -1 stands for no number: 2 gives "Title (2)", 0 gives "Title (0)" and -1 just
            // "Title".
            book.collections.append(number != -1 ? title + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')')
                                                 : title);
        });
}

bool BookTableRows::pp_readIdentifiers(const QString& in, QList<Parts>& parts, const QHash<qint64, qsizetype>& at)
{
    return tableRowsEach(
        mLibrary,
        QStringLiteral("SELECT l.resourceID,a.role,a.content FROM ") + SchemaNames::kBookAnnotationLinks
            + QStringLiteral(" l JOIN annotations a ON a.id=l.") + SchemaNames::kAnnotationsID
            + QStringLiteral(" WHERE l.resourceID") + in + QStringLiteral(" ORDER BY l.resourceID,l.id"),
        [&](const ZNTDatabaseLib::SQLiteRecordSet& row) {
            if (RecordValues::text(row.value(1)).compare(DBAnnotations::kRoleIdentifier, Qt::CaseInsensitive) != 0)
                return;
            const auto found = at.constFind(RecordValues::integer(row.value(0)));
            if (found == at.cend())
                return;
            // Stored "type^value"; the record keeps it as its identifier text
            // and reads back the type and value before the first "|".
            const QStringList pieces = RecordValues::text(row.value(2)).split(QLatin1Char('^'));
            // Without a "^" there is no value to show, so the row is skipped; pieces after the
            // second are not used.
            if (pieces.size() < 2)
                return;
            const QString kept = ZNTEBookLib::bookUIDToString(pieces.at(0), pieces.at(1));
            if (kept.isEmpty())
                return;
            const QStringList read = kept.split(QLatin1Char('|'));
            // A kept text of "isbn|97|8" gives "isbn:97": what follows a second "|" is cut off.
            if (read.size() >= 2)
                parts[found.value()].identifiers.append(read.at(0) + QLatin1Char(':') + read.at(1));
        });
}

// The positions are those of AppBookMetadataTable::row(), as both feed the same lines, so a column
// changed in one has to change in the other.
void BookTableRows::pp_appendBook(const Parts& parts, AppBookMetadataTable::TableRows& into) const
{
    const AppLocalizedLists& lists = AppModelEnvironment::shared()->localizedLists();
    AppBookMetadataTable::Row fields;
    fields[0] = parts.title;
    fields[1] = parts.uid;
    fields[2] = parts.authors.join(QLatin1Char(';'));
    fields[3] = parts.publisher;
    fields[4] = parts.date;
    QStringList languages{parts.language.isEmpty() ? QString() : lists.longLanguageName(parts.language)};
    for (const QString& language : parts.localizedLanguages)
        languages.append(lists.longLanguageName(language));
    fields[5] = languages.join(QLatin1Char(','));
    fields[6] = parts.genre;
    // The first collection decides for all: if its title is empty the field stays empty, even when
    // later ones have titles.
    const bool collectionsLookedUp = parts.inCollection && !parts.seriesTitle.isEmpty();
    if (collectionsLookedUp)
        fields[AppBookMetadataTable::kCollectionColumn] = parts.collections.join(QLatin1Char(','));
    // Formatted by the table, so the locale and the cache of ratings are the ones row() uses.
    fields[8] = mTable.ratingText(parts.rating);
    fields[9] = parts.identifiers.join(QLatin1Char(';'));
    QStringList formats;
    // A main format that is still the placeholder was never replaced, so there are no other
    // formats either and the field is empty.
    if (parts.hasMainFormat && !sameFormatName(parts.mainFormat, QString(AppBook::kPlaceholderFormat)))
        formats.append(parts.mainFormat.toUpper());
    for (const QString& other : parts.otherFormats)
        formats.append(other.toUpper());
    fields[10] = formats.join(QLatin1Char(','));
    into.append(fields);
}

} // namespace MetadataExporterLib
