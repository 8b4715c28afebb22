// mail_bench [runs] [megabytes]: a mail written as the mail services write
// it (MailMessage: a short text, the book attached in base64) against
// Python's email package (EmailMessage, add_attachment, as_bytes to a
// file) on the same file, in the same run; then the same book sent from
// the mail sheet, offscreen, through msmtp to a stand-in SMTP server.
//
// Printed, each run's time and the goals:
//   rate     ours at least 1.0 x Python's (best runs compared);
//   memory   the peak resident size while ours writes stays < 16 MB above
//            where it stood before (worst run);
//   sheet    the interface thread's longest gap between the ticks of a
//            5 ms timer, from Send to the sheet's end, < 50 ms (less the
//            time the thread stood ready for a processor others held).
// The machine may be shared: every run and the load average are printed.
#include "BenchSupport.h"

#include "services/MailMessage.h"

#include "base/AppBaseTestSupport.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "support/MailStandIns.h"
#include "ui/web/MailSheetSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const char* kPythonMail = R"PY(
import sys, time
from email.message import EmailMessage
source, target, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
times = []
for _ in range(runs):
    start = time.perf_counter()
    with open(source, "rb") as f:
        data = f.read()
    m = EmailMessage()
    m["To"] = "reader@example.org"
    m["Subject"] = "Les Misérables"
    m.set_content("A book for you.\n")
    m.add_attachment(data, maintype="application", subtype="epub+zip", filename="42.epub")
    with open(target, "wb") as out:
        out.write(m.as_bytes())
    times.append(time.perf_counter() - start)
print(" ".join("%.4f" % t for t in times))
)PY";

QString listed(const QList<double>& values)
{
    QStringList texts;
    for (double v : values)
        texts << QString::number(v, 'f', 3);
    return texts.join(QStringLiteral(", "));
}

// A send from the mail sheet: whether it went, its time and the event
// loop's longest gaps meanwhile; why not when it could not run.
struct SheetSend {
    bool sent = false;
    double seconds = 0;
    qint64 longestMs = 0;
    double longestOwnMs = 0;
    QString why;
};

// Sends book (a file in folder) from the sheet, as the library window
// shows it, to a stand-in SMTP server through msmtp.
SheetSend sendFromSheet(const QString& folder, const QString& book)
{
    SheetSend run;
    if (!SmtpStandIn::available()) {
        run.why = QStringLiteral("msmtp or python3-aiosmtpd is not installed");
        return run;
    }
    FreshHome home;                                  // ~/.msmtprc and the transport's setting
    const QString received = folder + QStringLiteral("/received");
    QDir().mkpath(received);
    SmtpStandIn server(received);
    if (server.port() == 0 || !SmtpStandIn::configureMsmtp(home.path(), server.port())) {
        run.why = QStringLiteral("the stand-in SMTP server did not start: ") + server.error();
        return run;
    }
    setMailTransport(ToolRunner::toolPath(QStringLiteral("msmtp")));
    const QString libraryFolder = folder + QStringLiteral("/Library");
    QDir().mkpath(libraryFolder + QStringLiteral("/Books"));
    QDir().mkpath(libraryFolder + QStringLiteral("/Covers"));
    const auto library = std::make_shared<AppDatabase>();
    const auto preferences = std::make_shared<AppPreference>();
    const AppBookRef stored =
        library->connect(AppDatabase::libraryConnector(FolderItem(libraryFolder)))
            ? storedMailBook(*library, QFileInfo(book).path(), QFileInfo(book).completeBaseName(), std::nullopt)
            : nullptr;
    if (!stored) {
        run.why = QStringLiteral("the book could not be stored in a library");
        return run;
    }
    SendMailView::testOnlySetSoundPlayer([](const QString&) {});
    {
        MailSheetOver shown(new SendMailView(stored, MailServices{AppBookServices(preferences, nullptr), preferences}));
        SendMailView* view = shown.view;
        if (!runEventsUntil([&] { return view->hasTarget(); }, 20'000)) {
            run.why = QStringLiteral("the sheet found no book to send");
        } else {
            QTest::keyClicks(view->ComboAddress()->lineEdit(), QStringLiteral("reader@example.org"));
            std::optional<bool> ended;
            QObject::connect(view, &SendMailView::sendEnded, [&](bool sent) { ended = sent; });
            LoopGapMeter meter;
            QElapsedTimer clock;
            meter.start();
            clock.start();
            QTest::mouseClick(view->BtnSend(), Qt::LeftButton);
            if (!runEventsUntil([&] { return ended.has_value(); }, 600'000))
                run.why = QStringLiteral("the send did not end within 10 minutes");
            run.seconds = clock.nsecsElapsed() / 1e9;
            meter.stop();
            run.longestMs = meter.longestSoFar();
            run.longestOwnMs = meter.longestOwn();
            run.sent = ended.value_or(false) && server.messages(1).size() == 1;
            if (!run.sent && run.why.isEmpty())
                run.why = QStringLiteral("the server did not take the message");
        }
    }
    SendMailView::testOnlySetSoundPlayer(nullptr);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const qint64 megabytes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;

    // Bytes that do not compress: a real book's.
    QByteArray bytes(megabytes * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(42);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    const QString book = writeBenchFile(folder.path(), QStringLiteral("book.epub"), bytes);
    bytes = QByteArray();
    if (book.isEmpty())
        return 1;
    std::printf("%lld MB attachment, %d runs; load %s", qlonglong(megabytes), runs, loadAverageLine().constData());

    QList<double> ours;
    double worstGrowthMB = 0;
    for (int run = 0; run < runs; ++run) {
        const QString target = folder.filePath(QStringLiteral("ours.eml"));
        resetPeakRss();
        const double before = residentMB();
        QElapsedTimer clock;
        clock.start();
        MailMessage mail;
        mail.to = QStringLiteral("reader@example.org");
        mail.subject = QStringLiteral("Les Misérables");
        mail.text = QStringLiteral("A book for you.");
        mail.attachment = FolderItem(book);
        mail.attachmentName = QStringLiteral("42.epub");
        QFile out(target);
        QString why;
        if (!out.open(QIODevice::WriteOnly) || !mail.write(out, &why) || !out.flush()) {
            std::fprintf(stderr, "writing failed: %s\n", qPrintable(why));
            return 1;
        }
        out.close();
        ours << clock.nsecsElapsed() / 1e9;
        worstGrowthMB = std::max(worstGrowthMB, peakRssMB() - before);
        QFile::remove(target);
    }
    const auto python = pythonFigures(kPythonMail, {book, folder.filePath(QStringLiteral("python.eml")), QString::number(runs)});
    std::printf("ours:   %s s\n", qPrintable(listed(ours)));
    if (python)
        std::printf("python: %s s\n", qPrintable(listed(*python)));
    const double best = *std::min_element(ours.begin(), ours.end());
    const double mb = double(megabytes) * 1.048576;
    if (python && !python->isEmpty()) {
        const double pythonBest = *std::min_element(python->begin(), python->end());
        printGoal("rate against Python's email package (>= 1.0 x)", pythonBest / best >= 1.0,
                  QStringLiteral("%1 x: %2 MB/s against %3 MB/s")
                      .arg(pythonBest / best, 0, 'f', 2)
                      .arg(mb / best, 0, 'f', 0)
                      .arg(mb / pythonBest, 0, 'f', 0));
    } else {
        printGoal("rate against Python's email package (>= 1.0 x)", false, QStringLiteral("python3 did not run"));
    }
    printGoal("memory growth while writing (< 16 MB)", worstGrowthMB < 16,
              QStringLiteral("%1 MB at worst").arg(worstGrowthMB, 0, 'f', 1));

    const SheetSend sheet = sendFromSheet(folder.path(), book);
    if (sheet.sent)
        std::printf("sheet:  sent in %.2f s; longest gap %lld ms of wall time; load %s", sheet.seconds,
                    qlonglong(sheet.longestMs), loadAverageLine().constData());
    printGoal("the sheet's longest gap while the book goes out (< 50 ms)",
              sheet.sent ? std::optional<bool>(sheet.longestOwnMs < 50) : std::nullopt,
              sheet.sent ? QStringLiteral("%1 ms").arg(sheet.longestOwnMs, 0, 'f', 1) : sheet.why);
    return 0;
}
