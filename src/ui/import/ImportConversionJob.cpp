// ImportConversionJob: import items converted into another format (see the header).
#include "ui/import/ImportConversionJob.h"

#include "model/book/AppBookKinds.h"
#include "core/Overloaded.h"
#include "model/book/AppBook.h"
#include "staging/AppImportStaging.h"
#include "staging/ImportItemBooks.h"
#include "ui/import/ImportTexts.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace {

// Making the books reads each item's cover file: many items are made a
// slice of this many milliseconds per turn of the event loop.
constexpr qint64 kConversionSliceMs = 20;

bool isSameBookAs(const AppBookRef& a, const AppBookRef& b)
{
    return a.get() == b.get();
}

bool holdsBook(const QList<AppBookRef>& books, const AppBookRef& book)
{
    return std::any_of(books.cbegin(), books.cend(),
                       [&book](const AppBookRef& other) { return isSameBookAs(other, book); });
}

} // namespace

struct ImportConversionJob::Run {
    QString format;                                  // the target, a file extension
    QList<DBResourceForImportRef> items;             // the items to convert, in row order
    QList<AppBookRef> books;                         // items[i] made into a book (prepared a slice at a time)
    QList<AppBookRef> sources;                       // the books handed to the thread, in row order
    bool ended = false;                              // the end was handled, or the run was given up

    // Written on the worker, read after the end report.
    QList<AppBookRef> done;                          // sources whose converted file reached the folder
    QList<DBResourceForImportRef> found;             // those files as items, in the order written
    QStringList unreadable;                          // converted files that gave no book
    QList<ErrorReport> reports;                      // the run's failures, held back

    // The file of the item a book was made from (its title when it has none).
    QString nameOf(const AppBookRef& book) const
    {
        for (qsizetype i = 0; i < books.size() && i < items.size(); ++i) {
            if (!isSameBookAs(books.at(i), book))
                continue;
            const FolderItem file = items.at(i)->file();
            return file.isNull() ? items.at(i)->title() : file.path();
        }
        return book ? book->label() : QString();
    }
};

ImportConversionJob::ImportConversionJob(Host& host, QObject* parent) : QObject(parent), mHost(host) {}

ImportConversionJob::~ImportConversionJob() = default;

AppBookConversionThread* ImportConversionJob::thread()
{
    if (mThread)
        return mThread;
    mThread = new AppBookConversionThread(this);
    mThread->beginHandler = [this] { pp_begin(); };
    mThread->reportHandler = [this](const AppBookConversionThread::Report& report) {
        std::visit(Overloaded{
                       [&](const AppBookConversionThread::Converting& converting) {
                           if (isRunning())
                               mHost.conversionConverting(converting.title);
                       },
                   },
                   report);
    };
    mThread->finishedHandler = [this] { pp_ended(false); };
    mThread->killedHandler = [this] { pp_ended(true); };
    return mThread;
}

bool ImportConversionJob::isRunning() const
{
    return mRun && !mRun->ended;
}

void ImportConversionJob::start(const QString& format, const QList<DBResourceForImportRef>& items)
{
    auto run = std::make_shared<Run>();
    run->format = format;
    run->items = items;
    mRun = run;
    thread();
    pp_prepare();
}

void ImportConversionJob::pp_prepare()
{
    const std::shared_ptr<Run> run = mRun;
    if (!run || run->ended)
        return;
    QElapsedTimer slice;
    slice.start();
    while (run->books.size() < run->items.size()) {
        run->books.append(ImportItemBooks::toAppBook(*run->items.at(run->books.size())));
        if (run->books.size() < run->items.size() && slice.elapsed() >= kConversionSliceMs) {
            QTimer::singleShot(0, this, [this, run] {
                if (mRun == run)
                    pp_prepare();
            });
            return;
        }
    }

    mThread->setConversionList(run->format, run->books);
    for (const AppBookConversionThread::Conversion& pair : mThread->conversionList())
        run->sources.append(pair.first);
    if (run->sources.isEmpty()) {
        run->ended = true;
        mHost.conversionNoneSuitable();
        return;
    }

    // The worker's side: it writes only into run.
    AppBookConversionThread* thread = mThread;
    thread->resultHandler = [run](const AppBookRef& book, const FolderItem& file) {
        run->done.append(book);
        // Read here, off the event loop: a book's metadata and cover take a while.
        const AppBookRef converted = AppBookKinds::bookForFile(file, true);
        if (converted && converted->book() && converted->book()->title().isEmpty())
            converted->book()->setTitle(file.name());
        const DBResourceForImportRef item = converted ? AppImportStaging::itemForBook(converted) : nullptr;
        if (item)
            run->found.append(item);
        else
            run->unreadable.append(file.path());
    };
    thread->runHandler = [thread, run] {
        ScopedErrorCapture capture;                  // listed once, after the run
        try {
            thread->runConversions();
        } catch (...) {
            run->reports = capture.reports();        // a stop unwinds through here
            throw;
        }
        run->reports = capture.reports();
    };
    thread->start();
}

void ImportConversionJob::pp_begin()
{
    if (isRunning())
        mHost.conversionBegan(mRun->sources.size());
}

// Finished and Killed alike: the files converted so far, in the order of
// their source rows (the worker wrote them from the last source back to
// the first); on a stop, the books never attempted stay in the thread's
// list and are no failure.
void ImportConversionJob::pp_ended(bool killed)
{
    const std::shared_ptr<Run> run = mRun;
    if (!run || run->ended)
        return;
    run->ended = true;
    Outcome outcome;
    outcome.killed = killed;
    outcome.converted = QList<DBResourceForImportRef>(run->found.crbegin(), run->found.crend());
    QList<AppBookRef> notAttempted;
    if (killed) {
        for (const AppBookConversionThread::Conversion& pair : mThread->conversionList())
            notAttempted.append(pair.first);
    }
    for (const AppBookRef& book : std::as_const(run->sources)) {
        if (!holdsBook(run->done, book) && !holdsBook(notAttempted, book))
            outcome.lines.append(run->nameOf(book) + QStringLiteral(": ") + importText(QStringLiteral("not converted")));
    }
    if (killed && run->reports.isEmpty())
        outcome.lines.clear();                       // only the book the stop interrupted
    for (const QString& path : std::as_const(run->unreadable))
        outcome.lines.append(path + QStringLiteral(": ")
                             + importText(QStringLiteral("converted, but not readable as a book")));
    outcome.reports = run->reports;
    mHost.conversionEnded(outcome);
}

bool ImportConversionJob::stop()
{
    if (!isRunning())
        return false;
    if (mThread->isRunning()) {
        mThread->kill();                             // its Killed lists what was converted so far
        return false;
    }
    mRun->ended = true;                              // still making the books: nothing started
    return true;
}

void ImportConversionJob::abandon()
{
    if (mRun)
        mRun->ended = true;
    mRun.reset();
    if (!mThread || !mThread->isRunning())
        return;
    // The run ends at its next safe point (a running tool is ended too); its
    // temporary folder goes as it unwinds and its copies into the folder are
    // whole or absent. Nothing waits for it: the thread leaves the job and
    // deletes itself at its end report (the application's, if it quits first).
    std::exchange(mThread, nullptr)->handOverToApplication();
}
