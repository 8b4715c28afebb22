// book_form_bench [books] [folder]: the book form, offscreen, over a
// generated library (default 100,000 books; a folder a previous run filled
// is reused):
//   open     the command to the filled form: the book read in full on a
//            reader, the form made and filled (controls), then the choice
//            lists and the cover as the reader answers them;
//   step     stepping to the next book of a browsing view, 50 times;
//   citation the citation data form shown beside the options button, from
//            the command to its popover painted, 20 times;
//   save     every field edited, the save committed (books, files);
//   1,000    1,000 books at once: read, made and filled; a keyword added
//            and saved in one transaction;
// and the longest gap of a 5 ms timer over all of it.
// Goals: open < 100 ms, lists < 1 s, step < 50 ms, citation form shown
// < 50 ms, save < 100 ms, 1,000
// open < 1 s and save < 2 s, no gap over 50 ms.
#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "support/StandInCollector.h"

#include "library/AppLibraryReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/forms/BookFormView.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>

namespace {

// The books of those ids read in full on the reader, handed to the event loop.
QList<AppBookRef> readInFull(AppLibraryReaders& readers, const AppDatabaseRef& library, const QList<qint64>& ids)
{
    QList<AppBookRef> read;
    bool done = false;
    readers.start([&](AppDatabase* db) {
        const QList<AppBookRef> books = db ? db->fullBooksByIDs(ids) : QList<AppBookRef>();
        QMetaObject::invokeMethod(qApp, [&, books] {
            read = books;
            done = true;
        }, Qt::QueuedConnection);
    });
    runEventsUntil([&] { return done; }, 60000);
    library->adoptBooks(read);
    return read;
}

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const GeneratedLibraryRun run = startGeneratedLibraryRun(argc, argv, temporary.path() + QStringLiteral("/lib"));
    const AppDatabaseRef library =
        openGeneratedLibrary("book_form_bench", run.folder, run.total, LibraryGenerator(), 1000);
    if (!library)
        return 1;
    AppLibraryReaders readers(library->rootFolder(), 1);
    const qint64 first = run.total / 2;
    // The library window's readers and browsing view stand ready when the
    // person asks for the form: the readers' connection is open (the shelf
    // reads through it), and the view holds its books.
    readInFull(readers, library, {1});
    StandInCollector collector;
    for (int i = 0; i < 60; ++i)
        collector.books.append(library->bookByID(first + i));
    {
        // The library window is on show before any form: Qt's fonts and
        // styles are set up by then.
        QWidget window;
        auto* label = new QLabel(QStringLiteral("Library"), &window);
        auto* field = new QLineEdit(QStringLiteral("Title"), &window);
        auto* box = new QComboBox(&window);
        box->setEditable(true);
        box->addItem(QStringLiteral("Author"));
        field->move(0, 30);
        box->move(0, 60);
        label->show();
        window.show();
        window.grab();
        QCoreApplication::processEvents();
    }
    bool ok = true;
    LoopGapMeter meter;
    meter.start();
    // Where each phase began, to tell in which one the longest gap fell.
    QList<std::pair<const char*, qint64>> phases;
    phases.append({"open", 0});

    // Open: the command to the filled form, then the lists and the cover.
    QElapsedTimer clock;
    clock.start();
    QList<AppBookRef> books = readInFull(readers, library, {first});
    auto* form = new BookFormView(library, &collector);
    form->editBooks(books);
    form->show();
    const double opened = msSince(clock);
    ok = runEventsUntil([&] { return !form->workPending(); }, 60000) && ok;
    const double lists = msSince(clock);
    std::printf("open: filled %.1f ms, choice lists and cover %.1f ms (%d authors offered)\n", opened, lists,
                form->ComboAuthors()->count());

    // Step to the next book 50 times.
    phases.append({"step", meter.elapsed()});
    QList<double> steps;
    for (int i = 0; i < 50; ++i) {
        clock.restart();
        form->stepTo(true);
        ok = runEventsUntil([&] { return !form->workPending(); }, 10000) && ok;
        steps.append(msSince(clock));
    }
    std::sort(steps.begin(), steps.end());
    std::printf("step: median %.1f ms, slowest %.1f ms\n", steps[steps.size() / 2], steps.last());

    // The citation data form, from the command to its popover painted.
    phases.append({"citation", meter.elapsed()});
    QList<double> citations;
    for (int i = 0; i < 20; ++i) {
        clock.restart();
        form->pp_editCitation();
        ok = runEventsUntil([&] { return form->PopoverMac()->isShown() && form->PopoverMac()->testOnlyHost(); }, 10000)
            && ok;
        form->PopoverMac()->testOnlyHost()->grab();
        citations.append(msSince(clock));
        form->pp_cleanupOptionalViews();
        runEventsUntil([&] { return !form->PopoverMac()->isShown(); }, 10000);
    }
    const double firstCitation = citations.first();
    std::sort(citations.begin(), citations.end());
    std::printf("citation form: first %.1f ms, median %.1f ms, slowest %.1f ms\n", firstCitation,
                citations[citations.size() / 2], citations.last());

    // Save with every field edited.
    phases.append({"save", meter.elapsed()});
    form->TextTitle()->setText(QStringLiteral("The Edited Book"));
    form->TextTitleSort()->clear();
    form->TextSource()->setText(QStringLiteral("bench"));
    form->ComboAuthors()->setEditText(QStringLiteral("Ann Lee;Bo Chen"));
    form->ComboPublisher()->setEditText(QStringLiteral("Quay Press"));
    form->ComboGenre()->setEditText(QStringLiteral("Poetry"));
    form->ComboCollection()->setEditText(QStringLiteral("Harbour Lights"));
    form->CollectionIndex()->setValue(3);
    form->BookRating()->setValue(4);
    form->ListKeywords()->rows()->addRow({QStringLiteral("edited")});
    form->ListNotes()->rows()->addRow({QStringLiteral("a note")});
    form->ListIdentifiers()->rows()->addRow({QStringLiteral("isbn:9780441013593")});
    clock.restart();
    form->p_doUpdate(true);
    ok = runEventsUntil([&] { return !form->workPending(); }, 20000) && ok;
    const double saved = msSince(clock);
    std::printf("save of every field: committed and written in %.1f ms\n", saved);
    delete form;

    // 1,000 books at once.
    phases.append({"1,000 open", meter.elapsed()});
    QList<qint64> ids;
    for (qint64 id = 1; id <= 1000; ++id)
        ids.append(id);
    clock.restart();
    books = readInFull(readers, library, ids);
    auto* combined = new BookFormView(library, nullptr);
    combined->editBooks(books);
    combined->show();
    const double openedMany = msSince(clock);
    ok = runEventsUntil([&] { return !combined->workPending(); }, 60000) && ok;
    combined->ListKeywords()->rows()->addRow({QStringLiteral("every one")});
    phases.append({"1,000 save", meter.elapsed()});
    clock.restart();
    combined->p_doUpdate(true);
    ok = runEventsUntil([&] { return !combined->workPending(); }, 120000) && ok;
    const double savedMany = msSince(clock);
    std::printf("1,000 books: open %.1f ms, save %.1f ms (one transaction)\n", openedMany, savedMany);
    delete combined;
    const qint64 gap = meter.stop();
    const char* during = phases.first().first;
    for (const auto& [name, began] : std::as_const(phases))
        if (meter.longestEndedAt() >= began)
            during = name;
    std::printf("longest event-loop gap %lld ms (during %s; %.0f ms less the time the thread waited for a "
                "processor); %s\n",
                gap, during, meter.longestOwn(), loadAverageLine().constData());

    printGoal("book form: open < 100 ms, lists < 1 s", ok && opened < 100 && lists < 1000,
              QStringLiteral("%1 ms, %2 ms").arg(opened, 0, 'f', 1).arg(lists, 0, 'f', 1));
    printGoal("book form: step < 50 ms", ok && steps.last() < 50, QStringLiteral("%1 ms").arg(steps.last(), 0, 'f', 1));
    printGoal("book form: citation form shown < 50 ms", ok && citations.last() < 50,
              QStringLiteral("%1 ms").arg(citations.last(), 0, 'f', 1));
    printGoal("book form: save < 100 ms", ok && saved < 100, QStringLiteral("%1 ms").arg(saved, 0, 'f', 1));
    printGoal("book form: 1,000 open < 1 s, save < 2 s", ok && openedMany < 1000 && savedMany < 2000,
              QStringLiteral("%1 ms, %2 ms").arg(openedMany, 0, 'f', 1).arg(savedMany, 0, 'f', 1));
    printGoal("book form: no gap over 50 ms", ok && gap <= 50, QStringLiteral("%1 ms").arg(gap));
    return 0;
}
