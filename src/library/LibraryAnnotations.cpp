// LibraryAnnotations: annotation and keyword queries.
#include "library/LibraryAnnotations.h"
#include "library/AppDatabase.h"
#include "library/LibraryLinkRows.h"

#include "core/TextCollation.h"
#include "database/generic/ZNTDBEntity.h"
#include "database/records/DBAnnotations.h"
#include "database/records/RecordValues.h"
#include "library/LibraryRows.h"
#include "library/SchemaNames.h"

using namespace ZNTDatabaseLib;

namespace {

const QString kAnnotationsContent = QStringLiteral("content");

// The link table and its owner column, spelled as the schema spells them;
// false for a name that is neither (it never reaches a statement).
bool annotationLinks(const QString& linkTable, QString& table, QString& ownerColumn)
{
    if (linkTable.compare(SchemaNames::kCollectionAnnotationLinks, Qt::CaseInsensitive) == 0) {
        table = SchemaNames::kCollectionAnnotationLinks;
        ownerColumn = QStringLiteral("collectionID");
        return true;
    }
    if (linkTable.compare(SchemaNames::kBookAnnotationLinks, Qt::CaseInsensitive) == 0) {
        table = SchemaNames::kBookAnnotationLinks;
        ownerColumn = QStringLiteral("resourceID");
        return true;
    }
    return false;
}

// A description or a source is one text of one owner: it keeps the order it
// was stored in; every other role is listed by content.
bool sortedByContent(const QString& role)
{
    return role.compare(DBAnnotations::kRoleDescription, Qt::CaseInsensitive) != 0
        && role.compare(DBAnnotations::kRoleSource, Qt::CaseInsensitive) != 0;
}

QStringList contentsOf(const ZNTDBStorableList& rows)
{
    QStringList texts;
    for (const ZNTDBStorableRef& row : rows)
        texts.append(row ? RecordValues::text(row->data().value(kAnnotationsContent)) : QString());
    return texts;
}

} // namespace

QStringList LibraryAnnotations::listOfKeywords()
{
    return p_annotations(QString(DBAnnotations::kRoleKeyword));
}

QStringList LibraryAnnotations::p_annotations(const QString& role)
{
    if (!mLibrary.isValid() || role.isEmpty())
        return QStringList();
    QString sql = QStringLiteral("SELECT content from annotations WHERE role=?");
    if (sortedByContent(role))
        sql += QStringLiteral(" ORDER BY ") + TextCollation::sqlOrder(kAnnotationsContent);
    return contentsOf(mLibrary.connection().fetch(sql, {role}));
}

QStringList LibraryAnnotations::p_annotations(const QString& role, qint64 ownerID, const QString& linkTable)
{
    QString table;
    QString ownerColumn;
    if (role.isEmpty() || ownerID <= 0 || !annotationLinks(linkTable, table, ownerColumn))
        return QStringList();
    QString sql = QStringLiteral("SELECT c.content from annotations C,%1 L WHERE c.id=l.annotationsID AND c.role=? "
                                 "AND l.%2=?")
                      .arg(table, ownerColumn);
    if (sortedByContent(role))
        sql += QStringLiteral(" ORDER BY ") + TextCollation::sqlOrder(QStringLiteral("c.content"));
    else
        sql += QStringLiteral(" ORDER BY l.id ASC");
    return contentsOf(mLibrary.connection().fetch(sql, {role, ownerID}));
}

QList<DBAnnotationsRef> LibraryAnnotations::p_annotations(qint64 ownerID, const QString& linkTable)
{
    QList<DBAnnotationsRef> records;
    QString table;
    QString ownerColumn;
    if (!annotationLinks(linkTable, table, ownerColumn))
        return records;
    // In the order they were linked, so a book's keywords and notes come
    // back in the order they were written.
    const QString sql = QStringLiteral("SELECT k.* from annotations K,%1 L WHERE k.id=l.annotationsID AND l.%2=? "
                                       "ORDER BY l.id ASC")
                            .arg(table, ownerColumn);
    const auto owner = LibraryRows(mLibrary).owner();
    for (const ZNTDBStorableRef& row : mLibrary.connection().fetch(sql, {ownerID})) {
        auto record = std::make_shared<DBAnnotations>(row->data());
        record->setOwner(owner);
        records.append(record);
    }
    return records;
}

bool LibraryAnnotations::p_annotationIsRemovable(const DBAnnotationsRef& annotation)
{
    if (!annotation || !annotation->exists())
        return false;
    const QString role = annotation->role();
    // These belong to one owner, which is dropping them.
    if (role.compare(DBAnnotations::kRoleDescription, Qt::CaseInsensitive) == 0
        || role.compare(DBAnnotations::kRoleIdentifier, Qt::CaseInsensitive) == 0
        || role.compare(DBAnnotations::kRoleSource, Qt::CaseInsensitive) == 0)
        return true;
    const QList<Pair> link{Pair(SchemaNames::kAnnotationsID, annotation->id())};
    if (LibraryLinkRows(mLibrary).p_linkEntryExists(SchemaNames::kBookAnnotationLinks, link) || LibraryLinkRows(mLibrary).p_linkEntryExists(SchemaNames::kCollectionAnnotationLinks, link))
        return false;
    // An unanswered question is no permission to delete.
    return mLibrary.isValid() && !mLibrary.connection().sqlite()->hasError();
}

