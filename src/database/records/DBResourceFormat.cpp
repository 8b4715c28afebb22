/*
 * Describes one file or book folder as a format record: the item constructor measures it, picks
 * the format name and attaches its location. It works through the setters, several of which ignore
 * empty or zero values, so a column may stay unset. The mark of a localised version lives in the
 * description; setDescription protects it and localizedLanguage reads the code back.
 */
#include "database/records/DBResourceFormat.h"

#include "core/FileUtilities.h"
#include "core/HtmlBookFolder.h"
#include "database/records/DBLocation.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isLanguageCode(const QString& language)
{
    // Only the length counts: "en" passes, while "eng", "en-GB" and the empty text leave the
    // record unmarked.
    return language.size() == 2;
}

} // namespace

DBResourceFormat::DBResourceFormat(const QString& language)
{
    if (isLanguageCode(language))
        setDescription(kLocalizedMarker + language);
}

DBResourceFormat::DBResourceFormat(const FolderItem& item, const QString& language)
{
    if (item.isNull() || !item.exists())
        return;
    double bytes = 0.0;
    bool html = false;
    if (item.isFolder()) {
        // An RTFD package is settled by its extension alone. The HTML check runs only for other
        // folders, so a package keeps html false and gets its own extension as format.
        const bool rtfd = ZNTCoreLib::fileExtension(item).compare(QLatin1String("rtfd"), Qt::CaseInsensitive) == 0;
        html = !rtfd && isHtmlBookFolder(item);
        if (!rtfd && !html)
            return;
        // Only the folder's own files count; sub-folders are not entered.
        const QFileInfoList items = QDir(item.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& file : items)
            bytes += double(file.size());
    } else {
        // A negative size counts as 0, so the length cannot fall below zero.
        bytes = double(qMax<qint64>(0, item.size()));
    }
    setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(item, QString(ZNTCoreLib::ZNTDataReference::kUrlType)));
    // 1536 bytes are stored as 1.5. An empty file gives 0, which setLength ignores: the length
    // column stays unset although the unit is still written.
    setLength(bytes / 1024.0);
    setLengthUnit(kUnitKilobytes);
    // An HTML book's folder is named as its user likes ("Harbour Guide"):
    // its format is the HTML one all the same, as its record's is.
    setFormat(html && !isHtmlBookExtension(item.extension()) ? QStringLiteral("html") : ZNTCoreLib::fileExtension(item));
    if (isLanguageCode(language))
        setDescription(kLocalizedMarker + language);
}

QString DBResourceFormat::nameOfAssociatedDBTable() const
{
    return kTable;
}

bool DBResourceFormat::isStorable() const
{
    // The item constructor sets no resourceID, so a new record needs the book's id before it can
    // be stored.
    return !format().isEmpty() && resourceID() != 0;
}

QList<ZNTDatabaseLib::ZNTDBStorableLinkRef> DBResourceFormat::links() const
{
    return {p_linkTo(kColumnLocationID, DBLocation::kTable)};
}

qint64 DBResourceFormat::resourceID() const { return p_integer(kColumnResourceID); }
void DBResourceFormat::setResourceID(qint64 id) { p_set(kColumnResourceID, id); }
QString DBResourceFormat::format() const { return p_text(kColumnFormat); }

void DBResourceFormat::setFormat(const QString& format)
{
    if (!format.isEmpty())
        p_set(kColumnFormat, format);
}

double DBResourceFormat::length() const { return p_real(kColumnLength); }

void DBResourceFormat::setLength(double length)
{
    if (length != 0.0)
        p_set(kColumnLength, length);
}

QString DBResourceFormat::lengthUnit() const { return p_text(kColumnLengthUnit); }

void DBResourceFormat::setLengthUnit(const QString& unit)
{
    if (!unit.isEmpty())
        p_set(kColumnLengthUnit, unit);
}

QString DBResourceFormat::description() const { return p_text(kColumnDescription); }

void DBResourceFormat::setDescription(const QString& description)
{
    // The test looks at the text already stored, so the call that first writes the mark passes and
    // later ones change nothing, even with another language.
    if (description.isEmpty() || isLocalized())
        return;
    p_set(kColumnDescription, description);
}

qint64 DBResourceFormat::locationID() const { return p_integer(kColumnLocationID); }
void DBResourceFormat::setLocationID(qint64 id) { p_set(kColumnLocationID, id); }

bool DBResourceFormat::isLocalized() const
{
    return description().contains(kLocalizedMarker, Qt::CaseInsensitive);
}

QString DBResourceFormat::localizedLanguage() const
{
    if (!isLocalized())
        return QString();
    // "localizedversion=en" gives "en". A second "=" anywhere makes three parts and an empty
    // result, though isLocalized still answers true.
    const QStringList parts = description().split(QLatin1Char('='));
    return parts.size() == 2 ? parts.at(1) : QString();
}

ZNTObjectRef DBResourceFormat::p_clone() const
{
    auto copy = p_copyWithOwner<DBResourceFormat>();
    // The reference is duplicated because locations are compared by identity: with a shared
    // pointer, both records would appear to hold the same one.
    if (mLocation)
        copy->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(*mLocation));
    copy->setHiddenToDB(mHiddenToDB);
    return copy;
}
