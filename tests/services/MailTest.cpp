// Sending books by mail: the message as Python's email package reads it
// back, the transport's arguments and standard input, hostile recipients,
// titles and file names, and the whole road through msmtp to a stand-in
// SMTP server on 127.0.0.1.
#include "BookServicesTestSupport.h"

#include "base/ServiceSettings.h"
#include "export/MetadataExporterLib.h"
#include "services/MailMessage.h"
#include "services/MailTransport.h"
#include "support/ReferenceTools.h"
#include "support/MailStandIns.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// Reads a message file with Python's email package (the modern policy) and
// prints what the tests look at as JSON.
const char* const kReadBack = R"py(
import email, hashlib, json, sys
from email import policy
raw = open(sys.argv[1], "rb").read()
m = email.message_from_bytes(raw, policy=policy.default)
out = {
    "keys": list(m.keys()),
    "to": m["To"],
    "subject": str(m["Subject"]),
    "subjectLines": sum(1 for line in raw.split(b"\n\n")[0].split(b"\n") if line.lower().startswith(b"subject:")),
    "type": m.get_content_type(),
    "defects": [type(d).__name__ for d in m.defects],
    "parts": [],
}
for p in m.iter_parts():
    d = {"type": p.get_content_type(), "filename": p.get_filename(),
         "disposition": p.get_content_disposition(), "defects": [type(x).__name__ for x in p.defects]}
    if p.get_content_maintype() == "text":
        d["text"] = p.get_content()
    else:
        body = p.get_content()
        d["sha256"] = hashlib.sha256(body).hexdigest()
        d["size"] = len(body)
    out["parts"].append(d)
print(json.dumps(out))
)py";

// Gives lower-case hex, the form that Python's hexdigest prints in the read-back script, so the
// two digests can be compared as plain strings.
QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Applied to both sides of a comparison, so a body passes whether its lines end in CR LF or LF. A
// CR without an LF after it is left in place and would still show up as a difference.
QString lineEndsAsLF(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

class MailTest : public BookServicesTest {
protected:
    void SetUp() override
    {
        // Runs first because the paths below are built from rootPath().
        BookServicesTest::SetUp();
        // Private folders land here, so a test can see that none is left.
        QDir().mkpath(tempFolder());
        // Held in an optional because the folder is only known here, not when the fixture is
        // constructed. The folder is made before TMPDIR names it, so temporary files have a place
        // to land.
        mTemp.emplace("TMPDIR", tempFolder().toUtf8());
    }
    void TearDown() override
    {
        // The limit is static and would outlive this fixture. TearDown also runs when an ASSERT
        // has left a test early, so a short limit set there cannot reach the next test.
        MailTransport::testOnlySetTimeLimit(0);
        // Ends the TMPDIR override before the base class tears down, the reverse of the order in
        // SetUp.
        mTemp.reset();
        BookServicesTest::TearDown();
    }

    QString tempFolder() const { return rootPath() + QStringLiteral("/tmp"); }
    // Tests expect this list to be empty after successful, failed and stopped sends alike; the
    // names are printed when it is not.
    QStringList privateFolders() const
    {
        return QDir(tempFolder()).entryList({QStringLiteral("folvane-mail-*")}, QDir::AllEntries | QDir::Hidden);
    }

    // The recording transport of this test, named in the setting.
    RecordingTransport& recordingTransport(int status = 0, const QByteArray& words = QByteArray())
    {
        // A second call destroys the earlier recorder before making the new one, so a reference
        // kept from an earlier call is no longer valid.
        mTransport.emplace(rootPath() + QStringLiteral("/transport"), status, words);
        return *mTransport;
    }
    // Why msmtp cannot hand mail to a stand-in server here; empty when it can.
    static QString msmtpSkipReason()
    {
        // Tests ask this before startMsmtpServer(), so that a machine without the tools skips the
        // test instead of failing it.
        if (!SmtpStandIn::available())
            return QStringLiteral("msmtp or python3-aiosmtpd is not installed");
        // Python is asked for separately because readBack() runs its script with it, whatever the
        // server needs.
        if (!hasPython())
            return QStringLiteral("python3 is not installed");
        return QString();
    }
    // A stand-in SMTP server keeping what it takes under received/, and msmtp
    // set up as the mail transport to hand mail to it; null (the test failed)
    // when either could not be done.
    std::unique_ptr<SmtpStandIn> startMsmtpServer()
    {
        const QString received = rootPath() + QStringLiteral("/received");
        QDir().mkpath(received);
        auto server = std::make_unique<SmtpStandIn>(received);
        if (server->port() == 0) {
            ADD_FAILURE() << server->error().toStdString();
            return nullptr;
        }
        // Can only follow the start of the server, whose port goes into the configuration. A later
        // call with the same root folder points msmtp at another port.
        if (!SmtpStandIn::configureMsmtp(rootPath(), server->port())) {
            ADD_FAILURE() << "msmtp could not be set up for the stand-in";
            return nullptr;
        }
        // From here on the services and MailTransport::deliver() both send through msmtp. The
        // caller owns the server and has to hold it for as long as mail is to arrive.
        setMailTransport(ToolRunner::toolPath(QStringLiteral("msmtp")));
        return server;
    }

    // These three read from the optional without checking it, so recordingTransport() has to be
    // called earlier in the same test.
    QString recordedMessage() const { return mTransport->message(); }
    QStringList recordedArguments() const { return mTransport->arguments(); }
    bool transportRan() const { return mTransport->ran(); }

    // A stored book with one file of bytes named name; its id at least
    // minimumId (books without files are stored before it to get there).
    AppBookRef bookWithFile(const QString& title, const QString& name, const QByteArray& bytes, qint64 minimumId = 0)
    {
        // Each pass stores one filler and stops when the next id would be high enough: for a
        // minimum of 42 that is after the filler with id 41. With the default of 0 one filler is
        // stored all the same. The cap of 100 keeps the loop finite, and a minimum not reached is
        // not reported here, so a test that depends on the id asserts it.
        for (int i = 0; i < 100; ++i) {
            const AppBookRef probe = store({QStringLiteral("filler")});
            if (probe->resource()->id() + 1 >= minimumId)
                break;
        }
        const AppBookRef book = makeBook({title, {"Frank"}});
        // A file without an extension is still the book's format (a
        // renamed file): the format keeps its own name.
        auto format = std::make_shared<DBResourceFormat>(FolderItem(source(name, bytes)), QString());
        if (format->format().isEmpty())
            format->setFormat(QStringLiteral("epub"));
        book->addFormat(format);
        // EXPECT rather than ASSERT, because the function returns a value: a failed save marks the
        // test as failed and the book is still handed back.
        EXPECT_TRUE(db->updateBooks(book));
        return book;
    }

    // Gives an empty object when Python fails or prints something that is not a JSON object. On an
    // empty object a check for no defects still passes, so tests also check values that cannot be
    // empty, such as the type, the file name or the digest.
    QJsonObject readBack(const QString& file)
    {
        const std::optional<QByteArray> json = runPython(QString::fromUtf8(kReadBack), {file});
        if (!json)
            return {};
        return QJsonDocument::fromJson(*json).object();
    }

    // The metadata text the exporter gives for books.
    static QString metadataOf(const QList<AppBookRef>& books)
    {
        // The expected text comes from the exporter itself, so the tests check that the mail
        // carries it unchanged and do not depend on how it is laid out.
        return MetadataExporterLib::exporterForFormat(MetadataExporterLib::commaSeparated)->toString(books);
    }

    // Set from SetUp to TearDown; its reset gives TMPDIR back.
    std::optional<ScopedEnv> mTemp;
    // Empty until recordingTransport() is called, and left empty by the tests that use msmtp or
    // call no recorder.
    std::optional<RecordingTransport> mTransport;
};

// Sends each combination of message, metadata and attachment, then compares the parsed mail with
// the parts that went in.
TEST_F(MailTest, TheMessageReadsBackAsWritten)
{
    if (!hasPython())
        GTEST_SKIP() << "python3 is not installed";
    ScopedErrorRecorder recorder;
    recordingTransport();
    // One byte more than a multiple of three, a length whose base64 form ends in padding.
    const QByteArray bytes = distinctBytes(300'001);
    const AppBookRef book = bookWithFile(QStringLiteral("Les Misérables"), QStringLiteral("les.epub"), bytes, 42);
    ASSERT_EQ(book->resource()->id(), 42);
    const AppBookRef second = store({QStringLiteral("Second"), {"Ann"}});
    const QString metadata = metadataOf({book});
    // Empty metadata would turn the expected text of the metadata row into the mark for no text
    // part, and the row would check the wrong thing.
    ASSERT_FALSE(metadata.isEmpty());

    struct Row {
        const char* why;
        QString message;
        bool withMetadata;
        bool list;
        QString text;                                // the text part; empty: none
    };
    // Holds what mail handling tends to change: letters beyond ASCII, spaces at a line's end, a
    // line with only a dot, which can end a message in SMTP, a line starting with From, which
    // mailbox files escape, and an equals sign, the escape character of quoted-printable.
    const QString message = QStringLiteral("Für dich,\nein Buch — viel Spaß!  \n.\nFrom here on = 100%");
    // A message gains one line end, and the metadata follows it directly. The list row leaves
    // withMetadata false and still expects the metadata of both books, because the list call takes
    // no such flag.
    const Row rows[] = {
        {"message only", message, false, false, message + u'\n'},
        {"metadata only", QString(), true, false, metadata},
        {"both", message, true, false, message + u'\n' + metadata},
        {"neither: the attachment alone", QString(), false, false, QString()},
        {"list mode: no attachment", message, false, true, message + u'\n' + metadataOf({book, second})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Without this, a send that recorded nothing would be checked against the message of the
        // row before.
        QFile::remove(recordedMessage());
        const bool sent = row.list ? services().bookListSendWithMail({book, second}, QStringLiteral("reader@example.org"), row.message)
                                   : services().bookSendWithMail(book, QStringLiteral("reader@example.org"), row.message,
                                                                 row.withMetadata);
        ASSERT_TRUE(sent);
        // The recipient is not among the arguments: with -t a sendmail-like program reads it from
        // the headers, and -oi keeps a line with a single dot from ending the message.
        EXPECT_EQ(recordedArguments(), QStringList({QStringLiteral("-t"), QStringLiteral("-oi")}));
        const QJsonObject mail = readBack(recordedMessage());
        EXPECT_EQ(mail.value("defects").toArray().size(), 0);
        EXPECT_EQ(mail.value("type").toString(), QStringLiteral("multipart/mixed"));
        EXPECT_EQ(mail.value("to").toString(), QStringLiteral("reader@example.org"));
        EXPECT_EQ(mail.value("subject").toString(), row.list ? QStringLiteral("Books") : QStringLiteral("Les Misérables"));
        QStringList keys;
        for (const QJsonValue& key : mail.value("keys").toArray())
            keys << key.toString();
        // Compares the full list in order, so an added, missing or doubled header fails here.
        EXPECT_EQ(keys, QStringList({"To", "Subject", "Date", "Message-ID", "MIME-Version", "Content-Type"}));

        const QJsonArray parts = mail.value("parts").toArray();
        const bool hasText = !row.text.isEmpty();
        // The row with both gives 1 + 1 = 2 parts, the list row 1 + 0 = 1, and the row with
        // neither 0 + 1 = 1.
        ASSERT_EQ(parts.size(), (hasText ? 1 : 0) + (row.list ? 0 : 1));
        if (hasText) {
            const QJsonObject text = parts.at(0).toObject();
            EXPECT_EQ(text.value("type").toString(), QStringLiteral("text/plain"));
            EXPECT_EQ(text.value("defects").toArray().size(), 0);
            EXPECT_EQ(lineEndsAsLF(text.value("text").toString()), lineEndsAsLF(row.text));
        }
        if (!row.list) {
            // The attachment follows the text part if there is one, so it is the last part in
            // either case.
            const QJsonObject attachment = parts.last().toObject();
            EXPECT_EQ(attachment.value("type").toString(), QStringLiteral("application/epub+zip"));
            EXPECT_EQ(attachment.value("disposition").toString(), QStringLiteral("attachment"));
            EXPECT_EQ(attachment.value("filename").toString(), QStringLiteral("Les Misérables.epub"));
            EXPECT_EQ(attachment.value("sha256").toString(), sha256Of(bytes));
        }
    }
    EXPECT_TRUE(recorder.reports().isEmpty());
    // The sends have returned by now, so a folder still here was left behind for good.
    EXPECT_TRUE(privateFolders().isEmpty()) << privateFolders().join(u' ').toStdString();
}

// The book's file travels under the book's title, made safe as a file
// name, with the file's extension.
TEST_F(MailTest, AttachmentsAreNamedAfterTheBooksTitle)
{
    if (!hasPython())
        GTEST_SKIP() << "python3 is not installed";
    recordingTransport();
    struct Row {
        const char* why;
        QString title;
        QString fileName;
        QString expected;
        QString type;
    };
    // One character but two bytes in UTF-8. In the last row 125 of them make 250 bytes, and with
    // the 5 of .epub the name reaches 255, the usual limit for a file name on Linux. Cutting by
    // bytes alone could leave half a character.
    const QString e(QChar(0x00e9));
    // The type follows the file's extension, and one that is not known, or none, gives
    // application/octet-stream. In the title .Tales: 1/2 the leading dot becomes an underscore,
    // and the colon and the slash become hyphens. The title made of one control character has
    // nothing left once that is dropped, so the file's own name is used.
    const Row rows[] = {
        {"the title and the file's extension", QStringLiteral("Named"), QStringLiteral("n.epub"), QStringLiteral("Named.epub"),
         QStringLiteral("application/epub+zip")},
        {"no extension: the title alone", QStringLiteral("Named"), QStringLiteral("book"), QStringLiteral("Named"),
         QStringLiteral("application/octet-stream")},
        {"an extension beyond ASCII travels in the RFC 2231 form", QStringLiteral("Named"), QStringLiteral("livre.épub"),
         QStringLiteral("Named.épub"), QStringLiteral("application/octet-stream")},
        {"folder separators and a leading dot made safe", QStringLiteral(".Tales: 1/2"), QStringLiteral("t.mobi"),
         QStringLiteral("_Tales- 1-2.mobi"), QStringLiteral("application/x-mobipocket-ebook")},
        {"quotes and shell words in the title stay literal", QStringLiteral("Say \"hi\" $(x)"), QStringLiteral("a\"b $(x).epub"),
         QStringLiteral("Say \"hi\" $(x).epub"), QStringLiteral("application/epub+zip")},
        {"no title left: the file's own name", QStringLiteral("\u0007"), QStringLiteral("own name.epub"), QStringLiteral("own name.epub"),
         QStringLiteral("application/epub+zip")},
        {"a title too long for a file name is cut on a character", e.repeated(400), QStringLiteral("l.epub"),
         e.repeated(125) + QStringLiteral(".epub"), QStringLiteral("application/epub+zip")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The file names differ in each row, so the bytes do too, and an attachment from an
        // earlier row would fail the digest check.
        const QByteArray bytes = "the bytes of " + row.fileName.toUtf8();
        const AppBookRef book = bookWithFile(row.title, row.fileName, bytes);
        ASSERT_TRUE(services().bookSendWithMail(book, QStringLiteral("a@b.cd"), QString(), false));
        const QJsonObject mail = readBack(recordedMessage());
        EXPECT_EQ(mail.value("defects").toArray().size(), 0);
        const QJsonObject attachment = mail.value("parts").toArray().last().toObject();
        EXPECT_EQ(attachment.value("filename").toString(), row.expected);
        EXPECT_EQ(attachment.value("defects").toArray().size(), 0);
        EXPECT_EQ(attachment.value("type").toString(), row.type);
        EXPECT_EQ(attachment.value("sha256").toString(), sha256Of(bytes));
    }
}

// First sends texts that would matter to a mail header, a shell or an option parser and checks
// that they arrive as text, then checks that malformed recipients are turned away before a
// transport starts.
TEST_F(MailTest, HostileTextsStayLiteralAndNeverBecomeArguments)
{
    if (!hasPython())
        GTEST_SKIP() << "python3 is not installed";
    recordingTransport();
    const QString title = QStringLiteral("Evil\r\nBcc: x@y.example $(touch pwned) `touch pwned2`");
    const QByteArray bytes = distinctBytes(5000);
    const AppBookRef book = bookWithFile(title, QStringLiteral("a\"b $(x).epub"), bytes);
    // Taken after the book and its file are stored, so that only what the sending adds shows up as
    // new.
    const QStringList before = tree();

    // A valid address that looks like an option reaches the transport in To only.
    ASSERT_TRUE(services().bookSendWithMail(book, QStringLiteral("-oQ/tmp/x@a.bc"), QStringLiteral("$(touch pwned)"),
                                            false));
    EXPECT_EQ(recordedArguments(), QStringList({QStringLiteral("-t"), QStringLiteral("-oi")}));
    const QJsonObject mail = readBack(recordedMessage());
    EXPECT_EQ(mail.value("to").toString(), QStringLiteral("-oQ/tmp/x@a.bc"));
    // The CR and LF are dropped and the words on either side join, so what would have begun a Bcc
    // header stays inside the subject.
    EXPECT_EQ(mail.value("subject").toString(), QStringLiteral("EvilBcc: x@y.example $(touch pwned) `touch pwned2`"));
    // Counted in the raw header lines, because looking up a header by name in Python's message
    // gives only the first of several.
    EXPECT_EQ(mail.value("subjectLines").toInt(), 1);
    QStringList keys;
    for (const QJsonValue& key : mail.value("keys").toArray())
        keys << key.toString();
    EXPECT_FALSE(keys.contains(QStringLiteral("Bcc"), Qt::CaseInsensitive));
    const QJsonArray parts = mail.value("parts").toArray();
    EXPECT_EQ(lineEndsAsLF(parts.at(0).toObject().value("text").toString()), QStringLiteral("$(touch pwned)\n"));
    EXPECT_EQ(parts.at(1).toObject().value("sha256").toString(), sha256Of(bytes));
    // The relative paths look in the working directory of the test process, which a started
    // program inherits unless it is given another.
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned2")));
    // Collects every new entry outside the two folders that a send may write to, so that a failure
    // names the stray files.
    QStringList added;
    for (const QString& entry : tree())
        if (!before.contains(entry) && !entry.startsWith(QLatin1String("transport/"))
            && !entry.startsWith(QLatin1String("config/")))
            added << entry;
    EXPECT_TRUE(added.isEmpty()) << added.join(u' ').toStdString();

    // Recipients that are not one whole address run nothing.
    const QString refused[] = {
        QStringLiteral("a@b.c d@e.f"),
        QStringLiteral("a@b.cd\nBcc: d@e.fg"),
        QStringLiteral("a@b.cd\r\n"),
        QStringLiteral("reader, a@b.cd"),
        QString(),
    };
    for (const QString& address : refused) {
        SCOPED_TRACE(address.toStdString());
        // Clears what an earlier send recorded, so that transportRan() speaks for this address
        // alone.
        QFile::remove(recordedMessage());
        // Both ways of sending are tried, since each has to refuse the address itself.
        EXPECT_FALSE(services().bookSendWithMail(book, address, QString(), true));
        EXPECT_FALSE(services().bookListSendWithMail({book}, address, QString()));
        EXPECT_FALSE(transportRan());
    }
}

// One recorder runs through the whole test, so the counts add up: one report after each of the
// three failures, and still three after the stopped send.
TEST_F(MailTest, FailuresAreReportedOnceAndLeaveNothing)
{
    ScopedErrorRecorder recorder;
    const AppBookRef book = bookWithFile(QStringLiteral("Title"), QStringLiteral("t.epub"), "bytes");
    // Looks at the newest report. With none yet the index is -1, for which value() gives a default
    // report instead of reading out of range.
    const auto report = [&] { return recorder.reports().value(recorder.reports().size() - 1); };

    // A transport that refuses: its words under the message, cut at 4 KiB.
    recordingTransport(75, QByteArray(6000, 'w'));
    EXPECT_FALSE(services().bookSendWithMail(book, QStringLiteral("a@b.cd"), QStringLiteral("hi"), false));
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(report().message, QStringLiteral("The mail could not be sent."));
    EXPECT_TRUE(report().explanation.startsWith(QStringLiteral("wwww")));
    // The transport wrote 6000 bytes, so this only passes if they were cut; the explanation may be
    // up to four bytes longer than the cap. It is measured in UTF-8 bytes, not characters.
    EXPECT_LE(report().explanation.toUtf8().size(), MailTransport::kOutputCap + 4);

    // No transport where the settings point.
    const QString missing = rootPath() + QStringLiteral("/no/sendmail");
    // The folder named here was not created either, so there is nothing to start, and the report
    // names the path from the setting.
    setMailTransport(missing);
    EXPECT_FALSE(services().bookListSendWithMail({book}, QStringLiteral("a@b.cd"), QString()));
    ASSERT_EQ(recorder.reports().size(), 2);
    EXPECT_EQ(report().message, MailTransport::noTransportText(missing));
    EXPECT_EQ(MailTransport::noTransportText(QStringLiteral("/usr/sbin/sendmail")),
              QStringLiteral("No mail transport is set up. Folvane hands mail to /usr/sbin/sendmail: install one, for "
                             "example the package msmtp-mta, and set it up with your mail account."));

    // A transport that hangs is killed at its limit, with what it started.
    const QString folder = rootPath() + QStringLiteral("/hanging");
    // The script starts a sleep in the background, writes its process id to a file beside itself
    // and waits for it. Killing the script alone would leave the sleep running, which is what the
    // check on that id below would show.
    const QString hanging = writeFile(folder + QStringLiteral("/sendmail"),
                                      "#!/bin/sh\nsleep 600 &\necho $! > \"$(dirname \"$0\")/child\"\nwait\n");
    // The transport is started as a program, so its owner needs the right to execute it.
    QFile::setPermissions(hanging, QFile::permissions(hanging) | QFile::ExeOwner);
    setMailTransport(hanging);
    MailTransport::testOnlySetTimeLimit(1500);
    EXPECT_FALSE(services().bookSendWithMail(book, QStringLiteral("a@b.cd"), QString(), true));
    ASSERT_EQ(recorder.reports().size(), 3);
    EXPECT_EQ(report().message, QStringLiteral("The mail could not be sent."));
    const QByteArray child = readFile(folder + QStringLiteral("/child")).trimmed();
    // With an empty id the path below would be /proc/ itself, which does not go away, and the wait
    // would run to its end for the wrong reason.
    ASSERT_FALSE(child.isEmpty());
    // A killed process keeps its entry in /proc until it is reaped, which may come after the send
    // has returned, so the check is repeated for a while.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(child)); },
                                20'000));

    // A stopped send is killed and reports nothing.
    MailTransport::testOnlySetTimeLimit(0);
    // Written by the stopper thread while the send reads it through its callback, hence atomic.
    std::atomic<bool> stop{false};
    // The file from the killed transport would make the stopper fire at once, possibly before the
    // new transport has started.
    QFile::remove(folder + QStringLiteral("/child"));
    // Uses the local variables by reference, so it has to be joined before they go. The deadline
    // sets stop even if no transport ever starts, which keeps the test from hanging.
    std::thread stopper([&] {
        // Stopped once the transport runs (it has noted its child).
        const QDeadlineTimer deadline(20'000);
        while (!QFileInfo::exists(folder + QStringLiteral("/child")) && !deadline.hasExpired())
            QThread::msleep(5);
        stop = true;
    });
    // EXPECT and not ASSERT: leaving the test here would destroy a thread that is not yet joined,
    // and that ends the whole process.
    EXPECT_FALSE(services().bookSendWithMail(book, QStringLiteral("a@b.cd"), QString(), false, [&] { return stop.load(); }));
    stopper.join();
    EXPECT_EQ(recorder.reports().size(), 3);

    EXPECT_TRUE(privateFolders().isEmpty()) << privateFolders().join(u' ').toStdString();
}

// Takes a large book from the worker through msmtp to the server and back through Python, then
// repeats the send with nobody listening.
TEST_F(MailTest, MsmtpHandsTheBookToAServer)
{
    if (const QString why = msmtpSkipReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ScopedErrorRecorder recorder;
    const std::unique_ptr<SmtpStandIn> standIn = startMsmtpServer();
    ASSERT_TRUE(standIn);
    SmtpStandIn& server = *standIn;

    const QByteArray bytes = distinctBytes(20 * 1024 * 1024);
    const AppBookRef book = bookWithFile(QStringLiteral("Twenty"), QStringLiteral("big.pdf"), bytes);
    // The this-> is needed, since the new variable's name already hides the fixture's method in
    // its own initialiser. The services object below likewise hides services() for the rest of the
    // test, and it shares these preferences with the worker.
    auto preferences = this->preferences(true, false);
    const AppBookServices services(preferences, lists);

    // Through the worker, as the sheet sends; twice, the address in two spellings.
    for (const QString& address : {QStringLiteral("Reader@Example.org"), QStringLiteral("reader@example.org")}) {
        // Three states: empty while the worker is busy, then true or false. A plain bool could not
        // tell a failed send from one not finished.
        std::optional<bool> outcome;
        AppBookServices::MailRequest request;
        request.books = {book};
        request.address = address;
        request.message = QStringLiteral("Twenty megabytes");
        request.withMetadata = true;
        services.sendOnWorker(request, preferences, nullptr, [&](bool sent) { outcome = sent; });
        // The wait also runs the event loop, so results posted to this thread can arrive
        // meanwhile.
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 300'000));
        EXPECT_TRUE(*outcome) << (recorder.reports().isEmpty() ? std::string()
                                                               : recorder.reports().first().explanation.toStdString());
    }
    const QStringList messages = server.messages(2);
    ASSERT_EQ(messages.size(), 2);
    // Lower-cased because the first send used the spelling with capitals.
    EXPECT_EQ(server.recipients().value(0).toLower(), QStringLiteral("reader@example.org"));
    const QJsonObject mail = readBack(messages.first());
    const QJsonObject attachment = mail.value("parts").toArray().last().toObject();
    EXPECT_EQ(attachment.value("filename").toString(), QStringLiteral("Twenty.pdf"));
    EXPECT_EQ(attachment.value("size").toInt(), bytes.size());
    EXPECT_EQ(attachment.value("sha256").toString(), sha256Of(bytes));
    // Recorded once, letter case ignored, and offered first.
    EXPECT_EQ(services.mailAddresses(), QStringList({QStringLiteral("Reader@Example.org")}));
    EXPECT_TRUE(recorder.reports().isEmpty());

    // msmtp that cannot connect: false, its words in the alert, nothing recorded.
    QTcpServer closed;
    // Listening lets the system pick a free port. The number has to be read before close(), after
    // which serverPort() gives 0, and once closed the port refuses connections.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    // Rewrites the configuration in the same root folder; the transport setting still names msmtp,
    // and only the server behind it is gone.
    ASSERT_TRUE(SmtpStandIn::configureMsmtp(rootPath(), deadPort));
    std::optional<bool> outcome;
    AppBookServices::MailRequest request;
    request.books = {book};
    request.metadataOfBooks = true;
    request.address = QStringLiteral("other@example.org");
    services.sendOnWorker(request, preferences, nullptr, [&](bool sent) { outcome = sent; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 120'000));
    EXPECT_FALSE(*outcome);
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_TRUE(recorder.reports().first().explanation.contains(QStringLiteral("cannot connect")))
        << recorder.reports().first().explanation.toStdString();
    // Still only the address that worked: one that failed to send is not offered later.
    EXPECT_EQ(services.mailAddresses(), QStringList({QStringLiteral("Reader@Example.org")}));
    EXPECT_TRUE(privateFolders().isEmpty()) << privateFolders().join(u' ').toStdString();
}

// Titles with words longer than a line become subjects whose every header
// line stays within what SMTP allows (998 characters), and a server takes
// the mail that msmtp hands it; the subject reads back as the title.
TEST_F(MailTest, SubjectsOfLongWordsStayWithinTheLineLimit)
{
    if (const QString why = msmtpSkipReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ScopedErrorRecorder recorder;
    const std::unique_ptr<SmtpStandIn> standIn = startMsmtpServer();
    ASSERT_TRUE(standIn);
    SmtpStandIn& server = *standIn;

    struct Row {
        const char* why;
        QString title;
    };
    // The first two have an ASCII word longer than 998, so breaking at spaces alone is not enough.
    // The 67 letters and the 9 characters of the header name, colon and space make 76. The last is
    // 600 characters but 1,200 bytes in UTF-8.
    const Row rows[] = {
        {"one unbroken word of 1,200 letters", QString(1200, u'x')},
        {"a long word after short ones", QStringLiteral("A tale of ") + QString(1000, u'y') + QStringLiteral(" and more")},
        {"a word that just fills a line", QString(67, u'z') + QStringLiteral(" end")},
        {"a long word beyond ASCII", QString(600, QChar(0x00e9))},
    };
    // The server keeps the mail of all rows, so the expected number grows by one per row and the
    // last message is the current one.
    qsizetype sent = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const AppBookRef book = bookWithFile(r.title, QStringLiteral("b.epub"), "bytes");
        ASSERT_TRUE(services().bookSendWithMail(book, QStringLiteral("reader@example.org"), QString(), false))
            << (recorder.reports().isEmpty() ? std::string() : recorder.reports().first().explanation.toStdString());
        const QStringList messages = server.messages(++sent);
        ASSERT_EQ(messages.size(), sent);
        const QByteArray raw = readFile(messages.last());
        // Takes the headers up to the first empty line, whichever line end the stored message
        // uses; long body lines are not measured here.
        const QByteArray head = raw.left(raw.indexOf("\r\n\r\n") >= 0 ? raw.indexOf("\r\n\r\n") : raw.indexOf("\n\n"));
        // A copy, because the CR is cut off it: the limit of 998 does not count the line end.
        for (QByteArray line : head.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            EXPECT_LE(line.size(), 998) << line.left(40).toStdString();
        }
        EXPECT_EQ(readBack(messages.last()).value("subject").toString(), r.title);
    }
    EXPECT_TRUE(recorder.reports().isEmpty());
}

// A long attachment name is continued over lines of 78 characters at most
// (RFC 2231), whole characters in each, and a server takes the mail; the
// name reads back as it was. A short one stays on its header's line.
TEST_F(MailTest, LongAttachmentNamesAreContinuedWithinTheLineWidth)
{
    if (const QString why = msmtpSkipReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const std::unique_ptr<SmtpStandIn> standIn = startMsmtpServer();
    ASSERT_TRUE(standIn);
    SmtpStandIn& server = *standIn;
    // One file serves all rows, since the attachment's name is set apart from the file's. Names
    // this long could not be file names themselves.
    const QString file = source(QStringLiteral("book.epub"), distinctBytes(3000));

    struct Row {
        const char* why;
        QString name;
        const char* continued;                       // a segment past the first, or none
    };
    // In RFC 2231 the number counts the segments from 0, and a star after it marks a
    // percent-encoded one. So the first two rows look for the second segment with that star, and
    // the ASCII row for one in quotes without it.
    const Row rows[] = {
        {"400 letters beyond ASCII", QString(400, QChar(0x00e9)) + QStringLiteral(".epub"), "name*1*="},
        {"characters of four bytes are never split", QString::fromUcs4(U"\U0001F4DA").repeated(90), "filename*1*="},
        {"plain ASCII, quoted in each segment", QStringLiteral("A Very Long Title ").repeated(20) + QStringLiteral(".epub"),
         "name*1=\""},
        {"a short name on its header's line", QStringLiteral("Short.epub"), nullptr},
    };
    qsizetype received = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Built directly and not through the services, which shorten a name made from a title, so
        // that a long name reaches the writer whole.
        MailMessage mail;
        mail.to = QStringLiteral("reader@example.org");
        mail.subject = QStringLiteral("A book");
        mail.attachment = FolderItem(file);
        mail.attachmentName = r.name;
        const QString written = rootPath() + QStringLiteral("/message.eml");
        // The same path is used for each row, and Truncate removes what a longer message before it
        // would leave at the end.
        QFile out(written);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(mail.write(out));
        // Closing writes out what is still buffered; reading the file or handing it to msmtp
        // before that could miss its end.
        out.close();
        const QByteArray raw = readFile(written);
        // Covers every line of the message, body included, and counts bytes without the line end.
        for (const QByteArray& line : raw.split('\n'))
            EXPECT_LE(line.size(), 78) << line.left(60).toStdString();
        if (r.continued)
            EXPECT_TRUE(raw.contains(r.continued));
        else
            EXPECT_TRUE(raw.contains("Content-Type: application/epub+zip; name=\"Short.epub\"\n"));

        // Sends the very file that was just measured, so the server's answer applies to those
        // lines.
        const MailDelivery delivery = MailTransport::deliver(written);
        ASSERT_TRUE(delivery.sent()) << delivery.output.toStdString();
        const QStringList messages = server.messages(++received);
        ASSERT_EQ(messages.size(), received);
        const QJsonObject attachment = readBack(messages.last()).value("parts").toArray().last().toObject();
        EXPECT_EQ(attachment.value("filename").toString(), r.name);
        // A name can read back correctly from a header that the parser had to repair; a recorded
        // defect would show that.
        EXPECT_EQ(attachment.value("defects").toArray().size(), 0);
    }
}
