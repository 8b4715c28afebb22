#include "database/records/DBContributor.h"

#include "database/records/DBAnnotations.h"
#include "database/records/DBLocation.h"
#include "database/records/DBPictures.h"

DBContributor::DBContributor(const QString& name)
{
    setName(name);
}

QString DBContributor::sortNameFor(const QString& name)
{
    QStringList words = name.split(QLatin1Char(' '));
    if (words.size() < 2)
        return name;
    QStringList parts;
    parts.append(words.takeLast().trimmed() + QLatin1Char(','));
    for (const QString& word : words)
        parts.append(word.trimmed());
    return parts.join(QLatin1Char(' '));
}

QString DBContributor::nameOfAssociatedDBTable() const
{
    return kTable;
}

bool DBContributor::isStorable() const
{
    return !name().isEmpty();
}

QList<ZNTDatabaseLib::ZNTDBStorableLinkRef> DBContributor::links() const
{
    return {p_createLinkForKey(kColumnDescriptionID), p_createLinkForKey(kColumnPictureID),
            p_createLinkForKey(kColumnLocationID)};
}

ZNTDatabaseLib::ZNTDBStorableLinkRef DBContributor::p_createLinkForKey(const QString& key) const
{
    if (key.compare(kColumnDescriptionID, Qt::CaseInsensitive) == 0)
        return p_linkTo(key, DBAnnotations::kTable);
    if (key.compare(kColumnPictureID, Qt::CaseInsensitive) == 0)
        return p_linkTo(key, DBPictures::kTable);
    if (key.compare(kColumnLocationID, Qt::CaseInsensitive) == 0)
        return p_linkTo(key, DBLocation::kTable);
    return nullptr;
}

QString DBContributor::name() const { return p_text(kColumnName); }

void DBContributor::setName(const QString& name)
{
    if (name.isEmpty())
        return;
    p_set(kColumnName, name);
    setSort(sortNameFor(name));
}

QString DBContributor::sort() const { return p_text(kColumnSort); }
void DBContributor::setSort(const QString& sort) { p_set(kColumnSort, sort); }
qint64 DBContributor::pictureID() const { return p_integer(kColumnPictureID); }
void DBContributor::setPictureID(qint64 id) { p_set(kColumnPictureID, id); }
qint64 DBContributor::descriptionID() const { return p_integer(kColumnDescriptionID); }
void DBContributor::setDescriptionID(qint64 id) { p_set(kColumnDescriptionID, id); }
qint64 DBContributor::locationID() const { return p_integer(kColumnLocationID); }
void DBContributor::setLocationID(qint64 id) { p_set(kColumnLocationID, id); }

ZNTObjectRef DBContributor::p_clone() const
{
    return p_copyWithOwner<DBContributor>();
}
