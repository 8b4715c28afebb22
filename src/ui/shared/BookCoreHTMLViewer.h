#pragma once
// BookCoreHTMLViewer: the one control that shows the application's read-only
// HTML reports: of a library book, a book file's metadata record, a
// collection, a contributor and the whole library. Each display builds the
// whole page and replaces the one shown before; relativeTo is the file that
// relative references in a page resolve against (the report style sheet).
//
// Pages are built in the report frame (BookCoreHTMLReports). A none item and an empty list of candidates show the default report: no
// title, an empty section.
//
// The report of a bare metadata record reads nothing but the record and is
// built at once. Nothing else is built here on the interface thread: the
// reports read the
// library (contributors, collections, covers, counts) and files, so each is
// built on a worker. A book, collection or contributor page shows its title
// at once; its report is built from a copy of the item (and, for a book,
// the viewer's width) taken when the display was asked for, on a read-only
// connection of its own to the item's library (AppLibraryReaders::
// openReader) when the item belongs to one, and replaces the title page
// when it is ready (reportShown is then emitted). The library report (its
// counts and sizes take seconds on a large library, its folder walked file
// by file) shows the default report at once; the settings shown are a copy
// taken when the display was asked for. The import candidates' report
// measures their files from copies of the candidates: the page (titled with
// the one candidate's title, "Mixed" for several) shows its empty section
// at once and its summary when it is ready; facts gathered elsewhere (on a
// worker that read a selection's formats) are summed up the same way. A
// later display drops what an
// earlier one still builds (a build not yet started is skipped).
//
// Links: the control never navigates. A click asks ReportLinks what the
// address means (a file address is looked at on a worker) and posts
// "readBook" or "showURLRequired" (the viewer as sender), or "summaryview"
// or "datafilteringneeded" (the viewer's window as sender, none when the
// viewer is a window itself) with a new record that carries only the id
// (and role): a DBResource for a book, a DBCollection, an AppBookContributor;
// or it shows a folder. Option (Alt) is read at the click. linkRouted is
// emitted once the click is dealt with, whatever it did.
//
// A QTextBrowser: it runs no scripts and loads only data: addresses and the
// application's own resource files (UrlOpener::isOwnResource): nothing from
// the network or elsewhere on the disk. Links take the viewer's own
// palette's colour. While it has the focus the Edit menu's copy and
// select-all act on it (and cut, paste and clear do nothing).
// Event-loop thread only.

#include "core/FolderItem.h"
#include "staging/DBResourceForImport.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "reports/BookCoreHTMLReports.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/ReportLinks.h"

#include <QTextBrowser>
#include <atomic>
#include <functional>
#include <memory>

class BookCoreHTMLViewer : public QTextBrowser, public MenuWindow {
    Q_OBJECT
public:
    explicit BookCoreHTMLViewer(QWidget* parent = nullptr);

    // Stored when none, or when it names an existing file that is not a
    // folder; anything else leaves the former one.
    FolderItem relativeTo() const { return mRelativeTo; }
    void setRelativeTo(const FolderItem& file);

    virtual void displayReport(const AppBookRef& book, bool brief, bool showImage);
    virtual void displayReport(const ZNTEBookLib::ZNTEBookRef& record);
    virtual void displayReport(const AppBookCollectionRef& collection, bool brief, bool showImage);
    virtual void displayReport(const AppBookContributorRef& contributor, bool brief, bool showImage);
    virtual void displayReport(const AppDatabaseRef& database, bool brief, bool showImage);
    virtual void displayReport(const DBResourceForImportRef& candidate);
    virtual void displayReport(const QList<DBResourceForImportRef>& candidates);
    // The candidates' summary from their facts, titled title (none: the default report).
    void displayCandidatesReport(const QString& title, const QList<BookCoreHTMLReports::ImportCandidate>& facts);
    virtual void defaultStatus();

    const MenuHandlers& menuHandlers() const override { return mHandlers; }

    // Whether a report is being built on a worker.
    bool reportPending() const { return mPendingReport; }

    // data: addresses and the application's own resource files; nothing else.
    QVariant loadResource(int type, const QUrl& name) override;

Q_SIGNALS:
    // A report built on a worker is on show.
    void reportShown();
    // A click on a link was dealt with (acted on, or found to mean nothing).
    void linkRouted();

protected:
    // Builds the page (title and the section's body) and loads it.
    void p_htmlDisplayReport(const QString& title, const QString& body);
    void changeEvent(QEvent* event) override;

private:
    void pp_load(const QString& document);
    // Text that the page coloured too close to the viewer's background (a
    // light page's dark grey on a dark popover) takes the palette's text
    // colour; what reads well keeps its colour.
    void pp_keepTextReadable();
    // Loads the page that build makes on a worker, unless a later display
    // came first; what is on show stays until then.
    void pp_buildOnWorker(std::function<QString()> build);
    // The title page at once, then the report that build makes on a worker
    // (it is given the worker's connection to the item's library, none for
    // an item of no library or a library that does not open).
    void pp_showItemReport(const QString& title, const FolderItem& libraryFolder,
                           std::function<QString(const std::shared_ptr<AppDatabase>& library)> build);
    void pp_linkClicked(const QUrl& url);
    // The address as the page wrote the link to url.
    QString pp_addressOf(const QUrl& url) const;
    void pp_perform(const ReportLinkAction& action);
    ReportForms pp_form(bool brief, bool showImage) const;

    FolderItem mRelativeTo;
    QString mShownPage;                              // the page on show, loaded again when the palette changes
    MenuHandlers mHandlers;
    // The latest display; a worker's report must match it. Shared with the
    // workers, which skip a build that a later display made useless.
    std::shared_ptr<std::atomic<quint64>> mGeneration = std::make_shared<std::atomic<quint64>>(0);
    bool mPendingReport = false;
};
