// The import pane, offscreen, from display() to "importBooks": generated
// EPUB books (600 x 900 JPEG covers) found by the pane's own session,
// staged, listed, then imported with Import (copyFiles on) into a new
// library, and again into a big library. Prints books/s over the whole
// session, the problems the pane listed, the books stored, the event loop's
// longest gap (a 5 ms timer), the peak RSS, and the floor beside it: a plain
// "cp -r" of the same files and the decoding of their covers; then the peer,
// "calibredb add -r" of the same files into a new library folder of its own
// (skipped, with the reason, where calibredb is missing), and our speed as a
// multiple of its.
//
// First, the listing alone of a mixed folder: one book of every format the
// tests make (EPUB 2 and 3, MOBI, PRC, AZW3, AZW, PDF plain, with XMP and
// locked, ODT, DOCX, RTF, RTFD, HTMLZ, HTML folder, comics CBZ/CBR/CB7/CBT
// in tar and xar, DjVu, CHM, LIT, FB2, TXT) and a generated EPUB with its
// 600 x 900 cover, copied over and over to at least 1,300 files: books/s
// from display() to the listing's end, the processor time it took, the
// interface thread's longest wait (a 5 ms timer), and what the progress
// showed (its "n of N" and its bar).
//
// Usage: import_pane_bench [--location N] [--stop-after K] [--books N [--plain]] [--mixed-only] [--no-mixed] [--no-peer]
//                          [--mixed-files N] [--list-only] [SOURCE [LIBRARY]]
//   --location N     the session's location (0: the folder walk)
//   --stop-after K   Stop pressed once K books were stored
//   --books N        the big library: a copy, made for the run and deleted
//                    after it, of the standard library of N books with
//                    covers in the benchmarks' cache (FOLVANE_BENCH_CACHE;
//                    made there first when missing)
//   --plain          with --books: the cached library of N books without
//                    covers (a smaller copy)
//   --quick          the new library only
//   --mixed-only     the mixed folder's listing only
//   --no-mixed       without the mixed folder's listing
//   --mixed-files N  the mixed folder's size (1,311 files by default)
//   --per-book       before the mixed listing, each model book's times alone
//   --no-peer        without the peer's import (it takes minutes)
//   --list-only      SOURCE listed alone (no import): its time a book, when
//                    the first rows showed, the rows shown halfway
// The event loop's longest gap is also measured while the sheet closes
// after the import, and while it closes with its 1,000 rows listed (opened
// again on the same books, none imported), until the pane is gone.
//   SOURCE           a folder of books (default: 1,000 generated EPUBs)
//   LIBRARY          the big library's folder, kept between runs (without
//                    it and --books: 100,000 books generated in a temporary
//                    folder)
// The duplicates manager, when the import sets books aside, answers Cancel.
#include "BenchProse.h"
#include "core/ProcessMemory.h"
#include "model/book/AppBookKinds.h"
#include "GeneratedEpubs.h"
#include "model/book/BookFileFixtures.h"
#include "ebook/readers/ReaderFixtures.h"
#include "GeneratedLibrary.h"
#include "ImportTimeline.h"
#include "library/AppLibraryReaders.h"
#include "staging/AppImportScreening.h"
#include "staging/AppImportStaging.h"
#include "support/QuietShell.h"

#include "core/PictureService.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/QtPictureService.h"
#include "model/book/AppBookReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/import/BooksImportView.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>

namespace {

struct PaneRun {
    bool ended = false;
    qint64 listedMs = 0;
    qint64 elapsedMs = 0;
    qint64 longestGapMs = 0;
    qint64 longestGapEndedMs = 0;                    // when it ended, from display()
    qint64 importGapMs = 0;                          // the longest from Import to the import's end
    double importGapOwnMs = 0;                       // of it, the interface thread's own (not waiting for a processor)
    qint64 closeGapMs = -1;                          // from the import's end until the pane is gone
    int listed = 0;
    int stored = 0;
    int setAside = 0;
    int left = 0;
    QStringList problems;
    int shownAtStop = -1;                            // --stop-after: the books the progress showed at the press
    qint64 endedAfterStopMs = -1;                    // from the press until the import ended
    std::shared_ptr<ImportTimeline> timeline;        // from the press of Import
    qint64 importMs = 0;                             // from the press of Import to the import's end
    double cpuMs = 0;                                // the process's processor time from display() to the end
    double importCpuMs = 0;                          // of it, from the press of Import
};

// Until the pane (closed) is deleted, the deferred deletions sent as the
// event loop would; then a little longer, for what a worker hands back.
void waitPaneGone(const QPointer<BooksImportView>& pane)
{
    runEventsUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !pane;
    }, 60'000);
    QElapsedTimer clock;
    clock.start();
    runEventsUntil([&] { return clock.elapsed() >= 200; }, 1'000);
}

PaneRun runPane(const AppDatabaseRef& library, ImportSource location, const QString& sources, int stopAfter)
{
    PaneRun run;
    QuietShell shell(QStringLiteral("importBooks"));
    shell.prefs.setCopyFiles(true);
    CancellingDuplicates duplicates;
    QWidget parent;
    parent.resize(1200, 800);
    parent.show();
    QApplication::processEvents();                   // the window and the fonts ready before the clock starts
    const quint32 before = library->countBooks();

    LoopGapMeter gaps;
    const double cpuBefore = processCpuMs();
    gaps.start();
    QPointer<BooksImportView> pane = new BooksImportView(library);
    pane->display(ImportRequest{location, FolderItem(sources)}, &parent,
                  QSize(parent.width() * 9 / 10, parent.height() * 3 / 4), true);
    const auto listed = [&] { return !pane || pane->isClosed() || (pane->tasksEnded() >= 1 && !pane->isTaskRunning()); };
    if (!runEventsUntil(listed, 3'600'000) || !pane || pane->isClosed()) {
        run.longestGapMs = gaps.stop();
        return run;
    }
    run.listedMs = gaps.elapsed();
    run.listed = int(pane->controls().list->count());
    run.problems = pane->lastProblems();

    LoopGapMeter importing;
    const double importCpuBefore = processCpuMs();
    importing.start();
    run.timeline = std::make_shared<ImportTimeline>();
    run.timeline->start();
    for (QAction* action : pane->controls().importMenu->actions()) {
        if (action->data().toString() == QLatin1String("import"))
            pane->controls().importButton->actionHandler(action);
    }
    bool stopped = false;
    qint64 stopPressed = -1;
    const auto imported = [&] {
        if (stopAfter > 0 && !stopped && pane && pane->controls().progress
            && pane->controls().progress->progressValue() >= stopAfter) {
            stopped = true;
            run.shownAtStop = int(pane->controls().progress->progressValue());
            stopPressed = gaps.elapsed();
            pane->stopTask();
        }
        return !pane || pane->isClosed() || (pane->tasksEnded() >= 2 && !pane->isTaskRunning());
    };
    run.ended = runEventsUntil(imported, 3'600'000);
    run.elapsedMs = gaps.elapsed();
    run.importMs = run.timeline->elapsed();
    run.cpuMs = processCpuMs() - cpuBefore;
    run.importCpuMs = processCpuMs() - importCpuBefore;
    run.timeline->stop();
    if (stopPressed >= 0)
        run.endedAfterStopMs = run.elapsedMs - stopPressed;
    run.longestGapMs = gaps.stop();
    run.longestGapEndedMs = gaps.longestEndedAt();
    run.importGapMs = importing.stop();
    run.importGapOwnMs = importing.longestOwn();
    LoopGapMeter closing;
    closing.start();
    if (pane && !pane->isClosed()) {
        run.left = int(pane->controls().list->count());
        run.problems += pane->lastProblems();
        pane->window()->close();
    }
    waitPaneGone(pane);
    run.closeGapMs = closing.stop();
    for (const QList<Pair>& pairs : std::as_const(duplicates.shown))
        run.setAside += int(pairs.size());
    const AppDatabaseRef reader = AppLibraryReaders::openReader(library->rootFolder());
    int announced = 0;
    for (const QuietShell::Post& post : std::as_const(shell.posts))
        announced += int(post.data.toList().size());
    run.stored = reader ? int(reader->countBooks() - before) : announced;
    QApplication::processEvents();
    return run;
}

// The sheet closed with every found book listed: the longest gap of the
// event loop from the close until the pane and its rows are gone.
struct CloseRun {
    int rows = 0;
    qint64 longestGapMs = -1;
    qint64 elapsedMs = 0;
};

CloseRun closeListedPane(const AppDatabaseRef& library, ImportSource location, const QString& sources)
{
    CloseRun run;
    QuietShell shell(QStringLiteral("importBooks"));
    CancellingDuplicates duplicates;
    QWidget parent;
    parent.resize(1200, 800);
    parent.show();
    QPointer<BooksImportView> pane = new BooksImportView(library);
    pane->display(ImportRequest{location, FolderItem(sources)}, &parent,
                  QSize(parent.width() * 9 / 10, parent.height() * 3 / 4), true);
    const auto listed = [&] { return !pane || pane->isClosed() || (pane->tasksEnded() >= 1 && !pane->isTaskRunning()); };
    if (!runEventsUntil(listed, 3'600'000) || !pane || pane->isClosed())
        return run;
    run.rows = int(pane->controls().list->count());
    LoopGapMeter gaps;
    gaps.start();
    pane->window()->close();
    waitPaneGone(pane);
    run.elapsedMs = gaps.elapsed();
    run.longestGapMs = gaps.stop();
    return run;
}

void printRun(const char* what, const PaneRun& run)
{
    const double seconds = run.elapsedMs / 1000.0;
    const double rate = run.stored / std::max(seconds, 1e-9);
    std::printf("%s: %d listed in %.2f s, %d stored, %d set aside, %d left listed, in %.2f s: %.0f books/s; "
                "longest 5 ms timer gap %lld ms (ending at %.2f s; from Import to its end %lld ms, the thread's own %.0f ms); "
                "peak RSS %.0f MB\n",
                what, run.listed, run.listedMs / 1000.0, run.stored, run.setAside, run.left, seconds, rate,
                qlonglong(run.longestGapMs), run.longestGapEndedMs / 1000.0, qlonglong(run.importGapMs), run.importGapOwnMs, peakRssMB());
    std::printf("  processor time %.2f s over the %.2f s (the import from the press of Import: %.2f s over %.2f s)\n",
                run.cpuMs / 1000.0, run.elapsedMs / 1000.0, run.importCpuMs / 1000.0, run.importMs / 1000.0);
    if (run.shownAtStop >= 0)
        std::printf("  Stop pressed with %d books shown as stored: the import ended %lld ms later, with %d stored\n",
                    run.shownAtStop, qlonglong(run.endedAfterStopMs), run.stored);
    if (run.timeline)
        run.timeline->print(run.importMs);
    std::printf("  the sheet closing after the import: longest 5 ms timer gap %lld ms\n", qlonglong(run.closeGapMs));
    std::printf("  problems listed: %lld\n", qlonglong(run.problems.size()));
    for (const QString& problem : run.problems.mid(0, 10))
        std::printf("    %s\n", problem.toUtf8().constData());
}

// A copy of the library in from (every file, the database whole) in a new
// folder to, its "Books" folder made; false, with a message, on failure.
bool copyLibrary(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::copy(from.toStdString(), to.toStdString(), std::filesystem::copy_options::recursive, error);
    if (error || !QDir().mkpath(to + QStringLiteral("/Books"))) {
        std::fprintf(stderr, "import_pane_bench: cannot copy %s: %s\n", qPrintable(from), error.message().c_str());
        return false;
    }
    // Written back to the disk before the run: the import's own flushes
    // would otherwise wait for the gigabytes of the copy.
    QDirIterator files(to, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const int fd = ::open(QFile::encodeName(files.next()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    return true;
}

// A picture of width x height, a gradient of its own with a caption, as JPEG.
QByteArray benchPicture(int width, int height, int n)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv((n * 37) % 360, 160, 200));
    gradient.setColorAt(1, QColor::fromHsv((n * 37 + 150) % 360, 200, 80));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Sans"), height / 20));
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Picture %1").arg(n));
    painter.end();
    return ZNTCoreLib::zntPictureEncoded(picture, "jpeg", 85);
}

// Books of the size real ones have, beside the tests' small ones: a novel
// of about 600 KB of text with eight pictures and a 1,600 x 2,400 cover as
// EPUB (pandoc), MOBI and AZW3 (the converter the tests use), a PDF of 120
// pages of text with that picture on its first, and a comic of 20 pages of
// 1,400 x 2,100. False, with a message, when one could not be made.
bool makeLongBooks(const QString& model)
{
    const QString work = model + QStringLiteral("/.long");
    QDir().mkpath(work);
    const QByteArray cover = benchPicture(1600, 2400, 0);
    writeBenchFile(work, QStringLiteral("cover.jpg"), cover);
    QByteArray markdown = "---\ntitle: The Long Harbour\nauthor: Ann Writer\nlang: en\n---\n\n";
    const QString text = BenchProse::prose(600'000);
    const qsizetype chapter = text.size() / 30;
    for (int c = 0; c < 30; ++c) {
        markdown += "# Chapter " + QByteArray::number(c + 1) + "\n\n";
        if (c % 4 == 0) {
            const QString figure = QStringLiteral("fig%1.jpg").arg(c);
            writeBenchFile(work, figure, benchPicture(800, 600, c + 1));
            markdown += "![A picture](" + figure.toUtf8() + ")\n\n";
        }
        markdown += text.mid(c * chapter, chapter).replace(QLatin1Char('\n'), QStringLiteral("\n\n")).toUtf8() + "\n";
    }
    writeBenchFile(work, QStringLiteral("long.md"), markdown);
    const auto made = [&](const QString& tool, const QStringList& arguments) {
        const ToolResult result = ReaderFixtures::runTool(tool, arguments, work);
        if (!result.succeeded())
            std::fprintf(stderr, "import_pane_bench: %s failed: %s %s\n", qPrintable(tool), qPrintable(result.errorText),
                         result.standardError.right(400).constData());
        return result.succeeded();
    };
    if (!made(QStringLiteral("pandoc"), {QStringLiteral("long.md"), QStringLiteral("-o"), QStringLiteral("Long.epub"),
                                         QStringLiteral("--epub-cover-image=cover.jpg")})
        || !made(QStringLiteral("ebook-convert"), {QStringLiteral("Long.epub"), QStringLiteral("Long.mobi")})
        || !made(QStringLiteral("ebook-convert"), {QStringLiteral("Long.epub"), QStringLiteral("Long.azw3")}))
        return false;
    for (const char* name : {"Long.epub", "Long.mobi", "Long.azw3"})
        QFile::rename(work + u'/' + QLatin1String(name), model + u'/' + QLatin1String(name));

    {
        QPdfWriter writer(model + QStringLiteral("/Long.pdf"));
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setTitle(QStringLiteral("The Long Harbour"));
        writer.setCreator(QStringLiteral("Ann Writer"));
        QPainter painter(&writer);
        QImage picture;
        picture.loadFromData(cover);
        painter.drawImage(QRectF(20, 20, 380, 555), picture);
        const qsizetype page = text.size() / 120;
        for (int p = 0; p < 120; ++p) {
            writer.newPage();
            painter.drawText(QRectF(30, 30, 360, 535), Qt::TextWordWrap, text.mid(p * page, qMin<qsizetype>(page, 2400)));
        }
    }

    QList<std::pair<QString, QByteArray>> pages;
    for (int p = 0; p < 20; ++p)
        pages.append({QStringLiteral("page%1.jpg").arg(p + 1, 2, 10, QLatin1Char('0')), benchPicture(1400, 2100, p)});
    if (!ReaderFixtures::zip(model + QStringLiteral("/Long.cbz"), pages)) {
        std::fprintf(stderr, "import_pane_bench: the long comic could not be written\n");
        return false;
    }
    QDir(work).removeRecursively();
    return true;
}

// The mixed folder: the model books (one of each format) made in model,
// then copied into folder, each copy of the model in a folder of its own,
// until it holds at least files files. The number of files written; 0, with
// a message, when a book could not be made.
int makeMixedFolder(const QString& model, const QString& folder, int files)
{
    static const char* const kFixtures[] = {
        "book2.epub", "book3.epub", "book.mobi",  "book.prc",      "book.azw3",  "book.azw",  "info.pdf",
        "xmp.pdf",    "locked.pdf", "Essay.odt",  "Letter.rtf",    "book.htmlz", "strip.cbz", "strip.cbr",
        "strip.cb7",  "strip.cbt",  "strip-xar.cbt", "Atlas.djvu", "Guide.chm",  "Story.lit", "readme.txt",
        "Notes.rtfd", "Travel Notes",
    };
    QDir().mkpath(model);
    std::error_code error;
    const auto place = [&](const QString& from, const QString& name) {
        std::filesystem::copy(from.toStdString(), QString(model + u'/' + name).toStdString(),
                              std::filesystem::copy_options::recursive, error);
        return !error;
    };
    for (const char* name : kFixtures) {
        const QString made = BookFileFixtures::fixture(QString::fromLatin1(name));
        if (made.isEmpty() || !place(made, QString::fromLatin1(name))) {
            std::fprintf(stderr, "import_pane_bench: %s not made: %s\n", name,
                         qPrintable(BookFileFixtures::why(QString::fromLatin1(name))));
            return 0;
        }
    }
    // A word-processor document and a FictionBook (no reader: passed over), by pandoc.
    writeBenchFile(model, QStringLiteral("story.md"),
                   "---\ntitle: A Mixed Story\nauthor: Ann Writer\n---\n\n# One\n\nSome words.\n");
    for (const char* name : {"Report.docx", "Tale.fb2"}) {
        if (!ReaderFixtures::runTool(QStringLiteral("pandoc"), {QStringLiteral("story.md"), QStringLiteral("-o"),
                                                                QString::fromLatin1(name)}, model)
                 .succeeded()) {
            std::fprintf(stderr, "import_pane_bench: pandoc could not write %s\n", name);
            return 0;
        }
    }
    QFile::remove(model + QStringLiteral("/story.md"));
    if (!makeLongBooks(model))
        return 0;
    // A book with a cover of the size real books carry.
    const QString generated = model + QStringLiteral("/generated");
    if (!generateBooks(generated, 1)) {
        std::fprintf(stderr, "import_pane_bench: could not generate an EPUB (python3 and bench/make_epubs.py)\n");
        return 0;
    }
    QDirIterator epubs(generated, {QStringLiteral("*.epub")}, QDir::Files, QDirIterator::Subdirectories);
    if (!epubs.hasNext() || !QFile::rename(epubs.next(), model + QStringLiteral("/Generated.epub"))) {
        std::fprintf(stderr, "import_pane_bench: the generated EPUB is missing\n");
        return 0;
    }
    QDir(generated).removeRecursively();

    const QStringList names = QDir(model).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    int written = 0;
    for (int copy = 0; written < files; ++copy) {
        const QString into = folder + QStringLiteral("/%1").arg(copy, 3, 10, QLatin1Char('0'));
        QDir().mkpath(into);
        for (const QString& name : names) {
            std::filesystem::copy(QString(model + u'/' + name).toStdString(), QString(into + u'/' + name).toStdString(),
                                  std::filesystem::copy_options::recursive, error);
            if (error) {
                std::fprintf(stderr, "import_pane_bench: cannot copy %s: %s\n", qPrintable(name), error.message().c_str());
                return 0;
            }
            if (++written >= files)
                break;
        }
    }
    return written;
}

// Where a listing's time goes, book by book: each book of the model folder
// screened, read and made an import item as the walk does on its readers,
// alone on this thread (the best of three).
void printPerBook(const QString& model)
{
    std::printf("per book (screen, read, import item; ms, best of 3):\n");
    const QStringList names = QDir(model).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const FolderItem item(model + u'/' + name);
        double screen = 1e9, read = 1e9, made = 1e9;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer clock;
            clock.start();
            const auto problem = item.isFolder() ? AppImportScreening::folderProblem(item) : AppImportScreening::fileProblem(item);
            screen = std::min(screen, msSince(clock));
            clock.restart();
            const AppBookRef book = problem ? nullptr : AppBookKinds::bookForFile(item, true);
            read = std::min(read, msSince(clock));
            clock.restart();
            if (book)
                AppImportStaging::itemForBook(book);
            made = std::min(made, msSince(clock));
        }
        std::printf("  %-16s %8.1f %8.1f %8.1f\n", qPrintable(name), screen, read, made);
    }
}

// The listing alone of a folder in the pane: from display() to the end of
// the walk, its rows, the processor time the process took meanwhile, the
// longest 5 ms timer gap, and what the progress showed.
struct ListingRun {
    bool ended = false;
    qint64 listedMs = 0;
    double cpuMs = 0;
    double interfaceCpuMs = 0;                       // of it, the interface thread's
    int rows = 0;
    int problems = 0;
    qint64 longestGapMs = 0;
    double longestGapOwnMs = 0;
    QString lastCount;                               // the last "n of N" shown
    qint64 barMaximum = 0;
    qint64 countedMs = -1;                           // when the bar got its maximum (the walk's count)
    qint64 barHighest = 0;                           // the fullest the bar was seen
    int barSteps = 0;                                // how many times it was seen to advance
    qint64 firstRowsMs = -1;                         // when the list first showed rows
    int rowsAtHalf = -1;                             // the rows listed halfway through the listing
};

ListingRun listFolder(const AppDatabaseRef& library, const QString& sources)
{
    ListingRun run;
    QuietShell shell(QStringLiteral("importBooks"));
    QWidget parent;
    parent.resize(1200, 800);
    parent.show();
    QApplication::processEvents();
    LoopGapMeter gaps;
    // What the progress shows, looked at every 20 ms.
    QTimer look;
    QPointer<BooksImportView> pane;
    QObject::connect(&look, &QTimer::timeout, [&] {
        ZNTProgressOpView* progress = pane ? pane->controls().progress : nullptr;
        if (!progress)
            return;
        const QString text = progress->progInfo()->text();
        if (text.contains(QLatin1String(" of ")))
            run.lastCount = text;
        run.barMaximum = progress->progressMaximum();
        if (run.barMaximum > 0 && run.countedMs < 0)
            run.countedMs = gaps.elapsed();
        if (progress->progressValue() > run.barHighest) {
            run.barHighest = progress->progressValue();
            ++run.barSteps;
        }
        if (run.firstRowsMs < 0 && pane->controls().list->count() > 0)
            run.firstRowsMs = gaps.elapsed();
        if (run.rowsAtHalf < 0 && run.barMaximum > 0 && progress->progressValue() * 2 >= run.barMaximum)
            run.rowsAtHalf = int(pane->controls().list->count());
    });
    const double cpuBefore = processCpuMs();
    const double interfaceBefore = threadCpuMs();
    gaps.start();
    look.start(20);
    pane = new BooksImportView(library);
    pane->display(ImportRequest{ImportSource::Folder, FolderItem(sources)}, &parent,
                  QSize(parent.width() * 9 / 10, parent.height() * 3 / 4), true);
    const auto listed = [&] { return !pane || pane->isClosed() || (pane->tasksEnded() >= 1 && !pane->isTaskRunning()); };
    run.ended = runEventsUntil(listed, 3'600'000) && pane && !pane->isClosed();
    run.listedMs = gaps.elapsed();
    run.cpuMs = processCpuMs() - cpuBefore;
    run.interfaceCpuMs = threadCpuMs() - interfaceBefore;
    look.stop();
    run.longestGapMs = gaps.stop();
    run.longestGapOwnMs = gaps.longestOwn();
    if (pane && !pane->isClosed()) {
        run.rows = int(pane->controls().list->count());
        run.problems = int(pane->lastProblems().size());
        pane->window()->close();
    }
    waitPaneGone(pane);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    ZNTCoreLib::zntReturnLargeBlocksToSystem();      // the allocator as the program sets it, before any thread
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    installPictureService(std::make_shared<QtPictureService>());
    AppBookReaders::installStandardReaders();

    ImportSource location = ImportSource::Folder;
    int stopAfter = 0;
    int bigBooks = 0;
    bool quick = false;
    bool plain = false;
    bool mixedOnly = false;
    bool noMixed = false;
    bool perBook = false;
    bool noPeer = false;
    bool listOnly = false;
    int mixedFiles = 1311;
    QStringList positional;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--location") && i + 1 < arguments.size()) {
            // A number no source has walks the folder, as the pane always took it.
            const qint64 code = arguments.at(++i).toLongLong();
            location = code >= qint64(ImportSource::Folder) && code <= qint64(ImportSource::HTMLFolder)
                           ? ImportSource(code)
                           : ImportSource::Folder;
        } else if (arguments.at(i) == QLatin1String("--stop-after") && i + 1 < arguments.size())
            stopAfter = arguments.at(++i).toInt();
        else if (arguments.at(i) == QLatin1String("--books") && i + 1 < arguments.size())
            bigBooks = arguments.at(++i).toInt();
        else if (arguments.at(i) == QLatin1String("--quick"))
            quick = true;
        else if (arguments.at(i) == QLatin1String("--plain"))
            plain = true;
        else if (arguments.at(i) == QLatin1String("--mixed-only"))
            mixedOnly = true;
        else if (arguments.at(i) == QLatin1String("--no-mixed"))
            noMixed = true;
        else if (arguments.at(i) == QLatin1String("--no-peer"))
            noPeer = true;
        else if (arguments.at(i) == QLatin1String("--list-only"))
            listOnly = true;
        else if (arguments.at(i) == QLatin1String("--per-book"))
            perBook = true;
        else if (arguments.at(i) == QLatin1String("--mixed-files") && i + 1 < arguments.size())
            mixedFiles = qMax(1, arguments.at(++i).toInt());
        else
            positional.append(arguments.at(i));
    }

    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/import_pane_bench-XXXXXX"));

    // The mixed folder, listed in the pane of a new library.
    if (!noMixed) {
        const QString mixed = scratch.filePath(QStringLiteral("mixed"));
        QElapsedTimer clock;
        clock.start();
        const int files = makeMixedFolder(scratch.filePath(QStringLiteral("model")), mixed, mixedFiles);
        if (files == 0)
            return 1;
        std::printf("import_pane_bench: mixed folder of %d files made in %.1f s (not measured)\n", files,
                    clock.elapsed() / 1000.0);
        if (perBook)
            printPerBook(scratch.filePath(QStringLiteral("model")));
        const AppDatabaseRef listing = openEmptyLibrary(scratch.filePath(QStringLiteral("Listing Library")));
        if (!listing) {
            std::printf("could not make the library\n");
            return 1;
        }
        const ListingRun run = listFolder(listing, mixed);
        const double seconds = run.listedMs / 1000.0;
        const double rate = files / std::max(seconds, 1e-9);
        std::printf("mixed folder: %d files listed in %.2f s (%.0f ms of processor time, %.0f ms of it on the interface "
                    "thread): %d rows, %d problems, %.0f files/s; longest 5 ms timer gap %lld ms (the thread's own %.0f ms); %s",
                    files, seconds, run.cpuMs, run.interfaceCpuMs, run.rows, run.problems, rate, qlonglong(run.longestGapMs),
                    run.longestGapOwnMs, loadAverageLine().constData());
        std::printf("  progress: counted after %lld ms; last count shown \"%s\", bar seen advancing %d times, to %lld of %lld\n",
                    qlonglong(run.countedMs), qPrintable(run.lastCount), run.barSteps, qlonglong(run.barHighest),
                    qlonglong(run.barMaximum));
        printGoal("mixed folder: listing books/s (goal >= 200)", run.ended && rate >= 200,
                  QStringLiteral("%1 books/s").arg(rate, 0, 'f', 0));
        printGoal("mixed folder: longest event-loop gap while listing (goal <= 50 ms)", run.longestGapMs <= 50,
                  QStringLiteral("%1 ms").arg(run.longestGapMs));
        QDir(mixed).removeRecursively();
        if (mixedOnly)
            return run.ended ? 0 : 1;
    }

    QString sources = positional.value(0);
    int books = 0;
    if (sources.isEmpty()) {
        books = 1000;
        sources = scratch.filePath(QStringLiteral("sources"));
        QElapsedTimer clock;
        clock.start();
        if (!generateBooks(sources, books)) {
            std::printf("could not generate the books (python3 and bench/make_epubs.py)\n");
            return 1;
        }
        std::printf("import_pane_bench: %d EPUBs generated in %.1f s (not measured)\n", books, clock.elapsed() / 1000.0);
    } else {
        QDirIterator it(sources, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++books;
        }
    }

    if (listOnly) {
        const AppDatabaseRef listing = openEmptyLibrary(scratch.filePath(QStringLiteral("Listing Library")));
        if (!listing) {
            std::printf("could not make the library\n");
            return 1;
        }
        const ListingRun run = listFolder(listing, sources);
        const double perBookMs = run.listedMs / double(std::max(1, books));
        std::printf("listing: %d books listed in %.2f s (%.3f ms a book; %.0f ms of processor time, %.0f ms of it on "
                    "the interface thread): %d rows, %d problems; first rows shown at %.2f s, %d rows shown halfway; "
                    "longest 5 ms timer gap %lld ms; %s",
                    books, run.listedMs / 1000.0, perBookMs, run.cpuMs, run.interfaceCpuMs, run.rows, run.problems,
                    run.firstRowsMs / 1000.0, run.rowsAtHalf, qlonglong(run.longestGapMs), loadAverageLine().constData());
        printGoal("listing: time a book (goal < 0.2 ms at every size)", run.ended && perBookMs < 0.2,
                  QStringLiteral("%1 ms").arg(perBookMs, 0, 'f', 3));
        if (books >= 50000)
            printGoal("listing: 50,000 books or more listed (goal < 10 s)", run.ended && run.listedMs < 10000,
                      QStringLiteral("%1 s").arg(run.listedMs / 1000.0, 0, 'f', 2));
        printGoal("listing: rows shown as they come (goal: rows before halfway)", run.rowsAtHalf > 0,
                  QStringLiteral("%1 rows").arg(run.rowsAtHalf));
        printGoal("listing: longest event-loop gap (goal <= 50 ms)", run.longestGapMs <= 50,
                  QStringLiteral("%1 ms").arg(run.longestGapMs));
        return run.ended ? 0 : 1;
    }

    // Into a new library.
    const QString fresh = scratch.filePath(QStringLiteral("Library"));
    AppDatabaseRef library = openEmptyLibrary(fresh);
    if (!library) {
        std::printf("could not make the library\n");
        return 1;
    }
    const PaneRun first = runPane(library, location, sources, stopAfter);
    printRun("new library", first);
    const ImportFloor floor = measureImportFloor(sources, scratch.path(), QThread::idealThreadCount());
    printImportFloor(floor, books, first.elapsedMs / 1000.0);
    const std::optional<PeerImport> peer = noPeer ? std::nullopt : measurePeerImport(sources, scratch.path());
    if (noPeer)
        std::printf("  peer: calibredb add not run (--no-peer)\n");
    const double peerRatio = printPeerImport(peer, books, first.elapsedMs / 1000.0);
    const double importPeakMB = peakRssMB();
    const CloseRun closing = closeListedPane(library, location, sources);
    std::printf("sheet closed with %d rows listed: longest 5 ms timer gap %lld ms\n", closing.rows,
                qlonglong(closing.longestGapMs));
    library.reset();

    // Into a big library.
    const int bigSize = bigBooks > 0 ? bigBooks : 100000;
    const QString bigName = QStringLiteral("%1-book library").arg(QLocale(QLocale::English).toString(bigSize));
    QString bigFolder = positional.value(1, scratch.filePath(QStringLiteral("Big Library")));
    AppDatabaseRef big;
    if (!quick && bigBooks > 0) {
        QString cached;
        if (AppDatabaseRef made = openStandardLibrary("import_pane_bench", bigBooks, !plain, &cached)) {
            made.reset();
            bigFolder = scratch.filePath(QStringLiteral("Copied Library"));
            QElapsedTimer copying;
            copying.start();
            if (copyLibrary(cached, bigFolder)) {
                std::printf("%s copied from the cache in %.1f s (not measured)\n", qPrintable(bigName),
                            copying.elapsed() / 1000.0);
                big = openEmptyLibrary(bigFolder);
            }
        }
    } else if (!quick) {
        big = openGeneratedLibrary("import_pane_bench", bigFolder, bigSize, LibraryGenerator(), 0);
    }
    PaneRun second;
    double secondPeakMB = 0;
    if (big) {
        resetPeakRss();
        std::printf("resident before the import into the %s: %.0f MB\n", qPrintable(bigName), peakRssMB());
        second = runPane(big, location, sources, stopAfter);
        printRun(qPrintable(bigName), second);
        secondPeakMB = peakRssMB();
    }

    const double firstRate = first.stored / std::max(first.elapsedMs / 1000.0, 1e-9);
    const double secondRate = second.stored / std::max(second.elapsedMs / 1000.0, 1e-9);
    printGoal("new library: books/s from display to importBooks (goal >= 1,000)", firstRate >= 1000,
              QStringLiteral("%1 books/s").arg(firstRate, 0, 'f', 0));
    if (peer)
        printGoal("new library: speed beside calibredb add of the same files (goal >= 10x)", peerRatio >= 10,
                  QStringLiteral("%1x").arg(peerRatio, 0, 'f', 1));
    printGoal("longest event-loop gap, new library (goal <= 50 ms)", first.longestGapMs <= 50,
              QStringLiteral("%1 ms").arg(first.longestGapMs));
    printGoal("longest event-loop gap, the sheet closing after the import (goal <= 50 ms)",
              first.closeGapMs >= 0 && first.closeGapMs <= 50, QStringLiteral("%1 ms").arg(first.closeGapMs));
    printGoal("longest event-loop gap, closing the sheet with its rows (goal <= 50 ms)",
              closing.longestGapMs >= 0 && closing.longestGapMs <= 50,
              QStringLiteral("%1 ms, %2 rows").arg(closing.longestGapMs).arg(closing.rows));
    printGoal("peak RSS of the import into a new library (goal < 250 MB at 100,000 books)", importPeakMB < 250,
              QStringLiteral("%1 MB").arg(importPeakMB, 0, 'f', 0));
    if (big) {
        // No goal: the bench's own library generator leaves its memory in
        // this process (printed above as the resident size before the run).
        std::printf("peak RSS during the import into the %s: %.0f MB\n", qPrintable(bigName), secondPeakMB);
        // Into the 100,000-book library at least 100 books/s; into a
        // million books at least 300.
        const int goal = bigSize >= 1000000 ? 300 : 100;
        printGoal(qPrintable(QStringLiteral("%1: books/s (goal >= %2)").arg(bigName).arg(goal)), secondRate >= goal,
                  QStringLiteral("%1 books/s").arg(secondRate, 0, 'f', 0));
        printGoal(qPrintable(QStringLiteral("longest event-loop gap, %1 (goal <= 50 ms)").arg(bigName)),
                  second.longestGapMs <= 50,
                  QStringLiteral("%1 ms").arg(second.longestGapMs));
    }
    big.reset();
    if (bigBooks > 0)
        QDir(bigFolder).removeRecursively();       // the copy goes with the run
    return first.ended ? 0 : 1;
}
