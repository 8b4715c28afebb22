// short_form_bench [items]: the import pane's short form, offscreen, over
// staged books (default 1,000), each with a 1200 x 1800 JPEG cover, authors,
// an RTF synopsis and a date:
//   one by one  edit() with each book alone, the event loop run until its
//               cover is on show: the slowest edit() call, the median, and
//               the longest gap of a 5 ms timer over the whole walk.
//   all         edit() with every book at once (combo mode) and its report.
// Goals: every edit() under 50 ms; no event-loop gap over 50 ms.
#include "BenchSupport.h"

#include "core/gui/PictureUtilities.h"
#include "staging/DBResourceForImport.h"
#include "ui/import/BookFormShortView.h"
#include "ui/shared/BookCoreHTMLViewer.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <cstdio>

namespace {

QList<DBResourceForImportRef> stagedBooks(int count)
{
    QList<DBResourceForImportRef> items;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<DBResourceForImport>(QStringLiteral("The Book Number %1").arg(i));
        item->setLoaded(true);
        item->setAuthors({QStringLiteral("Ann Lee %1").arg(i), QStringLiteral("Bo Chen")});
        item->setSynopsis(QStringLiteral("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 A {\\b long} story %1.}").arg(i));
        item->setPubblicationDate(ZNTEBookLib::PublicationDate::parse(QStringLiteral("1999-05-17")));
        item->setLanguage(QStringLiteral("en"));
        QImage cover(1200, 1800, QImage::Format_RGB32);
        cover.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
        item->setImage(ZNTCoreLib::zntPictureEncoded(cover, "jpeg", 80));
        items.append(item);
    }
    return items;
}

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const QList<DBResourceForImportRef> items = stagedBooks(count);

    BookFormShortView form;
    form.show();
    LoopGapMeter meter;
    meter.start();
    QList<qint64> edits;
    bool ok = true;
    const int walked = std::min(count, 200);
    for (int i = 0; i < walked; ++i) {
        QElapsedTimer clock;
        clock.start();
        form.edit({items[i]});
        edits.append(clock.nsecsElapsed() / 1000);
        ok = runEventsUntil([&] { return !form.workPending(); }, 10000) && ok;
        form.edit({});                               // what the pane does between selections
        for (const auto& item : items.mid(i, 1))
            item->exitEditMode();
    }
    const qint64 gap = meter.stop();
    std::sort(edits.begin(), edits.end());
    const double slowest = edits.last() / 1000.0;
    const double median = edits[edits.size() / 2] / 1000.0;
    std::printf("one by one: %d books, edit() median %.2f ms, slowest %.2f ms, longest wait %lld ms\n", walked, median,
                slowest, gap);

    meter.start();
    QElapsedTimer clock;
    clock.start();
    form.edit(items);
    const double all = clock.nsecsElapsed() / 1e6;
    ok = runEventsUntil([&] { return !form.HTMLReport()->reportPending(); }, 60000) && ok;
    const qint64 allGap = meter.stop();
    std::printf("all %d at once: edit() %.2f ms, report on show after %lld ms, longest wait %lld ms\n", count, all,
                meter.elapsed(), allGap);

    printGoal("short form: every edit() under 50 ms", ok && slowest < 50 && all < 50,
              QStringLiteral("slowest single %1 ms, all at once %2 ms").arg(slowest, 0, 'f', 2).arg(all, 0, 'f', 2));
    printGoal("short form: no event-loop stall over 50 ms", ok && gap <= 50 && allGap <= 50,
              QStringLiteral("%1 ms, %2 ms").arg(gap).arg(allGap));
    return 0;
}
