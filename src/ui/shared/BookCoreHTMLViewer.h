#pragma once
// BookCoreHTMLViewer: the one control that shows the application's read-only
// HTML reports: of a library book, a book file's metadata record, a
// collection, a contributor and the whole library. Each display builds the
// whole page and replaces the one shown before; relativeTo is the file that
// relative references in a page resolve against (the report style sheet).
//
// Pages are built in the report frame (BookCoreHTMLReports). The library's
// page is the library report, the import candidates' page their summary
// (formats, size, pages); for now the other pages show the item's title
// only (escaped), until their builders fill the report section. A none item
// and an empty list of candidates show the default report: no title, an
// empty section.
//
// The library report reads counts and sizes that take seconds on a large
// library (the space inside it is its folder walked, file by file), so it is
// built on a worker with a read-only connection of its own to the library's
// file: the default report shows at once, the report
// replaces it when it is ready (reportShown is then emitted). The settings
// shown are a copy taken when the display was asked for. A later display
// replaces a report still being built (its result is dropped).
//
// The import candidates' report measures their files, so it is built on a
// worker too, from copies of the candidates taken when the display was asked
// for: the page (titled with the one candidate's title, "Mixed" for several)
// shows its empty section at once and its summary when it is ready.
//
// A QTextBrowser: it runs no scripts, loads nothing from the network and
// follows no link by itself. Links take the viewer's own palette's colour. While it has the focus the Edit menu's copy
// and select-all act on it (and cut, paste and clear do nothing).
// Event-loop thread only.

#include "core/FolderItem.h"
#include "staging/DBResourceForImport.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "ui/shared/MenuCommands.h"

#include <QTextBrowser>
#include <functional>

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
    virtual void defaultStatus();

    const MenuHandlers& menuHandlers() const override { return mHandlers; }

    // Whether a report is being built on a worker.
    bool reportPending() const { return mPendingReport; }

Q_SIGNALS:
    // A report built on a worker is on show.
    void reportShown();

protected:
    // Builds the page (title and the section's body) and loads it.
    void p_htmlDisplayReport(const QString& title, const QString& body);
    void changeEvent(QEvent* event) override;

private:
    void pp_load(const QString& document);
    // Loads the page that build makes on a worker, unless a later display
    // came first; what is on show stays until then.
    void pp_buildOnWorker(std::function<QString()> build);

    FolderItem mRelativeTo;
    QString mShownPage;                              // the page on show, loaded again when the palette changes
    MenuHandlers mHandlers;
    quint64 mGeneration = 0;                         // the display that a worker's report must match
    bool mPendingReport = false;
};
