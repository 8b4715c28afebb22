/*
 * Links another record to its dates through one packed text, the table name and id joined by "|".
 * The constructor writes that text, and the readers take it apart again on each call. Dates are
 * stored through RecordValues as text in whole seconds, so milliseconds are lost on the way.
 */
#include "database/records/DBObjectHistory.h"

#include "database/records/RecordValues.h"

#include <QRegularExpression>

DBObjectHistory::DBObjectHistory(const std::shared_ptr<const DBObjectCore>& record)
{
    if (!record)
        return;
    // The id is copied as it stands now; the text does not follow if the record gets another id
    // later.
    p_set(kColumnObjectID, QString(record->nameOfAssociatedDBTable() + QLatin1Char('|') + QString::number(record->id())));
    if (!record->exists()) {
        // One clock reading serves both dates, so a new row starts with them equal.
        const QDateTime now = QDateTime::currentDateTime();
        setCreationDate(now);
        setModificationDate(now);
    }
}

QString DBObjectHistory::nameOfAssociatedDBTable() const
{
    return kTable;
}

bool DBObjectHistory::isStorable() const
{
    return !objectID().isEmpty();
}

QString DBObjectHistory::objectID() const
{
    return p_text(kColumnObjectID);
}

QString DBObjectHistory::referencedTable() const
{
    return objectID().section(QLatin1Char('|'), 0, 0);
}

qint64 DBObjectHistory::referencedID() const
{
    const QStringList parts = objectID().split(QLatin1Char('|'));
    if (parts.size() < 2)
        return 0;
    static const QRegularExpression leadingNumber(QStringLiteral("^[+-]?\\d+"));
    // Only the leading digits count: "resource|12abc" gives 12 and "resource|x" gives 0.
    const QRegularExpressionMatch match = leadingNumber.match(parts.at(1));
    return match.hasMatch() ? match.captured().toLongLong() : 0;
}

QDateTime DBObjectHistory::creationDate() const
{
    return p_dateTimeOrNow(kColumnCreationDate);
}

void DBObjectHistory::setCreationDate(const QDateTime& date)
{
    if (date.isValid())
        p_set(kColumnCreationDate, RecordValues::sqlDateTimeText(date));
}

QDateTime DBObjectHistory::modificationDate() const
{
    return p_dateTimeOrNow(kColumnModificationDate);
}

void DBObjectHistory::setModificationDate(const QDateTime& date)
{
    if (date.isValid())
        p_set(kColumnModificationDate, RecordValues::sqlDateTimeText(date));
}
