#include "ui/shared/BookCoreHTMLViewer.h"

#include "core/FileUtilities.h"
#include "services/AppBookFiles.h"
#include "core/HtmlEscape.h"
#include "library/AppLibraryReaders.h"
#include "ebook/record/ZNTEBook.h"
#include "reports/BookCoreHTMLReports.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QTextDocument>
#include <QThreadPool>
#include <QUrl>

namespace {

// The page of an item whose report builder is still to come: its title.
QString titleOnlyBody(const QString& title)
{
    return title.isEmpty() ? QString() : QStringLiteral("<h1>") + htmlEscaped(title) + QStringLiteral("</h1>");
}

} // namespace

BookCoreHTMLViewer::BookCoreHTMLViewer(QWidget* parent)
    : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFocusPolicy(Qt::StrongFocus);
    // A report is read, not edited: the Edit menu copies and selects, nothing more.
    mHandlers.bind(QStringLiteral("EditCopy"), [this] {
        copy();
        return true;
    });
    mHandlers.bind(QStringLiteral("EditSelectAll"), [this] {
        selectAll();
        return true;
    });
    for (const char* name : {"EditCut", "EditPaste", "EditClear"})
        mHandlers.bind(QLatin1String(name), [] { return true; });
}

void BookCoreHTMLViewer::setRelativeTo(const FolderItem& file)
{
    if (file.isNull() || (file.exists() && !file.isFolder()))
        mRelativeTo = file;
}

void BookCoreHTMLViewer::displayReport(const AppBookRef& book, bool, bool)
{
    if (!book) {
        defaultStatus();
        return;
    }
    const ZNTEBookLib::ZNTEBookRef record = book->book();
    const QString title = record ? record->title() : QString();
    p_htmlDisplayReport(title, titleOnlyBody(title));
}

void BookCoreHTMLViewer::displayReport(const ZNTEBookLib::ZNTEBookRef& record)
{
    if (!record) {
        defaultStatus();
        return;
    }
    p_htmlDisplayReport(record->title(), titleOnlyBody(record->title()));
}

void BookCoreHTMLViewer::displayReport(const AppBookCollectionRef& collection, bool, bool)
{
    if (!collection) {
        defaultStatus();
        return;
    }
    const QString title = collection->collection() ? collection->collection()->title() : QString();
    p_htmlDisplayReport(title, titleOnlyBody(title));
}

void BookCoreHTMLViewer::displayReport(const AppBookContributorRef& contributor, bool, bool)
{
    if (!contributor) {
        defaultStatus();
        return;
    }
    const QString title = contributor->contributor() ? contributor->contributor()->name() : QString();
    p_htmlDisplayReport(title, titleOnlyBody(title));
}

void BookCoreHTMLViewer::displayReport(const AppDatabaseRef& database, bool brief, bool)
{
    if (!database) {
        defaultStatus();
        return;
    }
    const QString title = database->dbName();
    const FolderItem folder = database->rootFolder();
    // A copy of what the report shows: the window's settings object stays
    // on this thread.
    auto settings = std::make_shared<AppDatabaseSettings>();
    if (const auto own = database->dbSettings()) {
        settings->setCustomName(own->customName());
        settings->setDescription(own->description());
        settings->setLastImportDate(own->lastImportDate());
        settings->setLastBackupDate(own->lastBackupDate());
    }
    defaultStatus();                                 // at once; the report follows
    pp_buildOnWorker([title, folder, settings, brief] {
        QString body;
        if (const std::shared_ptr<AppDatabase> reader = AppLibraryReaders::openReader(folder)) {
            // The folder is walked here, on the worker, once per report.
            const quint64 inside = brief ? 0 : ZNTCoreLib::zntFolderBytes(folder);
            body = BookCoreHTMLReports::reportForDatabase(reader.get(), settings, brief, inside);
        } else {
            // No file to read: the report of what the settings say.
            AppDatabase closed;
            body = BookCoreHTMLReports::reportForDatabase(&closed, settings, brief, 0);
        }
        return BookCoreHTMLReports::htmlDocument(title, body);
    });
}

void BookCoreHTMLViewer::displayReport(const DBResourceForImportRef& candidate)
{
    if (!candidate) {
        defaultStatus();
        return;
    }
    displayReport(QList<DBResourceForImportRef>{candidate});
}

void BookCoreHTMLViewer::displayReport(const QList<DBResourceForImportRef>& candidates)
{
    // Copies for the worker: the items stay the event loop's.
    QList<DBResourceForImportRef> copies;
    int shown = 0;
    QString title;
    for (const DBResourceForImportRef& candidate : candidates) {
        if (!candidate)
            continue;
        title = ++shown == 1 ? candidate->title() : QStringLiteral("Mixed");
        if (auto copy = std::dynamic_pointer_cast<DBResourceForImport>(candidate->clone()))
            copies.append(copy);
    }
    if (shown == 0) {
        defaultStatus();
        return;
    }
    p_htmlDisplayReport(title, QString());           // at once; the summary follows
    pp_buildOnWorker([title, copies] {
        QList<BookCoreHTMLReports::ImportCandidate> facts;
        for (const DBResourceForImportRef& copy : copies)
            facts.append({copy->formatsList(false), copy->pagesCount()});
        return BookCoreHTMLReports::htmlDocument(title, BookCoreHTMLReports::reportForImportCandidates(facts));
    });
}

void BookCoreHTMLViewer::pp_buildOnWorker(std::function<QString()> build)
{
    const quint64 generation = mGeneration;
    mPendingReport = true;
    QPointer<BookCoreHTMLViewer> self(this);
    QThreadPool::globalInstance()->start([self, generation, build = std::move(build)] {
        const QString document = build();
        QMetaObject::invokeMethod(qApp, [self, generation, document] {
            if (!self || self->mGeneration != generation)
                return;                              // a later display replaced it
            self->mPendingReport = false;
            self->pp_load(document);
            Q_EMIT self->reportShown();
        }, Qt::QueuedConnection);
    });
}

void BookCoreHTMLViewer::defaultStatus()
{
    p_htmlDisplayReport(QString(), QString());
}

void BookCoreHTMLViewer::p_htmlDisplayReport(const QString& title, const QString& body)
{
    ++mGeneration;
    mPendingReport = false;
    pp_load(BookCoreHTMLReports::htmlDocument(title, body));
}

void BookCoreHTMLViewer::pp_load(const QString& page)
{
    mShownPage = page;
    // Relative references resolve beside the style sheet file; without one
    // the page has no base.
    document()->setBaseUrl(mRelativeTo.isNull() ? QUrl() : QUrl::fromLocalFile(mRelativeTo.path()));
    // Qt colours links from the application's palette as it reads a page; the
    // viewer's own (a dark popover's, say) is given here. A page's own style
    // sheet still decides over it.
    document()->setDefaultStyleSheet(
        QStringLiteral("a { color: %1; }").arg(palette().color(QPalette::Link).name()));
    setHtml(page);
}

void BookCoreHTMLViewer::changeEvent(QEvent* event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !mShownPage.isEmpty())
        pp_load(mShownPage);                         // the links take the new palette's colour
}
