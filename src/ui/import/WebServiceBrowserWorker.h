#pragma once
// The cloud browser's workers: one run (a listing, a search, a deletion)
// on a thread of its own, so that a long listing never holds a pool thread.
// cancel() from the event loop ends the session's request at once and the
// run sends nothing more; post() hands a piece of work to the event loop.

#include "ui/import/WebServiceBrowserView.h"
#include "core/ThreadHandOver.h"
#include "webservices/cloud/ZNTDropboxSession.h"
#include "webservices/cloud/ZNTGoogleDriveSession.h"
#include "staging/ImportCloudItem.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

struct WebServiceBrowserView::Worker {
    ZNTWebServicesCoreLib::ZNTWSSessionCoreRef session;
    std::atomic_bool stop{false};
    std::atomic_bool ended{false};

    bool stopped() const { return stop.load(); }
    void cancel()
    {
        stop = true;
        if (!ended.load() && session)
            session->cancel();
    }
    template <class Work>
    void post(Work work)
    {
        if (QCoreApplication* application = QCoreApplication::instance())
            ThreadHandOver::invoke(application, std::move(work));
    }
};

namespace BrowserWorker {

inline ZNTDropBoxLib::ZNTDropboxSession* dropbox(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session)
{
    return dynamic_cast<ZNTDropBoxLib::ZNTDropboxSession*>(session.get());
}

inline ZNTGoogleServicesLib::ZNTGoogleDriveSession* drive(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session)
{
    return dynamic_cast<ZNTGoogleServicesLib::ZNTGoogleDriveSession*>(session.get());
}

// The store's name, as the texts show it.
inline QString serviceName(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session)
{
    return dropbox(session) ? QStringLiteral("Dropbox") : QStringLiteral("Google Drive");
}

// Runs body on a new thread with a worker of session.
inline std::shared_ptr<WebServiceBrowserView::Worker> start(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session,
                                                           std::function<void(WebServiceBrowserView::Worker&)> body)
{
    auto worker = std::make_shared<WebServiceBrowserView::Worker>();
    worker->session = session;
    QThread* thread = QThread::create([worker, body = std::move(body)] {
        if (body)
            body(*worker);
        worker->ended = true;
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return worker;
}

// The store's record of a staged row's remote file, made from its entry:
// a download or a deletion needs no look-up first (one request a file
// less); a file that has gone says so by the store's answer.
inline ZNTWebServicesCoreLib::ZNTWSFolderitemRef remoteRecord(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session,
                                                              const ImportCloudItem::Location& location)
{
    QJsonObject json;
    if (dropbox(session)) {
        json.insert(QStringLiteral(".tag"), QStringLiteral("file"));
        json.insert(QStringLiteral("id"), location.locationID);
        json.insert(QStringLiteral("path_lower"), location.locationID);
        json.insert(QStringLiteral("path_display"), location.locationID);
        return std::make_shared<ZNTDropBoxLib::ZNTDropboxFolderitemV2>(JsonItem::parse(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    }
    if (drive(session)) {
        json.insert(QStringLiteral("kind"), QStringLiteral("drive#file"));
        json.insert(QStringLiteral("id"), location.locationID);
        json.insert(QStringLiteral("title"), location.name);
        return std::make_shared<ZNTGoogleServicesLib::ZNTGoogleFolderitem>(JsonItem::parse(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    }
    return nullptr;
}

// Whether a status says the remote file is not there (Dropbox 409, Drive 404).
inline bool remoteFileGone(qint64 status)
{
    return status == 404 || status == 409;
}

// The staged rows of a page's files (folders are never imported).
inline QList<DBResourceForImportRef> stagedFiles(const QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef>& page)
{
    QList<DBResourceForImportRef> items;
    items.reserve(page.size());
    for (const auto& record : page) {
        if (!record || record->directory())
            continue;
        if (DBResourceForImportRef item = ImportCloudItem::staged(record);
            item && !item->rawUrlPath().isEmpty())
            items.append(std::move(item));
    }
    return items;
}

} // namespace BrowserWorker
