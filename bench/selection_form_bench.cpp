// selection_form_bench [--books N] [--save-wait-s S]: Edit Metadata for
// Selection in a real library window, offscreen, over a copy of the
// standard library of N plain books (100,000 unless given; made once in the
// benchmarks' cache folder and copied into a temporary folder, so that the
// saves below leave the cached library as it was).
//
// The whole library is listed on the shelf and Select All chosen; then:
//   open     Edit Metadata for Selection to the form shown (its sheet
//            visible) and to its values in place (every read of the form
//            answered), with the longest gap of a 5 ms timer meanwhile and
//            the processor time of the process and of the interface thread;
//   stop     the same command, stopped as soon as its progress shows: the
//            time from Stop to the progress gone, and that no form opened;
//   end      the end of a save of the whole selection as the window sees
//            it: the saved books' ids posted ("changedBooks") and taken,
//            the longest gap meanwhile;
//   halt     a keyword added in the form and saved, Stop pressed once the
//            save's progress shows books stored (before its commit): Stop
//            to the end, the books saved (none: a save is all or none) and
//            the longest gap;
//   save     the same keyword saved for the whole selection: Save to the
//            form gone (given up after S seconds, 1,800 unless given, 0 for
//            no save: each book's folder and files are written) and every
//            book holding the keyword, with the longest gap, the progress
//            seen and the processor time meanwhile.
// Goals: the form shown < 0.5 s, the longest gap < 50 ms throughout (open,
// stop, end, halt and save), the process under 250 MB from the open through
// the save, the save of the keyword for 100,000 books < 60 s.
#include "BenchSupport.h"
#include "core/ProcessMemory.h"
#include "GeneratedLibrary.h"

#include "core/Variant.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "library/AppDatabase.h"
#include "library/LibraryBookLists.h"
#include "library/LibrarySelectionSummary.h"
#include "platform/gui/ZNTCoreList.h"
#include "support/QuietShell.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/forms/BookFormSave.h"
#include "ui/forms/BookFormView.h"
#include "ui/forms/FormsMetadataForms.h"
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "ui/shared/MetadataForms.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// The shell's sheets, as the application makes them.
class SheetShell final : public QuietShell {
public:
    SheetShell() : QuietShell(QStringLiteral("(none)")) {}
    QDialog* windowFormCreate(const QString&, QWidget* view, const QColor&, QWidget* parent) override
    {
        auto* sheet = new PanelUtilsSheetWind(parent);
        if (view)
            sheet->embedView(view);
        return sheet;
    }
};

// The forms area's makers, installed for its life.
struct InstalledForms {
    InstalledForms() : previous(MetadataForms::install(&forms)) {}
    ~InstalledForms() { MetadataForms::install(previous); }
    FormsMetadataForms forms;
    MetadataForms* previous;
};

// The book form and the progress view shown last, caught as they show:
// looking for them among the
// window's children on every turn of the loop would cost the interface
// thread more than the work measured.
class FormWatch : public QObject {
public:
    FormWatch() { qApp->installEventFilter(this); }
    ~FormWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* form = qobject_cast<BookFormView*>(watched))
                mForm = form;
            else if (auto* progress = qobject_cast<ZNTProgressOpView*>(watched))
                mProgress = progress;
        }
        return false;
    }
    BookFormView* shown() const { return mForm && mForm->isVisible() ? mForm.data() : nullptr; }
    ZNTProgressOpView* progress() const
    {
        return mProgress && mProgress->isVisible() && !mProgress->isClosed() ? mProgress.data() : nullptr;
    }

private:
    QPointer<BookFormView> mForm;
    QPointer<ZNTProgressOpView> mProgress;
};

// The library of folder into a new folder at copy (its database file, with
// what WAL mode keeps beside it).
bool copyLibrary(const QString& folder, const QString& copy)
{
    QDir().mkpath(copy + QStringLiteral("/Books"));
    const QString name = QString(AppDatabase::kDatabaseFileName);
    {
        // A checkpoint first: the copy holds every row in its main file.
        AppDatabase library;
        if (!library.connect(AppDatabase::libraryConnector(FolderItem(folder))))
            return false;
        library.connection().sqlite()->select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    return QFile::copy(folder + u'/' + name, copy + u'/' + name);
}

qint64 booksWithKeyword(const QString& folder, const QString& keyword)
{
    AppDatabase check;
    if (!check.connect(AppDatabase::libraryConnector(FolderItem(folder))))
        return -1;
    const auto rows = check.connection().sqlite()->select(
        QStringLiteral("SELECT count(DISTINCT l.resourceID) FROM resource_annotations_link l JOIN annotations a "
                       "ON a.id = l.annotationsID WHERE a.role = 'kwd' AND a.content = ?"),
        {keyword});
    return rows && !rows->atEnd() ? rows->value(0).toLongLong() : -1;
}

struct Run {
    double shownMs = -1;                             // to the form's sheet visible
    double filledMs = -1;                            // to every read of the form answered
    qint64 gap = 0;
    double gapOwn = 0;
    double processCpu = 0;
    double interfaceCpu = 0;
    bool progressSeen = false;
};

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ZNTCoreLib::zntReturnLargeBlocksToSystem();      // the allocator as the program sets it, before any thread
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    installPictureService(std::make_shared<QtPictureService>());
    const int total = booksOption(argc, argv);
    // How long the save may take before the run gives up on it (its files are many).
    const int saveWaitS = benchOption(argc, argv, "--save-wait-s", QStringLiteral("1800")).toInt();
    // --save-wait-s 0: no save (the open and the stop alone).
    std::printf("load %s", loadAverageLine().constData());
    QString cached;
    if (!openStandardLibrary("selection_form_bench", total, false, &cached))
        return 1;
    QTemporaryDir temporary;
    const QString folder = temporary.path() + QStringLiteral("/library");
    if (!copyLibrary(cached, folder)) {
        std::fprintf(stderr, "selection_form_bench: the library could not be copied\n");
        return 1;
    }
    {
        // The summary alone, on a connection of its own: the part of the
        // open that reads the library.
        AppDatabase alone;
        if (alone.connect(AppDatabase::libraryConnector(FolderItem(folder)))) {
            const std::vector<qint64> all = LibraryBookLists(alone).listOfBookIDs();
            const QList<qint64> ids(all.cbegin(), all.cend());
            QElapsedTimer clock;
            clock.start();
            const double cpu0 = threadCpuMs();
            const auto summary = LibrarySelectionSummary(alone).read(ids);
            std::printf("summary of %lld books read alone: %.1f ms (processor %.0f ms), %lld keywords\n",
                        static_cast<long long>(ids.size()), msSince(clock), threadCpuMs() - cpu0,
                        summary ? static_cast<long long>(summary->keywords.size()) : -1LL);
            clock.restart();
            const auto formats = alone.formatsOfBooks(ids);
            std::printf("format records of %lld books read alone: %.1f ms (%lld books with formats)\n",
                        static_cast<long long>(ids.size()), msSince(clock), static_cast<long long>(formats.size()));
        }
    }
    SheetShell shell;
    InstalledForms forms;
    FormWatch watch;
    const auto shownForm = [&watch](LibraryViewerWind*) { return watch.shown(); };
    const auto shownProgress = [&watch](LibraryViewerWind*) { return watch.progress(); };

    auto* window = new LibraryViewerWind(FolderItem(folder), QString());
    window->show();
    const auto idle = [&] {
        return window->currentLibrary() && !window->sideBar()->filling() && window->databaseTask()->activeTask() == 0;
    };
    if (!runEventsUntil(idle, 600000)) {
        std::fprintf(stderr, "selection_form_bench: the library did not open\n");
        return 1;
    }
    // The whole library on the shelf, every book selected.
    window->showView(BooksView::Shelf);
    ZNTSideBarList* side = window->controls().ListOrganizer;
    side->setListIndex(-1);
    side->setListIndex(0);
    runEventsUntil([&] { return window->databaseTask()->activeTask() == 0 && window->totalBooksCount() > 0; }, 600000);
    runEventsUntil(idle, 600000);
    window->menuHandlers().run(QStringLiteral("EditSelectAll"));
    ZNTShelfView* shelf = window->controls().LibraryTeque;
    const qint64 selected = shelf->selectedCount();
    QCoreApplication::processEvents();
    std::printf("window on %llu books, %lld selected\n", static_cast<unsigned long long>(window->totalBooksCount()),
                static_cast<long long>(selected));

    const auto edit = [&] {
        const MenuItemRef entry = MenuItem::create(QString(), QStringLiteral("editmulti"));
        window->commands().p_handleMenuAction(*entry);
    };

    // The process's peak from here on: the window on the whole library,
    // then the form opened, stopped, saved.
    const double residentBeforeMB = residentMB();
    resetPeakRss();
    double openPeakMB = 0;

    // ---- Open
    Run open;
    {
        LoopGapMeter gaps;
        const double cpu0 = processCpuMs();
        const double ui0 = threadCpuMs();
        gaps.start();
        QElapsedTimer clock;
        clock.start();
        edit();
        const bool shown = runEventsUntil([&] {
            open.progressSeen = open.progressSeen || shownProgress(window);
            return shownForm(window) != nullptr;
        }, 600000);
        open.shownMs = shown ? msSince(clock) : -1;
        BookFormView* form = shownForm(window);
        const bool filled = form && runEventsUntil([&] { return !form->workPending(); }, 600000);
        open.filledMs = filled ? msSince(clock) : -1;
        QCoreApplication::processEvents();
        open.gap = gaps.stop();
        open.gapOwn = gaps.longestOwn();
        open.processCpu = processCpuMs() - cpu0;
        open.interfaceCpu = threadCpuMs() - ui0;
        openPeakMB = peakRssMB();
        std::printf("open: form shown %.1f ms, values in place %.1f ms, longest gap %lld ms (%.0f ms its own), "
                    "processor %.0f ms (interface thread %.0f ms), progress %s\n",
                    open.shownMs, open.filledMs, static_cast<long long>(open.gap), open.gapOwn, open.processCpu,
                    open.interfaceCpu, open.progressSeen ? "shown" : "never shown");
        if (form)
            std::printf("open: %d keywords, %d notes, type \"%s\", rating %s\n",
                        int(form->controls().ListKeywords->rows()->rowCount()), int(form->controls().ListNotes->rows()->rowCount()),
                        qPrintable(form->controls().ComboType->currentText()),
                        form->controls().BookRating->showsValue() ? qPrintable(QString::number(form->controls().BookRating->value()))
                                                         : "differs");
        if (form)
            form->p_dismiss();
        runEventsUntil([&] { return !shownForm(window); }, 60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- Stop
    double stopMs = -1;
    qint64 stopGap = 0;
    bool stoppedWithoutForm = false;
    {
        LoopGapMeter gaps;
        gaps.start();
        edit();
        ZNTProgressOpView* progress = nullptr;
        runEventsUntil([&] { return (progress = shownProgress(window)) != nullptr || shownForm(window); }, 60000);
        if (progress && progress->stopButton()) {
            QElapsedTimer clock;
            clock.start();
            progress->stopButton()->click();
            runEventsUntil([&] { return !shownProgress(window); }, 60000);
            stopMs = msSince(clock);
            // Whatever was under way has answered by now.
            QElapsedTimer settle;
            settle.start();
            runEventsUntil([&] { return settle.elapsed() > 500; }, 1000);
            stoppedWithoutForm = !shownForm(window);
        }
        stopGap = gaps.stop();
        if (BookFormView* form = shownForm(window)) {
            form->p_dismiss();
            runEventsUntil([&] { return !shownForm(window); }, 60000);
        }
        std::printf("stop: %s\n", stopMs < 0 ? "no progress with a Stop button was shown"
                                             : qPrintable(QStringLiteral("progress gone %1 ms after Stop, %2, longest gap %3 ms")
                                                              .arg(stopMs, 0, 'f', 1)
                                                              .arg(stoppedWithoutForm ? "no form" : "a form opened")
                                                              .arg(stopGap)));
    }

    // ---- The end of a save, as the window sees it: the form posts the
    // saved books ("changedBooks"), the window reads again what it shows.
    // The books are made beforehand, as the writer made them.
    double endMs = -1;
    qint64 endGap = 0;
    {
        std::vector<qint64> saved;
        AppDatabase reader;
        if (reader.connect(AppDatabase::libraryConnector(FolderItem(folder))))
            saved = LibraryBookLists(reader).listOfBookIDs();
        LoopGapMeter gaps;
        gaps.start();
        QElapsedTimer clock;
        clock.start();
        QVariantList posted;
        posted.reserve(qsizetype(saved.size()));
        for (const qint64 id : saved)
            posted.append(QVariant::fromValue(id));
        shell.notificationCenter()->notify(QStringLiteral("changedBooks"), objectVariant(window->currentLibrary()),
                                           posted);
        endMs = msSince(clock);
        QElapsedTimer after;
        after.start();
        runEventsUntil([&] { return after.elapsed() > 300; }, 1000);
        endGap = gaps.stop();
        std::printf("end of a save: %lld saved books posted and taken in %.1f ms, longest gap %lld ms\n",
                    static_cast<long long>(saved.size()), endMs, static_cast<long long>(endGap));
    }

    const QString keyword = QStringLiteral("selection-bench");
    const auto openFilled = [&]() -> BookFormView* {
        edit();
        runEventsUntil([&] { return shownForm(window) != nullptr; }, 600000);
        BookFormView* form = shownForm(window);
        return form && runEventsUntil([&] { return !form->workPending(); }, 600000) ? form : nullptr;
    };

    // ---- Halt: a save stopped as soon as its progress shows.
    double haltMs = -1;
    qint64 haltGap = 0;
    qint64 haltSaved = -1;
    QString haltSaid;
    bool haltWhole = false;
    if (saveWaitS > 0) {
        if (BookFormView* form = openFilled()) {
            form->controls().ListKeywords->rows()->addRow({keyword});
            LoopGapMeter gaps;
            gaps.start();
            form->p_doUpdate(true);
            ZNTProgressOpView* progress = nullptr;
            // Stopped once the first slice of rows is in, so that the stop meets a save under way.
            runEventsUntil([&] {
                progress = form->saveProgress();
                return (progress && progress->progressValue() > 0) || !form->workPending();
            }, 600000);
            if (progress && progress->stopButton()) {
                QElapsedTimer clock;
                clock.start();
                progress->stopButton()->click();
                runEventsUntil([&] { return !form->workPending(); }, saveWaitS * 1000);
                haltMs = msSince(clock);
                haltSaid = form->testOnlyLastMessage();
            }
            haltGap = gaps.stop();
            haltSaved = booksWithKeyword(folder, keyword);
            haltWhole = haltSaved == 0;
            form->p_dismiss();
            runEventsUntil([&] { return !shownForm(window); }, 60000);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("halt: %s\n", haltMs < 0 ? "no save progress with a Stop button was shown"
                                              : qPrintable(QStringLiteral("saving gone %1 ms after Stop, %2 books saved "
                                                                          "(\"%3\"), longest gap %4 ms")
                                                               .arg(haltMs, 0, 'f', 1).arg(haltSaved).arg(haltSaid)
                                                               .arg(haltGap)));
    }

    // ---- Save
    double saveMs = -1;
    qint64 saveGap = 0;
    double saveCpu = 0;
    double saveUiCpu = 0;
    qint64 keyworded = -1;
    bool saveProgressSeen = false;
    double saveGapOwn = 0;
    double filesFromMs = -1;                         // when the save went on to its books' files
    if (saveWaitS > 0) {
        if (BookFormView* form = openFilled()) {
            // The halt left the keyword on some books: the form shows it; a
            // second keyword goes to every book.
            form->controls().ListKeywords->rows()->addRow({keyword + QStringLiteral("-all")});
            LoopGapMeter gaps;
            gaps.noteHoldsOver(30);
            const double cpu0 = processCpuMs();
            const double ui0 = threadCpuMs();
            gaps.start();
            QElapsedTimer clock;
            clock.start();
            form->p_doUpdate(true);
            const bool gone = runEventsUntil([&] {
                ZNTProgressOpView* progress = shownForm(window) ? form->saveProgress() : nullptr;
                saveProgressSeen = saveProgressSeen || progress;
                // The stage the save is in, as its progress says: its rows, then its books' files.
                if (progress && filesFromMs < 0 && progress->progInfo()->text().startsWith(QStringLiteral("Writing")))
                    filesFromMs = msSince(clock);
                return !shownForm(window);
            }, saveWaitS * 1000);
            saveMs = gone ? msSince(clock) : -1;
            QElapsedTimer after;
            after.start();
            runEventsUntil([&] { return after.elapsed() > 300; }, 1000);  // the window's refresh after the save
            saveGap = gaps.stop();
            saveGapOwn = gaps.longestOwn();
            // The holds over 30 ms: when (from Save), how long, how much of it the thread's own.
            for (const LoopGapMeter::Hold& hold : gaps.holds())
                std::printf("save: a hold of %lld ms (%.0f ms its own) %lld ms after Save\n",
                            static_cast<long long>(hold.ms), hold.ownMs, static_cast<long long>(hold.startMs));
            saveCpu = processCpuMs() - cpu0;
            saveUiCpu = threadCpuMs() - ui0;
            keyworded = booksWithKeyword(folder, keyword + QStringLiteral("-all"));
        }
        std::printf("save: the rows stored and committed in %.1f ms, the books' files written in %.1f ms\n", filesFromMs,
                    filesFromMs >= 0 && saveMs >= 0 ? saveMs - filesFromMs : -1.0);
        std::printf("save: a keyword for the selection, form gone %.1f ms, longest gap %lld ms (%.0f ms its own), "
                    "processor %.0f ms (interface thread %.0f ms, the 5 ms timer's own reads included), progress %s, "
                    "%lld books hold the keyword\n",
                    saveMs, static_cast<long long>(saveGap), saveGapOwn, saveCpu, saveUiCpu,
                    saveProgressSeen ? "shown" : "never shown", static_cast<long long>(keyworded));
    }

    const double peakMB = peakRssMB();
    std::printf("memory: %.0f MB resident with the window on the books, peak %.0f MB to the form filled, "
                "peak %.0f MB through the saves\n", residentBeforeMB, openPeakMB, peakMB);
    printFigure("selection_form_shown_ms", open.shownMs);
    printFigure("selection_form_gap_ms", double(open.gap));
    printGoal("Edit Metadata for Selection: the form shown (< 0.5 s)", open.shownMs >= 0 && open.shownMs < 500,
              QStringLiteral("%1 ms for %2 books (values in place %3 ms)")
                  .arg(open.shownMs, 0, 'f', 1).arg(selected).arg(open.filledMs, 0, 'f', 1));
    printGoal("Edit Metadata for Selection: peak RSS from the open through the save (< 250 MB)", peakMB < 250,
              QStringLiteral("%1 MB (%2 MB before the open)").arg(peakMB, 0, 'f', 0).arg(residentBeforeMB, 0, 'f', 0));
    printGoal("Edit Metadata for Selection: longest event-loop gap (< 50 ms)", open.gap < 50,
              QStringLiteral("%1 ms (%2 ms its own); processor %3 ms, interface thread %4 ms")
                  .arg(open.gap).arg(open.gapOwn, 0, 'f', 0).arg(open.processCpu, 0, 'f', 0)
                  .arg(open.interfaceCpu, 0, 'f', 0));
    printGoal("Edit Metadata for Selection: progress shown, Stop leaves no form, no gap over 50 ms",
              open.progressSeen && stopMs >= 0 && stoppedWithoutForm && stopGap < 50,
              QStringLiteral("Stop to gone %1 ms, longest gap %2 ms").arg(stopMs, 0, 'f', 1).arg(stopGap));
    printGoal("The end of a save of the selection: the window takes the saved books (< 50 ms)", endMs >= 0 && endGap < 50,
              QStringLiteral("%1 ms, longest gap %2 ms").arg(endMs, 0, 'f', 1).arg(endGap));
    printGoal("Saving the selection stopped before its commit: nothing saved, no gap over 50 ms",
              haltMs >= 0 && haltWhole && haltGap < 50,
              QStringLiteral("Stop to gone %1 ms, %2 books saved, longest gap %3 ms")
                  .arg(haltMs, 0, 'f', 1).arg(haltSaved).arg(haltGap));
    printGoal("Saving the selection: every book written, progress shown, longest event-loop gap (< 50 ms)",
              keyworded == selected && saveProgressSeen && saveGap < 50,
              QStringLiteral("%1 ms to the form gone, %2 ms gap (%3 ms its own), %4 of %5 books")
                  .arg(saveMs, 0, 'f', 0).arg(saveGap).arg(saveGapOwn, 0, 'f', 0).arg(keyworded).arg(selected));
    printFigure("selection_form_save_ms", saveMs);
    printGoal("Saving a keyword for the selection (< 60 s at 100,000 books)",
              saveMs >= 0 && saveMs < 60000.0 * std::max<qint64>(selected, 1) / 100000,
              QStringLiteral("%1 s for %2 books").arg(saveMs / 1000, 0, 'f', 1).arg(selected));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
