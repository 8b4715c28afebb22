// The library window's web look-ups, buying and mail on real libraries, with
// recording stand-ins for the identifier view, the search timer and the mail
// sheet; and the start placard of an empty library.
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "ui/library/LibraryWindowSupport.h"

#include "core/FileAccessWatch.h"
#include "core/Pair.h"
#include "core/gui/DialogService.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBLocation.h"
#include "database/records/DBResource.h"
#include "services/import/AppImportJob.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookDrag.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/LibraryLookups.h"
#include "ui/library/ListBooks.h"
#include "ui/library/NewLibraryStartView.h"
#include "model/book/AppBookContributor.h"
#include "ui/shared/MailSheets.h"
#include "ui/shared/MetadataForms.h"
#include "ui/shared/MenuItem.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "ui/shared/WebMetadataSearching.h"

#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHash>
#include <QMimeData>
#include <QSlider>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The search timer's stand-in: records the searches; a search "runs" until
// the test completes it.
class RecordingTimer : public RemoteMDSearchTimer {
public:
    bool isRunning() const override { return running; }
    // A request made while a search runs is dropped without an entry in searches, so a test tells
    // a dropped request from an accepted one by that list alone.
    void search(const QList<Pair>& identifiers) override
    {
        if (running)
            return;
        QStringList pairs;
        // Each pair becomes left=right and the pairs keep their order: ISBN with "978 0" and ISBN
        // with "12&3" are noted as "ids(ISBN=978 0,ISBN=12&3)". An empty list gives "ids()".
        for (const Pair& pair : identifiers)
            pairs << pair.left.toString() + u'=' + pair.right.toString();
        searches << QStringLiteral("ids(%1)").arg(pairs.join(u','));
        // Identifier searches set a fixed target, while the overload below keeps the one its
        // caller passes, so lastSearchTarget() differs between an identifier search (2) and the
        // buying rows (7).
        target = 2;
        // With starts false the request is still noted in searches but isRunning() stays false
        // afterwards. That is how a test plays a search that was asked for and never got going.
        running = starts;
    }
    void search(qint64 t, const AppBookRef& book, bool flag) override
    {
        if (running)
            return;
        // A null book is noted with an empty label, and the flag prints as 1 or 0: target 7 for
        // Dune with true reads "target 7(Dune,1)".
        searches << QStringLiteral("target %1(%2,%3)").arg(t).arg(book ? book->label() : QString()).arg(flag);
        target = t;
        running = starts;
    }
    qint64 lastSearchTarget() const override { return target; }
    QList<ZNTEBookLib::ZNTEBookRef> booksFound() const override { return found; }
    QString unreachableReason() const override { return unreachable; }
    // Goes into the same list as the searches, so a test that reads searches afterwards has to
    // take the "results" entry out first.
    void displayModalResultsView() override { searches << QStringLiteral("results"); }

    // Ends the search by hand and runs the completion handler before returning, so a test can
    // check the outcome on the next line. The count is passed as given and is not compared with
    // found: a buying row completes with 3 while found is empty.
    void complete(qint64 count)
    {
        // Cleared before the handler runs, so code called from the handler sees the search as
        // ended and a new search started there would not be dropped.
        running = false;
        completedHandler(count);
    }

    bool starts = true;                              // false: a search that never gets going
    bool running = false;
    qint64 target = 0;
    QStringList searches;
    // Filled by the test before complete(), because the handler runs inside that call and would
    // otherwise read the records of the search before.
    QList<ZNTEBookLib::ZNTEBookRef> found;
    QString unreachable;                             // why no service was reached
};

class RecordingSearching : public WebMetadataSearching {
public:
    // Notes the kind as its number and whether the library is expectedLibrary. A test that checks
    // this note sets expectedLibrary first; left null, a real library is noted as "another".
    QWidget* newIdentifiersView(IdentifierKind kind, const AppDatabaseRef& library) override
    {
        views << QStringLiteral("identifiers(%1,%2)")
                     .arg(qint64(kind))
                     .arg(library == expectedLibrary ? QStringLiteral("this library") : QStringLiteral("another"));
        auto* view = new QWidget;
        // A size of its own for the view, so that the test can check that the sheet around it
        // takes the same 500 by 320.
        view->resize(500, 320);
        return view;
    }
    std::unique_ptr<RemoteMDSearchTimer> newSearchTimer() override
    {
        auto made = std::make_unique<RecordingTimer>();
        // The caller owns the timer; this plain pointer is kept so that the test can drive it. It
        // points at the timer made last and is valid while that timer's owner keeps it.
        timer = made.get();
        return made;
    }
    AppDatabaseRef expectedLibrary;
    QStringList views;
    RecordingTimer* timer = nullptr;
};

// The mail sheet's stand-in: what each view was made with (the files it
// names are the test's own look at the disk, not the window's).
class RecordingMail : public MailSheets {
public:
    QWidget* newSendMailView(const AppBookRef& book) override
    {
        // Named, so that it lives to the end of the function and covers the file look-ups in the
        // text below. An unnamed temporary would end at its own semicolon.
        const FileAccessWatch::Allowance testsOwnLook;
        // The note shows three things at once: which book, which file and how fully it was read,
        // as in "one(Alpha Alpha.epub full)". A null book gives "one()" without touching a file.
        made << (book ? QStringLiteral("one(%1 %2 %3)")
                            .arg(book->label(), QFileInfo(book->firstAvailableFile().path()).fileName())
                            .arg(book->isBasic() ? QStringLiteral("basic") : QStringLiteral("full"))
                      : QStringLiteral("one()"));
        return new QWidget;
    }
    // Marks just the basic forms, so an entry without a suffix states that the book was read in
    // full. The titles keep the order of the list, and an empty list gives "list()".
    QWidget* newSendMailView(const QList<AppBookRef>& books) override
    {
        const FileAccessWatch::Allowance testsOwnLook;
        QStringList titles;
        for (const AppBookRef& book : books)
            titles << book->label() + u' ' + QFileInfo(book->firstAvailableFile().path()).fileName()
                          + (book->isBasic() ? QStringLiteral(" basic") : QString());
        made << QStringLiteral("list(%1)").arg(titles.join(u','));
        return new QWidget;
    }
    QStringList made;
};

// The shell's form windows: a dialog over the parent holding the view.
class SheetShell : public WindowShell {
public:
    using WindowShell::WindowShell;
    // Returns the dialog unshown and without a modality. Whatever a test finds on lastSheet about
    // visibility or modality was therefore set by the code that asked for the form.
    QDialog* windowFormCreate(const QString& title, QWidget* view, const QColor& colour, QWidget* parent) override
    {
        forms << QStringLiteral("form(%1,%2)").arg(colour.name(), parent ? QStringLiteral("over") : QStringLiteral("alone"));
        titles << title;
        auto* sheet = new QDialog(parent);
        // The dialog becomes the view's parent and deletes it with itself.
        view->setParent(sheet);
        lastSheet = sheet;
        return sheet;
    }
    QStringList forms;
    QStringList titles;
    // Turns null when the dialog is deleted, so asserting it proves that a dialog is still there
    // before its properties are read.
    QPointer<QDialog> lastSheet;
};

// Returns at once instead of opening a dialog, so no test blocks on an alert. Message and
// explanation go to two lists with the same index; a test that compares both clears both.
class RecordingDialogs : public DialogService {
public:
    void showAlert(const Alert& alert) override
    {
        // An alert that names a window gets a suffix, so an exact match with the bare message also
        // proves that no window was named.
        alerts << alert.message + (alert.window ? " (window)" : "");
        explanations << alert.explanation;
    }
    QStringList alerts;
    QStringList explanations;
};

// The fixture is the look-ups' openings where a test notes what they hand the import.
class WindowLookups : public ::testing::Test, public LibraryBookOpeningsCalls {
protected:
    // Notes the kind as a number, as in "import(10)", and keeps the records for a closer look. The
    // request has to carry records: std::get throws if its source holds another alternative.
    void beginImport(const ImportRequest& request) override
    {
        calls << QStringLiteral("import(%1)").arg(qint64(request.kind));
        imported = std::get<ImportRequest::Records>(request.source);
    }
    // Empty, so reading or dragging a book through these openings leaves no entry in calls.
    void read(const AppBookRef&) override {}
    void startDrag(QDrag*) override {}
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Set before the shell is made, with the same directory the shell gets, so that
        // configuration looked up through this variable lands in the temporary directory and goes
        // with it.
        config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
        shell = std::make_unique<SheetShell>(root.path() + QStringLiteral("/config"));
        // The shell and the dialog service in place before are kept here and put back in TearDown,
        // so one test's recorders do not reach into the next.
        previousShell = AppShell::install(shell.get());
        dialogs = std::make_shared<RecordingDialogs>();
        previousDialogs = DialogService::install(dialogs);
        // Windows larger than the offscreen platform's own screen.
        ScreenFit::testOnlySetAvailableArea(QRect(0, 0, 1920, 1080));
    }
    void TearDown() override
    {
        ScreenFit::testOnlySetAvailableArea(std::nullopt);
        // The windows go first, while the shell and the dialogs they may still call are installed.
        // A window that a test already closed or deleted has a null pointer here, and deleting
        // null does nothing.
        for (const QPointer<LibraryViewerWind>& w : windows)
            delete w.data();
        deleteClosed();
        WebMetadataSearching::install(nullptr);
        MailSheets::install(nullptr);
        DialogService::install(previousDialogs);
        AppShell::install(previousShell);
        // Destroyed after the previous shell is back in place, so the installed pointer does not
        // refer to a deleted object.
        shell.reset();
    }
    // A library whose books have one file each, Books/<title>/<title>.epub.
    AppDatabaseRef library(const QString& name, const QStringList& titles)
    {
        // The name is the directory under root, so two libraries in one test need different names.
        return libraryWithOneFileEach(root.path() + u'/' + name, titles, false);
    }
    LibraryViewerWind* open(const AppDatabaseRef& db)
    {
        auto* window = new LibraryViewerWind(db);
        // The import a drop starts, noted.
        (new DropsHostStandIn(*window))->begin = [this, window](const ImportRequest& request) {
            // A drop's request carries a path, unlike the records that beginImport() expects;
            // std::get throws for another kind of source.
            const FolderItem source = std::get<FolderItem>(request.source);
            // The window's address serves as a key and is not followed, so the entry can still be
            // looked up after the window is gone, as the last test does.
            drops[window] << QStringLiteral("dropped(%1)").arg(QFileInfo(source.path()).fileName());
        };
        windows.append(window);
        // The bounds are those of the content: the wait below expects the central widget itself to
        // reach 1000 by 700.
        window->setBounds(QRect(QPoint(0, 0), QSize(1000, 700)));
        window->show();
        EXPECT_TRUE(waitFor([&] { return window->centralWidget()->size() == QSize(1000, 700); }));
        // The selection count in the title is the sign that the window has got past its opening
        // work. Checks of the shelf made earlier could meet a window that is still changing.
        EXPECT_TRUE(waitFor([&] { return window->windowTitle().contains(QStringLiteral(" selected)")); }));
        return window;
    }
    // The shelf showing the library's books, a basic form each (as a list request gives them).
    static QList<AppBookRef> fillShelf(LibraryViewerWind* window, const AppDatabaseRef& db)
    {
        // Basic on purpose: the mail test can then see that the books handed to the sheet were
        // read again in full and were not simply taken from the shelf.
        const QList<AppBookRef> books = db->listOfBooks(BookDetail::Basic);
        // Emptied first, so that positions in the returned list are also positions on the shelf.
        // Selections made through indexOf() depend on this.
        window->controls().LibraryTeque->removeAll();
        // Built from iterators because a list of book references does not convert by itself to a
        // list of the item references the shelf takes.
        window->controls().LibraryTeque->addItem(QList<ZNTViewableItemRef>(books.begin(), books.end()));
        return books;
    }
    // Gives the first match, or -1 if no label is equal. Titles are looked up because the database
    // decides the order of the list, which need not be the order in which a test named them.
    static qint64 indexOf(const QList<AppBookRef>& books, const char* title)
    {
        for (qsizetype i = 0; i < books.size(); ++i)
            if (books.at(i)->label() == QLatin1String(title))
                return i;
        return -1;
    }
    // The window's menu command of entry, as the menu bar reaches it.
    static bool command(LibraryViewerWind* window, const char* entry)
    {
        return window->menuHandlers().run(QString::fromLatin1(entry));
    }
    // What the look-ups hand the import, noted in calls and imported
    // (beginImport): look-ups whose openings are the fixture take the window's place.
    void noteImports(LibraryViewerWind* window)
    {
        // Called right after open() and before a search: the search timer is reached through the
        // look-ups, so swapping them later would leave a running search with the old ones.
        window->testOnlySetLookups(new LibraryLookups(window, window->floatingViews(), {*this}));
    }
    // Packs the numbers the way the notification carries them, as a variant holding a list of Pair
    // variants. Text is kept as typed, spaces and signs included.
    static QVariant identifiers(const QStringList& isbns)
    {
        QVariantList pairs;
        for (const QString& isbn : isbns)
            pairs.append(QVariant::fromValue(Pair(QStringLiteral("ISBN"), isbn)));
        return pairs;
    }

    // Declared first and so destroyed last: the directory is removed after the other members are
    // gone.
    QTemporaryDir root;
    std::unique_ptr<ScopedEnv> config;
    std::unique_ptr<SheetShell> shell;
    AppShell* previousShell = nullptr;
    std::shared_ptr<RecordingDialogs> dialogs;
    std::shared_ptr<DialogService> previousDialogs;
    QList<QPointer<LibraryViewerWind>> windows;
    QStringList calls;
    // Replaced by each noted import and not cleared between table rows, so it still holds the last
    // import's records after rows that import nothing.
    ImportRequest::Records imported;
    QHash<const LibraryViewerWind*, QStringList> drops; // the imports each window's drops started
};

// The tables shorten this text to "Sorry", which the checks expand again.
const QString kNoneFound = QStringLiteral("Sorry, no item with the specified characteristics has been found!");

} // namespace

TEST_F(WindowLookups, CommandsReachTheSearchAndItsEndReachesTheResult)
{
    RecordingSearching searching;
    WebMetadataSearching::install(&searching);
    const AppDatabaseRef db = library(QStringLiteral("Work"), {QStringLiteral("Dune")});
    searching.expectedLibrary = db;
    LibraryViewerWind* window = open(db);
    noteImports(window);
    const AppBookRef dune = fillShelf(window, db).first();

    // The identifier sheet: the view for ISBN (1) and this library, in a sheet of its size over the window.
    EXPECT_TRUE(command(window, "FileAddBookByISBN"));
    EXPECT_EQ(searching.views, QStringList{QStringLiteral("identifiers(1,this library)")});
    auto* sheet = window->findChild<PanelUtilsSheetWind*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->size(), QSize(500, 320));
    // Closed before the rows begin, so the window-modal sheet does not stay open over the window
    // while searches run.
    sheet->close();
    deleteClosed();

    struct Row {
        const char* why;
        // Kept as a function because each row asks the same window anew; the searches share one
        // window and its look-ups.
        std::function<void()> request;
        const char* search;
        qint64 found;
        QList<ZNTEBookLib::ZNTEBookRef> records;
        QStringList then;                            // the window's calls afterwards
        const char* alert;                           // none: no alert
        bool results;                                // the results window shown
        // Also expected as the alert's explanation, so rows that leave it empty check that a plain
        // "none found" alert explains nothing.
        const char* unreachable = "";                // the timer's reason: no service reached
    };
    const auto record = [](const char* title) {
        auto book = std::make_shared<ZNTEBookLib::ZNTEBook>();
        book->setTitle(QString::fromLatin1(title));
        return book;
    };
    // Posted through the shell's centre with the library as sender, not handed to the window
    // directly, so the window's registration for the notification is tested as well.
    const auto byIdentifiers = [&] {
        shell->centre.notify(QStringLiteral("searcBooksByIDs"), objectVariant(db),
                             identifiers({QStringLiteral("978 0"), QStringLiteral("12&3")}));
    };
    const auto buy = [&] { window->lookups().searchOffersToBuy(dune); };
    // The rows cross the two kinds of search with three ends: something found, nothing found, and
    // nothing found with a reason. A count of 0 with a reason gives the "could not be reached"
    // alert; without one it gives the "Sorry" alert. A find opens the import for identifiers and
    // the results window for buying.
    const Row rows[] = {
        {"books found by identifier open the import", byIdentifiers, "ids(ISBN=978 0,ISBN=12&3)", 2,
         {record("A"), record("B")}, {QStringLiteral("import(10)")}, nullptr, false},
        {"no book found by identifier", byIdentifiers, "ids(ISBN=978 0,ISBN=12&3)", 0, {}, {}, "Sorry", false},
        {"no service reached by identifier: said so, with the reason", byIdentifiers, "ids(ISBN=978 0,ISBN=12&3)", 0, {}, {},
         "The services could not be reached.", false, "The service did not answer in time."},
        {"offers to buy found", buy, "target 7(Dune,1)", 3, {}, {}, nullptr, true},
        {"no offer to buy", buy, "target 7(Dune,1)", 0, {}, {}, "Sorry", false},
        {"no store reached for offers to buy", buy, "target 7(Dune,1)", 0, {}, {}, "The services could not be reached.", false,
         "The service answered with status 500."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        calls.clear();
        dialogs->alerts.clear();
        dialogs->explanations.clear();
        r.request();
        // Checked after the request, because the pointer is null until the look-ups ask for a
        // timer.
        ASSERT_NE(searching.timer, nullptr);
        RecordingTimer& timer = *searching.timer;
        ASSERT_FALSE(timer.searches.isEmpty());
        // Taken out, not just read, so that the list then holds nothing but what the completion
        // adds. The check for an empty list at the end of the test relies on this.
        EXPECT_EQ(timer.searches.takeLast(), QString::fromLatin1(r.search));
        // Its busy overlay: 560 wide made, shown a third narrower (the shared rule).
        auto* overlay = qobject_cast<ZNTProgressOpView*>(window->floatingViews().active(LibraryViewerWind::progressView));
        // Looked up before complete(), as the overlay is there just while the search runs.
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->width(), FloatingViews::narrowedByAThird(560));
        EXPECT_TRUE(overlay->isVisible());

        timer.found = r.records;
        timer.unreachable = QString::fromLatin1(r.unreachable);
        timer.complete(r.found);
        // No events are processed in between, so this also checks that the overlay leaves its
        // place within the completion itself.
        EXPECT_EQ(window->floatingViews().active(LibraryViewerWind::progressView), nullptr);
        EXPECT_EQ(calls, r.then);
        EXPECT_EQ(timer.searches.contains(QStringLiteral("results")), r.results);
        // Removed so that the next row does not find this row's entry and take it for its own.
        timer.searches.removeAll(QStringLiteral("results"));
        if (r.alert) {
            // Application-modal: no window named; nothing else is said.
            const QString alert = QString::fromLatin1(r.alert) == QLatin1String("Sorry") ? kNoneFound : QString::fromLatin1(r.alert);
            EXPECT_EQ(dialogs->alerts, QStringList{alert});
            EXPECT_EQ(dialogs->explanations, QStringList{QString::fromLatin1(r.unreachable)});
        } else {
            EXPECT_TRUE(dialogs->alerts.isEmpty());
        }
    }
    // The import got the found records themselves.
    const ImportRequest::Records handed = imported;
    // The import was noted by the first row and no later row starts one, so both of that row's
    // records are still here. The size is asserted before at(1) is used.
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(handed.at(1)->title(), QStringLiteral("B"));

    // A notification from another library's view is not this window's.
    const AppDatabaseRef other = library(QStringLiteral("Other"), {});
    // Called directly for its return value, where false means that the window did not take the
    // notification.
    EXPECT_FALSE(window->handleNotification(QStringLiteral("searcBooksByIDs"), objectVariant(other),
                                            identifiers({QStringLiteral("1")})));
    EXPECT_TRUE(searching.timer->searches.isEmpty());
}

TEST_F(WindowLookups, OneSearchAtATimeAndItsEndClosesOnlyItsOwnOverlay)
{
    RecordingSearching searching;
    WebMetadataSearching::install(&searching);
    const AppDatabaseRef db = library(QStringLiteral("Work"), {QStringLiteral("Dune")});
    LibraryViewerWind* window = open(db);
    const AppBookRef dune = fillShelf(window, db).first();
    // Counts child widgets instead of asking for the active view, so a leftover overlay shows up
    // too. An overlay waiting for its deletion still counts, hence deleteClosed() before the
    // counts that expect none.
    const auto overlays = [&] { return window->findChildren<ZNTProgressOpView*>().size(); };
    const auto byIdentifiers = [&](const char* isbn) {
        window->handleNotification(QStringLiteral("searcBooksByIDs"), objectVariant(db),
                                   identifiers({QString::fromLatin1(isbn)}));
    };

    byIdentifiers("1");
    // Taken after the first search, which is what makes the timer.
    RecordingTimer& timer = *searching.timer;
    byIdentifiers("2");                              // dropped while the first runs
    EXPECT_EQ(timer.searches, QStringList{QStringLiteral("ids(ISBN=1)")});
    EXPECT_EQ(overlays(), 1);

    // Buying while it runs: the floating views go first (the overlay too), then the request is dropped.
    window->lookups().searchOffersToBuy(dune);
    deleteClosed();
    EXPECT_EQ(timer.searches.size(), 1);
    EXPECT_EQ(overlays(), 0);

    // Another job's overlay shown later stays when the search ends.
    QWidget* other = window->floatingViews().showBusyOverlay(window, QStringLiteral("Export"));
    timer.complete(0);
    deleteClosed();
    EXPECT_EQ(window->floatingViews().active(LibraryViewerWind::progressView), other);

    // A search that does not get going shows no overlay.
    window->floatingViews().cleanup();
    deleteClosed();
    // The request is noted yet isRunning() stays false, so the overlay has to depend on the state
    // after the request and not on the request having been made.
    timer.starts = false;
    byIdentifiers("3");
    EXPECT_EQ(timer.searches.last(), QStringLiteral("ids(ISBN=3)"));
    EXPECT_EQ(overlays(), 0);
}

TEST_F(WindowLookups, WithoutTheServicesTheCommandsDoNothingAndSayNothing)
{
    const AppDatabaseRef db = library(QStringLiteral("Work"), {QStringLiteral("Dune")});
    LibraryViewerWind* window = open(db);
    noteImports(window);
    const AppBookRef dune = fillShelf(window, db).first();
    // With books selected, the mail commands cannot be quiet merely for want of a selection.
    window->controls().LibraryTeque->selectAll();
    struct Row {
        const char* why;
        std::function<void()> request;
    };
    const Row rows[] = {
        {"add by identifier", [&] { command(window, "FileAddBookByISBN"); }},
        {"search by identifiers",
         [&] {
             window->handleNotification(QStringLiteral("searcBooksByIDs"), objectVariant(db),
                                        identifiers({QStringLiteral("1")}));
         }},
        {"buy", [&] { window->lookups().searchOffersToBuy(dune); }},
        {"mail one book", [&] { command(window, "SharingSendMailBook"); }},
        {"mail the metadata", [&] { command(window, "SharingSendMailMeta"); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        dialogs->alerts.clear();
        r.request();
        // Gives posted work a chance to run, since a sheet or an alert that arrives late would
        // otherwise escape the checks below.
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialogs->alerts.isEmpty());
        EXPECT_EQ(window->findChild<PanelUtilsSheetWind*>(), nullptr);
        EXPECT_EQ(window->floatingViews().active(LibraryViewerWind::progressView), nullptr);
        EXPECT_EQ(window->lookups().searchTimer(), nullptr);
    }
    // A searching that has views but no search: the sheet opens, the search does nothing.
    struct ViewsOnly : RecordingSearching {
        // Views still come from the base class, so this covers a service that can show the
        // identifier view but hands back a null timer.
        std::unique_ptr<RemoteMDSearchTimer> newSearchTimer() override { return nullptr; }
    } viewsOnly;
    WebMetadataSearching::install(&viewsOnly);
    dialogs->alerts.clear();
    command(window, "FileAddBookByISBN");
    EXPECT_EQ(viewsOnly.views.size(), 1);
    window->handleNotification(QStringLiteral("searcBooksByIDs"), objectVariant(db), identifiers({QStringLiteral("1")}));
    EXPECT_TRUE(dialogs->alerts.isEmpty());
    EXPECT_EQ(window->floatingViews().active(LibraryViewerWind::progressView), nullptr);
    // Holds although the identifier sheet has opened: that sheet is not made through the shell's
    // form windows.
    EXPECT_TRUE(shell->forms.isEmpty());
    EXPECT_TRUE(calls.isEmpty());
}

// The forms the shell installs, recorded: what the window hands the contributor form.
class ContributorForms : public MetadataForms {
public:
    // Installed for the object's own lifetime, with the previous forms put back by the destructor.
    // In a test, the lines before the declaration therefore run without these forms. Nested
    // objects must end in reverse order, which local variables do.
    ContributorForms() : mPrevious(MetadataForms::install(this)) {}
    ~ContributorForms() override { MetadataForms::install(mPrevious); }
    QWidget* newBookForm(const AppDatabaseRef&, ZNTViewableItemCollector*, const QList<AppBookRef>&) override
    {
        return nullptr;
    }
    QWidget* newContributorForm(const AppDatabaseRef& library, const AppBookContributorRef& contributor) override
    {
        given.append({library, contributor});
        auto* form = new QWidget;
        form->resize(680, 521);
        return form;
    }
    QWidget* newCollectionForm(const AppDatabaseRef& library, const QList<AppBookCollectionRef>& collections,
                               const QList<AppBookRef>& books) override
    {
        // Collections and books are appended in the same call, so equal indexes in the two lists
        // belong to one request.
        collectionsGiven.append({library, collections});
        booksGiven.append(books);
        return new QWidget;
    }
    QList<std::pair<AppDatabaseRef, AppBookContributorRef>> given;
    QList<std::pair<AppDatabaseRef, QList<AppBookCollectionRef>>> collectionsGiven;
    QList<QList<AppBookRef>> booksGiven;

private:
    MetadataForms* mPrevious;
};

TEST_F(WindowLookups, ContributorFormOpensWindowModalOverTheWindow)
{
    const AppDatabaseRef db = library(QStringLiteral("Work"), {QStringLiteral("Dune")});
    LibraryViewerWind* window = open(db);
    const auto ann = std::make_shared<AppBookContributor>(QStringLiteral("Ann Lee"));

    // Without the forms nothing opens and nothing is said.
    window->forms().showContributorForm(ann);
    EXPECT_TRUE(dialogs->alerts.isEmpty());
    EXPECT_TRUE(shell->forms.isEmpty());

    ContributorForms forms;
    auto* floating = new QWidget(window);
    // Registered as a floating view of the window, so that opening the form has something to
    // close.
    window->floatingViews().handle(floating, false);
    const QPointer<QWidget> floatingAlive(floating);
    dialogs->alerts.clear();
    window->forms().showContributorForm(ann);
    ASSERT_EQ(forms.given.size(), 1);
    EXPECT_EQ(forms.given.first().first, db);
    EXPECT_EQ(forms.given.first().second, ann);
    // White, and with a parent. The mail sheet further down asks for black from the same shell
    // method.
    EXPECT_EQ(shell->forms, QStringList{QStringLiteral("form(#ffffff,over)")});
    ASSERT_TRUE(shell->lastSheet);
    EXPECT_EQ(shell->lastSheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(shell->lastSheet->isVisible());
    EXPECT_TRUE(dialogs->alerts.isEmpty());
    // Waited for, as the view may be deleted on the event loop and not within the call.
    EXPECT_TRUE(waitFor([&] { return !floatingAlive; })) << "the floating views close first";
    shell->lastSheet->close();
}

TEST_F(WindowLookups, CollectionFormSheetIsTitledByWhatItShows)
{
    const AppDatabaseRef db = library(QStringLiteral("Work"), {QStringLiteral("Dune")});
    LibraryViewerWind* window = open(db);
    const auto saga = std::make_shared<AppBookCollection>(QStringLiteral("Dune Saga"));
    const auto rings = std::make_shared<AppBookCollection>(QStringLiteral("Rings"));

    window->forms().showCollectionForm({saga}, {});
    EXPECT_TRUE(dialogs->alerts.isEmpty()) << "without the forms nothing opens and nothing is said";
    EXPECT_TRUE(shell->forms.isEmpty());

    ContributorForms forms;
    struct Row {
        QList<AppBookCollectionRef> collections;
        const char* title;
    };
    // One collection gives its own name, two give the general selection title and none gives
    // "Untitled".
    const Row rows[] = {
        {{saga}, "Dune Saga"}, {{saga, rings}, "Edit Metadata for Selection"}, {{}, "Untitled"},
    };
    for (const Row& row : rows) {
        shell->titles.clear();
        window->forms().showCollectionForm(row.collections, {});
        EXPECT_EQ(shell->titles, QStringList{QLatin1String(row.title)});
        ASSERT_TRUE(shell->lastSheet);
        EXPECT_EQ(shell->lastSheet->windowModality(), Qt::WindowModal);
        shell->lastSheet->close();
    }
    // Three and not four: the call made before the forms were installed was not recorded, and so
    // at(1) is the row with two collections.
    ASSERT_EQ(forms.collectionsGiven.size(), 3);
    EXPECT_EQ(forms.collectionsGiven.at(1).first, db);
    // The outer parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(forms.collectionsGiven.at(1).second, (QList<AppBookCollectionRef>{saga, rings}));
    EXPECT_TRUE(dialogs->alerts.isEmpty());
}

TEST_F(WindowLookups, MailSheetGetsTheBooksReadInFullInSelectionOrder)
{
    RecordingMail mail;
    MailSheets::install(&mail);
    const AppDatabaseRef db = library(QStringLiteral("Work"), {QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                                              QStringLiteral("Gamma")});
    LibraryViewerWind* window = open(db);
    const QList<AppBookRef> books = fillShelf(window, db);
    // Selected Gamma, then Alpha: the active book is Alpha.
    window->controls().LibraryTeque->redraw(QList<qint64>{indexOf(books, "Gamma"), indexOf(books, "Alpha")});

    struct Row {
        const char* why;
        const char* key;
        const char* made;                            // none: no sheet
    };
    // The selection is Gamma then Alpha. The list form keeps that order, although the library may
    // list Alpha first, and the single form takes Alpha, the one selected last.
    const Row rows[] = {
        {"the selected books' metadata, in selection order", "sendmetadata_mail", "list(Gamma Gamma.epub,Alpha Alpha.epub)"},
        {"the active book with its file", "send_mail", "one(Alpha Alpha.epub full)"},
        {"any other key", "send_nothing", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        mail.made.clear();
        shell->forms.clear();
        window->lookups().sendMail(QString::fromLatin1(r.key), window->controls().LibraryTeque);
        if (!r.made) {
            // There is no event to wait for when nothing should happen, so pending events are run
            // once before the absence is checked.
            QCoreApplication::processEvents();
            EXPECT_TRUE(mail.made.isEmpty());
            continue;
        }
        // Read on a reader, then made on the event loop.
        ASSERT_TRUE(waitFor([&] { return !mail.made.isEmpty(); }));
        EXPECT_EQ(mail.made, QStringList{QString::fromLatin1(r.made)});
        // In a form window of the shell (labels black), shown window-modal over the window.
        EXPECT_EQ(shell->forms, QStringList{QStringLiteral("form(#000000,over)")});
        ASSERT_TRUE(shell->lastSheet);
        EXPECT_TRUE(shell->lastSheet->isVisible());
        EXPECT_EQ(shell->lastSheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(shell->lastSheet->parentWidget(), window);
        // Closed and cleared away so that the next row's lastSheet is a sheet of its own.
        shell->lastSheet->close();
        deleteClosed();
    }

    // Nothing active: the sheet without a book; nothing selected: the list sheet with none.
    window->controls().LibraryTeque->redraw(QList<qint64>{});
    mail.made.clear();
    // The key is in capitals here and in small letters in the table, so the look-ups must accept
    // both. The notes are compared below without a wait: with no book to read, the sheets are made
    // within the calls.
    window->lookups().sendMail(QStringLiteral("SEND_MAIL"), window->controls().LibraryTeque);
    command(window, "SharingSendMailMeta");
    EXPECT_EQ(mail.made, (QStringList{QStringLiteral("one()"), QStringLiteral("list()")}));
}

TEST_F(WindowLookups, PlacardCoversAnEmptyLibraryUntilBooksArrive)
{
    const AppDatabaseRef empty = library(QStringLiteral("Empty"), {});
    LibraryViewerWind* window = open(empty);
    const auto placards = [&] { return window->findChildren<NewLibraryStartView*>(); };
    ASSERT_TRUE(waitFor([&] { return placards().size() == 1; }));
    NewLibraryStartView* placard = placards().first();
    ZNTShelfView* shelf = window->controls().LibraryTeque;
    EXPECT_EQ(placard->parentWidget(), shelf);
    EXPECT_EQ(placard->geometry(), QRect(QPoint(0, 0), shelf->size()));
    EXPECT_EQ(window->floatingViews().active(LibraryViewerWind::startPlacard), placard);
    EXPECT_FALSE(window->controls().ZNTSearchLibrary->isEnabled());
    EXPECT_FALSE(window->controls().SliderSize->isEnabled());

    // On screen: the shelf's area is the placard's white, where the shelf alone is not.
    const QImage grabbed = window->grab().toImage();
    saveScreenshot(grabbed, QStringLiteral("u5c-placard"));
    // Six pixels in from the shelf's bottom right corner, in the window's coordinates, because the
    // grab covers the whole window.
    const QPoint corner = shelf->mapTo(window, QPoint(shelf->width() - 6, shelf->height() - 6));
    // The image is in device pixels: at a ratio of 2, the point (900, 600) is read at (1800,
    // 1200).
    EXPECT_EQ(grabbed.pixelColor(corner * grabbed.devicePixelRatio()), QColor(Qt::white));
    // Hidden and not closed, so the same placard comes back for the checks that follow. The bare
    // shelf proves that the white came from the placard.
    placard->hide();
    const QImage bare = window->grab().toImage();
    placard->show();
    EXPECT_NE(bare.pixelColor(corner * bare.devicePixelRatio()), QColor(Qt::white));

    // Set up again, a status line, a window resize: still one placard, covering the shelf.
    window->cards().placardFollows(window->totalBooksCount());
    window->p_guiHandleReportDisplay(false);
    window->setBounds(QRect(QPoint(0, 0), QSize(1100, 760)));
    ASSERT_TRUE(waitFor([&] { return window->centralWidget()->size() == QSize(1100, 760); }));
    deleteClosed();
    ASSERT_EQ(placards().size(), 1);
    // Reads the placard found at the start, so it has to be the same object, resized along with
    // the shelf.
    EXPECT_EQ(placard->size(), shelf->size());

    // A drop on the placard reaches the shelf under it.
    const QString dropped = root.path() + QStringLiteral("/Alice.epub");
    writeFile(dropped, "book");
    // The events below refer to the data without owning it, so the test deletes it once both have
    // been handled.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(dropped)});
    const QPointF at = placard->mapTo(window, QPoint(40, 40));
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Sent to the native window handle, where the platform would deliver it, so that finding the
    // widget under the pointer is part of the test. The enter comes first because Qt picks the
    // drop's target from it.
    QCoreApplication::sendEvent(window->windowHandle(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->windowHandle(), &drop);
    EXPECT_EQ(drops.value(window), QStringList{QStringLiteral("dropped(Alice.epub)")});
    delete data;

    // The list in front: the placard goes with it.
    window->showView(BooksView::List);
    deleteClosed();
    ASSERT_EQ(placards().size(), 1);
    // Looked up afresh, since moving to the list may replace the placard and leave the earlier
    // pointer behind.
    EXPECT_EQ(placards().first()->parentWidget(), window->controls().ListResources);
    EXPECT_EQ(placards().first()->size(), window->controls().ListResources->size());

    // Books arrive: the placard goes and the search field and the slider come back.
    AppBookRef book = memoryBook(QStringLiteral("Dune"));
    QList<AppBookRef> arriving{book};
    // Stored before the window is told, so that a count taken from the library already includes
    // the book.
    ASSERT_EQ(empty->updateBooks(arriving).size(), 1);
    window->bookEvents().booksImported({objectVariant(book)});
    deleteClosed();
    EXPECT_TRUE(placards().isEmpty());
    ASSERT_TRUE(waitFor([&] { return window->controls().ZNTSearchLibrary->isEnabled(); }));
    EXPECT_TRUE(window->controls().SliderSize->isEnabled());
    EXPECT_EQ(window->floatingViews().active(LibraryViewerWind::startPlacard), nullptr);

    // A library with books never shows one.
    LibraryViewerWind* full = open(library(QStringLiteral("Full"), {QStringLiteral("A")}));
    // The search field coming on shows that the window knows it has books; looking for a placard
    // before that would prove little.
    ASSERT_TRUE(waitFor([&] { return full->controls().ZNTSearchLibrary->isEnabled(); }));
    EXPECT_TRUE(full->findChildren<NewLibraryStartView*>().isEmpty());
    EXPECT_TRUE(full->controls().SliderSize->isEnabled());
}

// A window closed, or deleted at once as a quit deletes it, while every
// piece has work under way: a web search, a form sheet open over it, a
// selection's values being gathered, a card being read, a write on its
// writer, a list request running and a dropped file waiting for it, and
// books dropped from another library being imported. Each piece goes before
// what it asks of (the sanitizer build sees any piece that outlives it), and
// the drop's import still ends without the window.
TEST_F(WindowLookups, AWindowClosedWithWorkUnderWayGoesAndItsDropStillLands)
{
    RecordingSearching searching;
    WebMetadataSearching::install(&searching);
    ContributorForms forms;
    const AppDatabaseRef source = library(QStringLiteral("Source"), {QStringLiteral("Alice"), QStringLiteral("Bob")});
    // Filled by build() next to the texts and declared outside the loop, so it lasts through both
    // rounds, which import the same dragged books.
    LibraryBookDrag::Copies copies;
    const QStringList dragged = LibraryBookDrag::build(source->listOfBooks(BookDetail::Basic), copies).texts;
    ASSERT_EQ(dragged.size(), 2);
    const QString waiting = writeFile(root.path() + QStringLiteral("/Waiting.epub"), "book");

    // Each round gets a library of its own, so the books stored by the first do not count in the
    // second.
    for (const bool deletedAtOnce : {false, true}) {
        SCOPED_TRACE(deletedAtOnce ? "deleted at once" : "closed");
        const AppDatabaseRef db = library(deletedAtOnce ? QStringLiteral("Deleted") : QStringLiteral("Closed"),
                                          {QStringLiteral("Dune"), QStringLiteral("Emma")});
        LibraryViewerWind* window = open(db);
        const QPointer<LibraryViewerWind> alive(window);
        const QList<AppBookRef> books = fillShelf(window, db);
        window->controls().LibraryTeque->selectAll();

        window->lookups().searchByIdentifiers(identifiers({QStringLiteral("9780441013593")}).toList());
        // Asserted, like the steps after it, because a piece that had already finished would leave
        // the closing with nothing to test.
        ASSERT_TRUE(searching.timer && searching.timer->running);
        window->forms().showContributorForm(std::make_shared<AppBookContributor>(QStringLiteral("Ann Lee")));
        ASSERT_TRUE(shell->lastSheet && shell->lastSheet->isVisible());
        window->forms().showSelectionForm({books.at(0)->storedID(), books.at(1)->storedID()});
        window->cards().showCard(objectVariant(books.first()), QPoint(20, 20));
        ASSERT_TRUE(window->bookActions().writeThen([](AppDatabase&) { return true; },
                                                    [](bool, AppLibraryStatus::Code) {}));
        window->listRequests()->ask(AppDatabaseTask::ShelfBooks{AppDatabaseTask::Shelf::AllBooks}, QString());
        // A list request must be active before the file is queued, since that is what keeps the
        // file waiting.
        ASSERT_NE(window->databaseTask()->activeTask(), AppDatabaseTask::none);
        window->dropImport().enqueue(FolderItem(waiting));
        ASSERT_TRUE(window->dropImport().hasQueued());
        // The dragged books start importing at once, while the queued file is held back. The two
        // paths end differently: this one must finish, the other must never begin.
        window->dropImport().importBooks(dragged, false);
        ASSERT_EQ(window->dropImport().imports().size(), 1);
        // Follows the job without keeping it alive, so it tells when the job has gone even though
        // the window that started it went earlier.
        const QPointer<AppImportJob> dropImport(window->dropImport().imports().first());

        // Deleting runs the destructors here and now, with all the work pending. Closing goes
        // through the window's own closing, and its deletion may come later, hence the wait below.
        if (deletedAtOnce)
            delete window;
        else
            window->close();
        ASSERT_TRUE(waitFor([&] {
            deleteClosed();
            return alive.isNull();
        }));
        EXPECT_TRUE(waitFor([&] {
            deleteClosed();
            return dropImport.isNull();
        })) << "the drop's import ends, and goes, without the window";
        // Two books of its own, Dune and Emma, and the two dragged from the source, Alice and Bob,
        // make four.
        EXPECT_EQ(db->listOfBooks(BookDetail::Basic).size(), 4) << "the dropped books are stored";
        EXPECT_TRUE(drops.value(window).isEmpty()) << "the waiting file never started an import";
    }
}
