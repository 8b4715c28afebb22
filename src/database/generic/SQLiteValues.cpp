/*
 * Formats date, date-time and time variants as the SQL text that SQLiteStatement binds. The
 * variant's stored type decides, so a string that looks like a date is not taken for one, and an
 * empty result, which is bound as NULL, covers invalid dates.
 */
#include "database/generic/SQLiteValues.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace ZNTDatabaseLib {

namespace {

QString timeText(const QTime& time)
{
    return time.toString(time.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

} // namespace

bool variantIsDateValue(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return true;
    default:
        return false;
    }
}

QString sqlDateTimeText(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        return date.isValid() ? date.toString(Qt::ISODate) : QString();
    }
    case QMetaType::QDateTime: {
        // The wall-clock time as the value holds it: the stored texts have no zone.
        const QDateTime dateTime = value.toDateTime();
        if (!dateTime.isValid())
            return QString();
        // Joined from two parts because Qt's ISO form of the whole value puts a T between date and
        // time and adds the zone, such as Z for UTC.
        return dateTime.date().toString(Qt::ISODate) + QLatin1Char(' ') + timeText(dateTime.time());
    }
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        return time.isValid() ? timeText(time) : QString();
    }
    default:
        return QString();
    }
}

} // namespace ZNTDatabaseLib
