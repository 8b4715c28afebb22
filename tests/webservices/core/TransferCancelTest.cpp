// A cloud transfer against a stand-in that never answers: a cancel ends it
// whenever it lands, even in the moment between the transfer's own look at
// the stop flag and the start of its request, when the slot has no request
// to cancel yet.
#include "webservices/core/WSTransfer.h"

#include "SessionTestSupport.h"
#include "http/Fetcher.h"
#include "support/StandInServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <atomic>

using ZNTWebServicesCoreLib::WSRequestSlot;
using ZNTWebServicesCoreLib::WSTransfer;
using Answer = StandInServer::Answer;

TEST(TransferCancel, ACancelJustAfterTheStopCheckStillEndsTheTransfer)
{
    QTemporaryDir folder;
    const QString content = writeFile(folder.path() + QStringLiteral("/a.epub"), distinctBytes(64 * 1024));
    StandInServer server;
    server.fallback(Answer::silence());
    enum class Kind { Upload, Download };
    for (const Kind kind : {Kind::Upload, Kind::Download}) {
        SCOPED_TRACE(kind == Kind::Upload ? "upload" : "download");
        WSRequestSlot slot;
        std::atomic<bool> stop{false};
        std::atomic<bool> cancelled{false};
        // The transfer asks once before its request: the answer is "go on",
        // and the cancel lands right after it, with no request in the slot.
        // Later asks (while the request waits) see the flag.
        WSTransfer transfer(slot, [&] {
            const bool stopped = stop.load();
            if (!cancelled.exchange(true)) {
                stop.store(true);
                slot.cancel();
            }
            return stopped;
        });
        // Far longer than the test waits: only the cancel can end it.
        transfer.setIdleLimit(600'000);
        transfer.setHeadLimit(600'000);
        HTTP::FetchRequest request = HTTP::FetchRequest::get(QUrl(server.url(QStringLiteral("/files/a.epub"))));
        QElapsedTimer clock;
        clock.start();
        const WSTransfer::Outcome outcome = onWorker([&] {
            if (kind == Kind::Upload) {
                request.method = HTTP::FetchMethod::Put;
                return transfer.upload(request, content);
            }
            QTemporaryFile file(folder.path() + QStringLiteral("/download-XXXXXX"));
            EXPECT_TRUE(file.open());
            return transfer.download(request, file);
        });
        EXPECT_TRUE(cancelled.load()) << "the stop check was asked before the request";
        EXPECT_EQ(outcome.status, HTTP::Fetcher::kStatusCancelled);
        EXPECT_LT(clock.elapsed(), 60'000) << "the cancel ends it, not a time-out";
    }
}
