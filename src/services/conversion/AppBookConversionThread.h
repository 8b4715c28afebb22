#pragma once
// AppBookConversionThread: the worker through which a library window and
// the import pane convert books. It holds the job: the pairs (book, the
// converter bestSuitedConverter chose for it), the target format and an
// optional destination folder. Setting the list leaves out every book that
// already has the target format, has no formats, or whose first format no
// converter takes to the target, so the owner can say at once that nothing
// is left to do.
//
// The owners' Run handler (worker thread) calls runConversions(), the one
// run step they share:
//  1. the results go to a private output folder of the run, removed when the
//     run ends (after the copies); it names the process
//     (core/TemporaryFolders.h), so that a start removes those of runs that
//     were killed (removeLeftoverFolders);
//  2. pairs are taken from the end (the last book first) and removed before
//     their conversion; checkStop() comes before each;
//  3. each book's title is reported (Converting), then the book converted
//     with the thread's stop flag, so kill() also ends a running tool;
//  4. a result is copied into the destination under a free name (never over
//     a file there) and handed to resultHandler (on the worker);
//  5. a converter that reports UnsupportedFormat or ToolMissing ends the
//     run: every pair of one run has the same target, so the rest would fail
//     the same way; those pairs stay in the list.
//
// States: Idle (setters take effect) -> Running (setConversionList is
// ignored; destination still written, though owners write it only before
// starting). Threads: setters and getters on the owning thread while idle;
// runConversions() on the worker. No lock guards the data: the setters'
// refusal while running is the guard.

#include "services/conversion/AppBookConverter.h"
#include "core/ZNTTypedGUIThread.h"

#include <QList>
#include <functional>
#include <utility>
#include <variant>

// What the run reports to the owner, before each book's conversion.
struct AppBookConversionConverting {
    QString title;                                   // the book's label
};
using AppBookConversionReport = std::variant<AppBookConversionConverting>;

class AppBookConversionThread : public ZNTCoreThreadLib::ZNTTypedGUIThread<AppBookConversionReport> {
public:
    using Conversion = std::pair<AppBookRef, AppBookConverterRef>;
    using Converting = AppBookConversionConverting;
    using Report = AppBookConversionReport;

    explicit AppBookConversionThread(QObject* parent = nullptr) : ZNTTypedGUIThread(parent) {}
    ~AppBookConversionThread() override { killAndWait(); } // the run uses the members

    // The thread's own list: what the run step removes is gone from it.
    QList<Conversion>& conversionList() { return mListOfBooksAndConverters; }
    // Builds the list (see above) and stores the target format; ignored
    // while running or for an empty format.
    void setConversionList(const QString& outFormat, const QList<AppBookRef>& books);
    QString outputFormat() const { return mOutFormat; }

    FolderItem destination() const { return mDestination; }
    // Stores none or a folder; a plain file is ignored (the old value stays).
    void setDestination(const FolderItem& folder);

    // Told each converted file (in the destination when there is one, else
    // in the run's output folder, which goes when the run ends). Worker thread.
    std::function<void(const AppBookRef& book, const FolderItem& file)> resultHandler;

    // The shared run step (worker thread; see above).
    void runConversions();

    static constexpr QLatin1String kFolderPrefix{"folvane-conversions"};
    // Removes the output folders of runs that no running process owns;
    // answers how many went. Any thread; it deletes, so never the interface
    // thread.
    static qint64 removeLeftoverFolders();

    // Copies file (or an RTFD package folder) into folder under its own
    // name, or the first free name beside it; none when it fails.
    static FolderItem copyUnderFreeName(const FolderItem& file, const FolderItem& folder);

private:
    QString mOutFormat;
    FolderItem mDestination;
    QList<Conversion> mListOfBooksAndConverters;
};
