/*
 * Holds a collection's values as columns of the inherited dictionary and describes which of them
 * point to rows of other tables. Only the constructor that takes a title makes a uid; the others
 * leave whatever their dictionary holds, so a fetched row keeps its identity.
 */
#include "database/records/DBCollection.h"

#include "core/TextUtilities.h"
#include "database/records/DBLocation.h"
#include "database/records/DBPictures.h"

DBCollection::DBCollection(const QString& title)
{
    p_set(kColumnUid, ZNTCoreLib::zntCreateUID());
    // The fallback has to be chosen here: setTitle drops an empty text, and without a title
    // isStorable would be false.
    setTitle(title.isEmpty() ? QString(kUntitled) : title);
}

QString DBCollection::nameOfAssociatedDBTable() const
{
    return kTable;
}

bool DBCollection::isStorable() const
{
    return !title().isEmpty();
}

QList<ZNTDatabaseLib::ZNTDBStorableLinkRef> DBCollection::links() const
{
    // The links are built from column names alone, so both are listed even while their ids are
    // absent or 0.
    return {p_createLinkForKey(kColumnLocationID), p_createLinkForKey(kColumnPictureID)};
}

ZNTDatabaseLib::ZNTDBStorableLinkRef DBCollection::p_createLinkForKey(const QString& key) const
{
    if (key.compare(kColumnPictureID, Qt::CaseInsensitive) == 0)
        return p_linkTo(key, DBPictures::kTable);
    if (key.compare(kColumnLocationID, Qt::CaseInsensitive) == 0)
        return p_linkTo(key, DBLocation::kTable);
    return nullptr;
}

QString DBCollection::title() const { return p_text(kColumnTitle); }

void DBCollection::setTitle(const QString& title)
{
    if (!title.isEmpty())
        p_set(kColumnTitle, title);
}

qint64 DBCollection::pictureID() const { return p_integer(kColumnPictureID); }
void DBCollection::setPictureID(qint64 id) { p_set(kColumnPictureID, id); }
QString DBCollection::sort() const { return p_text(kColumnSort); }
// Unlike setTitle, this stores an empty text, so a sort form can be blanked.
void DBCollection::setSort(const QString& sort) { p_set(kColumnSort, sort); }
double DBCollection::rating() const { return p_real(kColumnRating); }
void DBCollection::setRating(double rating) { p_set(kColumnRating, rating); }
QString DBCollection::accrualPolicy() const { return p_text(kColumnAccrualPolicy); }
void DBCollection::setAccrualPolicy(const QString& policy) { p_set(kColumnAccrualPolicy, policy); }
QString DBCollection::accrualPeriodicity() const { return p_text(kColumnAccrualPeriodicity); }
void DBCollection::setAccrualPeriodicity(const QString& periodicity) { p_set(kColumnAccrualPeriodicity, periodicity); }
QString DBCollection::uid() const { return p_text(kColumnUid); }
qint64 DBCollection::locationID() const { return p_integer(kColumnLocationID); }
void DBCollection::setLocationID(qint64 id) { p_set(kColumnLocationID, id); }

ZNTObjectRef DBCollection::p_clone() const
{
    // The copy starts from the default constructor, which makes no uid; the uid then arrives with
    // the other columns, so record and copy carry the same one.
    return p_copyWithOwner<DBCollection>();
}
