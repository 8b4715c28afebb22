// The library window's cards, panels and drag and drop, on real libraries:
// cards in the popover at their anchors, the floating panels centred and
// reused, books dragged out with copies of their files and dropped into
// another library, files and folders dropped to start imports.
#include "library/AppLibraryReaders.h"
#include "support/TestSupport.h"
#include "ui/shared/CitationStyles.h"
#include "ui/library/LibraryWindowSupport.h"

#include "core/Pair.h"
#include "core/gui/DialogService.h"
#include "database/records/AppDatabaseSettings.h"
#include "core/Variant.h"
#include "database/records/DBCollection.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBLocation.h"
#include "database/records/DBResource.h"
#include "library/AppDatabase.h"
#include "library/LibraryCollections.h"
#include "model/book/AppBookCollection.h"
#include "platform/gui/PopoverHost.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "platform/gui/ZNTContainerControl.h"
#include "ui/library/LibraryBookDrag.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryForms.h"
#include "ui/shared/FieldEditing.h"
#include "ui/shared/FloatingViews.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryReportView.h"
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/DuplicateBooksManaging.h"
#include "ui/shared/ReportView.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include "ui/library/BookListAccess.h"
#include "ui/library/LibraryBookJobs.h"
#include "ui/library/LibraryDropImport.h"

#include <gtest/gtest.h>

// Stand-ins for the panels' classes (the window knows them by class name).
namespace WindowCardsStandIns {

// findChild tells types apart by their meta object, so the Q_OBJECT here is what lets the tests
// find this panel below the window. The MEMBER property makes data writable by name through the
// property system, without a setter.
class BookSummaryDetachedView : public ZNTContainerControl {
    Q_OBJECT
    Q_PROPERTY(QVariant data MEMBER data)
public:
    // The width comes from PanelEditing::summaryWidth and the height stays 300, so the tests can
    // work out the centred position by hand.
    explicit BookSummaryDetachedView(int width) { setFixedSize(width, 300); }
    QVariant data;
};

// The size is fixed at 400 by 300, which centres at (300, 200) in a 1000 by 700 window. Its source
// is reached by name as a property, like the summary's data.
class BookReviewsEditorView : public ZNTContainerControl {
    Q_OBJECT
    Q_PROPERTY(QVariant source MEMBER source)
public:
    BookReviewsEditorView()
    {
        setFixedSize(400, 300);
        // The label is a child of the panel and goes with it. It is here so that a test can read
        // the text colour that showing the panel gives to its labels.
        label = new QLabel(QStringLiteral("Reviews"), this);
    }
    QVariant source;
    QLabel* label = nullptr;
};

} // namespace WindowCardsStandIns

namespace {

using WindowCardsStandIns::BookReviewsEditorView;
using WindowCardsStandIns::BookSummaryDetachedView;

namespace Drag = LibraryBookDrag;

// The panels' makers: the stand-ins above, the summary made with its item
// as the forms' maker does.
class PanelEditing final : public FieldEditing {
public:
    // install returns the maker it replaces, and the destructor puts that one back. Objects of
    // this class must therefore end in the reverse order of their making, and one must be alive
    // while a test asks for panels.
    PanelEditing() : mPrevious(FieldEditing::install(this)) {}
    ~PanelEditing() override { FieldEditing::install(mPrevious); }
    ZNTContainerControl* newReviewEditor(const DBReviewsRef&) override { return nullptr; }
    ZNTContainerControl* newReviewsPanel() override { return new BookReviewsEditorView; }
    ZNTContainerControl* newSummaryPanel(const QVariant& item) override
    {
        // Counts panels made, not requests: a reused panel leaves the number as it was, so a test
        // can tell reuse from a second panel.
        ++summariesMade;
        auto* panel = new BookSummaryDetachedView(summaryWidth);
        // The item is set before the panel is handed out, so a new summary already has its data
        // when findChild first sees it.
        panel->data = item;
        return panel;
    }
    ZNTContainerControl* newCollectionsEditor(const AppBookRef&) override { return nullptr; }
    ZNTContainerControl* newCitationDataForm(const QString&, bool) override { return nullptr; }
    // Read when a panel is made. A change has no effect on a summary that is already open, only on
    // the next new one.
    int summaryWidth = 400;
    int summariesMade = 0;

private:
    FieldEditing* mPrevious;
};

// The forms the window is asked for, noted in calls instead of shown.
class NotedForms final : public LibraryForms {
public:
    // Host and siblings are taken from the forms the window has now, so this must be built while
    // those still exist. The calls are kept by reference and must outlive this object.
    NotedForms(LibraryViewerWind* window, FloatingViews& views, QStringList& calls)
        : LibraryForms(window, views, window->forms().host(), window->forms().siblings()), mCalls(calls)
    {
    }
    void showCollectionForm(const QList<AppBookCollectionRef>& c, const QList<AppBookRef>&) override
    {
        // value(0) gives a null reference for an empty list, so a request without collections is
        // noted as "collectionForm()" instead of reading past the end.
        mCalls << QStringLiteral("collectionForm(%1)").arg(c.value(0) ? c.value(0)->collection()->title() : QString());
    }
    void showBookForm(const QList<AppBookRef>& books) override
    {
        mCalls << QStringLiteral("bookForm(%1)").arg(books.value(0) ? books.value(0)->label() : QString());
    }

private:
    QStringList& mCalls;
};

// The openings of a window: an import noted in calls, a drag's data copied to dragged.
class NotedOpenings final : public LibraryBookOpenings {
public:
    // Borrows the host of the window's present openings, so it has to be made before they are
    // replaced. Calls and dragged are references into the window's WindowNotes.
    NotedOpenings(LibraryViewerWind* window, QStringList& calls, std::unique_ptr<QMimeData>& dragged)
        : LibraryBookOpenings(window, window->bookOpenings().host())
        , mCalls(calls)
        , mDragged(dragged)
    {
    }
    void showImportPane(const AppDatabaseRef&, const ImportRequest& request, const QSize&) override
    {
        // get_if gives null when the request's source is not a FolderItem, and the name in the
        // note is then empty. A file a.epub with kind 0 is noted as "import(0,a.epub)".
        const FolderItem* source = std::get_if<FolderItem>(&request.source);
        mCalls << QStringLiteral("import(%1,%2)")
                      .arg(qint64(request.kind))
                      .arg(QFileInfo(source ? source->path() : QString()).fileName());
    }
    void startDrag(QDrag* drag) override
    {
        // A copy: the drag owns its data.
        mDragged = std::make_unique<QMimeData>();
        // The copy goes format by format, so what a test later drops on a window has the same
        // formats and bytes as the drag had. No drag loop is run: dragged is filled when startDrag
        // returns.
        for (const QString& type : drag->mimeData()->formats())
            mDragged->setData(type, drag->mimeData()->data(type));
        // Deleted later and not at once, because the caller that made the drag is still running.
        // The drag's own mime data goes with it, the copy stays.
        drag->deleteLater();
    }

private:
    QStringList& mCalls;
    std::unique_ptr<QMimeData>& mDragged;
};

// What a window noted instead of doing: the forms and imports asked for, a
// refused drop and the further items of a drop in calls, a drag's data in
// dragged. It outlives its window (the fixture keeps it).
struct WindowNotes {
    // Notes are in the order the requests came, so a test can compare the whole list and catch a
    // missing, extra or misplaced request.
    QStringList calls;
    std::unique_ptr<QMimeData> dragged;
};

// Records the pairs, and what had been posted when the sheet would open.
class RecordingDuplicates : public DuplicateBooksManaging {
public:
    explicit RecordingDuplicates(WindowShell* shell) : mShell(shell) {}
    void showDuplicates(const QList<Pair>& p, const AppDatabaseRef&, bool forced, QWidget*) override
    {
        pairs = p;
        forcedCopy = forced;
        // The count is taken inside the call, which is what proves the order: 1 here means
        // importBooks was posted before the sheet was asked for. A count read after the drop could
        // not tell which came first.
        importsBefore = mShell->count("importBooks");
    }
    QList<Pair> pairs;
    bool forcedCopy = false;
    // Stays -1 until showDuplicates is called, so "never asked" differs from "asked with no import
    // posted", which is 0.
    qsizetype importsBefore = -1;

private:
    WindowShell* mShell;
};

QByteArray readAll(const QString& path)
{
    return readFile(path);
}

// Tests make a library, open a window on it, fill the shelf themselves, then drive the window's
// parts. What would open a form, an import pane or a system drag lands in the window's notes
// instead, read through notesOf.
class WindowCards : public WindowShellFixture {
protected:
    // A library whose books have one file each under Books/<title>/, holding the title.
    AppDatabaseRef library(const QString& name, const QStringList& titles)
    {
        return libraryWithOneFileEach(root.path() + u'/' + name, titles, true);
    }
    // A window on db (none: a frame without library) noting into its notes.
    LibraryViewerWind* open(const AppDatabaseRef& db)
    {
        // The frame is made first and gets its library in a second step, so a null db leaves a
        // window without one.
        auto* window = new LibraryViewerWind(LibraryViewerWind::FrameOnly{});
        if (db)
            window->pp_initWithDB(db);
        // The notes are held by pointer, so their address stays the same when a later open makes
        // the vector grow. The references and lambdas below rely on that in tests with two
        // windows.
        WindowNotes& noted = *notes.emplace_back(std::make_unique<WindowNotes>());
        notesByWindow.insert(window, &noted);
        // The argument is built before the call replaces anything, so NotedForms can still read
        // the host and siblings of the forms it takes over from.
        window->testOnlySetForms(new NotedForms(window, window->floatingViews(), noted.calls));
        // A refused drop and the further items of a drop, noted.
        auto* drops = new DropsHostStandIn(*window);
        // The lambda outlives this method but captures only noted, which the fixture keeps, so a
        // beep that comes long after open still has a list to go to.
        drops->beeped = [&noted] { noted.calls << QStringLiteral("beep"); };
        drops->further = [&noted](const QList<FolderItem>& items) {
            noted.calls << QStringLiteral("further(%1)").arg(items.size());
        };
        window->testOnlySetBookOpenings(new NotedOpenings(window, noted.calls, noted.dragged));
        windows.append(window);
        // The tests' positions are worked out from this size. A panel of 400 by 300 is expected at
        // ((1000 - 400) / 2, (700 - 300) / 2) = (300, 200).
        window->setBounds(QRect(QPoint(0, 0), QSize(1000, 700)));
        window->show();
        // The layout may follow the resize with a delay. Anchors and centred panels measured
        // before the central widget has its full size would be off.
        EXPECT_TRUE(waitFor([&] { return window->centralWidget()->size() == QSize(1000, 700); }));
        // The first list's status line sweeps the floating views: let it come first.
        if (db)
            EXPECT_TRUE(waitFor([&] { return window->windowTitle().contains(QStringLiteral(" selected)")); }));
        return window;
    }
    // The shelf showing those books (the window's own list request is not awaited).
    static void fillShelf(LibraryViewerWind* window, const QList<AppBookRef>& books)
    {
        // Emptied first, so that books from the window's own list or from an earlier call do not
        // stay among the selected ones.
        window->controls().LibraryTeque->removeAll();
        // A list of AppBookRef does not convert to a list of ZNTViewableItemRef, so a new list is
        // built from the range, converting one pointer at a time.
        window->controls().LibraryTeque->addItem(QList<ZNTViewableItemRef>(books.begin(), books.end()));
    }
    // Asks the library at each call, so counts taken before and after a drop can differ. The books
    // come with basic detail only.
    static QList<AppBookRef> stored(const AppDatabaseRef& db) { return db->listOfBooks(BookDetail::Basic); }
    // The window must come from open: for another one value gives null, and that is dereferenced
    // here.
    WindowNotes& notesOf(const LibraryViewerWind* window) const { return *notesByWindow.value(window); }

    std::vector<std::unique_ptr<WindowNotes>> notes; // one a window opened, outliving it
    // These pointers own nothing, they point into notes. The window serves only as a key.
    QHash<const LibraryViewerWind*, WindowNotes*> notesByWindow;
};

} // namespace

TEST_F(WindowCards, CardsOpenAtTheirAnchorsOneAtATime)
{
    const AppDatabaseRef db = library(QStringLiteral("Cards"), {QStringLiteral("One"), QStringLiteral("Two")});
    LibraryViewerWind* window = open(db);
    ZNTMacWindows::ZNTNSPopover* popover = window->controls().PopoverMac;
    fillShelf(window, stored(db));
    ZNTShelfView* shelf = window->controls().LibraryTeque;
    // The box is looked up from a point inside the first cell, in the shelf's own coordinates. A
    // null box would mean no cell there, and the anchor checks below would be meaningless.
    const QRect cell = shelf->cellBoxForXY(shelf->cellRect(0, 0).center());
    ASSERT_FALSE(cell.isNull());

    // Both the book and the point belong to the first cell: the shelf was filled in the order
    // stored gives. The card is expected as soon as the call returns, so there is no wait.
    window->cards().showCard(objectVariant(stored(db).first()), cell.center());
    ASSERT_TRUE(popover->isShown());
    PopoverHost* host = popover->testOnlyHost();
    auto* first = qobject_cast<ReportView*>(host->pane());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(450, 270));
    EXPECT_EQ(popover->behavior(), ZNTMacWindows::ZNTNSPopover::NSPopoverBehaviorApplicationDefined);
    // The arrow points at the middle of the cell's lower or (flipped) upper edge.
    const QRect inWindow(shelf->mapTo(window->centralWidget(), cell.topLeft()), cell.size());
    // The tip is a global point and the cell a shelf rectangle. Both are brought into the central
    // widget's coordinates before they are compared.
    const QPoint tip = window->centralWidget()->mapFromGlobal(host->arrowTip());
    EXPECT_NEAR(tip.x(), inWindow.center().x(), 2);
    // Two pixels are allowed, which also covers that QRect::bottom() is top + height - 1, one less
    // than the true lower edge.
    EXPECT_TRUE(qAbs(tip.y() - inWindow.bottom()) <= 2 || qAbs(tip.y() - inWindow.top()) <= 2) << tip.y();

    // A second request leaves one card: the first is closed and goes.
    const QPointer<ReportView> gone(first);
    window->cards().showCard(QVariant(QStringLiteral("a plain text")), QPoint(100, 105));
    // A QPointer turns null only when its object is destroyed. Closing is not enough, so the
    // closed windows are deleted before gone is checked.
    deleteClosed();
    EXPECT_FALSE(gone);
    EXPECT_EQ(window->floatingViews().testOnlyEntries(), 1);
    ASSERT_TRUE(popover->isShown());
    // The kind of item decides how the card closes and where it sits: the book's card was
    // ApplicationDefined and above or below its cell, the text's is Semitransient and beside its
    // point.
    EXPECT_EQ(popover->behavior(), ZNTMacWindows::ZNTNSPopover::NSPopoverBehaviorSemitransient);
    const auto side = popover->testOnlyHost()->edge();
    EXPECT_TRUE(side == ZNTGUIUtilities::rectEdge::left || side == ZNTGUIUtilities::rectEdge::right);

    // The library's card shows this window's library.
    window->cards().showCard(objectVariant(db), QPoint(0, 0));
    auto* overview = qobject_cast<LibraryReportView*>(popover->testOnlyHost()->pane());
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->size(), QSize(510, 550));
    // Compares the shared pointers, so another object opened on the same folder would not pass.
    EXPECT_EQ(overview->source(), db);

    // Closing the popover sweeps the floating views (once: no second close from inside the first).
    popover->Close();
    deleteClosed();
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(window->floatingViews().testOnlyEntries(), 0);

    // No item, or a book away from every cell, shows nothing.
    window->cards().showCard(QVariant(), QPoint(1, 1));
    // The same book did get a card at its cell, so here the point makes the difference. The
    // popover was closed just before, and one check therefore covers both requests.
    window->cards().showCard(objectVariant(stored(db).first()), QPoint(-50, -50));
    EXPECT_FALSE(popover->isShown());
}

TEST_F(WindowCards, PanelsAreCentredAndReused)
{
    const AppDatabaseRef db = library(QStringLiteral("Panels"), {QStringLiteral("Only")});
    auto essays = std::make_shared<AppBookCollection>(QStringLiteral("Essays"));
    essays->setDescription(QStringLiteral("Short prose"));
    auto poems = std::make_shared<AppBookCollection>(QStringLiteral("Poems"));
    poems->setDescription(QStringLiteral("Verse"));
    auto empty = std::make_shared<AppBookCollection>(QStringLiteral("Empty"));
    // Only essays and poems have a description. The third is stored without one, which is what
    // later leads its request to the form instead of the summary.
    for (const auto& c : {essays, poems, empty})
        ASSERT_TRUE(LibraryCollections(*db).updateCollections(c));
    // Installed before the window opens, so the summaries and the reviews panel asked for below
    // come from here.
    PanelEditing editing;
    LibraryViewerWind* window = open(db);
    // Looked up anew at each call, since a panel can be swept and another made. Null means that no
    // summary exists.
    const auto summary = [&] { return window->findChild<BookSummaryDetachedView*>(); };
    // Gives an empty string when the variant holds no collection, so a wrong item fails a
    // comparison and does not crash the test.
    const auto titleOf = [](const QVariant& v) {
        const auto c = variantObject<AppBookCollection>(v);
        return c ? c->collection()->title() : QString();
    };

    // The request has the collection's record, while the panel ends up with an AppBookCollection.
    // That object is read in between, and so the panel has to be waited for.
    window->cards().showSummary(objectVariant(essays->collection()));
    ASSERT_TRUE(waitFor([&] { return summary() != nullptr; }));
    EXPECT_EQ(summary()->geometry(), QRect(300, 200, 400, 300));
    EXPECT_EQ(titleOf(summary()->data), QStringLiteral("Essays"));

    // A second collection reuses the summary.
    const QPointer<BookSummaryDetachedView> panel = summary();
    window->cards().showSummary(objectVariant(poems->collection()));
    // The QPointer is checked first: had the panel been replaced and not reused, it would be null,
    // and the wait would run out.
    ASSERT_TRUE(waitFor([&] { return panel && titleOf(panel->data) == QStringLiteral("Poems"); }));
    EXPECT_EQ(window->findChildren<BookSummaryDetachedView*>().size(), 1);

    // The reviews editor: the active book without data, reused with its labels white.
    const AppBookRef only = stored(db).first();
    fillShelf(window, {only});
    // Makes the only book the active one. The empty request that follows names no book, and this
    // is the one it must fall back on.
    window->controls().LibraryTeque->firstItem();
    window->cards().showReviewsEditor(QVariant());
    auto* editor = window->findChild<BookReviewsEditorView*>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->pos(), QPoint(300, 200));
    EXPECT_EQ(variantObject<AppBook>(editor->source), only);
    EXPECT_EQ(editor->label->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    // An item in the request goes before the active book: the source becomes the string although
    // the book is still active.
    window->cards().showReviewsEditor(QVariant(QStringLiteral("other")));
    EXPECT_EQ(window->findChildren<BookReviewsEditorView*>().size(), 1);
    EXPECT_EQ(editor->source, QVariant(QStringLiteral("other")));

    // Nothing to summarise: its form instead; a book record: the book form; anything else closes the summary.
    window->cards().showSummary(objectVariant(empty->collection()));
    // The note is made only after the collection was read and found without a description, hence
    // the wait.
    ASSERT_TRUE(waitFor([&] { return notesOf(window).calls.contains(QStringLiteral("collectionForm(Empty)")); }));
    window->cards().showSummary(objectVariant(only->resource()));
    ASSERT_TRUE(waitFor([&] { return notesOf(window).calls.contains(QStringLiteral("bookForm(Only)")); }));
    deleteClosed();
    EXPECT_FALSE(summary()) << "the book form's request swept the floating views";

    // An odd remainder shows the rounding: (1000 - 401) / 2 is 299.5, and the panel is expected at
    // 299. The width counts only because the earlier summary is gone and a new one must be made.
    editing.summaryWidth = 401;
    window->cards().showSummary(objectVariant(essays->collection()));
    ASSERT_TRUE(waitFor([&] { return summary() != nullptr; }));
    EXPECT_EQ(summary()->pos(), QPoint(299, 200));
    window->cards().showSummary(QVariant(QStringLiteral("nothing")));
    deleteClosed();
    EXPECT_FALSE(summary());
}

// The panels' items are read on a reader: only the newest request's answer
// is shown, and once the cards are released (the window closing) no answer
// and no card reaches the window.
TEST_F(WindowCards, OnlyTheNewestPanelReadAnswersAndNothingAfterRelease)
{
    const AppDatabaseRef db = library(QStringLiteral("Newest"), {QStringLiteral("Only")});
    auto essays = std::make_shared<AppBookCollection>(QStringLiteral("Essays"));
    essays->setDescription(QStringLiteral("Short prose"));
    auto poems = std::make_shared<AppBookCollection>(QStringLiteral("Poems"));
    poems->setDescription(QStringLiteral("Verse"));
    for (const auto& c : {essays, poems})
        ASSERT_TRUE(LibraryCollections(*db).updateCollections(c));
    PanelEditing editing;
    LibraryViewerWind* window = open(db);
    // Empty while there is no panel or its data is no collection, so it can be polled before the
    // first answer comes.
    const auto shownTitle = [&]() -> QString {
        auto* panel = window->findChild<BookSummaryDetachedView*>();
        const auto c = panel ? variantObject<AppBookCollection>(panel->data) : nullptr;
        return c ? c->collection()->title() : QString();
    };

    window->cards().showSummary(objectVariant(essays->collection()));
    // Asked without returning to the event loop, so the first answer cannot have been shown yet
    // when the second request is made.
    window->cards().showSummary(objectVariant(poems->collection()));
    ASSERT_TRUE(waitFor([&] { return shownTitle() == QStringLiteral("Poems"); }));
    // Both reads have ended and their answers landed.
    ASSERT_TRUE(window->cards().testOnlyReaders()->testOnlyWaitUntilIdle(30'000));
    // The readers being idle means only that the reads have ended; their answers may still be
    // queued. Without this step the next check could pass merely because the older answer had not
    // arrived.
    deliverQueued();
    EXPECT_EQ(shownTitle(), QStringLiteral("Poems")) << "the older read's answer was dropped";
    // One panel in all: the dropped answer did not make a summary that the newer one then took
    // over.
    EXPECT_EQ(editing.summariesMade, 1);

    // The open panel stays where it is. What must not happen any more is a change, so the checks
    // below still expect Poems after Essays is asked for.
    window->cards().release();
    window->cards().showSummary(objectVariant(essays->collection()));
    ASSERT_TRUE(window->cards().testOnlyReaders()->testOnlyWaitUntilIdle(30'000));
    deliverQueued();                                 // a read asked after the release has answered by now
    EXPECT_EQ(shownTitle(), QStringLiteral("Poems"));
    window->cards().showCard(objectVariant(db), QPoint(0, 0));
    EXPECT_FALSE(window->controls().PopoverMac->isShown());
}

TEST_F(WindowCards, BooksDraggedOutAndDroppedIntoAnotherLibrary)
{
    // "Known" is in both libraries, the other two only in this one. One drop thus takes both ways:
    // two books to store and one pair for the duplicates sheet.
    const AppDatabaseRef from = library(QStringLiteral("From"), {QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                                                 QStringLiteral("Known")});
    const AppDatabaseRef into = library(QStringLiteral("Into"), {QStringLiteral("Known")});
    LibraryViewerWind* source = open(from);
    LibraryViewerWind* target = open(into);
    // Takes the fixture's shell to count the posted importBooks at the moment the sheet is asked
    // for.
    RecordingDuplicates duplicates(shell.get());
    DuplicateBooksManaging* before = DuplicateBooksManaging::install(&duplicates);

    fillShelf(source, stored(from));
    source->controls().LibraryTeque->selectAll();
    source->bookEvents().dragOut(QRect(), QImage(), nullptr);
    ASSERT_TRUE(notesOf(source).dragged);
    const QList<QUrl> urls = notesOf(source).dragged->urls();
    ASSERT_EQ(urls.size(), 3);
    // A book's file holds its title and is named after it, so the content must equal the base
    // name: Alpha.epub holds "Alpha". A mixed-up or empty copy would show.
    for (const QUrl& url : urls)
        EXPECT_EQ(readAll(url.toLocalFile()), QFileInfo(url.toLocalFile()).completeBaseName().toUtf8());

    // Back on its own library: one beep, nothing stored.
    source->dropImport().drop(notesOf(source).dragged.get(), false);
    ASSERT_TRUE(waitFor([&] { return notesOf(source).calls.contains(QStringLiteral("beep")); }));
    EXPECT_EQ(stored(from).size(), 3);

    // Into the other library: two new books stored with copies under its folder, the known one to the sheet.
    target->dropImport().drop(notesOf(source).dragged.get(), false);
    // The sheet is the last step of the drop, so once its pairs are there the import has been
    // posted and can be counted without another wait.
    ASSERT_TRUE(waitFor([&] { return !duplicates.pairs.isEmpty(); }));
    EXPECT_EQ(shell->count("importBooks"), 1);
    EXPECT_EQ(duplicates.importsBefore, 1) << "importBooks comes before the duplicates sheet";
    EXPECT_TRUE(duplicates.forcedCopy);
    ASSERT_EQ(duplicates.pairs.size(), 1);
    EXPECT_EQ(variantObject<AppBook>(duplicates.pairs.first().left)->label(), QStringLiteral("Known"));
    const QList<AppBookRef> now = stored(into);
    // One book was there and two were stored: 1 + 2 = 3. The known one is not added a second time.
    EXPECT_EQ(now.size(), 3);
    for (const AppBookRef& book : now) {
        // The list has basic detail only, so the fuller record is fetched before the book is asked
        // for its file.
        const AppBookRef full = AppBook::bookExtendedInfo(book);
        const FolderItem file = full->firstAvailableFile();
        SCOPED_TRACE(full->label().toStdString());
        ASSERT_FALSE(file.isNull());
        // The slash ends the folder's name, so a neighbour whose name merely begins with the same
        // letters does not pass as this library's folder.
        EXPECT_TRUE(file.path().startsWith(into->rootFolder().path() + u'/'));
        EXPECT_EQ(readAll(file.path()), full->label().toUtf8());
    }
    EXPECT_FALSE(notesOf(target).calls.contains(QStringLiteral("beep")));

    // Dropped a second time: the library holds those uids now; beep, nothing more stored.
    duplicates.pairs.clear();
    target->dropImport().drop(notesOf(source).dragged.get(), false);
    ASSERT_TRUE(waitFor([&] { return notesOf(target).calls.contains(QStringLiteral("beep")); }));
    EXPECT_EQ(stored(into).size(), 3);

    // A selection without files starts no drag.
    const AppDatabaseRef bare = library(QStringLiteral("Bare"), {});
    QList<AppBookRef> none{memoryBook(QStringLiteral("No file"))};
    ASSERT_EQ(bare->updateBooks(none).size(), 1);
    fillShelf(source, stored(bare));
    source->controls().LibraryTeque->selectAll();
    // The data of the first drag is still in the notes. Unless it is emptied here, the last check
    // could not tell that no new drag began.
    notesOf(source).dragged.reset();
    source->bookEvents().dragOut(QRect(), QImage(), nullptr);
    EXPECT_FALSE(notesOf(source).dragged);
    DuplicateBooksManaging::install(before);
}

// The list drags out what the shelf does: the selected rows' books, top to
// bottom, whichever selected row the drag began on.
TEST_F(WindowCards, TheListDragsItsSelectedBooksOutAsTheShelfDoes)
{
    const AppDatabaseRef db = library(QStringLiteral("Rows"), {QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                                               QStringLiteral("Gamma")});
    LibraryViewerWind* window = open(db);
    window->menuHandlers().run(QStringLiteral("ViewAsListItem"));
    ListBooks* list = window->controls().ListResources;
    ASSERT_TRUE(waitFor([&] { return list->isVisible() && list->count() == 3; }));
    // The list's own sorting decides the rows, so they are looked up by title and not assumed.
    QHash<QString, qint64> rowOf;
    for (qint64 row = 0; row < list->count(); ++row)
        rowOf.insert(std::dynamic_pointer_cast<AppBook>(list->items().at(row))->label(), row);
    list->clearSelection();
    list->setSelected(rowOf.value(QStringLiteral("Alpha")), true);
    list->setSelected(rowOf.value(QStringLiteral("Gamma")), true);
    // The press goes on the lower of the two selected rows. If the drag put the pressed row first,
    // the order of the names would give it away.
    const qint64 pressed = std::max(rowOf.value(QStringLiteral("Alpha")), rowOf.value(QStringLiteral("Gamma")));
    const QPoint at = list->visualRect(list->model()->index(int(pressed), 0)).center();

    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    // A short move and then a long one, as a hand would do it. The second is well beyond the
    // distance at which a press becomes a drag.
    QTest::mouseMove(list->viewport(), at + QPoint(4, 2));
    QTest::mouseMove(list->viewport(), at + QPoint(60, 30));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at + QPoint(60, 30));
    ASSERT_TRUE(notesOf(window).dragged) << "the window's drag started";
    QStringList names;
    for (const QUrl& url : notesOf(window).dragged->urls())
        names.append(QFileInfo(url.toLocalFile()).fileName());
    QStringList expected{QStringLiteral("Alpha.epub"), QStringLiteral("Gamma.epub")};
    // Top to bottom is expected, so the pair is turned round when the list shows Gamma above
    // Alpha. Beta lies unselected and must not appear.
    if (rowOf.value(QStringLiteral("Gamma")) < rowOf.value(QStringLiteral("Alpha")))
        std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    const std::optional<QStringList> texts = Drag::readTexts(notesOf(window).dragged.get());
    // An empty optional means that the data has no book texts at all, which is not the same as an
    // empty list. Two are expected, one for each selected book.
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->size(), 2);
}

TEST_F(WindowCards, FileManagerDropsStartImports)
{
    LibraryViewerWind* window = open(library(QStringLiteral("Files"), {}));
    QTemporaryDir place;
    // Writes the file and then gives its URL, so the files named through it exist before the first
    // drop. gone.epub is named without it and is never written.
    const auto file = [&](const QString& relative) {
        writeFile(place.path() + u'/' + relative, QByteArray("x"));
        return QUrl::fromLocalFile(place.path() + u'/' + relative);
    };
    QDir().mkpath(place.path() + QStringLiteral("/My CALIBRE Library"));
    // The drop is the folder Alice, which holds a package of the same name. The import is expected
    // on the folder above, so the note has the temporary folder's name and not "Alice".
    QDir().mkpath(place.path() + QStringLiteral("/Alice/Alice.fvbook"));
    struct Row {
        const char* why;
        QList<QUrl> urls;
        QStringList calls;
    };
    // The first usable item opens the pane and the rest are counted as further: three files give 3
    // - 1 = 2. With the first of three gone, d.epub opens the pane and 1 is left. The file
    // calibre.epub shows that the name alone does not make a calibre import.
    const Row rows[] = {
        {"a calibre folder", {QUrl::fromLocalFile(place.path() + QStringLiteral("/My CALIBRE Library"))},
         {QStringLiteral("import(1,My CALIBRE Library)")}},
        {"a package's folder: its parent's packages", {QUrl::fromLocalFile(place.path() + QStringLiteral("/Alice"))},
         {QStringLiteral("import(8,%1)").arg(QFileInfo(place.path()).fileName())}},
        {"a file", {file(QStringLiteral("calibre.epub"))}, {QStringLiteral("import(0,calibre.epub)")}},
        {"three files in one pane",
         {file(QStringLiteral("a.epub")), file(QStringLiteral("b.pdf")), file(QStringLiteral("c.mobi"))},
         {QStringLiteral("import(0,a.epub)"), QStringLiteral("further(2)")}},
        {"an http URL is refused", {QUrl(QStringLiteral("http://example.invalid/x.epub"))}, {QStringLiteral("beep")}},
        {"a gone first file: the next one opens the pane",
         {QUrl::fromLocalFile(place.path() + QStringLiteral("/gone.epub")), file(QStringLiteral("d.epub")),
          file(QStringLiteral("e.epub"))},
         {QStringLiteral("import(0,d.epub)"), QStringLiteral("further(1)")}},
        {"only gone files", {QUrl::fromLocalFile(place.path() + QStringLiteral("/gone.epub"))}, {QStringLiteral("beep")}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The rows share one window, so notes of the row before would otherwise count for this
        // one.
        notesOf(window).calls.clear();
        QMimeData data;
        data.setUrls(r.urls);
        window->dropImport().drop(&data, true);
        // Compared as soon as drop returns, and as a whole list: an extra beep or a second pane
        // fails the row too.
        EXPECT_EQ(notesOf(window).calls, r.calls);
    }
}


namespace {

// Answers the save dialog with a path and records the alerts.
class RecordingDialogs : public DialogService {
public:
    void showAlert(const Alert& alert) override { alerts << alert.message; }
    QStringList chooseFiles(const FileRequest& request) override
    {
        suggested << request.suggestedName;
        // An empty saveTo answers as a cancelled dialog does, with no file. The suggested name is
        // recorded before that in either case.
        return saveTo.isEmpty() ? QStringList() : QStringList{saveTo};
    }
    QStringList alerts;
    QStringList suggested;
    QString saveTo;
};

} // namespace

TEST_F(WindowCards, ReferencesGoToAFileOrTheClipboardAndFailuresAreShown)
{
    QTemporaryDir place;
    const QString engine = place.path() + QStringLiteral("/FolvaneCitationEngine");
    // Writing the script again at the same path changes what the engine does from then on, while
    // the environment variable stays as it is. The permissions are set after each write, as the
    // file must be executable to be run.
    const auto writeEngine = [&](const QByteArray& body) {
        writeFile(engine, QByteArray("#!/bin/sh\n") + body);
        QFile::setPermissions(engine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    ScopedEnv engineVariable("FOLVANE_CITATION_ENGINE", engine.toUtf8());
    // Base64 has no quotes, angle brackets or backslashes, so the RTF passes unchanged through the
    // shell's quotes and the XML around it. Its plain text is "Ref", which the later checks look
    // for.
    const QByteArray reference = QByteArray("{\\rtf1\\ansi Ref}").toBase64();
    writeEngine("echo '<refs><cit>" + reference + "</cit></refs>'\n");
    auto dialogs = std::make_shared<RecordingDialogs>();
    const auto before = DialogService::install(dialogs);

    const AppDatabaseRef db = library(QStringLiteral("Work"), {QStringLiteral("A"), QStringLiteral("B")});
    // The first part of the suggested file name is this name: "Work" and the style "apa" give
    // "Work - apa.rtf".
    db->dbSettings()->setCustomName(QStringLiteral("Work"));
    LibraryViewerWind* window = open(db);
    fillShelf(window, stored(db));
    window->controls().LibraryTeque->selectAll();

    // Named by the library and the style as the menu names it; the
    // identifier while the styles are not listed.
    dialogs->saveTo = place.path() + QStringLiteral("/Work.apa.rtf");
    // Styles read earlier would give the request a name. This engine prints references whatever it
    // is asked, so there is no list and the identifier itself goes into the file name.
    CitationStyles::shared().testOnlyReset();
    window->bookJobs().references(BookListAccess::books(window->controls().LibraryTeque->itemsSelected()), QVariant(QStringLiteral("apa")));
    EXPECT_EQ(dialogs->suggested, QStringList{QStringLiteral("Work - apa.rtf")});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dialogs->saveTo); }));
    // The next request saves to the same path. Were the file left there, the wait for it would end
    // at once and prove nothing.
    QFile::remove(dialogs->saveTo);
    // With -l the script now lists one style, its identifier and name parted by a tab, and leaves.
    // Any other call falls through to the references, so one script serves both uses.
    writeEngine("if [ \"$1\" = -l ]; then printf 'identifier:x.apaStyle\\tname:APA\\n'; exit 0; fi\n"
                "echo '<refs><cit>" + reference + "</cit></refs>'\n");
    CitationStyles::shared().testOnlyReset();
    bool listed = false;
    CitationStyles::shared().whenListed(window, [&](const QList<CitationStyle>&) { listed = true; });
    // The listing answers later through the callback. Asking for references before that would
    // again suggest the identifier and not "APA".
    ASSERT_TRUE(waitFor([&] { return listed; }));
    dialogs->suggested.clear();
    window->bookJobs().references(BookListAccess::books(window->controls().LibraryTeque->itemsSelected()),
                                  QVariant(QStringLiteral("x.apaStyle")));
    EXPECT_EQ(dialogs->suggested, QStringList{QStringLiteral("Work - APA.rtf")});
    // The styles are dropped while the request is under way. The file must still be written, so
    // the job may not depend on the list after it has begun.
    CitationStyles::shared().testOnlyReset();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dialogs->saveTo); }));
    EXPECT_TRUE(readAll(dialogs->saveTo).contains("Ref"));

    // Alt: the clipboard, as RTF and as plain text; no dialog.
    dialogs->suggested.clear();
    // Emptied so that the wait below can end only with what this request puts there.
    QGuiApplication::clipboard()->clear();
    window->bookJobs().references(BookListAccess::books(window->controls().LibraryTeque->itemsSelected()), QVariant::fromValue(Pair(QStringLiteral("apa"), true)));
    ASSERT_TRUE(waitFor([&] {
        // Asked for anew at each try, because the clipboard's data object can be replaced when its
        // content changes and an older pointer would then be of no use.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasFormat(QStringLiteral("text/rtf"));
    }));
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(clip->hasFormat(QStringLiteral("application/rtf")));
    EXPECT_TRUE(clip->text().contains(QStringLiteral("Ref")));
    EXPECT_TRUE(dialogs->suggested.isEmpty());

    // An engine that fails: shown, nothing written.
    writeEngine("exit 3\n");
    // A path not used before: Work.apa.rtf already exists from the earlier request and could not
    // show that nothing was written.
    dialogs->saveTo = place.path() + QStringLiteral("/Failed.rtf");
    window->bookJobs().references(BookListAccess::books(window->controls().LibraryTeque->itemsSelected()), QVariant(QStringLiteral("apa")));
    // The alert marks the end of the failed run, so the file is looked for only after the engine
    // has had its chance to write it.
    ASSERT_TRUE(waitFor([&] { return !dialogs->alerts.isEmpty(); }));
    EXPECT_FALSE(QFile::exists(dialogs->saveTo));
    DialogService::install(before);
}

#include "LibraryWindowCardsTest.moc"
