// The Dropbox session's files: listings, look-ups and search, transfers,
// and the creation, deletion and moving of items.
#include "webservices/cloud/ZNTDropboxFolderitem.h"
#include "webservices/cloud/ZNTDropboxSession.h"

#include <QFileInfo>
#include <QLocale>

namespace ZNTDropBoxLib {

using namespace ZNTWebServicesCoreLib;

namespace {

// At 200 a page, a search with 450 matches takes at least three requests: one to search_v2 and two
// to continue_v2.
constexpr qint64 kSearchPageSize = 200;

// Gives null both for an empty reference and for a record of another class, so callers settle the
// two cases with one test.
std::shared_ptr<ZNTDropboxFolderitemV2> dropboxRecord(const ZNTWSFolderitemRef& item)
{
    return std::dynamic_pointer_cast<ZNTDropboxFolderitemV2>(item);
}

// A search page's matches: each one's "metadata"."metadata"; a match
// without one is skipped.
QList<ZNTWSFolderitemRef> matchesOf(const QVariant& matches)
{
    // A reply without "matches" reads as an empty list, which makes an empty page and not a
    // failure.
    QList<ZNTWSFolderitemRef> records;
    for (const QVariant& match : matches.toList()) {
        // The null test comes before value(), so a key is only asked of a real dictionary. A match
        // {"metadata":{"metadata":{...}}} yields one record; a match that is a plain text gives a
        // null outer, then a null inner, and is dropped.
        const Dictionary outer = Dictionary::fromVariant(Dictionary::fromVariant(match).isNull()
                                                             ? QVariant()
                                                             : Dictionary::fromVariant(match).value(QStringLiteral("metadata")));
        const Dictionary inner = outer.isNull() ? Dictionary() : Dictionary::fromVariant(outer.value(QStringLiteral("metadata")));
        if (!inner.isNull())
            records.append(std::make_shared<ZNTDropboxFolderitemV2>(inner));
    }
    return records;
}

} // namespace

// ---- listings ---------------------------------------------------------------------------

QList<ZNTWSFolderitemRef> ZNTDropboxSession::recordsOfPage(const JsonItem& page)
{
    QList<ZNTWSFolderitemRef> records;
    // A missing "entries" also reads as an empty list. Entries that are not dictionaries are
    // dropped below, so the result may be shorter than the list the service sent.
    const QVariantList entries = page.value(QStringLiteral("entries")).toList();
    records.reserve(entries.size());
    for (const QVariant& entry : entries) {
        const Dictionary metadata = Dictionary::fromVariant(entry);
        if (!metadata.isNull())
            records.append(std::make_shared<ZNTDropboxFolderitemV2>(metadata));
    }
    return records;
}

// The first request and the continuations share one loop: each reply is judged, its records
// gathered and shown to the handler, and then its cursor fetches the next. An empty result may
// mean an empty folder, no sign-in or a failed first page; only the status tells them apart.
QList<ZNTWSFolderitemRef> ZNTDropboxSession::p_browseFolder(const QString& path, const QList<Pair>& extra,
                                                            const PageHandler& eachPage)
{
    // p_getFolderitemV2() already holds an operation when it calls this, so p_operation() has to
    // admit a nested call from the same thread.
    const auto operation = p_operation();
    QList<ZNTWSFolderitemRef> gathered;
    if (!isAuthenticated())
        return gathered;
    // Cleared once, before the first page, so that a text found afterwards belongs to this listing
    // and not to an earlier operation.
    p_setErrorText(QString());
    WSPagedListing listing(QStringLiteral("Dropbox"));
    // The extra pairs go out with this first request only; a continuation sends nothing but the
    // cursor, which stands for the path and options chosen here.
    Reply reply = pp_command(QStringLiteral("/2/files/list_folder"), 30, QList<Pair>{Pair(QStringLiteral("path"), path)} + extra);
    for (;;) {
        // If two pages brought 500 records and the third fails, those 500 are returned; the caller
        // must read error() to know that the list is incomplete.
        if (!reply.ok()) {
            p_pageFailed(reply);
            return gathered;
        }
        const QList<ZNTWSFolderitemRef> page = recordsOfPage(reply.json);
        // Gathered before the handler is asked, so the page on which it stops is still part of the
        // result. The handler runs while the operation is held: other threads' operations wait for
        // it.
        gathered += page;
        if (eachPage && !eachPage(page))
            return gathered;
        const QString cursor = pp_nextCursor(reply.json);
        // The bounds are checked after every page, with its record count and the next cursor;
        // without this a service that kept handing out cursors would keep the loop going.
        if (!p_followPage(listing, page.size(), cursor))
            return gathered;
        reply = pp_command(QStringLiteral("/2/files/list_folder/continue"), 30, {Pair(QStringLiteral("cursor"), cursor)});
    }
}

// has_more decides, not the cursor: Dropbox sends a cursor with the last page of a folder too, and
// following it would ask for pages that do not exist.
QString ZNTDropboxSession::pp_nextCursor(const JsonItem& page)
{
    if (!ZNTWSObject::booleanOf(page.value(QStringLiteral("has_more"))))
        return QString();
    return ZNTWSObject::textOf(page.value(QStringLiteral("cursor")));
}

// The root has no metadata of its own in the Dropbox API, so its record is made up here and only
// the children come from the service. The record is returned even when the listing fails or nobody
// is signed in; callers cannot take a non-null result for success.
std::shared_ptr<ZNTDropboxFolderitemV2> ZNTDropboxSession::p_browseRoot(bool recursive, bool includeDeleted)
{
    Dictionary root = Dictionary::create();
    for (const char* key : {"id", "path_lower", "path_display"})
        root.setValue(QString::fromLatin1(key), QStringLiteral("/"));
    auto record = std::make_shared<ZNTDropboxFolderitemV2>(root);
    record->appendItems(p_browseFolder(QString(), {Pair(QStringLiteral("recursive"), recursive),
                                                   Pair(QStringLiteral("include_deleted"), includeDeleted)},
                                       {}));
    return record;
}

QList<ZNTWSFolderitemRef> ZNTDropboxSession::allFiles(bool recursive, bool includeDeleted)
{
    return allFiles(recursive, includeDeleted, {});
}

QList<ZNTWSFolderitemRef> ZNTDropboxSession::allFiles(bool recursive, bool includeDeleted, const PageHandler& eachPage)
{
    // The API names the root by an empty path; "/" is refused by list_folder.
    return p_browseFolder(QString(), {Pair(QStringLiteral("recursive"), recursive),
                                      Pair(QStringLiteral("include_deleted"), includeDeleted)},
                          eachPage);
}

ZNTWSFolderitemRef ZNTDropboxSession::getFolderitem(const QString& path, bool recursive)
{
    // Both spellings must be caught here, since p_getFolderitemV2() answers none for them.
    if (path.isEmpty() || path == QLatin1String("/"))
        return p_browseRoot(recursive, false);
    return p_getFolderitemV2(path, {Pair(QStringLiteral("recursive"), recursive)});
}

ZNTWSFolderitemRef ZNTDropboxSession::getFolderitem(const ZNTWSFolderitemRef& item, bool recursive)
{
    if (!item)
        return getFolderitem(QString(), recursive);
    // Records of the older class are accepted because only locationID() is needed, which the
    // common base offers. An item of any other class must not reach the service: its id would mean
    // nothing there.
    if (dropboxRecord(item) || std::dynamic_pointer_cast<ZNTDropboxFolderitem>(item))
        return getFolderitem(item->locationID(), recursive);
    return nullptr;
}

// Works in two steps: get_metadata tells whether the path is a file or a folder, and only a folder
// is then listed. The extra pairs are meant for the listing and are not sent with the metadata
// request.
ZNTWSFolderitemRef ZNTDropboxSession::p_getFolderitemV2(const QString& path, const QList<Pair>& extra)
{
    const auto operation = p_operation();
    if (!isAuthenticated() || path.isEmpty() || path == QLatin1String("/"))
        return nullptr;
    const Reply reply = pp_command(QStringLiteral("/2/files/get_metadata"), 30, {Pair(QStringLiteral("path"), path)});
    if (!reply.ok())
        return nullptr;
    auto record = std::make_shared<ZNTDropboxFolderitemV2>(reply.json);
    // An answer can be good JSON and still describe no item; such a record is not handed out.
    if (!record->isValid())
        return nullptr;
    // Listed by the path in the reply, not by the argument. If the listing fails, the folder is
    // still returned with the records gathered so far, and the status shows the failure.
    if (record->directory())
        record->appendItems(p_browseFolder(record->path(), extra, {}));
    return record;
}

// ---- search ----------------------------------------------------------------------------

QList<ZNTDropboxFolderitemV2Ref> ZNTDropboxSession::search(const QString& query, const QString& path, bool deleted)
{
    return search(query, path, deleted, {});
}

QList<ZNTDropboxFolderitemV2Ref> ZNTDropboxSession::search(const QString& query, const QString& path, bool deleted,
                                                           const PageHandler& eachPage)
{
    const auto operation = p_operation();
    QList<ZNTDropboxFolderitemV2Ref> gathered;
    // An empty query sends nothing and leaves the earlier error text as it was, because the text
    // is cleared only below.
    if (!isAuthenticated() || query.isEmpty())
        return gathered;
    p_setErrorText(QString());
    WSPagedListing listing(QStringLiteral("Dropbox"));
    // search_v2 takes these as a nested object beside the query, so they are built as a dictionary
    // and passed as the single pair "options".
    Dictionary options = Dictionary::create();
    options.setValue(QStringLiteral("path"), path);
    options.setValue(QStringLiteral("max_results"), kSearchPageSize);
    options.setValue(QStringLiteral("file_status"), deleted ? QStringLiteral("deleted") : QStringLiteral("active"));
    options.setValue(QStringLiteral("filename_only"), true);
    Reply reply = pp_command(QStringLiteral("/2/files/search_v2"), 20,
                             {Pair(QStringLiteral("query"), query), Pair(QStringLiteral("options"), options.toVariant())});
    for (;;) {
        if (!reply.ok()) {
            p_pageFailed(reply);
            return gathered;
        }
        const QList<ZNTWSFolderitemRef> page = matchesOf(reply.json.value(QStringLiteral("matches")));
        // The cast cannot give null: matchesOf() creates records of this class only. The page
        // itself keeps the base type that the handler expects.
        for (const ZNTWSFolderitemRef& record : page)
            gathered.append(dropboxRecord(record));
        if (eachPage && !eachPage(page))
            return gathered;
        const QString cursor = pp_nextCursor(reply.json);
        if (!p_followPage(listing, page.size(), cursor))
            return gathered;
        reply = pp_command(QStringLiteral("/2/files/search/continue_v2"), 20, {Pair(QStringLiteral("cursor"), cursor)});
    }
}

// ---- transfers ----------------------------------------------------------------------------

quint64 ZNTDropboxSession::maxBlockBytesSize()
{
    return 150ULL * 1024 * 1024;
}

// The arguments travel in a header because the body belongs to the file's bytes. Content-Type is
// left to the caller: upload() adds one, download() does not.
HTTP::FetchRequest ZNTDropboxSession::pp_contentRequest(const QString& path, const QList<Pair>& arguments) const
{
    HTTP::FetchRequest request;
    request.method = HTTP::FetchMethod::Post;
    request.url = p_url(p_address(mSettings.contentBase, path));
    request.headers.append({QByteArrayLiteral("Dropbox-API-Arg"), asciiJsonObject(arguments)});
    return request;
}

// The result always ends in "/", so callers append a name directly: "/Books" becomes "/Books/" and
// then "/Books/a.epub". A null, invalid or foreign record, or one that is a file, selects the root
// without an error.
QString ZNTDropboxSession::pp_destinationFolder(const ZNTWSFolderitemRef& folder)
{
    const std::shared_ptr<ZNTDropboxFolderitemV2> record = dropboxRecord(folder);
    if (!record || !record->isValid() || !record->directory())
        return QStringLiteral("/");
    QString path = record->path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

ZNTWSFolderitemRef ZNTDropboxSession::upload(const FolderItem& file, bool overwrite, const ZNTWSFolderitemRef& folder)
{
    const auto operation = p_operation();
    p_setErrorText(QString());
    if (!isAuthenticated() || file.isNull() || !file.isFile())
        return nullptr;
    const QFileInfo info(file.path());
    // The limit itself is refused: 157,286,399 bytes go through, 157,286,400 do not. The message
    // therefore names the limit less one.
    if (quint64(info.size()) >= maxBlockBytesSize()) {
        libraryError = kStatusBadArgument;
        p_setErrorText(QStringLiteral("\"%1\" was not copied to Dropbox: it is %2 bytes, and Dropbox takes at most %3 "
                                    "bytes in one upload.")
                         .arg(info.fileName(), QLocale::c().toString(info.size()),
                              QLocale::c().toString(qint64(maxBlockBytesSize()) - 1)));
        return nullptr;
    }
    QList<Pair> arguments{Pair(QStringLiteral("path"), QString(pp_destinationFolder(folder) + info.fileName()))};
    if (overwrite) {
        arguments.append(Pair(QStringLiteral("mode"), QStringLiteral("overwrite")));
    } else {
        // With "add" and autorename a taken name makes the service choose a free one, so the
        // returned record's name may differ from the local file's.
        arguments.append(Pair(QStringLiteral("mode"), QStringLiteral("add")));
        arguments.append(Pair(QStringLiteral("autorename"), true));
    }
    HTTP::FetchRequest request = pp_contentRequest(QStringLiteral("/2/files/upload"), arguments);
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
    const WSTransfer::Outcome outcome = p_uploadFile(request, file.path());
    // A status of 0 or below means that no HTTP answer came, so there is no body to parse.
    const JsonItem reply = outcome.status > 0 ? p_parse(outcome.body) : JsonItem();
    // Only 200 counts as stored. Otherwise the status is passed on as it is, be it an HTTP status
    // or the fetcher's negative code.
    if (outcome.status != 200) {
        libraryError = outcome.status;
        return nullptr;
    }
    if (reply.isNone())
        return nullptr;
    auto record = std::make_shared<ZNTDropboxFolderitemV2>(reply);
    return record->isValid() ? record : nullptr;
}

FolderItem ZNTDropboxSession::download(const ZNTWSFolderitemRef& item, const FolderItem& destination, bool overwrite)
{
    const auto operation = p_operation();
    const std::shared_ptr<ZNTDropboxFolderitemV2> record = dropboxRecord(item);
    // Folders are refused along with invalid and foreign records; nothing is sent and libraryError
    // is not changed here.
    if (!isAuthenticated() || !record || !record->isValid() || record->directory() || destination.isNull())
        return FolderItem();
    const HTTP::FetchRequest request =
        pp_contentRequest(QStringLiteral("/2/files/download"), {Pair(QStringLiteral("path"), record->locationID())});
    // The service finds the file by locationID(), while name() serves for the local file when the
    // destination is a folder.
    return p_downloadFile(request, destination, record->name(), record->length(), overwrite);
}

// ---- items --------------------------------------------------------------------------------

ZNTWSFolderitemRef ZNTDropboxSession::createFolder(const QString& path)
{
    const auto operation = p_operation();
    if (path.isEmpty())
        return nullptr;
    const Reply reply = pp_command(QStringLiteral("/2/files/create_folder"), 30, {Pair(QStringLiteral("path"), path)});
    return reply.ok() ? std::make_shared<ZNTDropboxFolderitemV2>(reply.json) : nullptr;
}

ZNTDropboxFolderitemV2Ref ZNTDropboxSession::deleteFolderItem(const QString& path)
{
    const auto operation = p_operation();
    if (!isAuthenticated() || path.isEmpty())
        return nullptr;
    const Reply reply = pp_command(QStringLiteral("/2/files/delete"), 30, {Pair(QStringLiteral("path"), path)});
    // The record is returned without a validity check; the overload below makes that check for
    // callers who need a plain yes or no.
    return reply.ok() ? std::make_shared<ZNTDropboxFolderitemV2>(reply.json) : nullptr;
}

bool ZNTDropboxSession::deleteFolderItem(const ZNTWSFolderitemRef& item)
{
    const std::shared_ptr<ZNTDropboxFolderitemV2> record = dropboxRecord(item);
    if (!record || !record->isValid() || record->deleted())
        return false;
    // Takes no operation of its own; the path overload holds one and also checks the sign-in.
    const ZNTDropboxFolderitemV2Ref gone = deleteFolderItem(record->locationID());
    return gone && gone->isValid();
}

ZNTWSFolderitemRef ZNTDropboxSession::move(const ZNTWSFolderitemRef& item, const ZNTWSFolderitemRef& folder)
{
    const auto operation = p_operation();
    if (!isAuthenticated() || !item || !item->isValid())
        return nullptr;
    // to_path must be the full new path, name included. Moving "/a.epub" into "/Books" sends
    // "/Books/a.epub"; with no folder the item goes to the root under its name.
    const Reply reply = pp_command(QStringLiteral("/2/files/move"), 20,
                                   {Pair(QStringLiteral("from_path"), item->locationID()),
                                    Pair(QStringLiteral("to_path"), QString(pp_destinationFolder(folder) + item->name()))});
    return reply.ok() ? std::make_shared<ZNTDropboxFolderitemV2>(reply.json) : nullptr;
}

} // namespace ZNTDropBoxLib
