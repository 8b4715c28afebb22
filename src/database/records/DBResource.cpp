/*
 * Gives typed access to a book's columns; most accessors pass the value straight through to the
 * column dictionary. Publication dates go through RecordValues, which also understands a bare year
 * or month. The history row is held as a member beside the columns, so neither the column loop in
 * p_clone nor the links carry it.
 */
#include "database/records/DBResource.h"

#include "core/TextUtilities.h"
#include "database/records/DBPictures.h"
#include "database/records/RecordValues.h"

DBResource::DBResource(const QString& title)
{
    p_set(kColumnUid, ZNTCoreLib::zntCreateUID());
    // The substitute title keeps a new book storable, since isStorable asks for a title that is
    // not empty.
    p_set(kColumnTitle, title.isEmpty() ? QString(kUntitled) : title);
    p_set(kColumnRating, 0.0);
}

QString DBResource::nameOfAssociatedDBTable() const
{
    return kTable;
}

bool DBResource::isStorable() const
{
    return !title().isEmpty();
}

QList<ZNTDatabaseLib::ZNTDBStorableLinkRef> DBResource::links() const
{
    // This key always matches, so the list does not receive the null that p_createLinkForKey
    // returns for other columns.
    return {p_createLinkForKey(kColumnPictureID)};
}

ZNTDatabaseLib::ZNTDBStorableLinkRef DBResource::p_createLinkForKey(const QString& key) const
{
    if (key.compare(kColumnPictureID, Qt::CaseInsensitive) == 0)
        return p_linkTo(key, DBPictures::kTable);
    return nullptr;
}

ZNTObjectRef DBResource::p_clone() const
{
    // The copy loop must follow construction: this constructor puts in a new uid, "Untitled" and
    // 0.0, which the source's own values then replace.
    auto copy = std::make_shared<DBResource>(QString());
    for (const auto& [key, value] : data())
        copy->setValueForKey(key, value);
    // The owner is not among the columns, so the loop does not bring it along.
    copy->setOwner(owner());
    return copy;
}

QString DBResource::title() const { return p_text(kColumnTitle); }
void DBResource::setTitle(const QString& title) { p_set(kColumnTitle, title); }

std::optional<QDate> DBResource::pubblicationDate() const
{
    // "1998-05" reads as 1998-05-01 and "1998" as 1998-01-01; the stored text itself stays short.
    return RecordValues::parseSqlDate(pubblicationDateText());
}

void DBResource::setPubblicationDate(const QDate& date)
{
    // Always writes a full day, so storing the date read from "1998" turns the column into
    // "1998-01-01". Use the text accessors to carry a partial date over unchanged.
    if (date.isValid())
        p_set(kColumnPubblicationDate, RecordValues::sqlDateText(date));
}

QString DBResource::pubblicationDateText() const { return p_text(kColumnPubblicationDate); }
void DBResource::setPubblicationDateText(const QString& text) { p_set(kColumnPubblicationDate, text); }
QString DBResource::type() const { return p_text(kColumnType); }
void DBResource::setType(const QString& type) { p_set(kColumnType, type); }
QString DBResource::genre() const { return p_text(kColumnGenre); }
void DBResource::setGenre(const QString& genre) { p_set(kColumnGenre, genre); }
QString DBResource::uid() const { return p_text(kColumnUid); }
qint64 DBResource::pictureID() const { return p_integer(kColumnPictureID); }
void DBResource::setPictureID(qint64 id) { p_set(kColumnPictureID, id); }
double DBResource::rating() const { return p_real(kColumnRating); }
void DBResource::setRating(double rating) { p_set(kColumnRating, rating); }
QString DBResource::sort() const { return p_text(kColumnSort); }
void DBResource::setSort(const QString& sort) { p_set(kColumnSort, sort); }
QString DBResource::language() const { return p_text(kColumnLanguage); }
void DBResource::setLanguage(const QString& language) { p_set(kColumnLanguage, language); }
QString DBResource::audience() const { return p_text(kColumnAudience); }
void DBResource::setAudience(const QString& audience) { p_set(kColumnAudience, audience); }
QString DBResource::rightsHolder() const { return p_text(kColumnRightsHolder); }
void DBResource::setRightsHolder(const QString& holders) { p_set(kColumnRightsHolder, holders); }
qint64 DBResource::status() const { return p_integer(kColumnStatus); }
void DBResource::setStatus(qint64 status) { p_set(kColumnStatus, status); }

void DBResource::setObjectHistory(const DBObjectHistoryRef& history)
{
    // Null is ignored, so a history can be replaced through this setter but not detached.
    if (history && history->isValid())
        mHistory = history;
}
