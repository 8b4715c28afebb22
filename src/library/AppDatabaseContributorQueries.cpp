// AppDatabase: contributor queries (authors and publishers).
#include "library/AppDatabase.h"
#include "library/ContributorStatements.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBEntity.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBContributor.h"
#include "database/records/RecordValues.h"

#include <set>
#include <tuple>

using namespace ZNTDatabaseLib;

namespace {

const QString kName = QStringLiteral("name");

// The contributors of one book in one role, in the book's list order.
QString contributorsOfBook(const QString& selected)
{
    // The placeholders bind the role first and the book id second, so callers pass {role, bookID}
    // in that order. What DISTINCT merges depends on the columns put in for %1: with c.name, two
    // contributors of the same name become one entry, while with c.* their differing ids keep them
    // apart.
    return QStringLiteral("SELECT DISTINCT %1 from contributor C,resource_contributor_link L WHERE "
                          "c.id=l.contributorID AND l.role=? AND l.resourceID=? "
                          "ORDER BY l.contributorIndexInList ASC")
        .arg(selected);
}

// A null row still gives an empty string, so the result has one entry for each row, in the order
// of the rows.
QStringList namesOf(const ZNTDBStorableList& rows)
{
    QStringList names;
    for (const ZNTDBStorableRef& row : rows)
        names.append(row ? RecordValues::text(row->data().value(kName)) : QString());
    return names;
}

} // namespace

QStringList AppDatabase::listOfAuthors(const QString& filter)
{
    return p_contributors(QString(AppBookContributor::kRoleAuthor), filter);
}

QStringList AppDatabase::listOfPublisher(const QString& filter)
{
    return p_contributors(QString(AppBookContributor::kRolePublisher), filter);
}

// Gives the names for the whole library, or an empty list when the library is not valid or the
// reading fails; callers cannot tell these from a role without contributors. The overload that
// takes a book id answers for one book instead.
QStringList AppDatabase::p_contributors(const QString& role, const QString& filter)
{
    const SQLiteConnectionRef connection = isValid() ? db : nullptr;
    if (!connection)
        return QStringList();
    // Each contributor linked in the role once, by the bytes of its sort name
    // (then of its name, so that equal rows meet): a probe of the links' index
    // per contributor and no collation in SQLite's sorter, both of which cost
    // tens of seconds in a library of a million books. Rows of the same name
    // and sort are one entry; the order shown is finished in memory.
    const SQLiteRecordSetRef found = connection->select(
        ContributorStatements::eachLinkedInRole(QStringLiteral("c.name,c.sort,") + ContributorStatements::sortName(),
                                                !filter.isEmpty(), ContributorStatements::Order::NearlyShown)
            + QStringLiteral(",c.name ASC"),
        ContributorStatements::byRoleValues(role, filter));
    // names and sortNames grow together: the same index in both is the same entry, which the final
    // ordering relies on.
    QStringList names;
    std::vector<QString> sortNames;
    // Rows with equal sort names come one after the other, so duplicates need to be looked for
    // only within the current run, and the set stays small however large the library is.
    QByteArray runSortName;
    bool runStarted = false;
    // (name is NULL, name, sort is NULL, sort) of the rows seen under runSortName.
    std::set<std::tuple<bool, QByteArray, bool, QByteArray>> runRows;
    for (; found && !found->atEnd(); found->moveNext()) {
        SQLiteRecordSet::Raw values[3];
        if (!found->rawRow(values, 3))
            continue;
        const QByteArray sortName = values[2].bytes.toByteArray();
        if (!runStarted || sortName != runSortName) {
            runStarted = true;
            runSortName = sortName;
            runRows.clear();
        }
        const QByteArray name = values[0].bytes.toByteArray();
        // The null flags keep a NULL apart from an empty text, as both may yield empty bytes. Two
        // rows with name "Ann Lee" and sort "Lee, Ann" make one entry: the second emplace reports
        // false and the row is passed over. The same name with a NULL sort is an entry of its own.
        if (!runRows.emplace(values[0].kind == SQLiteRecordSet::Raw::Null, name,
                             values[1].kind == SQLiteRecordSet::Raw::Null, values[1].bytes.toByteArray())
                 .second)
            continue;
        names.append(QString::fromUtf8(name));
        // When both columns hold the same bytes, the string just decoded is shared instead of
        // being decoded a second time.
        sortNames.push_back(values[2].bytes == values[0].bytes ? names.last() : QString::fromUtf8(sortName));
    }
    // The loop also ends when a read fails midway, so the error is checked after it; a partial
    // list is dropped rather than shown as complete.
    if (!found || found->errorCode() != 0)
        return QStringList();
    QStringList shown;
    shown.reserve(names.size());
    // The order is a list of positions, not of names: with {2, 0, 1}, names[2] is shown first,
    // then names[0] and names[1].
    for (const qsizetype at : TextCollation::order(sortNames))
        shown.append(names[at]);
    return shown;
}

QStringList AppDatabase::p_contributors(const QString& role, qint64 bookID)
{
    if (bookID <= 0)
        return QStringList();
    return namesOf(fetch(contributorsOfBook(QStringLiteral("c.name")), {role, bookID}));
}

QList<AppBookContributorRef> AppDatabase::p_contributors(qint64 bookID, const QString& role, BookDetails details)
{
    if (bookID <= 0)
        return QList<AppBookContributorRef>();
    return p_contributorFromStorable(fetch(contributorsOfBook(QStringLiteral("c.*")), {role, bookID}), role,
                                     details);
}

QList<AppBookContributorRef> AppDatabase::listOfContributors(const QString& role, const QString& filter,
                                                             BookDetails details)
{
    // The filter both decides the form of the statement and supplies its values, so the two calls
    // must be given the same one.
    return p_contributorFromStorable(fetch(ContributorStatements::eachLinkedInRole(QStringLiteral("c.*"),
                                                                                   !filter.isEmpty()),
                                           ContributorStatements::byRoleValues(role, filter)),
                                     role, details);
}

QList<AppBookContributorRef> AppDatabase::listOfContributorsForBook(const AppBookRef& book, const QString& role,
                                                                    BookDetails details)
{
    if (!book || !book->existsInDB() || role.isEmpty())
        return QList<AppBookContributorRef>();
    return p_contributors(book->resource()->id(), role, details);
}

// The role is not checked against the links; it is only set on the object returned. The result is
// null when no row has this id.
AppBookContributorRef AppDatabase::contributorByID(qint64 contributorID, const QString& role)
{
    return p_contributorFromStorable(p_getEntityByID(contributorID, DBContributor::kTable), role, BookDetail::Picture);
}

AppBookContributorRef AppDatabase::p_contributorFromStorable(const ZNTDBStorableRef& row, const QString& role,
                                                             BookDetails details)
{
    if (!row)
        return nullptr;
    auto record = std::make_shared<DBContributor>(row->data());
    auto contributor = std::make_shared<AppBookContributor>(record);
    contributor->role = role;
    record->setOwner(pp_ownerRef());
    // An object read without its picture can still be saved: pp_storeOwnerPicture leaves the
    // stored picture and its id alone when the image is null.
    if (details.testFlag(BookDetail::Picture))
        contributor->setImage(imageByID(record->pictureID()));
    // Description and location are read whatever the details ask for, because saving treats their
    // absence as a removal: p_setContributor deletes the description row when the text is empty,
    // and pp_storeLocation deletes the location row when there is no location. Skipping them here
    // would lose both at the next save.
    contributor->description = p_getDescription(record->descriptionID());
    contributor->setLocation(p_getLocation(record->locationID()));
    return contributor;
}

// Rows that give no contributor are left out, so the result can be shorter than the rows; the
// order stays.
QList<AppBookContributorRef> AppDatabase::p_contributorFromStorable(const ZNTDBStorableList& rows,
                                                                    const QString& role, BookDetails details)
{
    QList<AppBookContributorRef> contributors;
    for (const ZNTDBStorableRef& row : rows) {
        if (AppBookContributorRef contributor = p_contributorFromStorable(row, role, details))
            contributors.append(contributor);
    }
    return contributors;
}

QString AppDatabase::p_getDescription(qint64 annotationID)
{
    const ZNTDBStorableRef row =
        p_getEntityByID(annotationID, DBAnnotations::kTable, {QStringLiteral("content")});
    return row ? RecordValues::text(row->data().value(QStringLiteral("content"))) : QString();
}
