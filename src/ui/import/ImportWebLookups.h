#pragma once
// ImportWebLookups: what the import pane looks up on the web for the item
// its form shows, apart from the pane's list and tasks: the web metadata
// search and its results view, the web-search plugin, the popover editors (a
// new review, the citation data), the floating reviews panel, the edits those
// post back, and the article metadata of a PDF page. The pane makes one and
// asks it through these calls. What it asks in turn: of its pane (Host),
// whether it closed, the form that shows the items and showing the
// selection again; of the rows (ImportRowsCalls), the items and storing a
// changed one; and the pane's widgets it shows over (Widgets).
//
// One web metadata search at a time (TimerMDWebSearch, made at the first
// search): the wheel turns while it runs; found covers or records show in a
// results view embedded in the pane, and what the person takes there comes
// back as "changedBooks", "changedcover" or "bookidchanged". Only the view
// this pane embedded is listened to. A new selection stops the search and
// closes the view (pp_cleanupResultsView).
//
// Posted edits (applyPostedEdit, from the pane's notifications), names
// compared exactly:
//   "reviewchanged"        from this pane's popover editor, a review
//                          record not stored yet: appended to the form's
//                          item; false in every case
//   "bookcitationchanged"  from this pane's popover editor, a text: the
//                          item's citation data; false in every case
//   the three names above  from another sender than a results view:
//                          false; from another pane's view, bad data,
//                          an unknown uid: true, nothing changes; else
//                          the item is changed (found values never erase
//                          what it holds), stored in the session at
//                          once, its row repainted and the form shows it
// Every change reaches the session database at once, so a filter keeps it.
//
// Article metadata: the selected item's PDF page (the form's page slider,
// else 1) is read on a worker: its title, authors, source, abstract,
// keywords and DOI; the DOI is looked up on IEEE Xplore, Springer and the
// DOI resolver, in that order, until one knows it. The item then takes the
// record found, else what the page gave (type journal article, the DOI
// added to its identifiers); in both cases language "en", and the page's
// abstract and keywords when it has them. One analysis at a time (a request
// meanwhile is ignored); the wheel turns meanwhile; a new selection, Stop or
// closing cancels it and nothing is applied. The result goes to the item of
// that uid if it is still listed, stored at once.
//
// Event-loop thread only; the pane owns it (its QObject parent) and deletes
// it before the rows and the pane's own part go.

#include "staging/DBResourceForImport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class AppRemoteMDSearchTimer;
class BookFormShortView;
class ImportRowsCalls;
class QWidget;
class ZNTContainerControl;
class ZNTCoreList;
class ZNTProgressWheel;
namespace ZNTEBookLib {
class ZNTEBook;
}
namespace ZNTMacWindows {
class ZNTNSPopover;
}

class ImportWebLookups : public QObject {
    Q_OBJECT
public:
    // What the look-ups ask of their pane; it outlives them.
    class Host {
    public:
        virtual ~Host() = default;
        // Once closed, nothing more is shown, searched or applied.
        virtual bool isClosed() const = 0;
        // The form that shows the selected items; none before the first.
        virtual BookFormShortView* bookForm() const = 0;
        // Shows the selection in the form again (all: every selected item).
        virtual void p_editSelection(bool all) = 0;
    };
    // The pane's widgets: the one they show over (the popover's, the
    // panels' and the results view's parent, the alerts' window), the list
    // (its current row, repainted when an item changes; the popover's
    // bottom-edge anchor), the Options button (the editors' anchor) and the
    // wheel that turns while a look-up runs. They outlive the look-ups.
    struct Widgets {
        QWidget* pane = nullptr;
        ZNTCoreList* list = nullptr;
        ZNTContainerControl* optionsButton = nullptr;
        ZNTProgressWheel* wheel = nullptr;
    };

    // A child of widgets.pane, asking host and rows.
    ImportWebLookups(const Widgets& widgets, Host& host, ImportRowsCalls& rows);
    ~ImportWebLookups() override;

    // ---- Web searches
    // target 1 covers, 2 records; nothing while one runs or the form edits
    // several items.
    void p_webSearch(qint64 target, bool useIdentifiers);
    void p_webSearchCompleted(qint64 count);
    // Stops a running metadata search (a new selection).
    void abortSearch();
    // Closes the popover, stops the search and closes its view, and closes
    // the floating panels still open.
    void pp_cleanupResultsView();
    // The item's search words to the web-search plugin, in its language.
    void p_searchOnWeb();
    AppRemoteMDSearchTimer* TimerMDWebSearch();      // made at the first call
    // The runner of the web-search plugin (tests record the words).
    std::function<void(const QStringList& words, const QString& language)> webSearchRunner;
    // A record found on the web (the results view's target book, as it
    // took the record over) written into item: only the values it holds,
    // the identifiers merged, the sort title from the new title in the
    // item's language, a type code as its label.
    static void applyFoundRecord(DBResourceForImport& item, const ZNTEBookLib::ZNTEBook& record);

    // ---- Popover editors and floating panels
    // A new review in the popover (add), else the floating reviews panel
    // centred over the pane.
    void p_reviewEdit(bool add);
    // The item's citation data in the popover; conference mode for the types
    // "confproceeds" and "confpaper".
    void pp_editCitation();
    // content in the popover, anchored on a control: 10 taller than its
    // content, on the bottom edge for the list, else the left edge.
    void pp_showPopver(ZNTContainerControl* content, QWidget* anchor);
    // anchored on a container control: an icon button's rectangle in the
    // pane, top edge, the content's size; any other anchor shows nothing.
    void pp_showPopver(ZNTContainerControl* content, ZNTContainerControl* anchor);
    // Where the popover was last asked to show (tests): the rectangle in the
    // anchor's (or the pane's) coordinates, the edge, the content size.
    struct PopoverRequest {
        QWidget* anchor = nullptr;
        QRect rect;
        qint64 edge = -1;
        QSize contentSize;
        bool shown = false;
    };
    PopoverRequest lastPopoverRequest() const { return mLastPopover; }
    ZNTMacWindows::ZNTNSPopover* PopoverMac() const { return mPopoverMac; }
    const QList<QPointer<QWidget>>& floatingViews() const { return mmFloatingViewsRefs; }

    // ---- Posted edits: true when the notification is consumed (see above).
    bool applyPostedEdit(const QString& name, const QVariant& sender, const QVariant& data);

    // ---- Article metadata from a PDF page
    void p_analyzePDFMetadata();
    bool isAnalyzingArticle() const { return bool(mArticleRun); }
    // Ends a running analysis; nothing is applied.
    void pp_cancelArticleAnalysis();

Q_SIGNALS:
    // An analysis ended (applied: whether an item changed).
    void articleAnalysisEnded(bool applied);

private:
    struct ArticleRun;
    void pp_webSearchTimerAction();
    void pp_webSearchTimerCompleted(qint64 count);
    bool pp_isOwnPopoverEditor(const QVariant& sender) const;
    bool pp_applyEdit(const QString& name, const QVariant& sender, const QVariant& data);
    ZNTContainerControl* pp_newCitationForm(const QString& text, bool conference);
    void pp_storeChangedItem(const DBResourceForImportRef& item);
    void pp_parkInPopover(ZNTContainerControl* content);
    void pp_articleAnalysisEnded(const std::shared_ptr<ArticleRun>& run);
    static QStringList pp_webSearchTermsOf(const DBResourceForImport& item);

    const Widgets mWidgets;
    Host& mHost;
    ImportRowsCalls& mRows;
    std::unique_ptr<AppRemoteMDSearchTimer> mTimerMDWebSearch;
    ZNTMacWindows::ZNTNSPopover* mPopoverMac = nullptr;
    PopoverRequest mLastPopover;
    QList<QPointer<QWidget>> mmFloatingViewsRefs;
    std::shared_ptr<ArticleRun> mArticleRun;
};
