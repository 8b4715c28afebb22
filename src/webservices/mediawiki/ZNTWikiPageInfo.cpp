/*
 * Answers questions about one page from its dictionary. The two presence tests look for keys
 * alone, while the change time is parsed from text and used again by the description. A text that
 * cannot be parsed costs the description only its date line.
 */
#include "webservices/mediawiki/ZNTWikiPageInfo.h"

#include <QLocale>
#include <QStringList>
#include <QTimeZone>

namespace ZNTWikiMediaLib {

bool ZNTWikiPageInfo::exists() const
{
    // A record that is not valid counts as no page, and its keys are then not looked at.
    return isValid() && !data().hasKey(QStringLiteral("missing")) && !data().hasKey(QStringLiteral("invalid"));
}

bool ZNTWikiPageInfo::readable() const
{
    // MediaWiki can write a set flag as an empty text, so the key is tested and not its value.
    return isValid() && data().hasKey(QStringLiteral("readable"));
}

std::optional<QDateTime> ZNTWikiPageInfo::modificationDate() const
{
    // Upper case lets one "T" and one "Z" serve both spellings: "2014-04-04t10:41:16z" splits into
    // "2014-04-04" and "10:41:16Z".
    const QString text = modificationDateStr().toUpper();
    if (text.isEmpty())
        return std::nullopt;
    const QStringList parts = text.split(QLatin1Char('T'));
    const QDate day = QDate::fromString(parts.first(), Qt::ISODate);
    QTime time(0, 0);
    if (parts.size() > 1) {
        const QString clock = parts.at(1);
        // Without a "Z" indexOf gives -1, and left(-1) keeps the whole text.
        time = QTime::fromString(clock.left(clock.indexOf(QLatin1Char('Z'))), Qt::ISODate);
    }
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, QTimeZone::utc());
}

QString ZNTWikiPageInfo::objectDescription() const
{
    const QLocale locale = QLocale::system();
    const std::optional<QDateTime> date = modificationDate();
    // Day and hour both come from the local time, as the day can change with it: 23:30 UTC is
    // 01:30 of the next day at UTC+2.
    const QString dateLine = date ? locale.toString(date->toLocalTime().date(), QLocale::LongFormat) + QLatin1Char(' ')
                                        + locale.toString(date->toLocalTime().time(), QLocale::LongFormat)
                                  : QStringLiteral(" Parsing Failed!");
    return QStringList{
        ZNTAWSItem::objectDescription(),
        QStringLiteral("Content Model: ") + contentModel(),
        QStringLiteral("Language:") + language(),
        QStringLiteral("Language Dir.:") + languageDirection(),
        QStringLiteral("HTML Lang. Code:") + htmlLanguageCode(),
        QStringLiteral("Modification Date:") + modificationDateStr(),
        QStringLiteral("Modification Date (from date):") + dateLine,
        QStringLiteral("Last Rev. ID :") + QString::number(lastRevisionID()),
        QStringLiteral("Title For Display:") + displayTitle(),
        QStringLiteral("URL:") + fullURL(),
        QStringLiteral("Edit URL:") + editURL(),
    }.join(QLatin1Char('\n'));
}

} // namespace ZNTWikiMediaLib
