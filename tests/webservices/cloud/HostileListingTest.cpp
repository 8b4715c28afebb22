// Listings that a lying service would never let end: the same cursor
// again, a cycle of cursors, a new cursor every time, pages of many
// entries. Every paged loop of the cloud sessions (Dropbox's listing and
// search, Google Drive's search) ends with the entries it gathered, 406
// and the reason in words, having asked no page past its bound.
#include "DriveTestSupport.h"

#include "webservices/core/WSPagedListing.h"

#include <QScopeGuard>
#include <atomic>

using namespace ZNTWebServicesCoreLib;

namespace {

constexpr int kPages = 40;
constexpr qsizetype kEntries = 1'000;
// The stand-ins tell the truth at last after this many pages, so that a
// loop without bounds ends (and fails its test) rather than runs for ever.
constexpr int kLiesAtMost = 5 * kPages;

// What a lying service answers: the cursor its n-th page (from 0) names
// for the next, and how many entries each page holds.
struct Lie {
    const char* why;
    QByteArray (*cursor)(int n);
    int entriesPerPage;
    int pages;                       // pages the listing takes before it ends
    const char* reason;              // in the words it ends with
};

QByteArray dropboxEntry(int n, int i)
{
    const QByteArray path = "/p" + QByteArray::number(n) + "/f" + QByteArray::number(i) + ".epub";
    return R"({".tag":"file","id":"id:)" + path + R"(","path_lower":")" + path + R"(","path_display":")" + path + R"("})";
}

// A paged loop of a session, against its stand-in: routes the lie, runs
// the listing on a worker, and gives how many entries it kept, the
// session's status and its error text.
struct Listed {
    qsizetype entries = 0;
    qint64 status = 0;
    QString errorText;
    int requests = 0;
};

Listed dropboxLoop(const Lie& lie, bool search)
{
    DropboxStandIn standIn;
    auto served = std::make_shared<std::atomic<int>>(0);
    const auto page = [lie, served, search](const StandInServer::Request&) {
        const int n = (*served)++;
        QByteArrayList entries;
        for (int i = 0; i < lie.entriesPerPage; ++i)
            entries.append(search ? R"({"metadata":{".tag":"metadata","metadata":)" + dropboxEntry(n, i) + "}}"
                                  : dropboxEntry(n, i));
        return jsonAnswer("{\"" + QByteArray(search ? "matches" : "entries") + "\":[" + entries.join(',')
                          + "],\"cursor\":\"" + lie.cursor(n) + "\",\"has_more\":" + (n + 1 < kLiesAtMost ? "true" : "false")
                          + '}');
    };
    const QByteArray first = search ? "/2/files/search_v2" : "/2/files/list_folder";
    const QByteArray next = search ? "/2/files/search/continue_v2" : "/2/files/list_folder/continue";
    standIn.server.route("POST", first, page);
    standIn.server.route("POST", next, page);
    const auto session = standIn.signedIn();
    Listed listed;
    listed.entries = onWorker([&] {
        return search ? qsizetype(session->search(QStringLiteral("epub"), QString(), false).size())
                      : qsizetype(session->allFiles(true, false).size());
    });
    listed.status = session->error();
    listed.errorText = session->errorText();
    listed.requests = int(standIn.requestsTo(first).size() + standIn.requestsTo(next).size());
    return listed;
}

Listed driveLoop(const Lie& lie)
{
    DriveStandIn standIn;
    auto served = std::make_shared<std::atomic<int>>(0);
    standIn.server.route("GET", "/drive/v2/files", [lie, served](const StandInServer::Request&) {
        const int n = (*served)++;
        QByteArrayList items;
        for (int i = 0; i < lie.entriesPerPage; ++i)
            items.append(driveFile("id" + QByteArray::number(n) + "x" + QByteArray::number(i), "f.epub"));
        return jsonAnswer(drivePage(items, n + 1 < kLiesAtMost ? lie.cursor(n) : QByteArray()));
    });
    const auto session = standIn.signedIn();
    Listed listed;
    listed.entries = onWorker([&] { return qsizetype(session->allFiles(true, false).size()); });
    listed.status = session->error();
    listed.errorText = session->errorText();
    listed.requests = int(standIn.requestsTo("/drive/v2/files").size());
    return listed;
}

} // namespace

TEST(HostileListing, EveryPagedLoopEndsOnACursorSeenBeforeAndWithinItsBounds)
{
    WSPagedListing::testOnlySetBounds(kPages, kEntries);
    const auto realBounds = qScopeGuard([] { WSPagedListing::testOnlySetBounds(0, 0); });
    const Lie lies[] = {
        {"the same cursor every time", [](int) { return QByteArray("c"); }, 3, 2, "a next page it had given before"},
        {"a cycle of three cursors", [](int n) -> QByteArray { return "c" + QByteArray::number(n % 3); }, 3, 4,
         "a next page it had given before"},
        {"a cursor that only seems new: the same text after a cycle of 7",
         [](int n) -> QByteArray { return "cursor/" + QByteArray::number(n % 7) + "+more"; }, 1, 8, "a next page it had given before"},
        {"a new cursor every time", [](int n) -> QByteArray { return "c" + QByteArray::number(n); }, 1, kPages, "at most 40 pages"},
        {"a new, long cursor every time", [](int n) -> QByteArray { return QByteArray(20000, 'x') + QByteArray::number(n); }, 1, kPages,
         "at most 40 pages"},
        {"pages of many entries", [](int n) -> QByteArray { return "c" + QByteArray::number(n); }, 300, 4, "1000 entries"},
    };
    struct Loop {
        const char* why;
        std::function<Listed(const Lie&)> run;
        const char* service;
    };
    const Loop loops[] = {
        {"Dropbox's listing", [](const Lie& lie) { return dropboxLoop(lie, false); }, "Dropbox's listing"},
        {"Dropbox's search", [](const Lie& lie) { return dropboxLoop(lie, true); }, "Dropbox's listing"},
        {"Google Drive's search", driveLoop, "Google Drive's listing"},
    };
    for (const Loop& loop : loops) {
        SCOPED_TRACE(loop.why);
        for (const Lie& lie : lies) {
            SCOPED_TRACE(lie.why);
            const Listed listed = loop.run(lie);
            EXPECT_EQ(listed.requests, lie.pages) << "no page asked past the end";
            EXPECT_EQ(listed.entries, qsizetype(lie.pages) * lie.entriesPerPage) << "what came is kept";
            EXPECT_EQ(listed.status, ZNTWSCloudSession::kStatusNotAcceptable);
            EXPECT_TRUE(listed.errorText.startsWith(QLatin1String(loop.service))) << listed.errorText.toStdString();
            EXPECT_TRUE(listed.errorText.contains(QLatin1String(lie.reason))) << listed.errorText.toStdString();
        }
    }
}

TEST(HostileListing, AListingThatEndsAsTheServiceSaysLeavesNoErrorText)
{
    // An earlier listing ended early: the next, whole one says nothing.
    DropboxStandIn standIn;
    auto served = std::make_shared<std::atomic<int>>(0);
    const auto again = [served](const StandInServer::Request&) {
        const bool more = ++*served < kLiesAtMost;
        return jsonAnswer("{\"entries\":[" + dropboxEntry(0, 0) + "],\"cursor\":\"again\",\"has_more\":"
                          + (more ? "true" : "false") + '}');
    };
    standIn.server.route("POST", "/2/files/list_folder", again);
    standIn.server.route("POST", "/2/files/list_folder/continue", again);
    const auto session = standIn.signedIn();
    EXPECT_EQ(onWorker([&] { return session->allFiles(true, false).size(); }), 2);
    EXPECT_FALSE(session->errorText().isEmpty());
    standIn.server.route("POST", "/2/files/list_folder",
                         jsonAnswer("{\"entries\":[" + dropboxEntry(1, 0) + R"(],"cursor":"end","has_more":false})"));
    EXPECT_EQ(onWorker([&] { return session->allFiles(true, false).size(); }), 1);
    EXPECT_EQ(session->error(), 0);
    EXPECT_TRUE(session->errorText().isEmpty()) << session->errorText().toStdString();
}
