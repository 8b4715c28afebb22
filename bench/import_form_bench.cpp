// import_form_bench [SOURCE]: the import pane, offscreen, over 1,000
// generated EPUBs (600 x 900 JPEG covers) found by its own folder walk and
// staged; then the selection changes as a person's clicks would change it
// (one row selected at a time, rows spread over the list), and for each the
// time from the change to the short form showing the row's book, and to its
// cover being on show. The first change makes the form and slides it in.
// Also: the same with the items not read yet (the read runs on a worker),
// and the event loop's longest gap (a 5 ms timer) over all of it.
// Goals: the form shows the book under 50 ms; no gap over 50 ms.
#include "GeneratedEpubs.h"
#include "GeneratedLibrary.h"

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
    ZNTCoreList* list = pane.ListImport();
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
    pane->display(0, QVariant::fromValue(FolderItem(sources)), &parent,
                  QSize(parent.width() * 9 / 10, parent.height() * 3 / 4), true);
    if (!runEventsUntil([&] { return !pane || pane->isClosed() || (pane->tasksEnded() >= 1 && !pane->isTaskRunning()); },
                        600'000)
        || !pane || pane->isClosed()) {
        std::printf("the pane did not list the books\n");
        return 1;
    }
    const int count = int(pane->ListImport()->count());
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
        if (row == pane->ListImport()->activeItemIndex())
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
    pane->window()->close();
    QApplication::processEvents();
    return ok ? 0 : 1;
}
