// The export thread's copies to cloud storage, on a real library and the
// stores' stand-ins: the order of the books, what is sent for each file,
// what is skipped, what a failed upload reports and what a kill stops.
#include "../BookFilesTestSupport.h"

#include "services/conversion/AppBookExportThread.h"
#include "core/Overloaded.h"
#include "webservices/cloud/DriveTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Filled by the handlers that SetUp installs, in the order the thread reports. ended() is true for
// a finish or a kill, so a run that ends the wrong way still releases the wait and fails on the
// counts. Tests with several rows assign a fresh Seen before each run, or the previous row's count
// would end the next wait at once.
struct Seen {
    QStringList titles;
    QStringList labels;
    int finished = 0;
    int killed = 0;
    bool ended() const { return finished + killed > 0; }
};

// The file name a Dropbox upload named in its argument header.
QString dropboxName(const StandInServer::Request& request)
{
    const QByteArray argument = request.header("Dropbox-API-Arg");
    // The header holds JSON as text. From "path":"/c.epub" the group captures c.epub, without the
    // leading slash, and a header that doesn't match gives a null string.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\"path\":\"/([^\"]*)\"")).match(QString::fromUtf8(argument));
    return match.captured(1);
}

// A Drive that makes an item for each title ("id-" and the title's letters)
// and takes its content; status answers the content of the file named failing.
void answerDriveUploads(DriveStandIn& standIn, const QByteArray& failing = QByteArray(), int status = 500,
                        bool silentContent = false)
{
    // The three settings are captured by value because the handler outlives this call. A run meets
    // the branches in this order for each file: the title lookup, the POST that makes the item,
    // then the PUT of its content. DELETE comes only when an item has to be taken back.
    standIn.server.handler([failing, status, silentContent](const StandInServer::Request& r) -> std::optional<StandInAnswer> {
        if (r.method == "GET" && r.target.startsWith("/drive/v2/files?"))
            return jsonAnswer(drivePage({}));                 // no file of that title yet
        if (r.method == "POST" && r.target == "/drive/v2/files") {
            const QByteArray title = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("title")).toString().toUtf8();
            // The id is derived from the title, so a test can work it out without reading answers:
            // "b.epub" gives "id-b-epub". idOf in the Drive test must follow the same rule.
            QByteArray id = "id-" + title;
            id.replace('.', '-');
            return jsonAnswer(driveFile(id, title));
        }
        if (r.method == "PUT" && r.target.startsWith("/upload/drive/v2/files/")) {
            // This is checked before the failure, so with silentContent set, failing and status
            // have no effect. The PUT then stays unanswered, which keeps an upload under way for a
            // kill to meet.
            if (silentContent)
                return StandInAnswer::silence();
            // The prefix "/upload/drive/v2/files/" is 23 characters long. In
            // "/upload/drive/v2/files/id-c-epub?..." the question mark is at 32, so the length is
            // 32 - 23 = 9 and the id is "id-c-epub".
            const QByteArray id = r.target.mid(23, r.target.indexOf('?') - 23);
            // failing is a title, so it gets the same dot replacement as the id before they are
            // compared. The copy is needed because replace changes its object and the captured
            // value is const here.
            if (!failing.isEmpty() && id == "id-" + QByteArray(failing).replace('.', '-'))
                return StandInAnswer::withStatus(status, "{}");
            return jsonAnswer(driveFile(id, "x"));
        }
        if (r.method == "DELETE")
            return StandInAnswer::withStatus(204);
        return std::nullopt;
    });
}

} // namespace

class CloudExportTest : public BookFilesTest {
protected:
    void SetUp() override
    {
        BookFilesTest::SetUp();
        thread.reportHandler = [this](const AppBookExportThread::Report& report) {
            // The visit needs a lambda for each kind of report, so FilesPlaced has an empty one.
            // An item without a book is recorded as "?", which shows up as a wrong title in the
            // comparison instead of a null access.
            std::visit(Overloaded{[&](const AppBookExportThread::CopyingItem& item) {
                                      seen.titles.append(item.book ? item.book->label() : QStringLiteral("?"));
                                      seen.labels.append(item.destination);
                                  },
                                  [](const AppBookExportThread::FilesPlaced&) {}},
                       report);
        };
        thread.finishedHandler = [this] { ++seen.finished; };
        thread.killedHandler = [this] { ++seen.killed; };
    }
    bool waitForEnd() { return spinUntil([this] { return seen.ended(); }, 60000); }

    // Three books, five files, one of them missing: A (a.epub in the
    // library, a.pdf), B (b.epub, b.mobi gone), C (c.epub).
    QList<AppBookRef> threeBooks()
    {
        const AppBookRef a = store(BookSpec("A", {"Ann Writer"}, {}, {}, -1, {source("a.epub", "epub of A"), source("a.pdf", "pdf of A")}));
        // A's files are now read from the library and may bear other names there than a.epub and
        // a.pdf. The tests therefore ask fileName for them and never spell them out.
        EXPECT_TRUE(files.bookCopyToLibrary(a, true));
        const AppBookRef b = store(BookSpec("B", {"Ann Writer"}, {}, {}, -1, {source("b.epub", "epub of B"), source("b.mobi", "mobi of B")}));
        // The file is removed only after the book is stored, so B still lists two formats and the
        // run has to find out for itself that one is gone.
        QFile::remove(rootPath() + QStringLiteral("/sources/b.mobi"));
        const AppBookRef c = store(BookSpec("C", {"Ann Writer"}, {}, {}, -1, {source("c.epub", "epub of C")}));
        return {a, b, c};
    }

    // The name of book's file of format number index.
    QString fileName(const AppBookRef& book, int index)
    {
        // The index follows the order of the sources in the BookSpec: for A, 0 is the epub and 1
        // the pdf. It must be below the number of formats, since at() doesn't allow for more.
        return AppBook::fileForFormat(book->availableFormats().at(index), FolderItem(libraryPath())).name();
    }

    AppBookExportThread thread;
    Seen seen;
};

TEST_F(CloudExportTest, EveryExistingFileGoesToDropboxLastBookFirst)
{
    const QList<AppBookRef> books = threeBooks();
    const QString aEpub = fileName(books.at(0), 0);  // in the library, under the name it took there
    const QString aPdf = fileName(books.at(0), 1);
    struct Row {
        const char* why;
        const char* failing;                         // the file whose upload the store refuses
        QStringList uploaded;
        QString report;                              // the one report, or none
    };
    // Books go from last to first, but the files within a book go in format order. For {A, B, C}
    // that gives c.epub, b.epub, then A's epub before its pdf.
    const Row rows[] = {
        {"all accepted", "", {"c.epub", "b.epub", aEpub, aPdf}, QString()},
        {"a 500 for b.epub: one report naming B, the others sent", "b.epub", {"c.epub", aEpub, aPdf},
         QStringLiteral("“B” could not be copied to DropBox.")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ScopedErrorRecorder recorder;
        seen = Seen();
        DropboxStandIn standIn;
        const QString failing = QString::fromLatin1(r.failing);
        standIn.server.route("POST", "/2/files/upload", [failing](const StandInServer::Request& request) {
            if (!failing.isEmpty() && dropboxName(request) == failing)
                return jsonAnswer(R"({"error_summary":"internal"})", 500);
            return jsonAnswer(R"({".tag":"file","id":"id:up","path_lower":"/x"})");
        });
        const auto session = standIn.signedIn();
        // The list has to be set again for each row, because a run takes the books off it.
        thread.setExportList(books);
        thread.setExportLocation(ExportKind::Dropbox);
        thread.setExportDestination(session);
        ASSERT_EQ(thread.exportDestinationSession(), session);

        thread.start();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(seen.finished, 1);
        EXPECT_EQ(seen.titles, QStringList({"C", "B", "A"}));
        EXPECT_EQ(seen.labels, QStringList({"DropBox", "DropBox", "DropBox"}));
        QStringList accepted;
        // Refused requests are among these too. The mode and the bytes are checked for each
        // request, and only then is the refused name left out of accepted, so the b.epub row still
        // proves that the right content was sent.
        for (const StandInServer::Request& sent : standIn.requestsTo("/2/files/upload")) {
            const QString name = dropboxName(sent);
            EXPECT_TRUE(sent.header("Dropbox-API-Arg").contains(R"("mode":"overwrite")")) << name.toStdString();
            // The expected bytes come from where the file lies now: A's two files in the library,
            // the others still in the sources folder.
            const QString path = name == aEpub   ? inLibrary(relativeOf(books.at(0)->availableFormats().at(0)))
                                 : name == aPdf ? inLibrary(relativeOf(books.at(0)->availableFormats().at(1)))
                                                : rootPath() + QStringLiteral("/sources/") + name;
            EXPECT_EQ(sent.body, readFile(path)) << "the bytes of " << name.toStdString();
            if (name != failing)
                accepted.append(name);
        }
        EXPECT_EQ(accepted, r.uploaded) << "b.mobi is missing: skipped";
        if (r.report.isEmpty()) {
            EXPECT_TRUE(recorder.reports().isEmpty());
        } else {
            ASSERT_EQ(recorder.reports().size(), 1);
            EXPECT_EQ(recorder.reports().at(0).message, r.report);
            EXPECT_TRUE(recorder.reports().at(0).explanation.contains(QStringLiteral("b.epub")));
            EXPECT_TRUE(recorder.reports().at(0).explanation.contains(QStringLiteral("500")));
        }
        // This holds for the row with the 500 as well: a book whose upload failed is not kept on
        // the list for another run.
        EXPECT_TRUE(thread.exportList().isEmpty());
    }
}

TEST_F(CloudExportTest, GoogleDriveGetsAnItemAndItsContentForEachFile)
{
    const QList<AppBookRef> books = threeBooks();
    const QString aEpub = fileName(books.at(0), 0);
    const QString aPdf = fileName(books.at(0), 1);
    // The title is taken by value because replace works in place.
    const auto idOf = [](QString title) -> QString { return QStringLiteral("id-") + title.replace(u'.', u'-'); };
    struct Row {
        const char* why;
        QString failing;
        QStringList contents;                        // the items whose content was accepted
        qsizetype reports;
    };
    // The refused file is A's pdf, the last one sent, so the three contents before it are still
    // expected as accepted.
    const Row rows[] = {
        {"all accepted", QString(), {"id-c-epub", "id-b-epub", idOf(aEpub), idOf(aPdf)}, 0},
        {"a 500 for one content: one report naming its book", aPdf, {"id-c-epub", "id-b-epub", idOf(aEpub)}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ScopedErrorRecorder recorder;
        seen = Seen();
        DriveStandIn standIn;
        answerDriveUploads(standIn, r.failing.toUtf8());
        const auto session = standIn.signedIn();
        thread.setExportList(books);
        // No export location is set in this test. The session alone decides the store, as the
        // "Google Drive" labels below confirm.
        thread.setExportDestination(session);

        thread.start();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(seen.titles, QStringList({"C", "B", "A"}));
        EXPECT_EQ(seen.labels, QStringList({"Google Drive", "Google Drive", "Google Drive"}));
        QStringList titles;
        for (const StandInServer::Request& sent : standIn.requestsTo("/drive/v2/files")) {
            // Only a POST makes an item, so the filter keeps other requests to this path, such as
            // a title lookup, out of the count.
            if (sent.method == "POST")
                titles.append(QJsonDocument::fromJson(sent.body).object().value(QStringLiteral("title")).toString());
        }
        EXPECT_EQ(titles, QStringList({"c.epub", "b.epub", aEpub, aPdf})) << "one item a file; b.mobi skipped";
        QStringList accepted;
        for (const StandInServer::Request& sent : standIn.server.requests()) {
            if (sent.method != "PUT")
                continue;
            const QByteArray id = sent.target.mid(23, sent.target.indexOf('?') - 23);
            if (id == "id-c-epub") {
                EXPECT_EQ(sent.body, QByteArray("epub of C"));
            }
            if (r.failing.isEmpty() || QString::fromLatin1(id) != idOf(r.failing))
                accepted.append(QString::fromLatin1(id));
        }
        EXPECT_EQ(accepted, r.contents);
        ASSERT_EQ(recorder.reports().size(), r.reports);
        if (r.reports) {
            EXPECT_EQ(recorder.reports().at(0).message, QStringLiteral("“A” could not be copied to Google Drive."));
            // The content went to a path under /upload, so the one request to the item's own path
            // is the deletion.
            EXPECT_EQ(standIn.requestsTo("/drive/v2/files/" + idOf(aPdf).toLatin1()).size(), 1)
                << "the item left by the failure deleted";
        }
    }
}

TEST_F(CloudExportTest, AKillStopsTheUploadUnderWay)
{
    struct Row {
        const char* why;
        bool drive;
        // Dropbox takes one request, the upload itself. Drive takes three: the title lookup, the
        // POST for the item and the PUT that is left unanswered.
        int requestsBeforeKill;                      // up to the content under way
        QList<QByteArray> afterKill;                 // what may still be sent
    };
    const Row rows[] = {
        {"Dropbox: nothing more", false, 1, {}},
        {"Google Drive: only the new item's deletion", true, 3, {"DELETE /drive/v2/files/id-big-epub HTTP/1.1"}},
    };
    const QString big = rootPath() + QStringLiteral("/sources/big.epub");
    {
        // The inner block closes the file before the export opens it. resize gives it 100 * 1024 *
        // 1024 = 104857600 bytes without a buffer of that size in the test.
        QDir().mkpath(rootPath() + QStringLiteral("/sources"));
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(100LL * 1024 * 1024));
    }
    const AppBookRef other = store(BookSpec("Other", {}, {}, {}, -1, {source("other.epub", "other")}));
    const AppBookRef large = store(BookSpec("Large", {}, {}, {}, -1, {big}));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ScopedErrorRecorder recorder;
        seen = Seen();
        std::unique_ptr<CloudStandIn> standIn;
        ZNTWebServicesCoreLib::ZNTWSSessionCoreRef session;
        if (r.drive) {
            auto drive = std::make_unique<DriveStandIn>();
            answerDriveUploads(*drive, {}, 0, true);
            session = drive->signedIn();
            standIn = std::move(drive);
        } else {
            auto dropbox = std::make_unique<DropboxStandIn>();
            dropbox->server.route("POST", "/2/files/upload", StandInAnswer::silence());
            session = dropbox->signedIn();
            standIn = std::move(dropbox);
        }
        standIn->server.keepBodiesUpTo(4096, false);     // the metadata, not the content
        // Large is last in the list, so it goes first and Other is still waiting when the kill
        // comes.
        thread.setExportList({other, large});
        thread.setExportDestination(session);
        // Signing in may already have sent requests. Adding them keeps the wait exact: if there
        // were two, the Drive row waits for 2 + 3 = 5.
        const int signIn = int(standIn->server.requests().size());
        thread.start();
        ASSERT_TRUE(standIn->server.waitForRequests(signIn + r.requestsBeforeKill, 60000)) << "the large file sent";
        // Counted before the kill, so that whatever the kill itself sends falls into the part
        // compared below.
        const int before = int(standIn->server.requests().size());
        QElapsedTimer clock;
        clock.start();
        thread.kill();
        ASSERT_TRUE(waitForEnd());
        EXPECT_LT(clock.elapsed(), 5000) << "the kill ends the upload, not the store's silence";
        EXPECT_EQ(seen.killed, 1);
        EXPECT_EQ(seen.titles, QStringList({"Large"}));
        // The wait looks for one request more than allowed, so in a good run it lasts its full 300
        // ms and its result is ignored. It gives a stray request time to arrive before the list is
        // compared.
        spinUntil([&] { return standIn->server.requests().size() > before + r.afterKill.size(); }, 300);
        QList<QByteArray> after;
        for (const StandInServer::Request& sent : standIn->server.requests().mid(before))
            after.append(requestLine(sent));
        EXPECT_EQ(after, r.afterKill) << "Other is never sent";
        EXPECT_TRUE(recorder.reports().isEmpty()) << "a stop is no failure";
        // Large left the list when its copy began and is not put back by the kill.
        EXPECT_EQ(thread.exportList().size(), 1) << "Other stays for the next run";
    }
}

TEST_F(CloudExportTest, ASessionOfAnotherStoreCopiesNothing)
{
    const AppBookRef a = makeBook(BookSpec("A", {}, {}, {}, -1, {source("a.epub", "A")}));
    thread.setExportList({a});
    // A bare session core belongs to neither store. It is accepted as a destination, and only the
    // run shows that nothing can be sent with it.
    thread.setExportDestination(std::make_shared<ZNTWebServicesCoreLib::ZNTWSSessionCore>(kCloudClientID, kCloudClientSecret));
    EXPECT_TRUE(thread.hasExportDestination());
    thread.setExportDestination(ZNTWebServicesCoreLib::ZNTWSSessionCoreRef());
    EXPECT_FALSE(thread.hasExportDestination()) << "no session stores none";
    thread.setExportDestination(std::make_shared<ZNTWebServicesCoreLib::ZNTWSSessionCore>(kCloudClientID, kCloudClientSecret));
    thread.start();
    ASSERT_TRUE(waitForEnd());
    // The run ends as finished, not killed, and without reporting a single book. Books leave the
    // list only when they are handled, so A is still there.
    EXPECT_EQ(seen.finished, 1);
    EXPECT_TRUE(seen.titles.isEmpty());
    EXPECT_EQ(thread.exportList().size(), 1) << "the list is left as it was";
}
