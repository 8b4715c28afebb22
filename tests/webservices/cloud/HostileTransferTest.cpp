// The cloud transfers, Dropbox's and Google Drive's, against hostile
// servers over plain http and TLS: every answer a server may give to a
// download it cut (the file shows only with one version whole), and coded
// answers that decode past what the file may be.
#include "DriveTestSupport.h"
#include "webservices/ResumeScenarios.h"

#include "support/CodedBodies.h"

#include "webservices/cloud/ZNTDropboxFolderitemV2.h"

#include "support/TlsStandIn.h"

#include <QTemporaryDir>
#include <iostream>

using namespace ZNTWebServicesCoreLib;

namespace {

// A service's stand-in answering its content requests under a scenario,
// and the download of a file through a session signed in there.
struct CloudRoad {
    const char* name;
    QByteArray contentPath;
    // An empty certificatePem is what the tests pass for plain http, a PEM text what they pass for
    // TLS.
    std::function<std::unique_ptr<CloudStandIn>(const QString& certificatePem)> standIn;
    // The file's record gives length (0: none).
    std::function<FolderItem(CloudStandIn& standIn, const FolderItem& into, quint64 length, qint64& status)> download;
};

QList<CloudRoad> cloudRoads()
{
    // Generic in the session, so both services share it. The download runs through onWorker, and
    // error() is read only after it has returned, so status tells how this very transfer ended.
    // The roads capture the lambda by copy because they outlive this function.
    const auto downloadThrough = [](auto session, const ZNTWSFolderitemRef& item, const FolderItem& into, qint64& status) {
        const FolderItem written = onWorker([&] { return session->download(item, into, true); });
        status = session->error();
        return written;
    };
    CloudRoad dropbox{"Dropbox", "/2/files/download",
                      [](const QString& pem) { return std::make_unique<DropboxStandIn>(pem); },
                      [downloadThrough](CloudStandIn& standIn, const FolderItem& into, quint64 length, qint64& status) {
                          Dictionary data = Dictionary::create();
                          data.setValue(QStringLiteral(".tag"), QStringLiteral("file"));
                          data.setValue(QStringLiteral("id"), QStringLiteral("id:setup"));
                          data.setValue(QStringLiteral("path_lower"), QStringLiteral("/setup.bin"));
                          // Without a length the key is left out altogether rather than set to 0,
                          // so the record says nothing about the size and the client cannot check
                          // against it.
                          if (length > 0)
                              data.setValue(QStringLiteral("size"), qint64(length));
                          const auto session = static_cast<DropboxStandIn&>(standIn).signedIn();
                          return downloadThrough(session, std::make_shared<ZNTDropBoxLib::ZNTDropboxFolderitemV2>(data), into, status);
                      }};
    CloudRoad drive{"Google Drive", "/drive/v2/files/S-1",
                    [](const QString& pem) { return std::make_unique<DriveStandIn>(pem); },
                    [downloadThrough](CloudStandIn& standIn, const FolderItem& into, quint64 length, qint64& status) {
                        // Drive's record carries the size as a JSON string, not a number: a length
                        // of 102400 becomes "fileSize":"102400". With length 0 the fragment is
                        // empty and the record has no such field.
                        const QByteArray size = length > 0 ? R"("fileSize":")" + QByteArray::number(length) + '"' : QByteArray();
                        const auto item = std::make_shared<ZNTGoogleServicesLib::ZNTGoogleFolderitem>(
                            JsonItem::parse(driveFile("S-1", "setup.bin", size)));
                        const auto session = static_cast<DriveStandIn&>(standIn).signedIn();
                        return downloadThrough(session, item, into, status);
                    }};
    return {dropbox, drive};
}

const char* contentMethod(const CloudRoad& road)
{
    // Only Dropbox's path starts with /2/, so it gets POST and Drive's /drive/v2/... gets GET. A
    // further road falls under GET unless its path starts the same way.
    return road.contentPath.startsWith("/2/") ? "POST" : "GET";
}

} // namespace

TEST(CloudTransferResume, EndsWithOneVersionWholeOrFails)
{
    const ResumeVersions versions;
    QTemporaryDir certificates;
    const char* skip = nullptr;
    const QString pem = trustedTestCertificate(certificates.path(), &skip);
    // The null string is the plain http pass and is always there; the https pass joins only when a
    // certificate could be made, so a machine without one still runs half of the test.
    QStringList schemes{QString()};
    if (!pem.isEmpty())
        schemes.append(pem);
    else
        std::cout << "over plain http only: " << skip << '\n';
    for (const CloudRoad& road : cloudRoads()) {
        SCOPED_TRACE(road.name);
        for (const QString& certificate : schemes) {
            SCOPED_TRACE(certificate.isEmpty() ? "http" : "https");
            for (const ResumeScenario& s : kResumeScenarios) {
                SCOPED_TRACE(s.why);
                const std::unique_ptr<CloudStandIn> standIn = road.standIn(certificate);
                standIn->server.route(contentMethod(road), road.contentPath, resumeAnswers(versions, s.answer));
                QTemporaryDir into;
                qint64 status = 0;
                // Length 0 gives a record without a size, so the client has only the servers'
                // answers to judge by.
                const FolderItem written = road.download(*standIn, FolderItem(into.path()), 0, status);
                const qsizetype requests = standIn->requestsTo(road.contentPath).size();
                // A negative number in the scenario means that no exact count is fixed; then there
                // must be at least three requests, which shows that the client did go on asking.
                if (s.requests >= 0)
                    EXPECT_EQ(requests, s.requests);
                else
                    EXPECT_GT(requests, 2);
                if (s.ending == ResumeEnding::Fails) {
                    EXPECT_TRUE(written.isNull());
                    EXPECT_EQ(status, HTTP::Fetcher::kStatusConnectionFailed);
                    EXPECT_TRUE(entriesOf(into.path()).isEmpty()) << "nothing of it left";
                    continue;
                }
                // EXPECT rather than ASSERT, so one failing scenario does not end the loops; that
                // is why the null item has to be skipped by hand before its path is read.
                EXPECT_FALSE(written.isNull()) << status;
                if (written.isNull())
                    continue;
                const QByteArray bytes = bytesOf(written.path());
                // The sizes are compared first because a mismatch there prints two readable
                // numbers, while the comparison of the contents is wrapped in EXPECT_TRUE to keep
                // whole files out of the log.
                EXPECT_EQ(bytes.size(), versions.expected(s.ending).size());
                EXPECT_TRUE(bytes == versions.expected(s.ending)) << "one version whole";
                // The list must match exactly, so a partial file left beside the finished one
                // fails the test too.
                EXPECT_EQ(entriesOf(into.path()), QStringList{QStringLiteral("setup.bin")});
            }
        }
    }
    // Stands after the loops because the https passes of both roads need the certificate until
    // then. No check above returns early, so a failed expectation does not skip it.
    HTTP::Fetcher::testOnlyTrustCertificates({});
}

TEST(CloudTransferCoding, ACodedAnswerPastWhatTheFileMayBeLeavesNothing)
{
    // Decoded as it comes, a coded answer is held to the size the file's
    // record gives, or else to a ratio of its coded size; past it the
    // download fails and nothing of it stays.
    const QByteArray text = distinctBytes(600 * 1024 + 3);
    const StandInAnswer coded = StandInAnswer::coded(gzipOf(text), "gzip", "application/octet-stream");
    const StandInAnswer bomb = StandInAnswer::coded(gzipBomb(), "gzip", "application/octet-stream");
    struct Row { const char* why; StandInAnswer answer; quint64 length; qint64 status; };
    // The text decodes to 614403 bytes. A record giving exactly that passes, so the limit itself
    // is still allowed; a record giving 102400 is exceeded while decoding. Length 0 leaves the
    // size out, and the ratio has to stop the bomb.
    const Row rows[] = {
        {"the size the record gives", coded, quint64(text.size()), 0},
        {"past the size the record gives", coded, 100 * 1024, HTTP::Fetcher::kStatusTooLarge},
        {"a bomb, no size given: past the ratio", bomb, 0, HTTP::Fetcher::kStatusTooLarge},
    };
    for (const CloudRoad& road : cloudRoads()) {
        SCOPED_TRACE(road.name);
        for (const Row& r : rows) {
            SCOPED_TRACE(r.why);
            const std::unique_ptr<CloudStandIn> standIn = road.standIn(QString());
            // The answer is captured by value and given to every request, so a client that asked
            // again would meet the same body.
            standIn->server.route(contentMethod(road), road.contentPath, [answer = r.answer](const StandInServer::Request&) { return answer; });
            QTemporaryDir into;
            qint64 status = 0;
            const FolderItem written = road.download(*standIn, FolderItem(into.path()), r.length, status);
            EXPECT_EQ(status, r.status);
            if (r.status == 0) {
                EXPECT_TRUE(bytesOf(written.path()) == text);
                continue;
            }
            EXPECT_TRUE(written.isNull());
            EXPECT_TRUE(entriesOf(into.path()).isEmpty()) << "nothing of it left";
        }
    }
}
