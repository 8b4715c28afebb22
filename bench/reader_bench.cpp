// reader_bench [pictures folder]: the reader window, offscreen, on a 10 MB
// RTF book written by our RTF writer (styled paragraphs: bold, italic,
// sizes, fonts, colours) and on a 20 MB plain-text book. With a pictures
// folder, the window on each book is saved there as a PNG.
//
// Printed, with their goals:
//   first screen  Read (the record made on a worker, as the application
//                 does) to the first screen of text painted (< 1 s); the
//                 whole text shown and its pages counted is printed too
//   document      the RTF read into its text document (the pane's worker's
//                 whole work) against `pandoc -f rtf -t plain` on the same
//                 file, best of three each (at least as fast)
//   page turn     the next page, 200 times, and jumps to the last page and
//                 back, each turn painted (longest < 16 ms)
//   recount       a resize of the pane that changes the page count, the
//                 pages counted and the list rebuilt (longest < 50 ms)
//   event loop    the longest gap between the ticks of a 5 ms timer from
//                 Read until the whole text is counted and one second
//                 after (< 50 ms)
#include "BenchSupport.h"

#include "model/book/AppBookKinds.h"
#include "core/RtfWriter.h"
#include "core/StyleRun.h"
#include "core/WorkerCall.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookReaders.h"
#include "ui/controls/ScreenFit.h"
#include "ui/reader/BookReaderWind.h"
#include "ui/reader/ReaderBook.h"
#include "ui/reader/TextBasedBookViewer.h"
#include "ui/reader/TextDocumentLoader.h"
#include "ui/reader/TextPageList.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

QString words(int i)
{
    static const char* kWords[] = {"river", "lantern", "quietly", "mountain", "the", "of", "harbour", "whisper",
                                   "and", "caf\u00e9", "na\u00efve", "glass", "under", "morning", "letters", "a"};
    QString text;
    for (int w = 0; w < 14 + i % 40; ++w) {
        text += QString::fromUtf8(kWords[(i * 7 + w * 3) % 16]);
        text += QLatin1Char(' ');
    }
    return text;
}

// Paragraphs of mixed styles until the RTF is about bytes long.
QByteArray styledRtf(qint64 bytes)
{
    StyledText runs;
    qint64 estimate = 0;
    for (int i = 0; estimate < bytes; ++i) {
        StyleRun plain;
        plain.text = words(i);
        StyleRun styled;
        styled.text = words(i + 1);
        styled.bold = i % 2 == 0;
        styled.italic = i % 3 == 0;
        styled.size = 11 + i % 4;
        styled.font = i % 2 ? QStringLiteral("DejaVu Serif") : QStringLiteral("DejaVu Sans");
        styled.textColor = i % 5 ? 0 : 0x1F4E9C;
        StyleRun end;
        end.text = words(i + 2) + QLatin1Char('\n');
        appendStyleRun(runs, plain);
        appendStyleRun(runs, styled);
        appendStyleRun(runs, end);
        estimate += plain.text.size() + styled.text.size() + end.text.size() + 90;
    }
    return RtfWriter::write(runs).toLatin1();
}

QByteArray plainText(qint64 bytes)
{
    QByteArray text;
    text.reserve(bytes + 1024);
    for (int i = 0; text.size() < bytes; ++i)
        text += (words(i) + words(i + 3) + QLatin1Char('\n')).toUtf8();
    return text;
}

struct Figures {
    double firstScreenMs = 0;
    double wholeMs = 0;
    qint64 loopGapMs = 0;
    qint64 loopGapEndMs = 0;                         // when the longest gap ended, from Read
    double p95TurnMs = 0;
    double longestTurnCpuMs = 0;
    double longestTurnMs = 0;
    double medianTurnMs = 0;
    double longestJumpMs = 0;
    double longestRecountMs = 0;
    qint64 pages = 0;
};

// Reads the book at path as the application does, then turns and resizes.
bool readBook(const QString& name, const QString& path, const QString& pictures, Figures& out)
{
    LoopGapMeter loop;
    QElapsedTimer clock;
    QObject context;
    BookReaderWind* window = nullptr;
    loop.start();
    clock.start();
    runOnWorker(
        &context,
        [path] { return ReaderBook::of(AppBookKinds::bookForFile(FolderItem(path), true)->book()); },
        [&](const ReaderBook& book) {
            window = BookReaderWind::open(book);
            auto* shown = qobject_cast<TextBasedBookViewer*>(window->pane());
            shown->textShownHandler = [&out, &clock, shown] {
                if (out.firstScreenMs > 0)
                    return;
                shown->TextContent()->viewport()->repaint();
                out.firstScreenMs = msSince(clock);
            };
            shown->loadedHandler = [&out, &clock] { out.wholeMs = msSince(clock); };
        });
    TextBasedBookViewer* pane = nullptr;
    if (!runEventsUntil([&] {
            pane = window ? qobject_cast<TextBasedBookViewer*>(window->pane()) : nullptr;
            return pane && pane->hasWholeText();
        },
                        120000)) {
        std::fprintf(stderr, "reader_bench: %s did not open\n", qPrintable(name));
        return false;
    }
    runEventsUntil([&] { return false; }, 1000);     // a second after: nothing may stall
    out.loopGapEndMs = loop.longestEndedAt();
    out.loopGapMs = loop.stop();
    out.pages = pane->pageCount();
    if (!pictures.isEmpty())
        window->grab().save(QDir(pictures).filePath(QStringLiteral("reader_bench-%1.png").arg(name)));

    QList<double> turns;
    for (int i = 0; i < 200 && qint64(pane->renderedPageNumber()) < pane->pageCount(); ++i) {
        QElapsedTimer turn;
        turn.start();
        const double cpu = threadCpuMs();
        pane->renderPage(pane->renderedPageNumber() + 1);
        pane->TextContent()->viewport()->repaint();
        turns.append(msSince(turn));
        out.longestTurnCpuMs = std::max(out.longestTurnCpuMs, threadCpuMs() - cpu);
        QCoreApplication::processEvents();           // a reader looks at the page before the next
    }
    std::sort(turns.begin(), turns.end());
    out.medianTurnMs = turns.isEmpty() ? 0 : turns.at(turns.size() / 2);
    out.longestTurnMs = turns.isEmpty() ? 0 : turns.last();
    out.p95TurnMs = turns.isEmpty() ? 0 : turns.at(turns.size() * 95 / 100);
    for (const qint64 page : {pane->pageCount(), qint64(1), pane->pageCount() / 2, pane->pageCount()}) {
        QElapsedTimer jump;
        jump.start();
        pane->renderPage(page);
        pane->TextContent()->viewport()->repaint();
        out.longestJumpMs = std::max(out.longestJumpMs, msSince(jump));
    }

    // Resizes that change the count: the pages counted, the list rebuilt.
    const QSize size = pane->size();
    for (const QSize& to : {QSize(size.width(), size.height() / 2), size, QSize(size.width() - 120, size.height()), size}) {
        const qint64 before = pane->pageCount();
        QElapsedTimer recount;
        recount.start();
        pane->resize(to);
        const double ms = msSince(recount);
        if (pane->pageCount() != before)
            out.longestRecountMs = std::max(out.longestRecountMs, ms);
    }
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

void printFigures(const char* name, qint64 bytes, const Figures& f)
{
    std::printf("%s: %.1f MB, %lld pages\n", name, bytes / 1e6, static_cast<long long>(f.pages));
    printGoal("  Read to the first screen < 1 s", f.firstScreenMs < 1000,
              QStringLiteral("%1 ms; the whole text shown and counted at %2 ms")
                  .arg(f.firstScreenMs, 0, 'f', 0)
                  .arg(f.wholeMs, 0, 'f', 0));
    printGoal("  a page turn, painted < 16 ms", f.longestTurnMs < 16 && f.longestJumpMs < 16,
              QStringLiteral("next: median %1 ms, 95th percentile %2 ms, longest %3 ms (%4 ms of processor); "
                             "jumps: longest %5 ms")
                  .arg(f.medianTurnMs, 0, 'f', 2)
                  .arg(f.p95TurnMs, 0, 'f', 2)
                  .arg(f.longestTurnMs, 0, 'f', 2)
                  .arg(f.longestTurnCpuMs, 0, 'f', 2)
                  .arg(f.longestJumpMs, 0, 'f', 2));
    printGoal("  a recount on a resize < 50 ms", f.longestRecountMs < 50,
              QStringLiteral("longest %1 ms").arg(f.longestRecountMs, 0, 'f', 1));
    printGoal("  the event loop while loading: longest 5 ms gap < 50 ms", f.loopGapMs < 50,
              QStringLiteral("%1 ms, ending %2 ms after Read").arg(f.loopGapMs).arg(f.loopGapEndMs));
}

} // namespace

int main(int argc, char** argv)
{
    // printed with the figures: the machine is shared
    const QByteArray loadText = loadAverageLine();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    AppBookReaders::installStandardReaders();
    ScreenFit::testOnlySetAvailableArea(QRect(0, 25, 1280, 800));
    const QString pictures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir folder;
    const QByteArray rtf = styledRtf(10'000'000);
    const QByteArray text = plainText(20'000'000);
    const QString rtfPath = writeBenchFile(folder.path(), QStringLiteral("Styled.rtf"), rtf);
    const QString textPath = writeBenchFile(folder.path(), QStringLiteral("Plain.txt"), text);
    if (rtfPath.isEmpty() || textPath.isEmpty()) {
        std::fprintf(stderr, "reader_bench: the books could not be written\n");
        return 1;
    }

    // The RTF into its document, as the pane's worker makes it, and pandoc.
    const QString location = QUrl::fromLocalFile(rtfPath).toString();
    const QFont font = QPlainTextEdit().font();
    double ours = 1e9;
    qint64 characters = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<QTextDocument> document = TextDocumentLoader::documentFor(location, font);
        keepBest(ours, clock);
        characters = document ? document->characterCount() : 0;
    }
    double pandoc = 1e9;
    bool pandocRan = true;
    for (int i = 0; i < 3 && pandocRan; ++i) {
        QElapsedTimer clock;
        clock.start();
        pandocRan = runPeerTool(QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
                                                            QStringLiteral("plain"), rtfPath},
                                600'000, 256LL * 1024 * 1024);
        keepBest(pandoc, clock);
    }
    std::printf("the RTF (%.1f MB, %lld characters) into its text document: %.0f ms\n", rtf.size() / 1e6,
                static_cast<long long>(characters), ours * 1000);
    if (pandocRan)
        printGoal("the RTF read at least as fast as pandoc -f rtf -t plain", ours <= pandoc,
                  QStringLiteral("ours %1 ms, pandoc %2 ms").arg(ours * 1000, 0, 'f', 0).arg(pandoc * 1000, 0, 'f', 0));
    else
        std::printf("pandoc did not run: no comparison\n");

    // The application has its library window open before anything is read:
    // a first, short book warms the toolkit up (its figures are not kept).
    Figures warmUp;
    const QString shortPath = writeBenchFile(folder.path(), QStringLiteral("Short.txt"), plainText(20'000));
    if (!readBook(QStringLiteral("warm-up"), shortPath, QString(), warmUp))
        return 1;
    Figures styled;
    Figures plain;
    if (!readBook(QStringLiteral("rtf"), rtfPath, pictures, styled) || !readBook(QStringLiteral("txt"), textPath, pictures, plain))
        return 1;
    std::printf("load average at the start: %s", loadText.constData());
    printFigures("RTF", rtf.size(), styled);
    printFigures("TXT", text.size(), plain);
    return 0;
}
