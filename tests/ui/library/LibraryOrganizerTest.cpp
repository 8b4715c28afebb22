// The library window's side bar on a real library: its fixed rows, the
// organised section by every type, the list requests of each kind of row
// and the task's overlay, the width and the filter field, the drawer's
// reads, and the notifications a window answers.
#include "support/TestSupport.h"
#include "support/ScreenshotSupport.h"
#include "support/MenuChooser.h"
#include "ui/library/LibraryWindowSupport.h"
#include "ui/library/ListBooks.h"

#include "core/Pair.h"
#include "core/gui/DialogService.h"
#include "core/gui/ErrorReportPresenter.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/generic/SQLiteConnection.h"
#include "database/records/DBContributor.h"
#include "database/records/AppDatabaseSettings.h"
#include "library/BookDetail.h"
#include "library/LibraryBookLists.h"
#include "library/LibraryCollections.h"
#include "library/LibraryContributors.h"
#include "reports/BookCoreHTMLReports.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "core/gui/OptionKey.h"
#include "platform/gui/ZNTContainerControl.h"
#include "ui/controls/BottomHeaderView.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/shared/BookCoreHTMLViewer.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/ReportView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QHeaderView>
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/LibraryLookups.h"

#include <gtest/gtest.h>

namespace {

// Look-ups that note the searches by identifier asked of them, in the window's calls.
class NotedSearches final : public LibraryLookups {
public:
    // Takes over the siblings of the look-ups the window has at that moment, so it must be made
    // before those are replaced. The list of calls is held by reference and belongs to the
    // window's record, which the fixture keeps longer than the window.
    NotedSearches(LibraryViewerWind* window, FloatingViews& views, QStringList& calls)
        : LibraryLookups(window, views, window->lookups().siblings()), mCalls(calls)
    {
    }
    // Notes the call alone and not the identifiers, and does not go on to the base class: no
    // search is started by a test.
    void searchByIdentifiers(const QVariantList&) override { mCalls << QStringLiteral("searchWeb"); }

private:
    QStringList& mCalls;
};

// The views' answers to the library's changes, noted in the window's calls.
class NotedChanges final : public LibraryBookEvents {
public:
    // Built from the window's present book events, whose host and siblings it takes over, and over
    // the same two book views. Like the look-ups above it must therefore be made while the old
    // object is still in place.
    NotedChanges(LibraryViewerWind* window, QStringList& calls)
        : LibraryBookEvents(window, window->controls().LibraryTeque, window->controls().ListResources, window->floatingViews(),
                            window->bookEvents().host(), window->bookEvents().siblings())
        , mCalls(calls)
    {
    }
    // The three overrides note which change arrived and do nothing to the views. What a
    // notification test compares is thus the routing of a change, not its effect on the books
    // shown.
    void booksAdded(const QVariantList&) override { mCalls << QStringLiteral("added"); }
    void booksImported(const QVariantList&) override { mCalls << QStringLiteral("imported"); }
    void booksChanged(const QVariantList&) override { mCalls << QStringLiteral("changed"); }

private:
    QStringList& mCalls;
};

// What a window was asked to do, recorded instead of done. It outlives its
// window (the fixture keeps it).
struct OrganizerRecord {
    // The handlers set up here capture this object's address. It must neither move nor go before
    // its window, which is why the fixture holds each record through a unique pointer and not by
    // value in its vector.
    explicit OrganizerRecord(LibraryViewerWind& window)
    {
        watchRequests(window);
        recordCardsAndForms(window);
    }

    QStringList calls;
    // Grows with each report of the list requests, an optimisation's or a backup's included. Tests
    // note its value before they ask and wait for it to grow.
    int listsFinished = 0;
    int requestsAsked = 0;                           // of the task, by any road
    bool loadedWhenDropHandled = false;
    QStringList overlayTexts;                        // at each Begin
    QList<AppBookCollectionRef> formCollections;
    QList<AppBookRef> formBooks;
    AppBookContributorRef formContributor;
    // Filled together with infoPoints, one entry in each for a call, so the same index in both
    // lists belongs to the same card. A test that clears one must clear the other.
    QVariantList infoItems;                          // the cards asked for
    QList<std::optional<QPoint>> infoPoints;

    // Counts the requests and their reports, and notes the overlay's text at each Begin.
    void watchRequests(LibraryViewerWind& window)
    {
        LibraryListRequests* requests = window.listRequests();
        requests->askedHandler = [this](const AppDatabaseTask::Request&, const QString&) { ++requestsAsked; };
        requests->reportedHandler = [this](const AppDatabaseTask::Outcome&) { ++listsFinished; };
        // Stands between the requests and the window's own host. At each Begin it passes the call
        // on first and looks for the progress view afterwards, so the text noted is the one the
        // overlay has once the run has begun. Where no progress view is active nothing is noted,
        // so overlayTexts can hold fewer entries than there were runs.
        auto* host = new RequestsHostStandIn(window);
        host->begins = [this, w = &window, &shown = host->window()](qint64 task) {
            shown.runBegins(task);
            if (auto* view = qobject_cast<ZNTProgressOpView*>(w->floatingViews().active(FloatingViews::progressView)))
                overlayTexts << view->progInfo()->text();
        };
    }

    // The cards, panels, forms and filters asked for, recorded instead of shown.
    void recordCardsAndForms(LibraryViewerWind& window)
    {
        auto* cards = new CardsStandIn(window);
        // The point is optional: a call without an anchor is recorded too, as an empty point, so
        // the two lists keep the same length.
        cards->card = [this](const QVariant& item, const std::optional<QPoint>& at) {
            infoItems << item;
            infoPoints << at;
        };
        cards->reviews = [this](const QVariant&) { calls << QStringLiteral("reviews"); };
        cards->summary = [this](const QVariant&) { calls << QStringLiteral("summary"); };
        window.testOnlySetCards(cards);
        auto* forms = new FormsStandIn(window);
        // The answer follows the sender, as the notification test needs it: true for the library
        // this window shows and false for another one. The call is noted in either case, so a
        // query that reached the wrong window would show in its calls.
        forms->byQuery = [this, w = &window](const QVariant& sender, const QVariant&) {
            calls << QStringLiteral("advancedSearch");
            return variantObject<AppDatabase>(sender) == w->currentLibrary();
        };
        // Keeps the collections and books as handed over, so that a test can look at the objects a
        // form would have edited. A later call replaces them.
        forms->collectionForm = [this](const QList<AppBookCollectionRef>& collections, const QList<AppBookRef>& books) {
            calls << QStringLiteral("collectionForm");
            formCollections = collections;
            formBooks = books;
        };
        forms->contributorForm = [this](const AppBookContributorRef& contributor) {
            calls << QStringLiteral("contributorForm");
            formContributor = contributor;
        };
        // Here the sender has to be the window itself and not its library; the variant must hold a
        // plain QObject pointer for the value read from it to compare equal.
        forms->byRecord = [this, w = &window](const QVariant& sender, const QVariant&) {
            calls << QStringLiteral("webFilter");
            return sender.value<QObject*>() == w;
        };
        window.testOnlySetForms(forms);
    }
};

// Records which book the drawer was given, and whether it was read in full.
class NotingViewer : public BookCoreHTMLViewer {
public:
    // Notes the book before the base class shows it, so shown and basic have one entry for each
    // report. Without a book the title is empty and the book does not count as basic.
    void displayReport(const AppBookRef& book, bool brief, bool showImage) override
    {
        shown << (book ? book->label() : QString());
        basic << (book && book->isBasic());
        BookCoreHTMLViewer::displayReport(book, brief, showImage);
    }
    QStringList shown;
    QList<bool> basic;
};

// One row of the sample library. The text fields are read as Latin-1, and an empty string leaves
// the publisher, the genre or the collection without a name.
struct Stored {
    const char* title;
    QStringList authors;
    const char* publisher;
    const char* genre;
    qint64 status;
    const char* series;                              // its collection; "" none
};

class LibraryOrganizerTest : public LibraryWindowFixture {
protected:
    // Collections, authors (one with a quote), publishers, genres (one empty) and states.
    QString makeLibrary(const QString& name)
    {
        // Many numbers in the tests below come from this table: seven books, two collections, five
        // authors, two named publishers, and four books with the Finished bit. Gamma carries two
        // bits at once, so a list by state has to test bits and not compare whole values. Two
        // authors differ by little more than the quote in the name, so a filter with the quote
        // must find one of them. A change to a row here changes expected values in several tests.
        static const Stored books[] = {
            {"Alpha", {"Ann O'Brien"}, "Penguin", "Fantasy", AppBook::Finished, "Fiction"},
            {"Beta", {"Bob Marley"}, "Acme", "", AppBook::Finished, "Fiction"},
            {"Gamma", {"Carl Sagan"}, "Penguin", "Science", AppBook::Finished | AppBook::Favorite, "Zeta Saga"},
            {"Delta", {"Ann O'Brien", "Dan Brown"}, "", "Fantasy", AppBook::Finished, ""},
            {"Epsilon", {"Eve Obrien"}, "Acme", "History", AppBook::InUse, ""},
            {"Zeta", {"Bob Marley"}, "", "", AppBook::Scheduled, ""},
            {"Eta", {"Carl Sagan"}, "", "Science", AppBook::Scheduled, ""},
        };
        // This database object ends with the method. Windows, and the direct connections the tests
        // use to check them, open the folder again by its path, so nothing in memory is shared
        // with them.
        AppDatabase library;
        const QString folder = newLibrary(name, library);
        QList<AppBookRef> stored;
        for (const Stored& s : books) {
            AppBookRef book = memoryBook(QString::fromLatin1(s.title));
            book->book()->setAuthors(s.authors);
            book->book()->setPublisher(QString::fromLatin1(s.publisher));
            book->book()->setCategory(QString::fromLatin1(s.genre));
            book->book()->setOwnerCollection(QString::fromLatin1(s.series));
            book->setStatus(s.status);
            auto format = std::make_shared<DBResourceFormat>();
            format->setFormat(QStringLiteral("epub"));
            // The location is a path relative to the library. It is only recorded with the book
            // here; this method writes no file at that place.
            format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(
                QStringLiteral("Books/%1.epub").arg(QString::fromLatin1(s.title)).toUtf8(),
                DBLocation::libraryRelativeKind()));
            book->addFormat(format);
            stored.append(book);
        }
        // A word only a description holds: the quick search finds it with Alt.
        stored[1]->book()->setSynopsis(QStringLiteral("A tale of the hidden zebra."));
        // An update that stored fewer books than it was given would otherwise surface much later,
        // as a wrong count in some window.
        EXPECT_EQ(library.updateBooks(stored).size(), stored.size());
        return folder;
    }

    // A window on the library in folder with its record, not yet loaded.
    LibraryViewerWind* open(const QString& folder)
    {
        // The record is attached right after the window is made and before the event loop turns
        // again, so reports of the load that come through the loop are already counted. The window
        // has not finished loading when it is returned; a caller that needs its books uses
        // openLoaded.
        auto* window = new LibraryViewerWind(FolderItem(folder), QString());
        records.push_back(std::make_unique<OrganizerRecord>(*window));
        // The map lends the record out by window. It is looked up by the pointer's value alone, so
        // it can still answer for a window that has been deleted, as long as no later window takes
        // the same address.
        recorded.insert(window, records.back().get());
        windows.append(window);
        return window;
    }

    // What window was asked to do, kept after it is deleted.
    OrganizerRecord& record(const LibraryViewerWind* window) const { return *recorded.value(window); }

    // The imports the window's drops start, noted with whether its library was loaded then.
    void noteDrops(LibraryViewerWind* window)
    {
        (new DropsHostStandIn(*window))->begin = [window, &noted = record(window)](const ImportRequest&) {
            // Whether the library was there and the task idle is taken down at the moment of the
            // drop, because both would be true in any case by the time a test looks.
            noted.calls << QStringLiteral("dropped");
            noted.loadedWhenDropHandled = window->currentLibrary() != nullptr && window->databaseTask()->activeTask() == 0;
        };
    }

    // A window on the library in folder once it has loaded and settled, as openWindow gives one.
    LibraryViewerWind* openLoaded(const QString& folder)
    {
        // Waits first for the library to be there and then for the window to settle. The look-ups,
        // book events and drop host that take notes are put in only afterwards, so what the load
        // itself makes of them does not appear in the calls. The cards and forms are replaced
        // earlier, in open.
        LibraryViewerWind* window = open(folder);
        EXPECT_TRUE(waitFor([&] { return window->currentLibrary() != nullptr; }));
        EXPECT_TRUE(waitFor([&] { return settled(window); }));
        window->testOnlySetLookups(new NotedSearches(window, window->floatingViews(), record(window).calls));
        window->testOnlySetBookEvents(new NotedChanges(window, record(window).calls));
        noteDrops(window);
        return window;
    }

    // Rows 0 to 10 are the fixed ones and row 11 is the separator, so the organised section begins
    // at row 12. With fewer rows than that the answer is empty.
    static QStringList organisedTitles(LibraryViewerWind* window)
    {
        QStringList titles;
        ZNTSideBarList* list = window->controls().ListOrganizer;
        for (qint64 row = 12; row < list->rowCount(); ++row)
            titles << list->rowText(row);
        return titles;
    }

    // Reads the view that is in front, icons or list, and passes over items that are not books.
    // Sorted, so it can be compared with titlesOf whatever order the view shows.
    static QStringList shownTitles(LibraryViewerWind* window)
    {
        QStringList titles;
        for (const ZNTViewableItemRef& item : window->currentBooksContainer()->items())
            if (auto book = std::dynamic_pointer_cast<AppBook>(item))
                titles << book->label();
        titles.sort();
        return titles;
    }

    // The counterpart of shownTitles for the answer of a direct query, sorted in the same way.
    static QStringList titlesOf(const QList<AppBookRef>& books)
    {
        QStringList titles;
        for (const AppBookRef& book : books)
            titles << book->label();
        titles.sort();
        return titles;
    }

    // Gives the first row with this title, counted from the top. A fixed row would hide an
    // organised one of the same name, and -1 is both the answer for no such row and the index that
    // deselects, so callers test it before they select.
    static qint64 rowTitled(LibraryViewerWind* window, const QString& title)
    {
        ZNTSideBarList* list = window->controls().ListOrganizer;
        for (qint64 row = 0; row < list->rowCount(); ++row)
            if (list->rowText(row) == title)
                return row;
        return -1;
    }

    std::vector<std::unique_ptr<OrganizerRecord>> records; // one a window opened, outliving it
    QHash<const LibraryViewerWind*, OrganizerRecord*> recorded;
};

// ---- Rows

TEST_F(LibraryOrganizerTest, TheFixedRowsAndEveryOrganisedSection)
{
    const QString folder = makeLibrary(QStringLiteral("Rows"));
    LibraryViewerWind* window = openLoaded(folder);
    ZNTSideBarList* list = window->controls().ListOrganizer;

    const QStringList titles = {QStringLiteral("My Library"), QStringLiteral("Books"), QStringLiteral("PDFs"),
                                QStringLiteral("Texts"), QStringLiteral("Comics"), QStringLiteral("-"),
                                QStringLiteral("Last Import"), QStringLiteral("Recently Added"),
                                QStringLiteral("Favorite"), QStringLiteral("Wish list"), QStringLiteral("Removable")};
    const QStringList keys = {QStringLiteral("all"), QStringLiteral("ebooks"), QStringLiteral("pdfs"),
                              QStringLiteral("texts"), QStringLiteral("comics"), QString(),
                              QStringLiteral("lastimport"), QStringLiteral("recentadditions"),
                              QStringLiteral("listfavorites"), QStringLiteral("listwished"),
                              QStringLiteral("listremovable")};
    ASSERT_GE(list->rowCount(), 11);
    // The picture is checked by itself first: if the resource were missing, rows with equal empty
    // pictures would prove nothing.
    const QImage smart = LibraryViewerWind::p_imageResource(QStringLiteral("smartsearch"));
    ASSERT_FALSE(smart.isNull());
    for (int row = 0; row < 11; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list->rowText(row), titles.at(row));
        EXPECT_FALSE(list->rowRemovable(row));
        EXPECT_EQ(list->isSeparator(row), row == 5);
        if (row != 5) {
            EXPECT_EQ(list->rowUserData(row).toString(), keys.at(row));
            EXPECT_FALSE(list->RowPicture(row).isNull());
        }
        if (row >= 6) {
            EXPECT_EQ(list->RowPicture(row), list->RowPicture(6)) << "every smart list shows the same picture";
        }
    }
    EXPECT_EQ(list->minWidth, 100);
    EXPECT_EQ(list->defaultRowHeight(), 24);

    // Each type: its rows in the library's order after the separator at 11.
    const auto db = direct(folder);
    // The expected rows are asked of a second connection to the same folder, so the test follows
    // the library's own sort order and does not repeat it here.
    const auto names = [](const auto& objects, auto name) {
        QStringList out;
        for (const auto& o : objects)
            out << name(o);
        return out;
    };
    const auto collectionTitle = [](const AppBookCollectionRef& c) { return c->collection()->title(); };
    const auto contributorName = [](const AppBookContributorRef& c) { return c->contributor()->name(); };
    // Beta and Zeta are stored without a genre, which gives the library's list an empty entry. The
    // side bar is expected to leave it out.
    QStringList genres = db->listOfGenres(QString());
    genres.removeAll(QString());
    struct Row {
        const char* why;
        QString type;
        QString filter;
        QStringList expected;
    };
    const Row rows[] = {
        {"collections", QStringLiteral("collection"), QString(),
         names(LibraryCollections(*db).listOfCollections(QString(), BookDetail::Basic), collectionTitle)},
        {"authors", QStringLiteral("author"), QString(),
         names(LibraryContributors(*db).listOfContributors(QStringLiteral("aut"), QString(), BookDetail::Basic), contributorName)},
        {"publishers", QStringLiteral("publisher"), QString(),
         names(LibraryContributors(*db).listOfContributors(QStringLiteral("pbl"), QString(), BookDetail::Basic), contributorName)},
        {"genres without the empty one", QStringLiteral("genre"), QString(), genres},
        {"authors filtered by a quote", QStringLiteral("author"), QStringLiteral("O'Brien"),
         {QStringLiteral("Ann O'Brien")}},
        {"status", QStringLiteral("status"), QString(),
         {QStringLiteral("Read"), QStringLiteral("In Reading"), QStringLiteral("Scheduled")}},
        {"status ignores the filter", QStringLiteral("status"), QStringLiteral("zzz"),
         {QStringLiteral("Read"), QStringLiteral("In Reading"), QStringLiteral("Scheduled")}},
    };
    // Fixed values for two of the queried lists. If both the query and the side bar gave nothing,
    // comparing one with the other would pass.
    EXPECT_EQ(rows[0].expected, (QStringList{QStringLiteral("Fiction"), QStringLiteral("Zeta Saga")}));
    EXPECT_EQ(rows[2].expected.size(), 2);
    EXPECT_TRUE(db->listOfGenres(QString()).contains(QString())) << "books without a genre";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The rows are filled after the call returns, so each check waits until filling is over.
        // The row argument of -1 asks for no change of the selected row.
        window->sideBar()->organizeBy(r.type, r.filter, -1);
        ASSERT_TRUE(waitFor([&] { return !window->sideBar()->filling(); }));
        EXPECT_EQ(window->sideBar()->type(), r.type);
        ASSERT_GE(list->rowCount(), 12);
        EXPECT_TRUE(list->isSeparator(11));
        EXPECT_TRUE(list->rowRemovable(11));
        EXPECT_EQ(organisedTitles(window), r.expected);
        for (qint64 row = 12; row < list->rowCount(); ++row)
            EXPECT_TRUE(list->rowRemovable(row));
    }
    // The states' rows carry their bits.
    EXPECT_EQ(list->rowUserData(12).toLongLong(), 4);
    // The last rows filled were those of the states, so rows 12, 13 and 14 are Read, In Reading
    // and Scheduled. They carry 4, 1 and 2: the order shown is not the order of the values, and a
    // request has to go by the row's data and not by its position.
    EXPECT_EQ(list->rowUserData(13).toLongLong(), 1);
    EXPECT_EQ(list->rowUserData(14).toLongLong(), 2);

    // Row -1 keeps the selection; the current type again refills nothing.
    list->setListIndex(1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    // The type is "status" before this call, so the rows really change, from three states to the
    // one author with the quote, while row 1 among the fixed rows stays selected.
    window->sideBar()->organizeBy(QStringLiteral("author"), QStringLiteral("O'Brien"), -1);
    ASSERT_TRUE(waitFor([&] { return !window->sideBar()->filling(); }));
    EXPECT_EQ(list->listIndex(), 1);
    // Choosing the type already in use empties the field at once but starts no fill. The rows
    // therefore stay as the earlier filter left them, one author, although the field no longer
    // shows a filter.
    window->controls().ZNTSearchLists->setText(QStringLiteral("O'Brien"));
    window->sideBar()->chooseOrganizeBy(QStringLiteral("author"));
    EXPECT_TRUE(window->controls().ZNTSearchLists->text().isEmpty());
    EXPECT_FALSE(window->sideBar()->filling());
    EXPECT_EQ(organisedTitles(window), QStringList{QStringLiteral("Ann O'Brien")}) << "still filtered";
    // Another type from the menu refills and selects "My Library".
    window->sideBar()->chooseOrganizeBy(QStringLiteral("publisher"));
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    // Choosing from the menu differs here from organizeBy with -1: row 1 was selected before, and
    // the choice moves the selection to row 0.
    EXPECT_EQ(list->listIndex(), 0);
    EXPECT_EQ(organisedTitles(window).size(), 2);

    // A restored row past the rows selects "My Library".
    list->setListIndex(2);
    // Row 400 is far past the few rows a list of genres has, as when a stored row index outlives
    // the rows it belonged to. The selection must land on row 0 and not stay on row 2.
    window->sideBar()->organizeBy(QStringLiteral("genre"), QString(), 400);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    EXPECT_EQ(list->listIndex(), 0);
}

// Two things that refills could spoil are checked together: a row's picture, which is read apart
// from the row, and the submenu of collections, which must not gain an entry twice.
TEST_F(LibraryOrganizerTest, ACollectionsPictureArrivesFromAReaderAndEntriesStandOnceInTheMenu)
{
    const QString folder = makeLibrary(QStringLiteral("Pictures"));
    {
        // The picture is stored and the connection closed in a block of its own before any window
        // opens, so the window can have it from the database alone.
        const auto db = direct(folder);
        AppBookCollectionRef fiction = LibraryCollections(*db).collection(QStringLiteral("Fiction"), BookDetail::Basic);
        ASSERT_TRUE(fiction);
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::red);
        fiction->setImage(picture);
        ASSERT_TRUE(LibraryCollections(*db).updateCollections(fiction));
        // Read through a collection asked for afresh and not through the object just saved, which
        // shows that the picture's id reached the database.
        ASSERT_GT(LibraryCollections(*db).collection(QStringLiteral("Fiction"), BookDetail::Basic)->collection()->pictureID(), 0);
    }
    LibraryViewerWind* window = openLoaded(folder);
    // The menu bar is shared by all windows; this window is set as the front one so that the
    // entries read below are its own.
    MenuCommands::testOnlySetFrontWindow(window);
    ZNTSideBarList* list = window->controls().ListOrganizer;
    // The same refill three times: an entry added at each fill without removing the old one would
    // stand in the submenu three times.
    for (int refill = 0; refill < 3; ++refill) {
        window->sideBar()->organizeBy(QStringLiteral("collection"), QString(), -1);
        ASSERT_TRUE(waitFor([&] { return settled(window); }));
    }
    const qint64 fiction = rowTitled(window, QStringLiteral("Fiction"));
    const qint64 saga = rowTitled(window, QStringLiteral("Zeta Saga"));
    ASSERT_GT(fiction, 11);
    // The row is brought into sight and painted before the picture is waited for. repaint draws at
    // once and does not wait for the event loop.
    list->scrollTo(list->model()->index(int(fiction), 0));
    list->viewport()->repaint();
    EXPECT_TRUE(waitFor([&] { return !list->RowPicture(fiction).isNull(); })) << "read on a reader, then shown";
    // The other row is painted again before its picture is looked at. It is expected to stay
    // empty, because only the first collection was given one.
    list->viewport()->repaint();
    EXPECT_TRUE(list->RowPicture(saga).isNull()) << "no picture: the default one is drawn";

    // The submenu holds each collection once, in sort order, after any refills.
    const MenuItemRef head = MainMenuBar::shared().find(QStringLiteral("FileAddBooksToCollection"));
    ASSERT_TRUE(head);
    QStringList entries;
    for (const MenuItemRef& entry : head->children())
        entries << entry->text;
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Fiction"), QStringLiteral("Zeta Saga")}));
    EXPECT_TRUE(head->enabled);
    // A filtered refill leaves every collection in it.
    window->sideBar()->organizeBy(QStringLiteral("collection"), QStringLiteral("Zeta"), -1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    // The side bar shows one collection after the filter, but books can be added to either, so the
    // submenu still counts two.
    EXPECT_EQ(head->count(), 2);
}

// ---- Requests

TEST_F(LibraryOrganizerTest, EachKindOfRowShowsWhatADirectQueryGives)
{
    // Compares what the window shows for a chosen row with what a second connection answers to the
    // matching query. The same loop checks that the overlay goes, that the row commands follow the
    // selection and that a first book becomes active.
    const QString folder = makeLibrary(QStringLiteral("Queries"));
    LibraryViewerWind* window = openLoaded(folder);
    ZNTSideBarList* list = window->controls().ListOrganizer;
    const auto db = direct(folder);
    // The options button's row commands follow the selection.
    auto* menu = new QMenu(window);
    // A plain menu with nothing but tags takes the place of the window's own, so the enabling is
    // seen to go by the action's data and not by its text or position.
    for (const char* tag : {"edit", "del", "info", "import", "export", "refresh"})
        menu->addAction(QString::fromLatin1(tag))->setData(QString::fromLatin1(tag));
    window->controls().ZNTButtonOptions->setMenu(menu);

    struct Row {
        const char* why;
        QString type;                                // organised by, before choosing
        QString title;                               // the row chosen; empty: none, searched instead
        QStringList expected;
        bool rowCommands;
    };
    // The query for an author's books takes the contributor and not a name, so the record is
    // looked up by name first. An empty reference comes back when the name is not found, and the
    // assertion after it stops the test there.
    const AppBookContributorRef ann = [&] {
        for (const AppBookContributorRef& c : LibraryContributors(*db).listOfContributors(QStringLiteral("aut"), QString(), BookDetail::Basic))
            if (c->contributor()->name() == QLatin1String("Ann O'Brien"))
                return c;
        return AppBookContributorRef();
    }();
    ASSERT_TRUE(ann);
    const Row rows[] = {
        {"all", QStringLiteral("collection"), QStringLiteral("My Library"), titlesOf(db->listOfBooks(BookDetail::Basic)), false},
        {"ebooks", QStringLiteral("collection"), QStringLiteral("Books"), titlesOf(LibraryBookLists(*db).listOfEBooks()), false},
        {"favourites", QStringLiteral("collection"), QStringLiteral("Favorite"), titlesOf(LibraryBookLists(*db).listOfBooksForStatus(AppBook::Favorite)), false},
        {"a collection", QStringLiteral("collection"), QStringLiteral("Fiction"),
         titlesOf(LibraryBookLists(*db).listOfBooksInCollection(QStringLiteral("Fiction"))), true},
        {"a genre", QStringLiteral("genre"), QStringLiteral("Fantasy"),
         titlesOf(LibraryBookLists(*db).listOfBooksForCategories(QStringLiteral("Fantasy"), BookDetail::Basic)), false},
        {"an author", QStringLiteral("author"), QStringLiteral("Ann O'Brien"), titlesOf(LibraryBookLists(*db).listOfBooksForContributor(ann)), true},
        {"status 4", QStringLiteral("status"), QStringLiteral("Read"), titlesOf(LibraryBookLists(*db).listOfBooksForStatus(4)), false},
        {"a quick search", QStringLiteral("status"), QString(), titlesOf(db->booksForKey(QStringLiteral("Sagan"), false)), false},
    };
    // Anchors for the queried values. The list by state has four books, Alpha, Beta, Gamma and
    // Delta: Gamma is stored as Finished and Favorite together and still counts, since the bit is
    // tested and not the whole value.
    EXPECT_EQ(rows[0].expected.size(), 7);
    EXPECT_EQ(rows[3].expected, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(rows[6].expected.size(), 4);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        window->sideBar()->organizeBy(r.type, QString(), -1);
        ASSERT_TRUE(waitFor([&] { return settled(window); }));
        // Deselected first, so that choosing a row is a change in each round even when its index
        // is the one selected before.
        list->setListIndex(-1);                     // the field is empty: nothing is asked
        // Noted after the deselection and just before the choice, so the growth waited for belongs
        // to the request of this row.
        const int before = record(window).listsFinished;
        if (r.title.isEmpty()) {
            window->controls().ZNTSearchLibrary->setText(QStringLiteral("Sagan"));
            // The key goes to the text part inside the search field, the widget that takes the
            // typing, and not to the field around it.
            QTest::keyClick(window->controls().ZNTSearchLibrary->textPart(), Qt::Key_Return);
        } else {
            const qint64 row = rowTitled(window, r.title);
            ASSERT_GE(row, 0);
            list->setListIndex(row);
        }
        // Both conditions are needed: before the request has begun the window may still look
        // settled, and a report alone does not say that the views have caught up.
        ASSERT_TRUE(waitFor([&] { return record(window).listsFinished > before && settled(window); }));
        EXPECT_EQ(shownTitles(window), r.expected);
        EXPECT_FALSE(window->floatingViews().active(LibraryViewerWind::progressView)) << "the overlay goes";
        for (QAction* item : menu->actions()) {
            // Refresh stays usable for any row. The other five commands need a collection or a
            // contributor: they are expected for the collection and the author and not for a
            // genre, a state, a fixed row or a search.
            EXPECT_EQ(item->isEnabled(), r.rowCommands || item->data() == QLatin1String("refresh"))
                << item->data().toString().toStdString();
        }
        if (!r.expected.isEmpty()) {
            EXPECT_TRUE(window->currentBooksContainer()->activeItem()) << "the first book is active";
        }
    }
    EXPECT_TRUE(record(window).overlayTexts.contains(QStringLiteral("Loading\u2026")));

    // Two quick choices: only the last one's books are shown, never a mix.
    window->sideBar()->organizeBy(QStringLiteral("collection"), QString(), -1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    for (int round = 0; round < 5; ++round) {
        // No event is handled between the two choices, so the second one is made while the first
        // request is still under way.
        list->setListIndex(0);
        list->setListIndex(rowTitled(window, QStringLiteral("Zeta Saga")));
        ASSERT_TRUE(waitFor([&] { return settled(window); }));
        QCoreApplication::processEvents();
        // Gamma is the one book in that collection, so a single title left over from the request
        // for the whole library would show up here.
        EXPECT_EQ(shownTitles(window), QStringList{QStringLiteral("Gamma")});
        EXPECT_FALSE(window->floatingViews().active(LibraryViewerWind::progressView));
    }
}

// Return in the search field finds the same books whether a side-bar row was
// selected or not: Alt adds the descriptions on either road.
TEST_F(LibraryOrganizerTest, TheQuickSearchFindsTheSameBooksWithOrWithoutASelectedRow)
{
    const QString folder = makeLibrary(QStringLiteral("Quick"));
    LibraryViewerWind* window = openLoaded(folder);
    ZNTSideBarList* list = window->controls().ListOrganizer;
    const auto db = direct(folder);
    window->sideBar()->organizeBy(QStringLiteral("collection"), QString(), -1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    const qint64 fiction = rowTitled(window, QStringLiteral("Fiction"));
    ASSERT_GE(fiction, 0);
    auto* field = window->controls().ZNTSearchLibrary;

    struct Row {
        const char* why;
        QString text;
        bool rowSelected;
        bool alt;
    };
    const Row rows[] = {
        {"a description's word, no row", QStringLiteral("zebra"), false, false},
        {"a description's word, no row, Alt", QStringLiteral("zebra"), false, true},
        {"a description's word, a row", QStringLiteral("zebra"), true, false},
        {"a description's word, a row, Alt", QStringLiteral("zebra"), true, true},
        {"an author, a row, Alt", QStringLiteral("Sagan"), true, true},
        {"an author, no row", QStringLiteral("Sagan"), false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Starting with a row selected and starting without one are the two roads compared. For
        // the first the collection's books are on show before the search, and none of them may
        // stay in the result by accident.
        list->setListIndex(r.rowSelected ? fiction : -1);
        ASSERT_TRUE(waitFor([&] { return settled(window); }));
        field->setText(r.text);
        field->textPart()->setFocus();
        const int before = record(window).listsFinished;
        // The state of the Alt key is set through the platform's test hook, since the key click
        // itself carries no modifier. It is reset right after the click so that the next row does
        // not inherit it.
        ZNTPlatform::testOnlySetOptionKeyDown(r.alt);
        QTest::keyClick(field->textPart(), Qt::Key_Return);
        ZNTPlatform::testOnlySetOptionKeyDown(false);
        ASSERT_TRUE(waitFor([&] { return record(window).listsFinished > before && settled(window); }));
        // A search ends with no row selected even if it began on one: its results belong to no
        // row.
        EXPECT_EQ(list->listIndex(), -1);
        EXPECT_EQ(shownTitles(window), titlesOf(db->booksForKey(r.text, r.alt)));
    }
    // Shows that the word does tell the two searches apart: with descriptions it finds Beta,
    // without them nothing. Otherwise the rows above could agree without Alt having any effect.
    EXPECT_EQ(titlesOf(db->booksForKey(QStringLiteral("zebra"), true)), QStringList{QStringLiteral("Beta")});
    EXPECT_TRUE(db->booksForKey(QStringLiteral("zebra"), false).isEmpty());
}

// A window closed on a view the next start cannot bring back (a quick
// search's results: no row selected) reopens on My Library with its books
// and counts, never on an empty list under no row; a state's row comes back
// with its books.
TEST_F(LibraryOrganizerTest, AViewThatCannotBeRestoredReopensOnMyLibrary)
{
    const QString folder = makeLibrary(QStringLiteral("Walk"));
    struct Row {
        const char* why;
        // Run on a loaded window; it leaves the window in the state it is closed in. The three
        // rows differ in whether a row is selected at that moment.
        std::function<void(LibraryViewerWind*)> leave;   // the view the window closes on
        qint64 reopenedRow;
        QString subject;
        int books;
    };
    const Row rows[] = {
        {"a quick search's results",
         [](LibraryViewerWind* window) {
             auto* field = window->controls().ZNTSearchLibrary;
             field->setText(QStringLiteral("Sagan"));
             QTest::keyClick(field->textPart(), Qt::Key_Return);
         },
         0, QStringLiteral("My Library"), 7},
        {"organised by state, no row",
         [](LibraryViewerWind* window) {
             // The type is changed before the row is deselected, so the window closes organised by
             // state but with no state chosen. There is then no row to come back to and the fixed
             // first one takes its place.
             window->sideBar()->chooseOrganizeBy(QStringLiteral("status"));
             window->controls().ListOrganizer->setListIndex(-1);
         },
         0, QStringLiteral("My Library"), 7},
        {"a state's row",
         [](LibraryViewerWind* window) {
             window->sideBar()->chooseOrganizeBy(QStringLiteral("status"));
             // Row 12 is the first organised row, Read, whose four books are Alpha, Beta, Gamma
             // and Delta.
             window->controls().ListOrganizer->setListIndex(12);
         },
         12, QStringLiteral("Read"), 4},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        LibraryViewerWind* window = openLoaded(folder);
        r.leave(window);
        // The view must be complete before the window closes, or a search still going could decide
        // what is kept.
        ASSERT_TRUE(waitFor([&] { return settled(window); }));
        window->close();
        // The first window is gone before the folder is opened again, so the second can know the
        // view only from what was kept outside the first.
        deleteWindows();

        LibraryViewerWind* again = openLoaded(folder);
        ASSERT_TRUE(waitFor([&] { return settled(again) && again->currentBooksContainer()->count() == r.books; }));
        EXPECT_EQ(again->controls().ListOrganizer->listIndex(), r.reopenedRow);
        // Compares the beginning of the title and leaves the rest open. For the first row it is
        // "Walk - My Library (7 books".
        EXPECT_TRUE(again->windowTitle().startsWith(QStringLiteral("Walk - %1 (%2 books").arg(r.subject).arg(r.books)))
            << again->windowTitle().toStdString();
        saveScreenshot(again, QStringLiteral("reopened-view-%1").arg(++n));
        deleteWindows();
    }
}

// Deselecting the side bar empties the list and asks the library for
// nothing, whatever the search field holds; Return in the field asks once.
TEST_F(LibraryOrganizerTest, DeselectingTheSideBarAsksForNoBooks)
{
    const QString folder = makeLibrary(QStringLiteral("Deselect"));
    LibraryViewerWind* window = openLoaded(folder);
    ZNTSideBarList* list = window->controls().ListOrganizer;
    list->setListIndex(0);                                     // all books
    ASSERT_TRUE(waitFor([&] { return settled(window) && window->currentBooksContainer()->count() == 7; }));
    auto* field = window->controls().ZNTSearchLibrary;
    field->setText(QStringLiteral("Sagan"));                   // typed, not searched yet
    // Noted after the field was filled, so typing is not counted. The number of requests must stay
    // the same through the deselection, although the text would match books if it were searched.
    const int asked = record(window).requestsAsked;
    list->setListIndex(-1);
    // Checked before the event loop turns: a request asked by the change of selection itself would
    // be counted by now.
    EXPECT_EQ(record(window).requestsAsked, asked);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    // One more turn, in case something still queued brings books back into the emptied list.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->currentBooksContainer()->count(), 0);

    const int before = record(window).listsFinished;
    QTest::keyClick(field->textPart(), Qt::Key_Return);
    // Exactly one more and not at least one: Return handled both by the field and by the window
    // would count two.
    EXPECT_EQ(record(window).requestsAsked, asked + 1);
    ASSERT_TRUE(waitFor([&] { return record(window).listsFinished > before && settled(window); }));
    EXPECT_EQ(shownTitles(window), titlesOf(direct(folder)->booksForKey(QStringLiteral("Sagan"), false)));
    EXPECT_FALSE(shownTitles(window).isEmpty());
}

// Two requests where the second must wait and not replace the first, followed by one that fails.
// The overlay's texts, noted at each Begin, tell the order in which the runs began.
TEST_F(LibraryOrganizerTest, ARequestDuringAnOptimisationRunsAfterItAndAFailedBackupIsShown)
{
    const QString folder = makeLibrary(QStringLiteral("Busy"));
    LibraryViewerWind* window = openLoaded(folder);
    // Deselected, so that choosing row 0 below is a change of selection and asks for the books.
    window->controls().ListOrganizer->setListIndex(-1);
    // Cleared after the window has loaded, so the exact comparison below sees the texts of these
    // two runs alone.
    record(window).overlayTexts.clear();
    const int before = record(window).listsFinished;
    window->listRequests()->ask(AppDatabaseTask::OptimizeLibrary{}, QString());
    window->controls().ListOrganizer->setListIndex(0);                  // all books, asked while it optimises
    // Two more reports are waited for, one of the optimisation and one of the list. Waiting for
    // the first would stop while the books are still to come.
    ASSERT_TRUE(waitFor([&] { return record(window).listsFinished >= before + 2 && settled(window); }));
    EXPECT_EQ(record(window).overlayTexts,
              (QStringList{QStringLiteral("Optimizing Database\u2026"), QStringLiteral("Loading\u2026")}));
    EXPECT_EQ(window->currentBooksContainer()->count(), 7) << "the request ran after the optimisation";
    EXPECT_FALSE(window->floatingViews().active(LibraryViewerWind::progressView));
    EXPECT_TRUE(dialogs->alerts.isEmpty());

    // A backup into no folder fails: the error is reported in words and the window stays.
    ScopedErrorRecorder errors;
    // An empty folder item stands for no folder chosen. The status reaches the user in words as
    // the explanation, while its number stays in the details.
    window->listRequests()->ask(AppDatabaseTask::BackupLibrary{FolderItem()}, QString());
    ASSERT_TRUE(waitFor([&] { return !errors.reports().isEmpty() && settled(window); }));
    EXPECT_EQ(errors.reports().first().explanation, QStringLiteral("The folder chosen for the backup cannot be found."));
    EXPECT_EQ(errors.reports().first().details, QStringLiteral("Status code: 1002"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(record(window).overlayTexts.last(), QStringLiteral("Loading\u2026")) << "a backup reads Loading";
    EXPECT_FALSE(window->floatingViews().active(LibraryViewerWind::progressView));
}

// The book list of a window 1,590 wide: Title takes what the other columns
// leave, each of which keeps its own width; a long title is drawn whole.
TEST_F(LibraryOrganizerTest, TheBookListsTitleTakesTheWidthTheOtherColumnsLeave)
{
    // The library is made inside a lambda so that its connection is gone before the window opens
    // the folder; only the path comes out.
    const QString folder = [&] {
        AppDatabase library;
        const QString made = newLibrary(QStringLiteral("Titles"), library);
        AppBookRef book = memoryBook(QStringLiteral("The Quiet Harbours of the Northern Coast, Volume One"));
        book->book()->setAuthors({QStringLiteral("Ann Writer")});
        QList<AppBookRef> books{book};
        EXPECT_EQ(library.updateBooks(books).size(), 1);
        return made;
    }();
    LibraryViewerWind* window = openLoaded(folder);
    window->setBounds(QRect(0, 0, 1590, 742));
    // The new size is waited for, as a window system may apply it later; the column widths checked
    // below depend on it.
    ASSERT_TRUE(waitFor([&] { return window->bounds().width() == 1590; }));
    window->showView(BooksView::List);
    window->controls().ListOrganizer->setListIndex(0);                  // all books
    ListBooks* list = window->controls().ListResources;
    ASSERT_TRUE(waitFor([&] {
        // Paints the list at each turn of the wait, and the cell's text is then waited for
        // together with the count, so the picture taken afterwards shows a filled row.
        list->grab();
        return settled(window) && list->isVisible() && list->count() == 1
               && !list->cellText(0, ListBooks::title).isEmpty();
    }));
    const QImage grab = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshot(grab, QStringLiteral("library_list_1590"));

    QHeaderView* header = list->header();
    // Indexed by column number. The first entry stands for the title, which the loop skips, as its
    // width is not fixed.
    const int widths[] = {0, 180, 110, 90, 150, 90, 70};
    int others = 0;
    for (int column = ListBooks::authors; column < ListBooks::columnCount; ++column) {
        EXPECT_EQ(header->sectionSize(column), widths[column]) << column;
        others += widths[column];
    }
    // The other six columns take 180 + 110 + 90 + 150 + 90 + 70 = 690 pixels, so a viewport of
    // 1390, for example, would leave 700 for the title. The viewport's width is used and not the
    // list's, since a frame or scroll bar takes room from the columns.
    EXPECT_EQ(header->sectionSize(ListBooks::title), list->viewport()->width() - others);
    EXPECT_GT(header->sectionSize(ListBooks::title), 600);
    // Ink of the title's text runs past where an ellipsis would have cut it.
    const QRect cell = list->visualRect(list->model()->index(0, ListBooks::title))
                           .translated(list->viewport()->mapTo(window, QPoint(0, 0)));
    // The background colour is taken two pixels from the cell's right edge at mid height, a place
    // the text must not reach; the cell is more than 600 pixels wide.
    const QColor background = grab.pixelColor(cell.right() - 2, cell.center().y());
    // Ends as the last column of pixels that holds any colour other than the background's. It
    // stays -1 for an empty cell, which then fails the check below. Two pixels at the top and
    // bottom are left out so that lines at the cell's edges do not count as text.
    int lastInk = -1;
    for (int x = cell.left(); x < cell.right(); ++x)
        for (int y = cell.top() + 2; y < cell.bottom() - 2; ++y)
            if (grab.pixelColor(x, y) != background)
                lastInk = x;
    EXPECT_GT(lastInk - cell.left(), 300) << "\"" << list->cellText(0, ListBooks::title).toStdString() << "\" drawn whole";
}

// ---- Width and filter field

TEST_F(LibraryOrganizerTest, TheSideBarsWidthAndTheFilterField)
{
    const QString folder = makeLibrary(QStringLiteral("Layout"));
    LibraryViewerWind* window = openLoaded(folder);
    ZNTSideBarList* list = window->controls().ListOrganizer;
    QWidget* content = window->centralWidget();

    // Resizing the list does not by itself move its neighbours here; the handler is called by
    // hand, as after a drag of the side bar's edge, and lays the rest out from the list's new
    // width.
    list->resize(260, list->height());
    window->controls().ListOrganizer->resizedHandler();
    EXPECT_EQ(window->controls().BottomList->width(), 260);
    // The button keeps to the right end of the bottom bar, 26 pixels from the edge: 260 - 26 =
    // 234.
    EXPECT_EQ(window->controls().ZNTButtonToggleSearch->x(), 234);
    // QRect's right is the last pixel inside, x + width - 1, so a list 260 wide starting at 0 ends
    // at 259 and what follows starts at 260. The checks below add or take away 1 for the same
    // reason.
    EXPECT_EQ(list->geometry().right(), 259) << "the splitter's pixel column";
    EXPECT_EQ(window->controls().LibraryToolbarView->x(), 260);
    EXPECT_EQ(window->controls().LibraryToolbarView->width(), content->width() - 260);
    EXPECT_EQ(window->controls().LibraryTeque->x(), 260);
    EXPECT_EQ(window->controls().LibraryTeque->geometry().right(), content->width() - 1);
    // With the drawer open the book view has a second limit on its right. The width is changed
    // again to see that it then ends at the drawer and not at the window's edge.
    window->toggleDrawer();
    ASSERT_TRUE(window->bookDetails());
    list->resize(240, list->height());
    window->controls().ListOrganizer->resizedHandler();
    EXPECT_EQ(window->controls().LibraryTeque->x(), 240);
    EXPECT_EQ(window->controls().LibraryTeque->geometry().right() + 1, window->bookDetails()->x()) << "ends at the drawer";
    window->toggleDrawer();
    // Brought to 200, from which the geometry of the filter field below is worked out, with the
    // drawer closed again.
    list->resize(200, list->height());
    window->controls().ListOrganizer->resizedHandler();

    // The field: shown above the side bar, which still reaches the bottom bar.
    ZNTSearchField* field = window->controls().ZNTSearchLists;
    window->sideBar()->organizeBy(QStringLiteral("author"), QString(), -1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    list->setListIndex(1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    const int authors = int(organisedTitles(window).size());
    window->sideBar()->toggleFilterField();
    EXPECT_TRUE(field->isVisible());
    // Two pixels are left free on either side of a side bar 200 wide: 200 - 2 * 2 = 196.
    EXPECT_EQ(field->geometry(), QRect(2, 4, 196, 20));
    // The list starts below the field: 4 above it, its height of 20 and 4 below it make 28. The
    // bottom does not move, so the list becomes shorter and is not pushed down.
    EXPECT_EQ(list->y(), 28);
    EXPECT_EQ(list->geometry().bottom() + 1, window->controls().BottomList->y());
    // The focus may be on the field or on a part inside it, so both are accepted.
    EXPECT_TRUE(waitFor([&] { return field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()); }));

    // Return filters without selecting a row; the list shown stays.
    field->setText(QStringLiteral("O'Brien"));
    EXPECT_EQ(organisedTitles(window).size(), authors) << "typing alone filters nothing";
    // The method is called directly in place of a Return in the field. It refills the rows by the
    // text and must leave row 1 and its books as they are.
    window->sideBar()->searchFilter();
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    EXPECT_EQ(organisedTitles(window), QStringList{QStringLiteral("Ann O'Brien")});
    EXPECT_EQ(list->listIndex(), 1);

    // Hiding with a text refills unfiltered and keeps the text.
    window->sideBar()->toggleFilterField();
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(list->y(), 0);
    EXPECT_EQ(list->geometry().bottom() + 1, window->controls().BottomList->y());
    EXPECT_EQ(organisedTitles(window).size(), authors);
    // The text survives the hiding, so the field can be shown again and the same filter applied,
    // as the next step does without typing.
    EXPECT_EQ(field->text(), QStringLiteral("O'Brien"));

    // The reset refills unfiltered and selects "My Library".
    window->sideBar()->toggleFilterField();
    window->sideBar()->searchFilter();
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    // An organised row is selected first, the one author left by the filter, so that the move to
    // row 0 is seen to come from the reset.
    list->setListIndex(12);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    window->sideBar()->resetFilter();
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    EXPECT_EQ(list->listIndex(), 0);
    EXPECT_EQ(organisedTitles(window).size(), authors);
    // The books follow the selection: not just the row but the whole library is on show again.
    EXPECT_EQ(window->currentBooksContainer()->count(), 7);
}

// ---- Changes, menus and removals

TEST_F(LibraryOrganizerTest, CollectionsRenamedAddedAndRemovedKeepTheirRowsAndEntries)
{
    const QString folder = makeLibrary(QStringLiteral("Changes"));
    LibraryViewerWind* window = openLoaded(folder);
    MenuCommands::testOnlySetFrontWindow(window);
    window->sideBar()->organizeBy(QStringLiteral("collection"), QString(), -1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    const MenuItemRef head = MainMenuBar::shared().find(QStringLiteral("FileAddBooksToCollection"));
    ASSERT_TRUE(head);
    // Reads the submenu anew at each call, as the entries change from step to step.
    const auto entries = [&] {
        QStringList texts;
        for (const MenuItemRef& entry : head->children())
            texts << entry->text;
        return texts;
    };
    const auto db = direct(folder);
    // The notification names its library as the sender; the window answers when it is the one it
    // shows.
    const QVariant sender = objectVariant(window->currentLibrary());
    // Posts a change as the window receives it, with the collections in a list, and gives back
    // whether the window took it as its own.
    const auto post = [&](const AppBookCollectionRef& c) {
        return window->handleNotification(QStringLiteral("collectionChanged"), sender, QVariantList{objectVariant(c)});
    };

    // Renamed in its form: row and entry follow, the entry in its new place.
    AppBookCollectionRef fiction = LibraryCollections(*db).collection(QStringLiteral("Fiction"), BookDetail::Basic);
    fiction->collection()->setTitle(QStringLiteral("Zzz Fiction"));
    fiction->collection()->setSort(QStringLiteral("Zzz Fiction"));
    // Saved through the second connection, so the window knows nothing of the new name until it is
    // notified below.
    ASSERT_TRUE(LibraryCollections(*db).updateCollections(fiction));
    EXPECT_TRUE(post(fiction));
    // The two places treat the new name differently. The row keeps its position and changes its
    // text, so "Zzz Fiction" stays above "Zeta Saga", while the submenu is sorted again and puts
    // it last. A refill would bring the rows into the library's order.
    EXPECT_EQ(organisedTitles(window), (QStringList{QStringLiteral("Zzz Fiction"), QStringLiteral("Zeta Saga")}));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("Zeta Saga"), QStringLiteral("Zzz Fiction")}));

    // A new one: its row and one entry, in sort order, whatever refills follow.
    auto added = std::make_shared<AppBookCollection>(QStringLiteral("Alpha Series"));
    ASSERT_TRUE(LibraryCollections(*db).updateCollections(added));
    EXPECT_TRUE(post(added));
    EXPECT_EQ(organisedTitles(window), (QStringList{QStringLiteral("Alpha Series"), QStringLiteral("Zzz Fiction"),
                                                    QStringLiteral("Zeta Saga")}))
        << "before the first row that sorts after it";
    // A refill reads the new collection from the database, where it already is. An entry added by
    // the notification and again by the refill would stand twice in the submenu.
    for (int refill = 0; refill < 2; ++refill) {
        window->sideBar()->organizeBy(QStringLiteral("collection"), QString(), -1);
        ASSERT_TRUE(waitFor([&] { return settled(window); }));
    }
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("Alpha Series"), QStringLiteral("Zeta Saga"),
                                      QStringLiteral("Zzz Fiction")}));

    // Among authors a saved collection gets no row, and still its one entry.
    window->sideBar()->organizeBy(QStringLiteral("author"), QString(), -1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    const QStringList authors = organisedTitles(window);
    // The collection is posted a second time, now with authors in the side bar: it must not appear
    // among them, and its entry in the submenu must not be doubled.
    EXPECT_TRUE(post(added));
    EXPECT_EQ(organisedTitles(window), authors);
    EXPECT_EQ(entries().count(QStringLiteral("Alpha Series")), 1);
    // A contributor renamed in its form: its row follows (the row holds the
    // id it was read with until it is used).
    const QVariant annRow = window->controls().ListOrganizer->rowUserData(12);
    // A row that has not been used yet holds a small value with the contributor's id and not the
    // contributor itself. The type is asserted because reading the wrong one from the variant
    // would give a default id and a misleading failure.
    ASSERT_EQ(annRow.metaType(), QMetaType::fromType<LibrarySideBar::ContributorRow>());
    AppBookContributorRef renamed =
        LibraryContributors(*db).contributorByID(annRow.value<LibrarySideBar::ContributorRow>().id, QStringLiteral("aut"));
    ASSERT_TRUE(renamed);
    // The name is set on the object alone and not saved, so the new text in the row can only come
    // from the object the notification carries. Here the data is that one object, not a list as
    // with collections.
    renamed->contributor()->setName(QStringLiteral("Ann Renamed"));
    EXPECT_TRUE(window->handleNotification(QStringLiteral("contributorChanged"), sender, objectVariant(renamed)));
    EXPECT_EQ(window->controls().ListOrganizer->rowText(12), QStringLiteral("Ann Renamed"));

    // Removing: the question names the collection; Cancel changes nothing.
    window->sideBar()->organizeBy(QStringLiteral("collection"), QString(), -1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    ZNTSideBarList* list = window->controls().ListOrganizer;
    list->setListIndex(rowTitled(window, QStringLiteral("Zeta Saga")));
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    // No answer is prepared, and the test's dialogs then take the question as cancelled. The row
    // and the record are both looked for afterwards.
    window->sideBar()->rowCommand(QStringLiteral("del"));
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked.first().message, QStringLiteral("Are you sure you want to delete the collection 'Zeta Saga'?"));
    EXPECT_TRUE(dialogs->asked.first().explanation.contains(QStringLiteral("'My Library'")));
    EXPECT_EQ(dialogs->asked.first().actionCaption, QStringLiteral("Delete"));
    EXPECT_EQ(dialogs->asked.first().cancelCaption, QStringLiteral("Cancel"));
    EXPECT_NE(rowTitled(window, QStringLiteral("Zeta Saga")), -1);
    EXPECT_TRUE(LibraryCollections(*db).collection(QStringLiteral("Zeta Saga"), BookDetail::Basic));

    // A database that refuses: reported, the row and entry stay.
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE DELETE ON collection BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    {
        // Catches the reports raised in this block, so the failure of the write can be read here
        // and does not mix with what follows.
        ScopedErrorRecorder errors;
        // The user agrees this time, so whatever keeps the collection is the trigger and not the
        // dialog.
        dialogs->answers = {true};
        window->sideBar()->rowCommand(QStringLiteral("del"));
        // The write has been handed over but cannot have been counted as done, since no event has
        // been handled since the command. The result is looked at only once the count is back at
        // 0.
        EXPECT_EQ(window->sideBar()->writesPending(), 1) << "written on the writer, not here";
        ASSERT_TRUE(waitFor([&] { return window->sideBar()->writesPending() == 0; }));
        ASSERT_EQ(errors.reports().size(), 1);
        EXPECT_EQ(errors.reports().first().message, QStringLiteral("The collection could not be removed"));
        // The database's own code must come through. A report with 0 would read as a success that
        // is called a failure.
        EXPECT_NE(errors.reports().first().code, 0);
        EXPECT_NE(rowTitled(window, QStringLiteral("Zeta Saga")), -1);
        EXPECT_TRUE(entries().contains(QStringLiteral("Zeta Saga")));
    }
    // The trigger lives in the library's file and not in the connection, so it would refuse the
    // removal below as well if it stayed.
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("DROP TRIGGER refuse")));

    // Confirmed by the Delete key: row, entry and record go, the books stay.
    dialogs->answers = {true};
    // A Backspace press is sent straight to the list, which must lead to the same question and the
    // same write as the menu's command.
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(list, &backspace);
    ASSERT_TRUE(waitFor([&] { return window->sideBar()->writesPending() == 0; }));
    EXPECT_EQ(rowTitled(window, QStringLiteral("Zeta Saga")), -1);
    EXPECT_FALSE(entries().contains(QStringLiteral("Zeta Saga")));
    EXPECT_FALSE(LibraryCollections(*db).collection(QStringLiteral("Zeta Saga"), BookDetail::Basic));
    // Removing a collection takes the links to it and not the books: still the seven that were
    // stored.
    EXPECT_EQ(db->countBooks(), 7u);

    // The contributors' questions by role.
    struct Role {
        QString role;
        QString question;
    };
    // The role decides the wording: "aut" asks about an author, while "pbl" and also "edt" ask
    // about a publisher. The contributor is made here and never stored, which is enough since each
    // question ends cancelled.
    for (const Role& r : {Role{QStringLiteral("aut"), QStringLiteral("Are you sure you want to delete the author 'X'?")},
                          Role{QStringLiteral("pbl"), QStringLiteral("Are you sure you want to delete the publisher 'X'?")},
                          Role{QStringLiteral("edt"), QStringLiteral("Are you sure you want to delete the publisher 'X'?")}}) {
        auto contributor = std::make_shared<AppBookContributor>(QStringLiteral("X"));
        contributor->role = r.role;
        // Cleared for each role, so that the count of one question below belongs to this round.
        dialogs->asked.clear();
        EXPECT_FALSE(window->sideBar()->removeContributor(contributor)) << "cancelled";
        ASSERT_EQ(dialogs->asked.size(), 1);
        EXPECT_EQ(dialogs->asked.first().message, r.question);
        EXPECT_EQ(dialogs->asked.first().explanation, QStringLiteral("This action cannot be undone."));
    }
}

// A library whose file cannot be written: the user reads why, not a number.
TEST_F(LibraryOrganizerTest, RemovingACollectionFromAReadOnlyLibrarySaysWhyInWords)
{
    const QString folder = makeLibrary(QStringLiteral("ReadOnly"));
    LibraryViewerWind* window = openLoaded(folder);
    window->sideBar()->organizeBy(QStringLiteral("collection"), QString(), -1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    window->controls().ListOrganizer->setListIndex(rowTitled(window, QStringLiteral("Zeta Saga")));
    ASSERT_TRUE(waitFor([&] { return settled(window); }));

    // Made only after the window has loaded and selected the row, so that reading is done and the
    // removal is the first thing to meet the file's new state.
    ScopedUnwritable unwritable(folder + u'/' + QString(AppDatabase::kDatabaseFileName));
    // Where the file stays writable in spite of the change, for instance for a user whom
    // permissions do not hold back, the removal would succeed and the test would say nothing. It
    // is skipped there and not failed.
    if (!unwritable.works())
        GTEST_SKIP() << "the library's file cannot be made unwritable here";
    ScopedErrorRecorder errors;
    dialogs->answers = {true};
    window->sideBar()->rowCommand(QStringLiteral("del"));
    ASSERT_TRUE(waitFor([&] { return window->sideBar()->writesPending() == 0; }));
    ASSERT_EQ(errors.reports().size(), 1);
    const ErrorReport report = errors.reports().first();
    EXPECT_EQ(report.message, QStringLiteral("The collection could not be removed"));
    // The code is SQLite's own for a database that can only be read. The report carries it as it
    // is, and the presenter turns it into words.
    EXPECT_EQ(report.code, 8);
    // Builds the text of the alert without showing one. The message says what failed, the
    // explanation why, and the number moves to the details.
    const DialogService::Alert alert = ErrorReportPresenter::alertFor(report);
    EXPECT_EQ(alert.explanation, QStringLiteral("The library cannot be written: it is read-only."));
    EXPECT_EQ(alert.details, QStringLiteral("Status code: 8"));
    EXPECT_NE(rowTitled(window, QStringLiteral("Zeta Saga")), -1);
}

// Follows the commands from three places, the options button, the contextual menu and a double
// click, to the same forms. Which commands exist depends on the row selected, and what a form
// receives must be more than the row had read.
TEST_F(LibraryOrganizerTest, TheOptionsAndContextualMenusActOnTheSelectedRow)
{
    const QString folder = makeLibrary(QStringLiteral("Menus"));
    {
        // Every author described: the forms must get what the list did not read.
        const auto db = direct(folder);
        for (AppBookContributorRef c : LibraryContributors(*db).listOfContributors(QStringLiteral("aut"), QString(), BookDetail::Basic)) {
            c->description = QStringLiteral("Described");
            ASSERT_TRUE(LibraryContributors(*db).updateContributors(c));
        }
    }
    LibraryViewerWind* window = openLoaded(folder);
    ZNTSideBarList* list = window->controls().ListOrganizer;
    QMenu* options = window->controls().ZNTButtonOptions->menu();
    ASSERT_TRUE(options);
    QStringList tags;
    for (QAction* action : options->actions())
        tags << (action->isSeparator() ? QStringLiteral("-") : action->data().toString());
    // The first entry has no tag of its own: it opens the submenu with the types to organise by.
    // The tags are what the commands go by, so their order stands here for the order of the menu.
    EXPECT_EQ(tags, (QStringList{QString(), QStringLiteral("refresh"), QStringLiteral("-"), QStringLiteral("info"),
                                 QStringLiteral("edit"), QStringLiteral("-"), QStringLiteral("export"),
                                 QStringLiteral("import"), QStringLiteral("-"), QStringLiteral("del"),
                                 QStringLiteral("-")}));
    // Looks among the entries of the menu and those of its first submenu, so a command and a type
    // are found alike. An unknown tag gives null, which the calls below do not expect.
    const auto action = [&](const QString& tag) -> QAction* {
        for (QAction* a : options->actions() + options->actions().first()->menu()->actions())
            if (a->data().toString() == tag)
                return a;
        return nullptr;
    };

    // Organise by authors from the menu; Status disables Refresh.
    window->controls().ZNTButtonOptions->actionHandler(action(QStringLiteral("author")));
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    EXPECT_EQ(window->sideBar()->type(), QStringLiteral("author"));
    EXPECT_TRUE(action(QStringLiteral("author"))->isChecked());
    EXPECT_FALSE(action(QStringLiteral("collection"))->isChecked());
    window->controls().ZNTButtonOptions->actionHandler(action(QStringLiteral("status")));
    // Read without a wait: the states are a fixed set of rows that nothing needs to fetch, and the
    // entry is disabled as soon as the type is chosen.
    EXPECT_FALSE(action(QStringLiteral("refresh"))->isEnabled());
    window->controls().ZNTButtonOptions->actionHandler(action(QStringLiteral("author")));
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    EXPECT_TRUE(action(QStringLiteral("refresh"))->isEnabled());

    // Refresh selects the same index again.
    list->setListIndex(13);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    EXPECT_TRUE(action(QStringLiteral("edit"))->isEnabled()) << "an author row";
    // Refresh may deselect and select on its way, so the index is compared after the window has
    // settled and must be 13 again.
    window->controls().ZNTButtonOptions->actionHandler(action(QStringLiteral("refresh")));
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    EXPECT_EQ(list->listIndex(), 13);

    // The contextual menu: only on a collection or contributor row.
    struct Row {
        const char* why;
        qint64 row;
        bool built;
    };
    for (const Row& r : {Row{"My Library", 0, false}, Row{"Last Import", 6, false}, Row{"an author", 13, true},
                         Row{"no row", -1, false}}) {
        SCOPED_TRACE(r.why);
        list->setListIndex(r.row);
        // An empty entry serves as the root the menu is built under, new for each row so that
        // nothing is left from the row before.
        const MenuItemRef base = MenuItem::create(QString());
        EXPECT_EQ(window->sideBar()->buildContextMenu(base), r.built);
        QStringList texts;
        for (const MenuItemRef& entry : base->children())
            texts << entry->text;
        const QStringList block = {QStringLiteral("Show Summary"), QStringLiteral("Edit"), QStringLiteral("-"),
                                   QStringLiteral("Export Form"), QStringLiteral("Import Form"), QStringLiteral("-"),
                                   QStringLiteral("Delete")};
        // Where the answer is false the root must have stayed empty as well, so that no half-built
        // menu could open over a fixed row.
        EXPECT_EQ(texts, r.built ? block : QStringList());
    }
    ASSERT_TRUE(waitFor([&] { return settled(window); }));

    // Double click and Edit open the contributor's form with its whole
    // record, read on a reader; on "My Library" nothing.
    list->setListIndex(13);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    // Cleared after the selection has settled, so the count of calls below starts with the double
    // click.
    record(window).calls.clear();
    window->sideBar()->doubleClick();
    window->sideBar()->rowCommand(QStringLiteral("edit"));
    EXPECT_TRUE(record(window).calls.isEmpty()) << "not read on the interface thread";
    // One form for the double click and one for Edit, each after its own read. The second is not
    // swallowed because the first is still going.
    ASSERT_TRUE(waitFor([&] { return record(window).calls.size() == 2; }));
    list->setListIndex(0);
    // With row 0 selected there is no record to edit, so the calls are still the two from before.
    window->sideBar()->doubleClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(record(window).calls, (QStringList{QStringLiteral("contributorForm"), QStringLiteral("contributorForm")}));
    ASSERT_TRUE(record(window).formContributor);
    EXPECT_EQ(record(window).formContributor->contributor()->name(), list->rowText(13));
    EXPECT_EQ(record(window).formContributor->description, QStringLiteral("Described")) << "the whole record";
    // The owner has to be set on a record read by a reader too, and to the window's library and
    // not to the reader's own.
    EXPECT_EQ(record(window).formContributor->contributor()->owner(), window->currentLibrary());
}

// Goes through the real button and its popup, where a command could be run twice: once by the
// menu's action and once by the button that hands the chosen action on.
TEST_F(LibraryOrganizerTest, OneEditChosenInTheOptionsMenuOpensOneForm)
{
    const QString folder = makeLibrary(QStringLiteral("OneEdit"));
    LibraryViewerWind* window = openLoaded(folder);
    ZNTSideBarList* list = window->controls().ListOrganizer;
    // The click below needs a window that is really on screen, as a popup menu opens from it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    struct Row {
        const char* why;
        QString organizeBy;
        QString title;
        QString form;
    };
    for (const Row& r : {Row{"a collection", QStringLiteral("collection"), QStringLiteral("Fiction"), QStringLiteral("collectionForm")},
                         Row{"an author", QStringLiteral("author"), QStringLiteral("Carl Sagan"), QStringLiteral("contributorForm")}}) {
        SCOPED_TRACE(r.why);
        window->sideBar()->organizeBy(r.organizeBy, QString(), -1);
        ASSERT_TRUE(waitFor([&] { return settled(window); }));
        const qint64 row = rowTitled(window, r.title);
        ASSERT_GE(row, 0);
        list->setListIndex(row);
        ASSERT_TRUE(waitFor([&] { return settled(window); }));
        // Cleared after the row's books have come, so that what is noted next comes from the menu.
        record(window).calls.clear();
        // The button's menu, Edit chosen by keys, as a person does.
        chooseInNextMenu(QStringLiteral("edit"));
        // The choice was prepared before the click, since the menu may hold the test inside its
        // own event loop until something is chosen.
        QTest::mouseClick(window->controls().ZNTButtonOptions, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !record(window).calls.isEmpty(); }));
        // A second command would come at once (a contributor is read first).
        waitOut(300);
        ASSERT_TRUE(waitFor([&] { return settled(window); }));
        QCoreApplication::processEvents();
        // Joined into one string, so a second form, even of the same kind, makes it longer and
        // fails the comparison.
        EXPECT_EQ(record(window).calls.join(u','), r.form);
    }
}

// ---- The drawer

TEST_F(LibraryOrganizerTest, TheDrawerReadsTheBookOnAReaderAndTheNewestSelectionWins)
{
    const QString folder = makeLibrary(QStringLiteral("Drawer"));
    LibraryViewerWind* window = openLoaded(folder);
    window->controls().ListOrganizer->setListIndex(0);
    // The count is waited for as well, so that there are books to take from the container below.
    ASSERT_TRUE(waitFor([&] { return settled(window) && window->currentBooksContainer()->count() == 7; }));
    window->toggleDrawer();
    ASSERT_TRUE(window->bookDetails());
    auto* viewer = new NotingViewer;
    // The viewer that takes notes replaces the drawer's own before any book is shown on purpose,
    // so its first entry belongs to the calls below.
    window->bookDetails()->testOnlySetReportViewer(viewer);

    const QList<ZNTViewableItemRef> items = window->currentBooksContainer()->items();
    auto first = std::dynamic_pointer_cast<AppBook>(items.at(0));
    auto second = std::dynamic_pointer_cast<AppBook>(items.at(1));
    ASSERT_TRUE(first && second);
    // The books of the list are basic ones. Without this the check at the end, that a full book
    // was shown, could pass with no read at all.
    ASSERT_TRUE(first->isBasic());
    window->cards().showInDrawer(window->bookDetails(), first);
    window->cards().showInDrawer(window->bookDetails(), second);
    // Both calls have returned by now without an event handled between them, so the second request
    // was made while the first could not yet have answered.
    EXPECT_TRUE(viewer->shown.isEmpty()) << "nothing read on the interface thread";
    ASSERT_TRUE(waitFor([&] { return !viewer->shown.isEmpty(); }));
    QCoreApplication::processEvents();
    // A single title, the second book's: the first one's answer must be dropped and not shown for
    // a moment before it.
    EXPECT_EQ(viewer->shown, QStringList{second->label()});
    EXPECT_EQ(viewer->basic, QList<bool>{false}) << "the book read in full";
}

// ---- Notifications

TEST_F(LibraryOrganizerTest, NotificationsAnswerForTheirWindowOnly)
{
    LibraryViewerWind* one = openLoaded(makeLibrary(QStringLiteral("One")));
    LibraryViewerWind* two = openLoaded(makeLibrary(QStringLiteral("Two")));
    // A panel in each window: the sender of "windclosed" is a control, and a window must tell its
    // own from another's by where the control sits.
    auto* ownPanel = new ZNTContainerControl(one->centralWidget());
    auto* otherPanel = new ZNTContainerControl(two->centralWidget());
    const QVariant oneDB = objectVariant(one->currentLibrary());
    const QVariant twoDB = objectVariant(two->currentLibrary());
    // Converted to a plain QObject pointer first, so that the variant holds the type the receiver
    // asks it for.
    const QVariant oneWindow = QVariant::fromValue(static_cast<QObject*>(one));
    const QVariant twoWindow = QVariant::fromValue(static_cast<QObject*>(two));
    const QVariant list = QVariantList{QVariant(1)};
    const QVariant collection = objectVariant(std::make_shared<AppBookCollection>(QStringLiteral("C")));
    const QVariant contributor = objectVariant(std::make_shared<AppBookContributor>(QStringLiteral("P")));

    // answer and call are separate on purpose. True without a call means the window knew the
    // sender as its own but could do nothing with the data, such as a number where a list belongs.
    // False means that the notification was not for it and another window should still be asked.
    struct Row {
        const char* name;
        QVariant sender;
        QVariant data;
        bool answer;
        QString call;                                // recorded by window one; empty: none
    };
    // Names are matched without regard to letter case, but a different spelling is another name,
    // so the rows keep the unusual ones as they are. "dataeditingneeded" is accepted from the
    // window and from its library alike, and the type of its data picks the form; others, such as
    // "importBooks", take the library and refuse the window.
    const Row rows[] = {
        {"windclosed", QVariant::fromValue(static_cast<QObject*>(ownPanel)), {}, true, {}},
        {"windclosed", QVariant::fromValue(static_cast<QObject*>(otherPanel)), {}, false, {}},
        {"searcBooksByIDs", oneDB, list, true, QStringLiteral("searchWeb")},
        {"SEARCBOOKSBYIDS", oneDB, QVariant(3), true, {}},
        {"searcBooksByIDs", twoDB, list, false, {}},
        {"searchBooksByIDs", oneDB, list, false, {}},
        {"searchBookByQuery", oneDB, QStringLiteral("q"), true, QStringLiteral("advancedSearch")},
        {"showrevieweditor", oneWindow, {}, true, QStringLiteral("reviews")},
        {"showrevieweditor", twoWindow, {}, false, {}},
        {"dataeditingneeded", oneDB, collection, true, QStringLiteral("collectionForm")},
        {"dataeditingneeded", oneWindow, contributor, true, QStringLiteral("contributorForm")},
        {"dataeditingneeded", oneDB, QVariant(5), true, {}},
        {"dataeditingneeded", twoDB, collection, false, {}},
        {"datafilteringneeded", oneWindow, QVariant(1), true, QStringLiteral("webFilter")},
        {"summaryview", oneWindow, {}, true, QStringLiteral("summary")},
        {"summaryview", twoWindow, {}, false, {}},
        {"addedBooks", oneDB, list, true, QStringLiteral("added")},
        {"addedBooks", oneDB, QVariant(2), true, {}},
        {"addedBooks", twoDB, list, false, {}},
        {"importBooks", oneDB, list, true, QStringLiteral("imported")},
        {"changedBooks", oneDB, list, true, QStringLiteral("changed")},
        {"changedBooks", twoDB, list, false, {}},
        {"changedBooks", QVariant::fromValue(static_cast<QObject*>(ownPanel)),
         QVariant::fromValue(Pair(QVariant(), QVariant())), false, {}},
        {"importBooks", oneWindow, list, false, {}},
        // The side bar follows these two: their rows' changes are checked where a row is renamed.
        {"contributorChanged", oneDB, contributor, true, {}},
        {"contributorChanged", twoDB, contributor, false, {}},
        {"collectionChanged", oneDB, list, true, {}},
        {"collectionChanged", oneWindow, list, false, {}},
        {"refsListCreationRequired", oneWindow, QVariant::fromValue(Pair(1, false)), false, {}},
        {"wsstatuschanged", {}, {}, false, {}},
        {"unknownName", oneDB, list, false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + (r.call.isEmpty() ? "" : r.call.toStdString()));
        // Cleared for each row, so that an answer of false is also checked to have done nothing.
        record(one).calls.clear();
        EXPECT_EQ(one->handleNotification(QString::fromLatin1(r.name), r.sender, r.data), r.answer);
        EXPECT_EQ(record(one).calls, r.call.isEmpty() ? QStringList() : QStringList{r.call});
    }

    // Opening a library already shown: the canonical path decides, a link included.
    const FolderItem oneFile = one->databaseFile();
    const QString link = root.path() + QStringLiteral("/link");
    // The link points at the library's folder, so its database file can be reached by two
    // different paths.
    ASSERT_TRUE(QFile::link(one->libraryFolder().path(), link));
    EXPECT_TRUE(one->handleNotification(QStringLiteral("appWantsOpenLibrary"), {}, QVariant::fromValue(oneFile)));
    EXPECT_TRUE(one->handleNotification(QStringLiteral("appwantsopenlibrary"), {},
                                        QVariant::fromValue(FolderItem(link + QStringLiteral("/Folvane.fvl")))));
    EXPECT_FALSE(one->handleNotification(QStringLiteral("appWantsOpenLibrary"), {},
                                         QVariant::fromValue(two->databaseFile())));
    // The path as a plain string is refused though it names the right file: the data has to be a
    // FolderItem.
    EXPECT_FALSE(one->handleNotification(QStringLiteral("appWantsOpenLibrary"), {}, QVariant(oneFile.path())));
}

TEST_F(LibraryOrganizerTest, AFileDroppedDuringTheLoadIsHandedOnAfterItWhileTheLoopRuns)
{
    const QString folder = makeLibrary(QStringLiteral("Dropped"));
    const QString file = writeFile(root.path() + QStringLiteral("/book.txt"), "text");
    // The window is opened without waiting for its load, since the drop has to arrive while the
    // load is going.
    LibraryViewerWind* window = open(folder);
    // Put in at once and before the event loop turns, so the import that follows the load is
    // caught.
    noteDrops(window);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // Fires as often as the event loop allows. Ticks counted by the end show that the loop kept
    // turning during the wait and that the load did not block it.
    timer.start(1);
    ASSERT_NE(window->databaseTask()->activeTask(), 0) << "the load is going";
    EXPECT_TRUE(window->handleNotification(QStringLiteral("bookFileDropped"), {}, QVariant::fromValue(FolderItem(file))));
    EXPECT_TRUE(window->handleNotification(QStringLiteral("bookFileDropped"), {},
                                           QVariant::fromValue(FolderItem(root.path() + QStringLiteral("/none")))))
        << "a missing file is ignored, still answered";
    // Data that is no file at all is answered too and leads to no import. With the missing file
    // above it accounts for two of the three notifications, so the count below must be one.
    EXPECT_TRUE(window->handleNotification(QStringLiteral("bookFileDropped"), {}, QVariant(3)));
    EXPECT_TRUE(record(window).calls.isEmpty()) << "nothing while the task runs";
    ASSERT_TRUE(waitFor([&] { return record(window).calls.contains(QStringLiteral("dropped")); }));
    EXPECT_EQ(record(window).calls.count(QStringLiteral("dropped")), 1);
    // Taken down when the import began: the library was already there and the task idle, so the
    // file was held back long enough.
    EXPECT_TRUE(record(window).loadedWhenDropHandled);
    EXPECT_GT(ticks, 0) << "the event loop went on";
}

// ---- Forms, the summary's anchor, links and the contextual menu

TEST_F(LibraryOrganizerTest, ExportAndImportFormAskBeforeReplacingAndReadTheChosenFile)
{
    const QString folder = makeLibrary(QStringLiteral("Forms"));
    LibraryViewerWind* window = openLoaded(folder);
    ZNTSideBarList* list = window->controls().ListOrganizer;
    const QString forms = root.path() + QStringLiteral("/forms");
    ASSERT_TRUE(QDir().mkpath(forms));
    // Reads the folder at each call, since the files are written on a worker while the test waits.
    const auto files = [&] { return QDir(forms).entryList(QDir::Files); };
    // As the menu does, from the event loop: the window's file check watches it.
    const auto exportForm = [&] {
        // Queued and not called directly, so this returns before the export has begun. Whoever
        // calls it has to wait for a sign of it: a file, a question or a file dialog.
        QMetaObject::invokeMethod(
            window, [window] { window->sideBar()->rowCommand(QStringLiteral("export")); },
            Qt::QueuedConnection);
    };
    // Organises by the type and selects the row, waiting after each step, because the row has to
    // exist before it can be found by its title.
    const auto choose = [&](const QString& type, const QString& title) {
        window->sideBar()->organizeBy(type, QString(), -1);
        EXPECT_TRUE(waitFor([&] { return settled(window); }));
        list->setListIndex(rowTitled(window, title));
        EXPECT_TRUE(waitFor([&] { return settled(window); }));
    };

    struct Row {
        const char* why;
        QString type;
        QString title;
    };
    for (const Row& r : {Row{"a collection", QStringLiteral("collection"), QStringLiteral("Fiction")},
                         Row{"an author", QStringLiteral("author"), QStringLiteral("Ann O'Brien")}}) {
        SCOPED_TRACE(r.why);
        // The folder is emptied for each row, so that the first file in it is the one this row
        // writes.
        for (const QString& f : files())
            QFile::remove(forms + u'/' + f);
        choose(r.type, r.title);
        // The first export asks nothing and writes one file named after the record.
        dialogs->asked.clear();
        // The answer for the next file dialog. It is set again before each export, because without
        // one the dialog counts as cancelled.
        dialogs->chosen = {forms};
        exportForm();
        ASSERT_TRUE(waitFor([&] { return files().size() == 1; }));
        EXPECT_TRUE(dialogs->asked.isEmpty());
        const QString written = forms + u'/' + files().first();
        // The first three letters are enough, "Fic" or "Ann": a character further on, such as the
        // quote, may not be kept in a file name.
        EXPECT_TRUE(files().first().startsWith(r.title.left(3))) << files().first().toStdString();
        // The export is replaced by a file of the same name with known text. Whether it still
        // reads "earlier" then tells if it was written over.
        QFile::remove(written);
        writeFile(written, "earlier");

        // A file of that name: Cancel keeps it, Replace writes over it.
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(replace ? "replace" : "cancel");
            dialogs->asked.clear();
            dialogs->answers = {replace};
            dialogs->chosen = {forms};
            exportForm();
            ASSERT_TRUE(waitFor([&] { return !dialogs->asked.isEmpty(); }));
            EXPECT_EQ(dialogs->asked.first().message,
                      QStringLiteral("A file named '%1' already exists. Do you want to replace it?")
                          .arg(QFileInfo(written).fileName()));
            EXPECT_EQ(dialogs->asked.first().actionCaption, QStringLiteral("Replace"));
            EXPECT_EQ(dialogs->asked.first().cancelCaption, QStringLiteral("Cancel"));
            // Written on a worker once the user agrees.
            if (replace)
                EXPECT_TRUE(waitFor([&] { return readFile(written) != "earlier"; }));
            // One check for both rounds. After Cancel the text is still "earlier" and replace is
            // false, so both sides are true; after Replace both are false.
            EXPECT_EQ(readFile(written) == "earlier", !replace);
            // Still one file in either round, so the record was not written beside the old one
            // under another name.
            EXPECT_EQ(files().size(), 1);
        }
        EXPECT_TRUE(readFile(written).contains(r.title.left(3).toUtf8())) << "the record written over the earlier file";

        // No folder chosen: nothing is asked or written.
        dialogs->asked.clear();
        dialogs->fileRequests.clear();
        exportForm();
        // The dialog's request is the sign that the export has run. With no folder prepared it
        // ends there, before any question.
        ASSERT_TRUE(waitFor([&] { return !dialogs->fileRequests.isEmpty(); }));
        // Exporting asks for a folder and not for a file name, since the name is taken from the
        // record.
        EXPECT_EQ(dialogs->fileRequests.first(), DialogService::FileDialogKind::ChooseFolder);
        EXPECT_TRUE(dialogs->asked.isEmpty());
        EXPECT_EQ(files().size(), 1);
    }

    // Importing the author's file into another author fills that one's form
    // with the file's values; a cancelled or foreign file opens nothing.
    const QString annFile = forms + u'/' + files().first();
    // The author chosen is not the one in the file, so the name in the form tells where the values
    // came from. The file left in the folder is the author's, written in the last round of the
    // loop above.
    choose(QStringLiteral("author"), QStringLiteral("Bob Marley"));
    const QString foreign = writeFile(root.path() + QStringLiteral("/note.txt"), "text");
    for (const QString& answer : {QString(), foreign}) {
        record(window).calls.clear();
        dialogs->fileRequests.clear();
        // The empty answer prepares nothing, which makes the dialog end cancelled. The other one
        // is a text file that holds no form.
        if (!answer.isEmpty())
            dialogs->chosen = {answer};
        window->sideBar()->rowCommand(QStringLiteral("import"));
        ASSERT_TRUE(waitFor([&] { return !dialogs->fileRequests.isEmpty(); }));
        QCoreApplication::processEvents();
        // Exactly one request for files in both cases: a file that does not fit is not asked for
        // again.
        EXPECT_EQ(dialogs->fileRequests, QList<DialogService::FileDialogKind>{DialogService::FileDialogKind::ChooseFiles});
        EXPECT_TRUE(record(window).calls.isEmpty()) << answer.toStdString();
    }
    dialogs->chosen = {annFile};
    window->sideBar()->rowCommand(QStringLiteral("import"));
    ASSERT_TRUE(waitFor([&] { return record(window).calls.contains(QStringLiteral("contributorForm")); }));
    ASSERT_TRUE(record(window).formContributor);
    EXPECT_EQ(record(window).formContributor->contributor()->name(), QStringLiteral("Ann O'Brien"));
    // The import fills the form and nothing else. The row keeps its old name because nothing has
    // been saved yet.
    EXPECT_EQ(list->rowText(list->listIndex()), QStringLiteral("Bob Marley")) << "the row waits for the form";
}

// A summary needs the whole record and a place to point at. The row has neither the description
// nor a card, so the record is read first and the point is worked out from the row's position.
TEST_F(LibraryOrganizerTest, ShowSummaryIsAnchoredAtTheRowsMiddleOnTheSideBarsEdge)
{
    const QString folder = makeLibrary(QStringLiteral("Info"));
    {
        // Stored before the window opens, as after a restart: the rows read no description.
        const auto db = direct(folder);
        for (const AppBookContributorRef& author :
             LibraryContributors(*db).listOfContributors(QStringLiteral("aut"), QString(), BookDetail::Full)) {
            // Two sentences, because the brief report checked below keeps the first one and shows
            // a mark for the rest.
            author->description = QStringLiteral("First sentence. Second sentence.");
            ASSERT_TRUE(LibraryContributors(*db).updateContributors(author));
        }
    }
    LibraryViewerWind* window = openLoaded(folder);
    ZNTSideBarList* list = window->controls().ListOrganizer;
    window->sideBar()->organizeBy(QStringLiteral("author"), QString(), -1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));

    // The status line closes any summary (a call without an anchor): only
    // the calls made here are looked at.
    list->setListIndex(0);                           // not a record: no call
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    record(window).infoItems.clear();
    record(window).infoPoints.clear();
    window->sideBar()->rowCommand(QStringLiteral("info"));
    // Checked without a wait: row 0 is no record, so there is nothing to read that could answer
    // later.
    EXPECT_TRUE(record(window).infoItems.isEmpty());

    list->setListIndex(14);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    // Emptied again after the selection, together with the points, so that the first entry in each
    // belongs to this command.
    record(window).infoItems.clear();
    record(window).infoPoints.clear();
    window->sideBar()->rowCommand(QStringLiteral("info"));
    ASSERT_TRUE(waitFor([&] { return !record(window).infoItems.isEmpty(); }));
    ASSERT_EQ(record(window).infoItems.size(), 1);
    const auto shown = variantObject<AppBookContributor>(record(window).infoItems.first());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->contributor()->name(), list->rowText(14));
    EXPECT_EQ(shown->description, QStringLiteral("First sentence. Second sentence.")) << "the whole record is shown";
    EXPECT_TRUE(BookCoreHTMLReports::reportForContributor(shown, nullptr, ReportForm::Brief)
                    .contains(QStringLiteral("<p>First sentence (...)</p>")));
    const QPoint origin = list->mapTo(window, QPoint(0, 0));
    // The anchor is optional in the record, so it is tested before its value is read.
    ASSERT_TRUE(record(window).infoPoints.first());
    // Row 14 starts at 14 * 24 = 336 below the list's top, and half a row more, 12, gives its
    // middle at 348. Across, the point is the side bar's right edge. Both are counted from the
    // window's corner and hold as long as the list is not scrolled.
    EXPECT_EQ(*record(window).infoPoints.first(), QPoint(origin.x() + list->width(), origin.y() + 14 * 24 + 12));
}

// Follows the link table itself through a second connection, as the numbers given to the books in
// a collection do not show in the window. It covers no selection, new members, members linked
// again, a refusal and the case without a collection.
TEST_F(LibraryOrganizerTest, LinkingTheSelectedBooksWritesOnTheWriterAndNumbersTheNewOnes)
{
    const QString folder = makeLibrary(QStringLiteral("Links"));
    LibraryViewerWind* window = openLoaded(folder);
    ZNTSideBarList* list = window->controls().ListOrganizer;
    const auto db = direct(folder);
    const qint64 fiction = LibraryCollections(*db).collection(QStringLiteral("Fiction"), BookDetail::Basic)->collection()->id();
    // Gives each member as its title and its number, "Title 2" for example, in the order of the
    // numbers. Comparing two such lists shows both a new member and a number that moved.
    const auto members = [&] {
        QStringList rows;
        const ZNTDatabaseLib::ZNTDBRowList found = db->connection().fetchRows(
            QStringLiteral("SELECT r.title, l.resourceIndexInCollection FROM resource_collection_link l "
                           "JOIN resource r ON r.id = l.resourceID WHERE l.collectionID = ? "
                           "ORDER BY l.resourceIndexInCollection, r.title"),
            {fiction});
        for (const ZNTDatabaseLib::ZNTDBRow& row : found)
            rows << QStringLiteral("%1 %2").arg(row.text(0)).arg(row.integer(1));
        return rows;
    };
    const QStringList before = members();
    ASSERT_EQ(before.size(), 2);
    // The number is the last word of the last line, since the lines are sorted by it. It is read
    // from the data, so the test does not depend on where the numbering starts.
    const qint64 highest = before.last().section(u' ', -1).toLongLong();

    // The collection as the window holds it (its row among collections,
    // made from the row's entry when it is used).
    window->sideBar()->organizeBy(QStringLiteral("collection"), QString(), -1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    // The collection is asked for by its row before the side bar is organised by author, which
    // takes that row away. The reference is used for the rest of the test.
    const auto collection = window->sideBar()->collectionAt(rowTitled(window, QStringLiteral("Fiction")));
    ASSERT_TRUE(collection);

    // No selection (no comics, no books): nothing is written or shown.
    list->setListIndex(rowTitled(window, QStringLiteral("Comics")));
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    ASSERT_EQ(window->currentBooksContainer()->selectedCount(), 0);
    window->sideBar()->linkSelectedBooks(collection);
    // Not even an empty write is handed over; the count would be 1 right after the call if it
    // were.
    EXPECT_EQ(window->sideBar()->writesPending(), 0);

    // Carl Sagan's two books and Alpha, already in: the new ones numbered after the highest.
    window->sideBar()->organizeBy(QStringLiteral("author"), QString(), -1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    list->setListIndex(rowTitled(window, QStringLiteral("Carl Sagan")));
    ASSERT_TRUE(waitFor([&] { return settled(window) && window->currentBooksContainer()->count() == 2; }));
    window->currentBooksContainer()->selectAll();
    ASSERT_EQ(window->currentBooksContainer()->selectedCount(), 2);
    window->sideBar()->linkSelectedBooks(collection);
    EXPECT_EQ(window->sideBar()->writesPending(), 1);
    // The second connection still sees the old members at this point, so the call itself has not
    // written. Both books appear once the count of pending writes is 0.
    EXPECT_EQ(members(), before) << "nothing written on the interface thread";
    ASSERT_TRUE(waitFor([&] { return window->sideBar()->writesPending() == 0; }));
    const QStringList got = members();
    ASSERT_EQ(got.size(), 4);
    // The two new ones take the next two numbers, in either order of selection.
    EXPECT_EQ(got.mid(0, 2), before);
    // Compared as sets, because either of the two books may have been numbered first. If the
    // highest number was 2, for example, the new ones are 3 and 4 without a gap or a repeat.
    EXPECT_EQ(QSet<qint64>({got.at(2).section(u' ', -1).toLongLong(), got.at(3).section(u' ', -1).toLongLong()}),
              QSet<qint64>({highest + 1, highest + 2}));
    EXPECT_EQ(QSet<QString>({got.at(2).section(u' ', 0, 0), got.at(3).section(u' ', 0, 0)}),
              QSet<QString>({QStringLiteral("Eta"), QStringLiteral("Gamma")}));

    // Linked again: nothing changes. A database that refuses: reported, nothing changes.
    window->sideBar()->linkSelectedBooks(collection);
    // A second link of the same books must neither add rows nor give them new numbers; the whole
    // list is compared for that.
    ASSERT_TRUE(waitFor([&] { return window->sideBar()->writesPending() == 0; }));
    EXPECT_EQ(members(), got);
    ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON resource_collection_link BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    list->setListIndex(0);
    ASSERT_TRUE(waitFor([&] { return settled(window) && window->currentBooksContainer()->count() == 7; }));
    // All seven books are selected, four of them members already. The three new ones are what the
    // trigger refuses.
    window->currentBooksContainer()->selectAll();
    {
        ScopedErrorRecorder errors;
        window->sideBar()->linkSelectedBooks(collection);
        ASSERT_TRUE(waitFor([&] { return window->sideBar()->writesPending() == 0; }));
        ASSERT_EQ(errors.reports().size(), 1);
        // One report for the whole write and not one for each book refused.
        EXPECT_EQ(errors.reports().first().message, QStringLiteral("The books could not be added to the collection"));
    }
    EXPECT_EQ(members(), got) << "all or nothing";

    // Without a collection: the form of a new untitled one, with the selected books; nothing stored.
    record(window).calls.clear();
    // The null collection asks for a new one. The form opens within the call, so no wait is needed
    // before the calls are compared.
    window->sideBar()->linkSelectedBooks(nullptr);
    EXPECT_EQ(record(window).calls, QStringList{QStringLiteral("collectionForm")});
    ASSERT_EQ(record(window).formCollections.size(), 1);
    EXPECT_EQ(record(window).formCollections.first()->collection()->title(), QStringLiteral("Untitled"));
    // The collection exists only in the form; it has no record until the form is saved, and the
    // pending writes below stay at 0.
    EXPECT_FALSE(record(window).formCollections.first()->existsInDB());
    EXPECT_EQ(record(window).formBooks.size(), 7);
    EXPECT_EQ(window->sideBar()->writesPending(), 0);
}

// A collection named by a book may not be among the rows, because they are filtered or older than
// it. Asking for it must add one row at most, however it is written and however often it is asked.
TEST_F(LibraryOrganizerTest, ABookCollectionGetsItsRowOnceWhateverTheLetterCase)
{
    const QString folder = makeLibrary(QStringLiteral("BookCollection"));
    LibraryViewerWind* window = openLoaded(folder);
    MenuCommands::testOnlySetFrontWindow(window);
    // Filtered to one of the two collections, so the other is in the library and still has no row.
    window->sideBar()->organizeBy(QStringLiteral("collection"), QStringLiteral("Fiction"), -1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    ASSERT_EQ(organisedTitles(window), QStringList{QStringLiteral("Fiction")});

    // Shown already (in other letters), unknown, empty: no row; the missing
    // one asked twice in a row: one row, read on a reader with its owner.
    for (const QString& title : {QStringLiteral("FICTION"), QStringLiteral("Nothing Such"), QString(),
                                 QStringLiteral("Zeta Saga"), QStringLiteral("Zeta Saga")})
        window->sideBar()->showCollection(title);
    // Nothing has been added before the event loop turns, so the missing collection was not looked
    // up on this thread.
    EXPECT_EQ(organisedTitles(window), QStringList{QStringLiteral("Fiction")}) << "nothing read here";
    ASSERT_TRUE(waitFor([&] { return organisedTitles(window).size() == 2; }));
    // The row has arrived, but the second request for the same title may still have an answer on
    // its way. A few more turns let it come before the rows are counted.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(organisedTitles(window), (QStringList{QStringLiteral("Fiction"), QStringLiteral("Zeta Saga")}));
    const auto added = variantObject<AppBookCollection>(window->controls().ListOrganizer->rowUserData(13));
    ASSERT_TRUE(added);
    // Read through a reader, the collection must still belong to the window's library, which later
    // edits go through.
    EXPECT_EQ(added->collection()->owner(), window->currentLibrary());
    const MenuItemRef head = MainMenuBar::shared().find(QStringLiteral("FileAddBooksToCollection"));
    ASSERT_TRUE(head);
    QStringList entries;
    for (const MenuItemRef& entry : head->children())
        entries << entry->text;
    // The submenu had the collection from the start, since a filter does not shorten it, so the
    // new row must not bring a second entry.
    EXPECT_EQ(entries.count(QStringLiteral("Zeta Saga")), 1);
}

TEST_F(LibraryOrganizerTest, ARightClickOnAnAuthorSelectsItAndOpensTheContextualMenu)
{
    const QString folder = makeLibrary(QStringLiteral("RightClick"));
    LibraryViewerWind* window = openLoaded(folder);
    ZNTSideBarList* list = window->controls().ListOrganizer;
    window->sideBar()->organizeBy(QStringLiteral("author"), QString(), -1);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    // The click is sent to the native window, which has to be on screen for it to arrive.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QStringList block = {QStringLiteral("Show Summary"), QStringLiteral("Edit"), QString(),
                               QStringLiteral("Export Form"), QStringLiteral("Import Form"), QString(),
                               QStringLiteral("Delete")};

    struct Row {
        const char* why;
        qint64 row;
        bool menu;
    };
    for (const Row& r : {Row{"My Library", 0, false}, Row{"an author", 13, true}}) {
        SCOPED_TRACE(r.why);
        // Through the window system, as a person's click comes: the press
        // selects the row and brings the context-menu event.
        const QRect box = list->visualRect(list->model()->index(int(r.row), 0));
        // The middle of the row is turned from the viewport's coordinates into the window's, as
        // the native window counts from its own corner.
        const QPoint at = list->viewport()->mapTo(window, box.center());
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        EXPECT_EQ(list->listIndex(), r.row) << "the click selects the row";
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The menu stays open after the click has returned, so it can be read as the active popup.
        // Null is right for a fixed row, which has no contextual menu.
        ASSERT_EQ(menu != nullptr, r.menu);
        if (!menu)
            continue;
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QString() : action->text());
        EXPECT_EQ(texts, block);
        // Closed before the test goes on, as an open popup would take the next click.
        menu->close();
    }
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
}

// Opening a library may set the default as a side effect, but only into an empty setting. The
// order matters here: the first one sets it, and the second must find it set and leave it.
TEST_F(LibraryOrganizerTest, TheFirstLibraryOpenedBecomesTheDefaultOnlyWhenNoneIsSet)
{
    // The preference has to be empty at the start, or the first check would prove nothing.
    ASSERT_TRUE(shell->prefs.defaultLibrary().isNull());
    const QString first = makeLibrary(QStringLiteral("First"));
    const QString second = makeLibrary(QStringLiteral("Second"));
    openLoaded(first);
    EXPECT_EQ(shell->prefs.defaultLibrary().path(), first);
    openLoaded(second);
    EXPECT_EQ(shell->prefs.defaultLibrary().path(), first) << "a default already set stays";
}

} // namespace
