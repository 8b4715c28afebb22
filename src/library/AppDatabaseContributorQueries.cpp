// AppDatabase: contributor queries (authors and publishers).
#include "library/AppDatabase.h"
#include "library/ContributorStatements.h"

#include "database/generic/ZNTDBEntity.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBContributor.h"
#include "database/records/RecordValues.h"

using namespace ZNTDatabaseLib;

namespace {

const QString kName = QStringLiteral("name");

// The contributors of one book in one role, in the book's list order.
QString contributorsOfBook(const QString& selected)
{
    return QStringLiteral("SELECT DISTINCT %1 from contributor C,resource_contributor_link L WHERE "
                          "c.id=l.contributorID AND l.role=? AND l.resourceID=? "
                          "ORDER BY l.contributorIndexInList ASC")
        .arg(selected);
}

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

QStringList AppDatabase::p_contributors(const QString& role, const QString& filter)
{
    if (!isValid())
        return QStringList();
    return namesOf(fetch(ContributorStatements::byRole(QStringLiteral("c.name,c.sort"), !filter.isEmpty()),
                         ContributorStatements::byRoleValues(role, filter)));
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
    if (details.testFlag(BookDetail::Picture))
        contributor->setImage(imageByID(record->pictureID()));
    contributor->description = p_getDescription(record->descriptionID());
    contributor->setLocation(p_getLocation(record->locationID()));
    return contributor;
}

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
