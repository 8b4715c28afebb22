// import_form_bench [SOURCE]: the import pane, offscreen, over 1,000
// generated EPUBs (600 x 900 JPEG covers) found by its own folder walk and
// staged; then the selection changes as a person's clicks would change it
// (one row selected at a time, rows spread over the list), and for each the
// time from the change to the short form showing the row's book, and to its
// cover being on show. The first change makes the form and slides it in.
// Also: the same with the items not read yet (the read runs on a worker),
// and the event loop's longest gap (a 5 ms timer) over all of it.
// Goals: the form shows the book under 50 ms; no gap over 50 ms.
// Then, among the same 1,000 staged books:
//   article  "Metadata From PDF Page" on a 40-page article without a DOI:
//            from the command to the item changed, under 300 ms; and page
//            1's styled text read no slower than pdftotext -f 1 -l 1 on the
//            same file (best of 5 each, in the same run);
//   waiting  an article with a DOI while the services' stand-ins answer
//            after 3 s: the longest 5 ms gap at most 50 ms, and Stop ends
//            the analysis within 100 ms;
//   results  a metadata search that found 200 books (recording adapters):
//            the results view embedded in the pane, longest gap at most 50 ms.
#include "BenchSupport.h"
#include "GeneratedEpubs.h"
#include "GeneratedLibrary.h"
#include "base/AppBaseTestSupport.h"
#include "support/StandInServer.h"
#include "websearch/RemoteSearchTestSupport.h"

#include "core/JsonItem.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFPage.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/WebMetadataSearching.h"
#include "ui/web/WebServiceResultsViews.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"

#include "core/PictureService.h"
#include "core/gui/QtPictureService.h"
#include "staging/DBResourceForImport.h"
#include "model/book/AppBookReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/import/BookFormShortView.h"
#include "ui/import/BooksImportView.h"

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPdfWriter>
#include <QThreadPool>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

struct Figures {
    QList<double> shownMs;                           // change to the book in the form
    QList<double> coverMs;                           // change to the form's worker done
    qint64 longestGapMs = 0;
    bool ok = true;
};

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double largest(const QList<double>& values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Selects each row alone and waits for the form to show its book.
Figures walkSelection(BooksImportView& pane, const QList<int>& rows)
{
    Figures figures;
    LoopGapMeter gaps;
    gaps.start();
    ZNTCoreList* list = pane.controls().list;
    for (const int row : rows) {
        const DBResourceForImportRef item = pane.itemAt(row);
        QElapsedTimer clock;
        clock.start();
        list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const auto shown = [&] { return pane.bookForm() && pane.bookForm()->book() == item; };
        figures.ok = runEventsUntil(shown, 10000) && figures.ok;
        figures.shownMs.append(clock.nsecsElapsed() / 1e6);
        figures.ok = runEventsUntil([&] { return !pane.bookForm()->workPending() && !pane.isTransitioning(); }, 10000)
                     && figures.ok;
        figures.coverMs.append(clock.nsecsElapsed() / 1e6);
    }
    figures.longestGapMs = gaps.stop();
    return figures;
}

void printFigures(const char* what, const Figures& figures)
{
    std::printf("%s: %lld changes; form shows the book: median %.1f ms, slowest %.1f ms; "
                "cover on show: median %.1f ms, slowest %.1f ms; longest gap %lld ms%s\n",
                what, qlonglong(figures.shownMs.size()), median(figures.shownMs), largest(figures.shownMs),
                median(figures.coverMs), largest(figures.coverMs), qlonglong(figures.longestGapMs),
                figures.ok ? "" : " (TIMED OUT)");
}

// An article of pages pages: a title at 20 pt, authors, an abstract, the
// keywords, a DOI line when doi is given, then body text to the page's foot.
QString writeArticle(const QString& path, int pages, const QString& doi)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            writer.newPage();
        double y = 40;
        const auto line = [&](const QString& text, double size, bool bold) {
            QFont font(QStringLiteral("DejaVu Serif"));
            font.setPointSizeF(size);
            font.setBold(bold);
            painter.setFont(font);
            painter.drawText(QPointF(40, y), text);
            y += size + 6;
        };
        if (p == 0) {
            line(QStringLiteral("Thermal Transport by Phonons in Graphene Sheets"), 20, true);
            line(QStringLiteral("Ann Lee, Bo Chen, Cy Diaz"), 11, false);
            line(QStringLiteral("Abstract"), 10, true);
            line(QStringLiteral("Heat moves through graphene as phonons; we measure how far."), 10, false);
            line(QStringLiteral("Keywords: Graphene, phonons; heat"), 10, false);
            if (!doi.isEmpty())
                line(QStringLiteral("doi:") + doi, 8, false);
        }
        while (y < 800)
            line(QStringLiteral("Body text of page %1 about lattice vibrations and the transport of heat in sheets.").arg(p + 1),
                 10, false);
    }
    painter.end();
    return path;
}

// Searches that find `books` Google Books volumes (recording adapters, no
// service asked), for the pane's timer.
class FoundBooksSearching : public WebMetadataSearching {
public:
    explicit FoundBooksSearching(int books) : mBooks(books) {}
    QWidget* newIdentifiersView(IdentifierKind, const AppDatabaseRef&) override { return nullptr; }
    std::unique_ptr<RemoteMDSearchTimer> newSearchTimer() override
    {
        auto search = std::make_unique<AppRemoteMDSearch>();
        const int books = mBooks;
        mRecorder = std::make_unique<RemoteSearchTest::Recorder>([books](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
            if (adapter != RemoteSearchAdapter::listItemsByGoogleBooks)
                return;
            for (int b = 0; b < books; ++b)
                work.records.append(std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBook>(JsonItem::parse(
                    QStringLiteral(R"({"kind":"books#volume","id":"v%1","volumeInfo":{"title":"The Found Book Number %1",)"
                                   R"("authors":["Author %2"],"publisher":"Publisher","description":"%3"}})")
                        .arg(b)
                        .arg(b % 37)
                        .arg(QStringLiteral("A synopsis of some length, as services send them. ").repeated(6))
                        .toUtf8())));
        });
        search->setAdapters(mRecorder->adaptersFor(*search));
        return std::make_unique<AppRemoteMDSearchTimer>(std::move(search));
    }

private:
    int mBooks;
    std::unique_ptr<RemoteSearchTest::Recorder> mRecorder;
};

// Selects row alone and waits for the form to show it.
bool showRow(BooksImportView& pane, int row)
{
    ZNTCoreList* list = pane.controls().list;
    const DBResourceForImportRef item = pane.itemAt(row);
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return runEventsUntil([&] { return pane.bookForm() && pane.bookForm()->book() == item && !pane.bookForm()->workPending()
                                       && !pane.isTransitioning() && !pane.isLoadingItems(); },
                          20000);
}

// Stages a PDF item and selects its row; the row, -1 when it failed.
int stagePdf(BooksImportView& pane, const QString& path, const QString& uid)
{
    auto item = std::make_shared<DBResourceForImport>(QStringLiteral("Staged article"));
    item->setUid(uid);
    item->setMetadataSourceType(QStringLiteral("FILE"));
    item->setFilesList({FolderItem(path)});
    item->setLoaded(true);
    pane.p_threadItemFound(item);
    const int row = int(pane.controls().list->count()) - 1;
    if (row < 0 || pane.itemAt(row) != item || !showRow(pane, row))
        return -1;
    return row;
}

// The article rows; whether every goal was met.
bool articleRows(BooksImportView& pane, const QString& folder)
{
    bool met = true;
    // Without a DOI: the page alone.
    const QString article = writeArticle(folder + QStringLiteral("/article40.pdf"), 40, QString());
    if (stagePdf(pane, article, QStringLiteral("bench-article-40")) < 0) {
        std::printf("article: could not stage the article\n");
        return false;
    }
    QList<double> shown;
    for (int round = 0; round < 5; ++round) {
        const DBResourceForImportRef item = pane.bookForm()->book();
        item->setTitle(QStringLiteral("Staged article"));
        bool ended = false;
        const auto connection = QObject::connect(pane.webLookups(), &ImportWebLookups::articleAnalysisEnded, [&](bool) { ended = true; });
        QElapsedTimer clock;
        clock.start();
        pane.webLookups()->p_analyzePDFMetadata();
        const bool ok = runEventsUntil([&] { return ended; }, 20000);
        shown.append(ok && item->title().startsWith(QLatin1String("Thermal")) ? clock.nsecsElapsed() / 1e6 : 1e9);
        QObject::disconnect(connection);
    }
    std::sort(shown.begin(), shown.end());
    // Page 1's styled text against pdftotext, best of 5 each.
    double ours = 1e9;
    double peer = 1e9;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        const ZNTPDFLib::ZNTPDFDocument document{FolderItem(article)};
        const StyledText text = document.page(1)->textStyled();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (!text.isEmpty())
            ours = std::min(ours, ms);
        clock.restart();
        if (runPeerTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                      QStringLiteral("1"), article, QStringLiteral("-")},
                        60000))
            peer = std::min(peer, clock.nsecsElapsed() / 1e6);
    }
    std::printf("article: 40 pages, no DOI; command to the item changed: best %.1f ms, median %.1f ms; "
                "page 1 styled text %.1f ms, pdftotext -f 1 -l 1 %.1f ms\n",
                shown.first(), shown.at(shown.size() / 2), ours, peer);
    printGoal("article page: the item shown under 300 ms", shown.at(shown.size() / 2) < 300,
              QStringLiteral("median %1 ms").arg(shown.at(shown.size() / 2), 0, 'f', 1));
    printGoal("page 1's styled text no slower than pdftotext", peer < 1e9 && ours <= peer,
              QStringLiteral("%1 ms against %2 ms").arg(ours, 0, 'f', 1).arg(peer, 0, 'f', 1));
    met = met && shown.at(shown.size() / 2) < 300 && ours <= peer;

    // With a DOI, the services answering after 3 s.
    FreshHome home;
    StandInServer server;
    StandInServer::Answer late = StandInServer::Answer::ok(R"({"total_records":0})", "application/json");
    late.delayMs = 3000;
    server.fallback(late);
    const QByteArray base = "<key>base</key><string>" + server.url(QString()).toUtf8() + "</string><key>key</key><string>K</string>";
    writeFile(home.configFolder() + QStringLiteral("/webservices.plist"),
              plist("<dict><key>doi</key><dict>" + base + "</dict><key>springer</key><dict>" + base
                    + "</dict><key>ieee</key><dict>" + base + "</dict></dict>"));
    const QString withDoi = writeArticle(folder + QStringLiteral("/article-doi.pdf"), 4, QStringLiteral("10.1234/bench.1"));
    if (stagePdf(pane, withDoi, QStringLiteral("bench-article-doi")) < 0) {
        std::printf("waiting: could not stage the article\n");
        return false;
    }
    bool ended = false;
    const auto connection = QObject::connect(pane.webLookups(), &ImportWebLookups::articleAnalysisEnded, [&](bool) { ended = true; });
    LoopGapMeter gaps;
    gaps.start();
    pane.webLookups()->p_analyzePDFMetadata();
    QElapsedTimer waited;
    waited.start();
    runEventsUntil([&] { return waited.elapsed() >= 3500; }, 5000);
    const qint64 gap = gaps.stop();
    const bool stillRunning = pane.webLookups()->isAnalyzingArticle() && server.requests().size() >= 1;
    QElapsedTimer stop;
    stop.start();
    pane.stopTask();
    const bool stopped = runEventsUntil([&] { return ended && !pane.webLookups()->isAnalyzingArticle(); }, 1000);
    const double stopMs = stop.nsecsElapsed() / 1e6;
    // The worker too: its look-up cancelled, it ends (nothing else runs on the pool now).
    const bool workerGone = QThreadPool::globalInstance()->waitForDone(5000);
    const double workerMs = stop.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    std::printf("waiting: stand-ins answering after 3 s, %lld requests in 3.5 s; longest gap %lld ms "
                "(%.0f ms less the wait for a processor); Stop to the end %.1f ms, to the worker's end %.1f ms\n",
                static_cast<long long>(server.requests().size()), static_cast<long long>(gap), gaps.longestOwn(), stopMs,
                workerMs);
    printGoal("article look-up waiting 3 s: no gap over 50 ms", stillRunning && gap <= 50, QStringLiteral("%1 ms").arg(gap));
    const bool quick = stopped && workerGone && workerMs <= 100;
    printGoal("Stop ends the analysis (its worker too) within 100 ms", quick, QStringLiteral("%1 ms").arg(workerMs, 0, 'f', 1));
    return met && stillRunning && gap <= 50 && quick;
}

// 200 found books embedded in the pane: the longest gap from the command
// until 300 ms after the view is embedded.
bool resultsRow(BooksImportView& pane)
{
    WebServiceResultsViews views;
    WebResultsViews* previousViews = WebResultsViews::install(&views);
    bool met = true;
    for (int round = 0; round <= 3; ++round) {
        if (!showRow(pane, round + 1))
            return false;
        LoopGapMeter gaps;
        gaps.start();
        QElapsedTimer clock;
        clock.start();
        pane.webLookups()->p_webSearch(2, true);
        const bool ok = runEventsUntil([&] { return pane.webLookups()->TimerMDWebSearch()->embeddedView() != nullptr; }, 60000);
        const double ms = clock.nsecsElapsed() / 1e6;
        QElapsedTimer after;
        after.start();
        runEventsUntil([&] { return after.elapsed() >= 300; }, 1000);
        const qint64 gap = gaps.stop();
        std::printf("results%s: 200 books, command to the view embedded %.1f ms, longest gap %lld ms "
                    "(%.0f ms less the wait for a processor)\n",
                    round == 0 ? " (warm-up)" : "", ms, static_cast<long long>(gap), gaps.longestOwn());
        if (round > 0)
            met = met && ok && gap <= 50;
        pane.webLookups()->pp_cleanupResultsView();
    }
    printGoal("200 found books embedded: no gap over 50 ms", met, QString());
    WebResultsViews::install(previousViews);
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    installPictureService(std::make_shared<QtPictureService>());
    AppBookReaders::installStandardReaders();

    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/import_form_bench-XXXXXX"));
    QString sources = app.arguments().value(1);
    if (sources.isEmpty()) {
        sources = scratch.filePath(QStringLiteral("sources"));
        if (!generateBooks(sources, 1000)) {
            std::printf("could not generate the books (python3 and bench/make_epubs.py)\n");
            return 1;
        }
    }
    const AppDatabaseRef library = openEmptyLibrary(scratch.filePath(QStringLiteral("Library")));
    if (!library) {
        std::printf("could not make the library\n");
        return 1;
    }

    QWidget parent;
    parent.resize(1200, 800);
    parent.show();
    QPointer<BooksImportView> pane = new BooksImportView(library);
    pane->display(ImportRequest{ImportSource::Folder, FolderItem(sources)}, &parent,
                  QSize(parent.width() * 9 / 10, parent.height() * 3 / 4), true);
    if (!runEventsUntil([&] { return !pane || pane->isClosed() || (pane->tasksEnded() >= 1 && !pane->isTaskRunning()); },
                        600'000)
        || !pane || pane->isClosed()) {
        std::printf("the pane did not list the books\n");
        return 1;
    }
    const int count = int(pane->controls().list->count());
    std::printf("import_form_bench: %d staged books listed\n", count);

    // The first change makes the form and slides it in.
    const Figures first = walkSelection(*pane, {0});
    printFigures("first change (the form made and slid in)", first);

    QList<int> rows;
    for (int i = 1; i <= 100; ++i)
        rows.append(int((qint64(i) * 7919) % count));
    const Figures loaded = walkSelection(*pane, rows);
    printFigures("read items", loaded);

    // Items not read yet: each is read on a worker before the form shows it.
    QList<int> unread;
    for (int i = 0; i < 30; ++i) {
        const int row = int((qint64(i) * 4111 + 17) % count);
        if (row == pane->controls().list->activeItemIndex())
            continue;
        pane->itemAt(row)->setLoaded(false);
        unread.append(row);
    }
    const Figures read = walkSelection(*pane, unread);
    printFigures("items read on showing", read);
    const qint64 gap = std::max({first.longestGapMs, loaded.longestGapMs, read.longestGapMs});

    QList<double> all = first.shownMs + loaded.shownMs + read.shownMs;
    const bool ok = first.ok && loaded.ok && read.ok;
    printGoal("selection change: the form shows the book under 50 ms", ok && largest(all) < 50,
              QStringLiteral("slowest %1 ms, median %2 ms").arg(largest(all), 0, 'f', 1).arg(median(all), 0, 'f', 1));
    printGoal("no event-loop gap over 50 ms", ok && gap <= 50, QStringLiteral("%1 ms").arg(gap));

    // The pane's look-ups.
    FoundBooksSearching searching(200);
    WebMetadataSearching* previousSearching = WebMetadataSearching::install(&searching);
    const bool results = resultsRow(*pane);
    const bool articles = articleRows(*pane, scratch.path());
    WebMetadataSearching::install(previousSearching);
    std::printf("load: %s", loadAverageLine().constData());
    pane->window()->close();
    QApplication::processEvents();
    return ok && results && articles ? 0 : 1;
}
