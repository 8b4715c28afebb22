// The Google Drive session's files: search and listings, look-ups,
// transfers, and the creation and deletion of items.
#include "webservices/cloud/ZNTGoogleDriveSession.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

namespace ZNTGoogleServicesLib {

using namespace ZNTWebServicesCoreLib;

namespace {

std::shared_ptr<ZNTGoogleFolderitem> driveRecord(const ZNTWSFolderitemRef& item)
{
    return std::dynamic_pointer_cast<ZNTGoogleFolderitem>(item);
}

QList<ZNTWSFolderitemRef> asFolderitems(const QList<ZNTGoogleFolderitemRef>& records)
{
    return QList<ZNTWSFolderitemRef>(records.cbegin(), records.cend());
}

// title as a literal of the service's query language, ready for the address.
QString queryLiteral(const QString& title)
{
    QString escaped = title;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + ZNTWebServiceUtilities::queryValue(escaped) + QLatin1Char('\'');
}

// The folder a new item goes into: a Drive record's id; none: the root.
QString parentIDOf(const ZNTWSFolderitemRef& folder)
{
    const auto record = driveRecord(folder);
    return record ? record->id() : QString();
}

} // namespace

// ---- search and listings -------------------------------------------------------------

QString ZNTGoogleDriveSession::recordsOfPage(const JsonItem& page, QList<ZNTGoogleFolderitemRef>& into)
{
    if (!page.hasMember(QStringLiteral("items")))
        return QString();
    const QVariant items = page.value(QStringLiteral("items"));
    if (items.metaType().id() == QMetaType::QVariantList) {
        const QVariantList elements = items.toList();
        into.reserve(into.size() + elements.size());
        for (const QVariant& element : elements)
            into.append(ZNTGoogleFolderitem::fromResource(element));
    }
    return ZNTWSObject::textOf(page.value(QStringLiteral("nextPageToken")));
}

QString ZNTGoogleDriveSession::p_searchItems(const QString& query, QList<ZNTGoogleFolderitemRef>& into, const QString& pageToken)
{
    QList<Pair> pairs;
    if (!query.isEmpty())
        pairs.append(Pair(QStringLiteral("q"), query));
    pairs.append(Pair(QStringLiteral("maxResults"), kPageSize));
    pairs.append(Pair(QStringLiteral("corpus"), QStringLiteral("DEFAULT")));
    pairs.append(Pair(QStringLiteral("pageToken"), ZNTWebServiceUtilities::queryValue(pageToken)));
    const Reply reply = p_call(pp_request(HTTP::FetchMethod::Get, QStringLiteral("/drive/v2/files"), pairs), kCommandTimeout);
    if (!reply.ok()) {
        p_pageFailed(reply);
        return QString();
    }
    return recordsOfPage(reply.json, into);
}

QList<ZNTGoogleFolderitemRef> ZNTGoogleDriveSession::search(const QString& query, bool includeDeleted)
{
    return search(query, includeDeleted, {});
}

QList<ZNTGoogleFolderitemRef> ZNTGoogleDriveSession::search(const QString& query, bool includeDeleted,
                                                            const PageHandler& eachPage)
{
    const auto operation = p_operation();
    QList<ZNTGoogleFolderitemRef> gathered;
    if (!isAuthenticated())
        return gathered;
    QString asked = query;
    if (!includeDeleted)
        asked = query.isEmpty() ? QString(kNotTrashed) : query + QStringLiteral("+and+") + kNotTrashed;
    p_setErrorText(QString());
    WSPagedListing listing(QStringLiteral("Google Drive"));
    QString token;
    for (;;) {
        const qsizetype before = gathered.size();
        token = p_searchItems(asked, gathered, token);
        if (eachPage && gathered.size() > before && !eachPage(asFolderitems(gathered.mid(before))))
            break;
        if (!p_followPage(listing, gathered.size() - before, token))
            break;
    }
    return gathered;
}

QList<ZNTWSFolderitemRef> ZNTGoogleDriveSession::allFiles(bool recursive, bool includeDeleted)
{
    return allFiles(recursive, includeDeleted, {});
}

QList<ZNTWSFolderitemRef> ZNTGoogleDriveSession::allFiles(bool recursive, bool includeDeleted, const PageHandler& eachPage)
{
    QList<ZNTGoogleFolderitemRef> listed = search(recursive ? QString(kNoFolders) : QString(), includeDeleted, eachPage);
    if (!recursive && !listed.isEmpty())
        listed = p_mergeFilesAndFolders(listed);
    return asFolderitems(listed);
}

QList<ZNTGoogleFolderitemRef> ZNTGoogleDriveSession::p_mergeFilesAndFolders(QList<ZNTGoogleFolderitemRef>& items)
{
    QList<ZNTGoogleFolderitemRef> folders;
    QHash<QString, qsizetype> firstPosition;          // of each folder id among the folders
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const ZNTGoogleFolderitemRef& item = items.at(i);
        if (!item->directory())
            continue;
        const QString id = item->id();
        if (!firstPosition.contains(id))
            firstPosition.insert(id, folders.size());
        folders.append(item);
    }
    items.removeIf([](const ZNTGoogleFolderitemRef& item) { return item->directory(); });
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const ZNTGoogleFolderitemRef& file = items.at(i);
        for (const QString& parent : file->parentsID()) {
            const auto found = firstPosition.constFind(parent);
            if (found != firstPosition.cend())
                folders.at(*found)->children()->append(file);
        }
    }
    folders += items;
    return folders;
}

// ---- look-ups ----------------------------------------------------------------------------

ZNTWSFolderitemRef ZNTGoogleDriveSession::getFolderitem(const QString& fileID, bool recursive)
{
    const auto operation = p_operation();
    if (!isAuthenticated())
        return nullptr;
    const QString id = fileID.isEmpty() ? QStringLiteral("root") : fileID;
    if (!isFileID(id)) {
        libraryError = kStatusBadArgument;
        return nullptr;
    }
    const Reply reply = p_call(pp_request(HTTP::FetchMethod::Get, QStringLiteral("/drive/v2/files/") + id), kCommandTimeout);
    const ZNTGoogleFolderitemRef record = reply.ok() ? ZNTGoogleFolderitem::fromResource(reply.json.toVariant()) : nullptr;
    if (!record || record->data().isNull()) {
        p_pageFailed(reply);
        return nullptr;
    }
    // The children of the record's own id: "root" asks for the root's real one.
    if (recursive && record->directory() && isFileID(record->id())) {
        const QList<ZNTGoogleFolderitemRef> children =
            search(QLatin1Char('\'') + record->id() + QStringLiteral("'+in+parents"), false);
        record->setItems(std::make_shared<QList<ZNTGoogleFolderitemRef>>(children));
    }
    return record;
}

ZNTWSFolderitemRef ZNTGoogleDriveSession::getFolderitem(const ZNTWSFolderitemRef& item, bool recursive)
{
    const auto record = driveRecord(item);
    return getFolderitem(record ? record->id() : QString(), recursive);
}

// ---- items --------------------------------------------------------------------------------

ZNTGoogleFolderitemRef ZNTGoogleDriveSession::p_createFolderitem(const QString& name, bool folder, const ZNTWSFolderitemRef& parent)
{
    const auto operation = p_operation();
    if (!isAuthenticated() || name.isEmpty()) {
        libraryError = kStatusBadArgument;
        return nullptr;
    }
    JsonItem metadata = JsonItem::object();
    metadata.setValue(QStringLiteral("title"), name);
    if (folder)
        metadata.setValue(QStringLiteral("mimeType"), QString(ZNTGoogleFolderitem::kFolderMimeType));
    const QString parentID = parentIDOf(parent);
    if (!parentID.isEmpty()) {
        // Objects: the service reads plain texts as no parent at all.
        Dictionary reference = Dictionary::create();
        reference.setValue(QStringLiteral("id"), parentID);
        metadata.setValue(QStringLiteral("parents"), QVariantList{reference.toVariant()});
    }
    HTTP::FetchRequest request = pp_request(HTTP::FetchMethod::Post, QStringLiteral("/drive/v2/files"));
    request.body = metadata.toJson();
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    const Reply reply = p_call(request, kCommandTimeout);
    const ZNTGoogleFolderitemRef record = reply.ok() ? ZNTGoogleFolderitem::fromResource(reply.json.toVariant()) : nullptr;
    if (!record || !record->exists()) {
        p_pageFailed(reply);
        return nullptr;
    }
    return record;
}

ZNTWSFolderitemRef ZNTGoogleDriveSession::createFolder(const QString& name, const ZNTWSFolderitemRef& parent)
{
    return p_createFolderitem(name, true, parent);
}

bool ZNTGoogleDriveSession::deleteFolderItem(const ZNTWSFolderitemRef& item)
{
    const auto operation = p_operation();
    const auto record = driveRecord(item);
    if (!record || !record->exists() || record->deleted() || !isAuthenticated())
        return false;
    if (!isFileID(record->id())) {
        libraryError = kStatusBadArgument;
        return false;
    }
    const Reply reply =
        p_call(pp_request(HTTP::FetchMethod::Delete, QStringLiteral("/drive/v2/files/") + record->id()), kCommandTimeout);
    if (!reply.succeeded())
        return false;
    if (reply.json.isObject() && reply.json.count() == 0)
        return true;
    libraryError = kStatusNotAcceptable;              // a 2xx with an error object, or something else
    return false;
}

// ---- transfers ----------------------------------------------------------------------------

FolderItem ZNTGoogleDriveSession::download(const ZNTWSFolderitemRef& item, const FolderItem& destination, bool overwrite)
{
    const auto operation = p_operation();
    const auto record = driveRecord(item);
    if (!isAuthenticated() || !record || !record->isValid() || record->directory() || destination.isNull())
        return FolderItem();
    if (!isFileID(record->id())) {
        libraryError = kStatusBadArgument;
        return FolderItem();
    }
    const HTTP::FetchRequest request = pp_request(HTTP::FetchMethod::Get, QStringLiteral("/drive/v2/files/") + record->id(),
                                                  {Pair(QStringLiteral("alt"), QStringLiteral("media"))});
    return p_downloadFile(request, destination, record->name(), record->length(), overwrite);
}

ZNTGoogleFolderitemRef ZNTGoogleDriveSession::pp_fileToReplace(const QString& title, const QString& parentID, bool& failed)
{
    failed = false;
    const QString folder = parentID.isEmpty() ? QStringLiteral("root") : parentID;
    if (!isFileID(folder)) {
        libraryError = kStatusBadArgument;
        failed = true;
        return nullptr;
    }
    const QList<ZNTGoogleFolderitemRef> found =
        search(QStringLiteral("title+%3D+") + queryLiteral(title) + QStringLiteral("+and+'") + folder + QStringLiteral("'+in+parents"),
               false);
    if (libraryError != 0) {
        failed = true;                                // not knowing what is there, nothing is added
        return nullptr;
    }
    ZNTGoogleFolderitemRef newest;
    QDateTime newestDate;
    for (const ZNTGoogleFolderitemRef& candidate : found) {
        if (candidate->directory() || candidate->deleted() || !isFileID(candidate->id()))
            continue;
        const QDateTime modified = QDateTime::fromString(candidate->modificationDate(), Qt::ISODateWithMs);
        if (!newest || (modified.isValid() && (!newestDate.isValid() || modified > newestDate))) {
            newest = candidate;
            newestDate = modified;
        }
    }
    return newest;
}

void ZNTGoogleDriveSession::pp_discard(const QString& fileID)
{
    if (!isFileID(fileID))
        return;
    HTTP::FetchRequest request = pp_request(HTTP::FetchMethod::Delete, QStringLiteral("/drive/v2/files/") + fileID);
    request.timeoutMs = WSRequestSlot::timeoutMilliseconds(kCleanUpTimeout);
    p_authorise(request);
    // Straight through the slot: a cancel that ended the upload must not keep its leftover.
    p_requestSlot().fetch(request);
}

ZNTWSFolderitemRef ZNTGoogleDriveSession::upload(const FolderItem& file, bool overwrite, const ZNTWSFolderitemRef& folder)
{
    const auto operation = p_operation();
    p_setErrorText(QString());
    if (!isAuthenticated() || file.isNull() || !file.isFile())
        return nullptr;
    const QFileInfo info(file.path());
    ZNTGoogleFolderitemRef target;
    if (overwrite) {
        bool failed = false;
        target = pp_fileToReplace(info.fileName(), parentIDOf(folder), failed);
        if (failed)
            return nullptr;
    }
    const bool made = !target;
    if (made) {
        target = p_createFolderitem(info.fileName(), false, folder);
        if (!target)
            return nullptr;
        if (info.size() < 1)
            return target;
        if (!isFileID(target->id())) {
            libraryError = kStatusBadArgument;
            return nullptr;
        }
    }
    HTTP::FetchRequest request = pp_request(HTTP::FetchMethod::Put, QStringLiteral("/upload/drive/v2/files/") + target->id(),
                                            {Pair(QStringLiteral("uploadType"), QStringLiteral("media"))});
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
    const WSTransfer::Outcome outcome = p_uploadFile(request, file.path());
    const JsonItem reply = outcome.status > 0 ? p_parse(outcome.body) : JsonItem();
    const ZNTGoogleFolderitemRef stored =
        outcome.succeeded() && reply.isObject() ? ZNTGoogleFolderitem::fromResource(reply.toVariant()) : nullptr;
    if (stored && stored->isValid())
        return stored;
    const qint64 status = outcome.succeeded() ? kStatusNotAcceptable : outcome.status;
    if (made)
        pp_discard(target->id());
    libraryError = status;
    return nullptr;
}

} // namespace ZNTGoogleServicesLib
