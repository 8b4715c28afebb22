/*
 * Turns a listed cloud file into a staged item and later reads its location back from that item.
 * The concrete class of the listing record decides the store's marker, and the id, size and name
 * are packed into one text entry. Reading splits that text at "#" and undoes the escaping, so the
 * two escape helpers must change together.
 */
#include "staging/ImportCloudItem.h"

#include "webservices/cloud/ZNTDropboxFolderitemV2.h"
#include "webservices/cloud/ZNTGoogleFolderitem.h"

namespace {

// "%" has to be replaced first: "a#b" becomes "a%23b", while the other order would escape that new
// "%" again and give "a%2523b".
QString cloudPart(QString text)
{
    return text.replace(u'%', QLatin1String("%25")).replace(u'#', QLatin1String("%23"));
}

// One pass from left to right, so text just decoded is not decoded again: "%2523" gives "%", skips
// to "23" and ends as "%23", not "#". Other sequences, such as "%20", stay as they are.
QString cloudPartRead(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QStringView three = QStringView(text).mid(i, 3);
        if (three == QLatin1String("%23") || three == QLatin1String("%25")) {
            out += three == QLatin1String("%23") ? u'#' : u'%';
            i += 2;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

bool isCloudItem(const DBResourceForImport& item)
{
    const QString marker = item.metadataSourceType();
    return marker.compare(DBResourceForImport::kGoogleDrive, Qt::CaseInsensitive) == 0
        || marker.compare(DBResourceForImport::kDropbox, Qt::CaseInsensitive) == 0;
}

} // namespace

DBResourceForImportRef ImportCloudItem::staged(const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& item)
{
    if (!item || !item->isValid())
        return nullptr;
    // Shown as it will be saved: no character of the listing's name can
    // disguise what the file is.
    const QString name = item->localName();
    auto staged = std::make_shared<DBResourceForImport>(name.section(u'.', 0, 0));
    if (const auto* drive = dynamic_cast<const ZNTGoogleServicesLib::ZNTGoogleFolderitem*>(item.get())) {
        staged->setMetadataSourceType(DBResourceForImport::kGoogleDrive);
        staged->setSynopsis(drive->description());
    } else if (dynamic_cast<const ZNTDropBoxLib::ZNTDropboxFolderitemV2*>(item.get())) {
        staged->setMetadataSourceType(DBResourceForImport::kDropbox);
    }
    // The marker must be set before this call, because setUrls keeps such an entry for a cloud
    // item only.
    staged->setUrls({entry({item->locationID(), item->lengthDescription(), name})});
    return staged;
}

QString ImportCloudItem::entry(const Location& location)
{
    // The size is written unescaped, so it must hold no "#".
    return cloudPart(location.locationID) + u'#' + location.size + u'#' + cloudPart(location.name);
}

std::optional<ImportCloudItem::Location> ImportCloudItem::location(const QString& entry)
{
    if (entry.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return std::nullopt;
    const QStringList parts = entry.split(u'#');
    if (parts.size() < 2)
        return std::nullopt;
    // With two parts the name is empty; with more than three, the rest is joined again with "#".
    return Location{cloudPartRead(parts.at(0)), parts.at(1), cloudPartRead(parts.mid(2).join(u'#'))};
}

QList<ImportCloudItem::Location> ImportCloudItem::locations(const DBResourceForImport& item)
{
    QList<Location> found;
    // The marker is checked first because a web address with a fragment would also split into two
    // parts and pass for a location.
    if (!isCloudItem(item))
        return found;
    for (const QString& url : item.urls()) {
        if (const auto read = location(url))
            found.append(*read);
    }
    return found;
}
