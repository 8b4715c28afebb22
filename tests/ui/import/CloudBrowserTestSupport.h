/*
 * Answers a cloud browser's requests from an account held in memory and drives that browser from a
 * test. FakeDropbox keeps its entries in the order they were added, and its handler builds each
 * listing, lookup, download and search from them. A test fills the account, opens the browser,
 * waits for the listing, selects rows and starts an import, whose tasks it then waits for.
 * Requests may be answered while the test's own thread goes on, so the account sits behind a mutex
 * and the two switches meant to be flipped mid-listing are atomic.
 */
#pragma once
// Fixture of the cloud browser tests: the import pane's (a real library, a
// quiet shell recording "importBooks", a stand-in duplicates manager, a
// parent window) with a Dropbox or Drive stand-in that serves an account
// of files: listed in pages, looked up, downloaded, searched and deleted.

#include "ImportPaneTestSupport.h"
#include "support/DiskFaults.h"
#include "support/ScreenshotSupport.h"

#include "webservices/cloud/DriveTestSupport.h"

#include "platform/gui/ZNTCoreList.h"
#include "ui/import/WebServiceBrowserView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <QTest>
#include <atomic>

// A Dropbox of files (path -> content) and folders, answered by the stand-in.
class FakeDropbox {
public:
    struct File {
        QByteArray bytes;
        int downloadStatus = 200;                    // another: the download answers it
        bool stall = false;                          // the download sends a part, then nothing
    };

    explicit FakeDropbox(DropboxStandIn& standIn) : mStandIn(standIn)
    {
        standIn.server.route("POST", "/2/users/get_current_account",
                             jsonAnswer(R"({"account_id":"dbid:1","name":{"display_name":"Ada Reader"}})"));
        // 1073741824 of 2147483648 bytes, so the account shows as half full (1 GiB of 2 GiB).
        standIn.server.route("POST", "/2/users/get_space_usage",
                             jsonAnswer(R"({"used":1073741824,"allocation":{".tag":"individual","allocated":2147483648}})"));
        standIn.server.handler([this](const StandInServer::Request& r) { return answer(r); });
    }

    // Adding a path twice replaces its content but lists it twice, since mOrder gets a second
    // entry while mFiles keeps one per path.
    void addFile(const QString& path, const QByteArray& bytes, int downloadStatus = 200)
    {
        QMutexLocker locker(&mMutex);
        mOrder.append(path);
        mFiles.insert(path, File{bytes, downloadStatus, false});
    }
    void addFolder(const QString& path)
    {
        QMutexLocker locker(&mMutex);
        mOrder.append(path);
        mFolders.append(path);
    }
    void stallDownloadOf(const QString& path)
    {
        QMutexLocker locker(&mMutex);
        // The file has to be added first: operator[] would otherwise make an empty one that
        // downloads but is in no listing, as mOrder does not have it.
        mFiles[path].stall = true;
    }
    // Pages of the listing: this many entries each, each answered after delayMs.
    int pageSize = 200;
    // Neither number is atomic or set under the mutex, so give them their values before the
    // browser begins to list.
    int delayMs = 0;
    // While set, the listing's pages after the first wait until it is cleared.
    std::atomic_bool holdLaterPages{false};
    // While set, every page says there is more, with the cursor of the second.
    std::atomic_bool lieAboutMore{false};

    // Takes no lock, so callers may hold mMutex. Both path fields carry the path as given, with no
    // lower-casing, and the name is its last part: "/a/dune.epub" is named "dune.epub". The size
    // counts for files alone.
    static QByteArray entryJson(const QString& path, bool folder, qint64 size)
    {
        QJsonObject entry;
        entry.insert(QStringLiteral(".tag"), folder ? QStringLiteral("folder") : QStringLiteral("file"));
        entry.insert(QStringLiteral("id"), QString(QStringLiteral("id:") + path));
        entry.insert(QStringLiteral("path_lower"), path);
        entry.insert(QStringLiteral("path_display"), path);
        entry.insert(QStringLiteral("name"), path.section(u'/', -1));
        if (!folder)
            entry.insert(QStringLiteral("size"), size);
        return QJsonDocument(entry).toJson(QJsonDocument::Compact);
    }

private:
    // Text that is no JSON object, or has no path, gives an empty string, which the lookups then
    // answer as not found unless such a path was added.
    static QString pathOf(const QByteArray& json)
    {
        return QJsonDocument::fromJson(json).object().value(QStringLiteral("path")).toString();
    }

    // Locks mMutex itself, and the mutex is not recursive, so a caller that already held it would
    // deadlock.
    QByteArray pageFrom(int start)
    {
        QMutexLocker locker(&mMutex);
        QByteArrayList entries;
        // The cursor is the index of the next entry. With 450 entries and a page size of 200 the
        // pages start at 0, 200 and 400, their cursors are 200, 400 and 450, and the last one says
        // there is no more.
        const int end = qMin(int(mOrder.size()), start + pageSize);
        for (int i = start; i < end; ++i) {
            const QString& path = mOrder.at(i);
            entries.append(entryJson(path, mFolders.contains(path), mFiles.value(path).bytes.size()));
        }
        const bool lie = lieAboutMore.load();
        const bool more = lie || end < mOrder.size();
        // While lying, the cursor stays at the second page's start, 200 in that example, so a
        // client that keeps following it gets the same page again and again.
        const QByteArray cursor = lie ? QByteArray::number(qMin(int(mOrder.size()), pageSize)) : QByteArray::number(end);
        return "{\"entries\":[" + entries.join(',') + "],\"cursor\":\"" + cursor + "\",\"has_more\":"
               + (more ? "true" : "false") + '}';
    }

    std::optional<StandInAnswer> answer(const StandInServer::Request& r)
    {
        if (r.target == "/2/files/list_folder" || r.target == "/2/files/list_folder/continue") {
            // A first request has no cursor and starts at 0. The folder asked for is not read: the
            // listing is the whole account, nested paths included.
            const int start = r.target.endsWith("continue")
                ? QJsonDocument::fromJson(r.body).object().value(QStringLiteral("cursor")).toString().toInt()
                : 0;
            // The wait comes before any lock is taken, so lookups and additions still get through.
            // A test that sets the switch has to clear it again, or this request is never
            // answered.
            if (start > 0) {
                while (holdLaterPages.load())
                    QThread::msleep(2);
            }
            StandInAnswer page = jsonAnswer(pageFrom(start));
            page.delayMs = delayMs;
            return page;
        }
        // Dropbox reports a missing path as status 409 with an error summary, not as 404.
        if (r.target == "/2/files/get_metadata") {
            const QString path = pathOf(r.body);
            QMutexLocker locker(&mMutex);
            if (mFiles.contains(path))
                return jsonAnswer(entryJson(path, false, mFiles.value(path).bytes.size()));
            if (mFolders.contains(path))
                return jsonAnswer(entryJson(path, true, 0));
            return jsonAnswer(R"({"error_summary":"path/not_found/"})", 409);
        }
        if (r.target == "/2/files/download") {
            // A download names its path in a header, as JSON, because the content travels in the
            // body.
            const QString path = pathOf(r.header("Dropbox-API-Arg"));
            QMutexLocker locker(&mMutex);
            const auto found = mFiles.constFind(path);
            if (found == mFiles.constEnd())
                return jsonAnswer(R"({"error_summary":"path/not_found/"})", 409);
            if (found->downloadStatus != 200)
                return StandInAnswer::withStatus(found->downloadStatus, "{}");
            StandInAnswer content = StandInAnswer::ok(found->bytes, "application/octet-stream");
            // A stalled file needs more than 65536 bytes for the cut to fall inside its content.
            if (found->stall)
                content.stallAfterBytes = 64 * 1024;
            return content;
        }
        // Echoes the path as a deleted file and leaves the account as it was, so a later listing
        // still has the entry.
        if (r.target == "/2/files/delete") {
            const QString path = pathOf(r.body);
            return jsonAnswer(entryJson(path, false, 1));
        }
        if (r.target == "/2/files/search_v2") {
            const QString query = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("query")).toString();
            QMutexLocker locker(&mMutex);
            QByteArrayList matches;
            for (const QString& path : std::as_const(mOrder)) {
                // The last part of the path is matched, not its folders: "DUNE" finds
                // "/a/dune.epub", "a" does not.
                if (path.section(u'/', -1).contains(query, Qt::CaseInsensitive))
                    matches.append(R"({"match_type":{".tag":"filename"},"metadata":{".tag":"metadata","metadata":)"
                                   + entryJson(path, mFolders.contains(path), 1) + "}}");
            }
            return jsonAnswer("{\"matches\":[" + matches.join(',') + "],\"has_more\":false}");
        }
        return std::nullopt;
    }

    DropboxStandIn& mStandIn;
    QMutex mMutex;
    // Kept beside the map, which sorts by path, so that pages follow the order of adding.
    QStringList mOrder;
    QMap<QString, File> mFiles;
    QStringList mFolders;
};

class CloudBrowserTest : public ImportPaneTest {
protected:
    void TearDown() override
    {
        // Closing may already have deleted the browser. The pointer is then null, and deleting
        // null does nothing.
        if (browser && browser->window())
            browser->window()->close();
        delete browser.data();
        QApplication::processEvents();
        ImportPaneTest::TearDown();
    }

    // The fixture follows one browser at a time: after a second call, the waits and TearDown deal
    // with the later one.
    WebServiceBrowserView* openBrowser(const ZNTWebServicesCoreLib::ZNTWSSessionCoreRef& session)
    {
        browser = new WebServiceBrowserView(db);
        browser->displayInSheet(session, parent.get(), QSize(1078, 616));
        return browser;
    }
    // Also true when the browser has gone, so a test that goes on to use it has to know it is
    // still there. False means 30 seconds passed.
    bool waitListed()
    {
        return QTest::qWaitFor([&] { return !browser || !browser->isListing(); }, 30000);
    }
    // The count is the browser's total so far, not the number since the call. A closed or deleted
    // browser ends the wait with true as well.
    bool waitTasks(int ended)
    {
        return QTest::qWaitFor([&] { return !browser || browser->isClosed() || browser->tasksEnded() >= ended; }, 60000);
    }
    QStringList browserTitles() const
    {
        QStringList titles;
        for (int row = 0; browser && row < browser->ListBrowser()->count(); ++row)
            titles.append(browser->itemAt(row)->title());
        return titles;
    }
    // Pass the number of requests seen earlier as from to get just those that came after.
    QStringList requestTargets(const CloudStandIn& standIn, qsizetype from = 0) const
    {
        QStringList targets;
        for (const StandInServer::Request& r : standIn.server.requests().mid(from))
            targets.append(QString::fromLatin1(r.target));
        return targets;
    }
    void select(std::initializer_list<int> rows)
    {
        ZNTCoreList* list = browser->ListBrowser();
        list->clearSelection();
        for (int row : rows)
            list->setSelected(row, true);
        QApplication::processEvents();
    }

    // Rows "a" (a small book) and "big" (bigBytes, its download held until
    // stopped) listed, both chosen and their import begun.
    void importASmallThenAStalledBig(DropboxStandIn& standIn, FakeDropbox& dropbox, qsizetype bigBytes)
    {
        // The account should be empty before this, so that rows 0 and 1 are these two files. A
        // failed assertion returns from this helper alone, and the calling test runs on.
        dropbox.addFile(QStringLiteral("/a.epub"), bytesOf(epub(QStringLiteral("a.epub"), QStringLiteral("Alpha"))));
        dropbox.addFile(QStringLiteral("/big.epub"), QByteArray(bigBytes, 'z'));
        dropbox.stallDownloadOf(QStringLiteral("/big.epub"));
        openBrowser(standIn.signedIn());
        ASSERT_TRUE(waitListed());
        select({0, 1});
        browser->p_doImport();
    }

    // The book "dune" (its bytes in dune) listed alone and imported while
    // the syncs of the files under the library's folder failing fail (EIO);
    // failedSyncs counts those met.
    void importDuneWhileSyncsFailUnder(DropboxStandIn& standIn, FakeDropbox& dropbox, const QString& failing,
                                       QByteArray& dune, int& failedSyncs)
    {
        dune = bytesOf(epub(QStringLiteral("dune.epub"), QStringLiteral("Dune"), {QStringLiteral("Frank Herbert")}));
        dropbox.addFile(QStringLiteral("/a/dune.epub"), dune);
        openBrowser(standIn.signedIn());
        ASSERT_TRUE(waitListed());
        const QString under = QDir(folder()).filePath(failing);
        // The folder is made before the fault is set, so the import meets it already there.
        ASSERT_TRUE(QDir().mkpath(under));
        const auto errors = std::make_shared<ErrorReportRecorder>();
        // The reports of the failing syncs go to a recorder of this helper's own while the import
        // runs.
        const auto previousSink = installErrorReportSink(errors);
        {
            const ScopedDiskFault syncsFail(under, EIO, ScopedDiskFault::At::Sync);
            select({0});
            browser->p_doImport();
            const bool ended = waitTasks(1);
            QApplication::processEvents();
            // Read while the fault still exists, as the count belongs to it.
            failedSyncs = syncsFail.failedCalls();
            // Put back before the assertion below, which returns at once on failure and would
            // leave the recorder installed for later tests.
            installErrorReportSink(previousSink);
            ASSERT_TRUE(ended);
        }
    }

    // Turns null by itself when the view is deleted, which is what the waits above look for.
    QPointer<WebServiceBrowserView> browser;
};
