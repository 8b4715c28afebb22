// The library window's menus and book commands on a real library: the
// enabling pass on the shared menu bar, the dispatcher's tags, the book
// contextual menu, marks written to the rows, removal with the book folders,
// filter requests, and the start and end of imports.
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "ui/library/LibraryWindowSupport.h"

#include "core/Pair.h"
#include "core/gui/DialogService.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBCollection.h"
#include "database/records/DBLocation.h"
#include "database/records/DBResourceFormat.h"
#include "library/BookDetail.h"
#include "library/LibraryBookLists.h"
#include "library/LibraryCollections.h"
#include "library/LibraryStatistics.h"
#include "model/book/AppBookCollection.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LanguageChooseView.h"
#include "ui/library/LibraryReportView.h"
#include "ui/library/LibraryMenuState.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/BookCoreHTMLViewer.h"
#include "ui/shared/BookReading.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/shared/MetadataForms.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/UrlOpener.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QCoreApplication>
#include <QDialog>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryBookJobs.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryLookups.h"

#include <gtest/gtest.h>

namespace {

// What a window asked of later work, recorded beside it.
struct Noted {
    // Set by openLoaded's prepare step, before recordRequestsCardsAndForms reads it. The pointer
    // does not own the window; the fixture's windows list holds it.
    LibraryViewerWind* window = nullptr;
    QStringList calls;
    // How a request to the task shows in calls.
    static QString taskCall(qint64 task) { return QStringLiteral("task:%1").arg(task); }
    // One inner list per request for the book form, holding the very books handed over; calls
    // keeps just their number.
    QList<QList<AppBookRef>> forms;
    QList<QList<qint64>> selections;                 // the ids a form of a selection was asked for
    // The size last asked for by either the import pane or the cloud browser. It stays out of the
    // text in calls, so a test of the commands need not know the window's size;
    // ImportsOpenAtTheirSizesAndImportedBooksSelectLastImport reads it on its own.
    QSize importSize;
};

// Gives a null book a name of its own, so a command that passes no book shows up as "none" in the
// log instead of ending the test run on a null pointer.
QString titleOf(const AppBookRef& book)
{
    return book ? book->label() : QStringLiteral("none");
}

// The requests to the window's task, the book form, the cards, the reviews
// editor and the collection form asked for, recorded in noted instead of
// shown (the floating views close first, as the book form's request closes
// them).
void recordRequestsCardsAndForms(Noted& noted)
{
    // noted.window has to be set by now. The handlers below keep a reference to noted and may run
    // as long as the window lives, which is why the fixture owns the Noted objects and no test
    // keeps one on its stack.
    LibraryViewerWind* window = noted.window;
    // Just the type of the request is kept. Two filters of the same type look alike in the log, so
    // a test that cares about what was asked for checks the rows shown as well.
    window->listRequests()->askedHandler = [&noted](const AppDatabaseTask::Request& request, const QString&) {
        noted.calls << Noted::taskCall(AppDatabaseTask::taskType(request));
    };
    auto* cards = new CardsStandIn(*window);
    // A card asked for without a point leaves no entry. With one, the text carries title and
    // position, for example "summary:Dune:3,4" for Dune at (3, 4).
    cards->card = [&noted](const QVariant& item, const std::optional<QPoint>& at) {
        if (at)
            noted.calls << QStringLiteral("summary:%1:%2,%3").arg(titleOf(variantObject<AppBook>(item))).arg(at->x()).arg(at->y());
    };
    cards->reviews = [&noted](const QVariant&) { noted.calls << QStringLiteral("reviews"); };
    window->testOnlySetCards(cards);
    auto* bookForms = new FormsStandIn(*window);
    // The window is captured by pointer beside noted because cleanup must act on the window the
    // form belongs to, also when a test has two of them open.
    bookForms->bookForm = [&noted, window](const QList<AppBookRef>& books) {
        window->floatingViews().cleanup();
        noted.forms << books;
        noted.calls << QStringLiteral("form:%1").arg(books.size());
    };
    // The ids are stored in the order received, and the log gets their count. Kim and Dune
    // selected give "selection:2" in calls, while selections tells whether Kim's id came first.
    bookForms->selectionForm = [&noted](const QList<qint64>& ids) {
        noted.selections << ids;
        noted.calls << QStringLiteral("selection:%1").arg(ids.size());
    };
    // The collections handed over are dropped here; a test that needs them uses RecordedForms,
    // which stores both arguments.
    bookForms->collectionForm = [&noted](const QList<AppBookCollectionRef>&, const QList<AppBookRef>& books) {
        noted.calls << QStringLiteral("collectionForm:%1").arg(books.size());
    };
    window->testOnlySetForms(bookForms);
}

// Openings (the reader, the cover export, the add-file dialog, the import
// pane, the cloud browser) noted in the window's calls.
class NotedOpenings final : public LibraryBookOpenings {
public:
    // Borrows the host of the openings the window has at this moment. It must therefore be built
    // while those are still in place, that is before it is handed to testOnlySetBookOpenings, and
    // after noted.window is set.
    explicit NotedOpenings(Noted& noted)
        : LibraryBookOpenings(noted.window, noted.window->bookOpenings().host()), mNoted(noted)
    {
    }
    void read(const AppBookRef& book) override { mNoted.calls << QStringLiteral("read:") + titleOf(book); }
    void exportCover(const AppBookRef& book, const QString& format) override
    {
        mNoted.calls << QStringLiteral("cover:%1:%2").arg(titleOf(book), format);
    }
    void addFileDialog(const AppBookRef& book) override
    {
        // The last field is 1 for a book that is loaded in its basic form and 0 for one read in
        // full. A null book also gives 0, as the test for null comes first and isBasic is then not
        // called.
        mNoted.calls << QStringLiteral("addFile:%1:%2").arg(titleOf(book)).arg(book && book->isBasic());
    }
    void showImportPane(const AppDatabaseRef& library, const ImportRequest& request, const QSize& size) override
    {
        mNoted.importSize = size;
        // get_if yields null when the request carries something other than a folder, and the
        // folder field then stays empty. A search for PDFs on disk logs "import:6::1", whereas
        // importing from a folder named incoming logs "import:0:incoming:1".
        const FolderItem* source = std::get_if<FolderItem>(&request.source);
        const QString from = source ? QDir(source->path()).dirName() : QString();
        // The last field tells whether the library passed is the window's own: 1 when both are the
        // same object, 0 otherwise. Comparing here spares each test from holding on to the
        // library.
        mNoted.calls << QStringLiteral("import:%1:%2:%3")
                            .arg(qint64(request.kind))
                            .arg(from)
                            .arg(library == mNoted.window->currentLibrary());
    }
    void showCloudBrowser(ImportSource kind, const QSize& size) override
    {
        mNoted.importSize = size;
        // The enumeration is turned into a number because QString::arg takes no scoped
        // enumeration. The test's table expects 2 for the Dropbox command and 3 for the Google
        // Drive one.
        mNoted.calls << QStringLiteral("cloud:%1").arg(qint64(kind));
    }

private:
    Noted& mNoted;
};

// Book jobs that note what the commands ask of them, in the window's calls.
class NotedJobs final : public LibraryBookJobs {
public:
    // Holds a reference to the window's log, so the list must outlive this object. The fixture
    // sees to it by keeping each Noted until after its window is gone.
    NotedJobs(QWidget* window, FloatingViews& views, QStringList& calls)
        : LibraryBookJobs(window, views)
        , mCalls(calls)
    {
    }
    void convert(const QList<qint64>&, const QString& target) override { mCalls << QStringLiteral("convert:") + target; }
    void exportBooks(const QList<qint64>&, ExportKind kind) override
    {
        // The ids are ignored, so "copy:2" tells which target was chosen but not which books were
        // meant.
        mCalls << QStringLiteral("copy:%1").arg(exportKindCode(kind));
    }
    void exportMetadata(const QList<qint64>&, MetadataExporterLib::bookMetadataExportTypes type, const AppDatabaseRef&) override
    {
        // Indexed by the value of the export type, so the order of the texts has to follow the
        // order of the enumeration. If the two drift apart, the log names the wrong format and the
        // metadata rows of the dispatcher's table fail.
        static const char* const kKeys[] = {"none", "md_export_comma", "md_export_tab", "md_export_bibtex", "md_export_html"};
        // The range is checked before the table is read: a type below 0 or above 4 is logged as
        // "none", the same text that stands at index 0.
        mCalls << QStringLiteral("metadata:") + QLatin1String(type >= 0 && type <= 4 ? kKeys[type] : "none");
    }

private:
    QStringList& mCalls;
};

// Look-ups that note what the commands ask of them, in the window's calls.
class NotedLookups final : public LibraryLookups {
public:
    // Takes over the siblings of the look-ups the window has now, so it too must be built before
    // it replaces them. The call in openLoaded does this, since the argument is constructed before
    // testOnlySetLookups runs.
    NotedLookups(LibraryViewerWind* window, FloatingViews& views, QStringList& calls)
        : LibraryLookups(window, views, window->lookups().siblings()), mCalls(calls)
    {
    }
    void showIdentifiersSheet(IdentifierKind kind) override
    {
        mCalls << QStringLiteral("identifiers:%1").arg(qint64(kind));
    }
    void searchOffersToBuy(const AppBookRef& book) override
    {
        mCalls << QStringLiteral("buy:") + (book ? book->label() : QStringLiteral("none"));
    }
    // The view whose books would be mailed is ignored; the key alone tells mailing the book from
    // mailing its metadata.
    void sendMail(const QString& key, ZNTViewableItemCollector*) override { mCalls << QStringLiteral("mail:") + key; }

private:
    QStringList& mCalls;
};

// Where a stored book's file lies.
enum class File { inLibrary, outside, none };

// Describes one book for makeLibrary to build. The texts are plain pointers that are not copied,
// so whatever they point to must last until makeLibrary returns. Literals do;
// AMarkOverManyBooksNeverWaitsOnTheInterfaceThread keeps a list of byte arrays alive for that
// purpose.
struct Stored {
    // Also names the folder and the file of a stored book, so a title used with a file must be a
    // valid file name. The tests find books by title, which should therefore be unique within a
    // library.
    const char* title;
    qint64 status;
    const char* collection;                          // "" none
    File file;
    std::function<void(ZNTEBookLib::ZNTEBook&)> shape = nullptr; // identifiers, type, citation data
};

// Builds small libraries on disk, opens windows on them and looks at the outcome from two sides.
// The usual path is makeLibrary, then openLoaded, then a selection by title, then a command given
// through the menu bar or straight to the dispatcher. bookNamed shows the book as the window holds
// it, while storedStatus reads the row through another database object, so a mark that changed
// just the display is told from one that was written.
class LibraryBookCommandsTest : public LibraryWindowFixture {
protected:
    // Writes the books through a database object local to this call and returns the folder. That
    // object is gone when the call returns, so the window opened afterwards loads everything from
    // disk.
    QString makeLibrary(const QString& name, const QList<Stored>& books)
    {
        AppDatabase library;
        const QString folder = newLibrary(name, library);
        QList<AppBookRef> stored;
        for (const Stored& s : books) {
            const QString title = QString::fromLatin1(s.title);
            AppBookRef book = memoryBook(title);
            book->book()->setAuthors({QStringLiteral("Ann Author")});
            book->book()->setOwnerCollection(QString::fromLatin1(s.collection));
            book->setStatus(s.status);
            // Runs after the author, collection and status are set and before the file is
            // attached, so a shape may override the earlier values but sees no format yet.
            if (s.shape)
                s.shape(*book->book());
            if (s.file != File::none) {
                QString path;
                QString kind;
                if (s.file == File::inLibrary) {
                    // Both places of %1 take the title, so Dune gives "Books/ebook/Ann
                    // Author/Dune/Dune.epub". The path is relative to the library and is stored
                    // that way. The author in it repeats the one given to the book above, and the
                    // removal test looks for this same folder.
                    path = QStringLiteral("Books/ebook/Ann Author/%1/%1.epub").arg(title);
                    QDir().mkpath(folder + QStringLiteral("/Books/ebook/Ann Author/") + title);
                    kind = DBLocation::libraryRelativeKind();
                } else {
                    // An absolute path next to the libraries rather than within one. Removal must
                    // leave such a file in place, and it makes Kim a candidate for copying into
                    // the library.
                    path = root.path() + QStringLiteral("/outside/%1.epub").arg(title);
                    QDir().mkpath(root.path() + QStringLiteral("/outside"));
                    kind = QStringLiteral("pathType");
                }
                // A relative path needs the library folder in front of it to create the file,
                // while the absolute one is used as it is. The location stored below keeps path
                // without that prefix.
                QFile f(s.file == File::inLibrary ? folder + u'/' + path : path);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("PK not really a book");
                auto format = std::make_shared<DBResourceFormat>();
                format->setFormat(QStringLiteral("epub"));
                // The kind stored with the path tells how to read it: relative to the library, or
                // as a full path. Storing the wrong kind would send every later look for the file
                // to another place.
                format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(path.toUtf8(), kind));
                book->addFormat(format);
            }
            stored.append(book);
        }
        // A failed write is noted without leaving the function: gtest's ASSERT macros return
        // nothing and cannot be used where a value is returned. The test then goes on with an
        // incomplete library and fails at its own checks too.
        EXPECT_EQ(library.updateBooks(stored).size(), stored.size());
        return folder;
    }

    // Dune and Emma inside the library (Dune in "Sagas"), Kim outside, Ulysses without a file.
    QString standardLibrary(const QString& name = QStringLiteral("Shelf"))
    {
        // Many tests count on this exact set: four books, one collection, and one book for each
        // place a file can be. Removing Dune and Kim must leave 2 books, and removing Ulysses
        // after that 1. Adding a book here changes those numbers.
        return makeLibrary(name, {{"Dune", AppBook::Removable, "Sagas", File::inLibrary},
                                  {"Emma", AppBook::Finished, "", File::inLibrary},
                                  {"Kim", AppBook::InUse, "", File::outside},
                                  {"Ulysses", 0, "", File::none}});
    }

    // A window on the library in folder, prepare run on it before its
    // library loads, once it has loaded and settled.
    LibraryViewerWind* openPrepared(const QString& folder, const std::function<void(LibraryViewerWind&)>& prepare)
    {
        auto* window = new LibraryViewerWind(FolderItem(folder), QString());
        prepare(*window);
        windows.append(window);
        // Two waits in this order: the library has to arrive before the work that follows from it
        // can be waited for. A timeout fails the test but still returns the window, so the caller
        // has to cope with one that is not ready.
        EXPECT_TRUE(waitFor([&] { return window->currentLibrary() != nullptr; }));
        EXPECT_TRUE(waitFor([&] { return settled(window); }));
        return window;
    }

    // The window with its calls into later work recorded, made the menus' front window.
    Noted& openLoaded(const QString& folder)
    {
        // Each record lives in its own allocation, so the reference returned stays good when the
        // vector grows. FilterRequestsReachOnlyTheirWindow depends on it: it opens a second window
        // while still using the record of the first.
        Noted& noted = *recorded.emplace_back(std::make_unique<Noted>());
        LibraryViewerWind* window = openPrepared(folder, [&noted](LibraryViewerWind& w) {
            noted.window = &w;
            recordRequestsCardsAndForms(noted);
        });
        // These three are exchanged once the window has loaded, because two of them read the
        // window's present look-ups and openings while being built. The cards and forms had to go
        // in earlier, through the prepare step.
        window->testOnlySetBookJobs(new NotedJobs(window, window->floatingViews(), noted.calls));
        window->testOnlySetLookups(new NotedLookups(window, window->floatingViews(), noted.calls));
        window->testOnlySetBookOpenings(new NotedOpenings(noted));
        // Entries chosen from the menu bar go to the front window, and the latest one opened takes
        // that place. With two windows open, the bar serves the second.
        MenuCommands::testOnlySetFrontWindow(window);
        return noted;
    }

    // Returns the position in the view's present order, or -1 when no book has the title. Items
    // that are null or no book fail the cast and are skipped, which matters because a view can
    // hold rows whose book has not been read yet. Of two books with the same title the first one
    // is found.
    static qint64 indexOf(ZNTViewableItemCollector* view, const char* title)
    {
        const QList<ZNTViewableItemRef> items = view->items();
        for (qsizetype i = 0; i < items.size(); ++i)
            if (auto book = std::dynamic_pointer_cast<AppBook>(items.at(i)); book && book->label() == QLatin1String(title))
                return i;
        return -1;
    }

    // Selects the titles on the shelf, in this order.
    static void selectOnShelf(LibraryViewerWind* window, std::initializer_list<const char*> titles)
    {
        // The order of the titles is kept, and it matters: the shelf treats the last one as the
        // active book. {"Kim", "Dune"} makes Dune active, although both are selected. A title that
        // is not shown adds -1, so callers name books the shelf holds.
        QList<qint64> indexes;
        for (const char* title : titles)
            indexes << indexOf(window->controls().LibraryTeque, title);
        window->controls().LibraryTeque->redraw(indexes);
    }

    static void selectInList(LibraryViewerWind* window, std::initializer_list<const char*> titles)
    {
        // setSelected adds one row at a time, so the old selection has to be cleared first. Unlike
        // on the shelf, the order given here does not decide the active book; the topmost row
        // does.
        ListBooks* list = window->controls().ListResources;
        list->clearSelection();
        for (const char* title : titles)
            list->setSelected(indexOf(list, title), true);
    }

    static AppBookRef bookNamed(const LibraryViewerWind* window, const char* title)
    {
        // Searches whichever view is in front, shelf or list. For a title it does not hold,
        // indexOf gives -1 and value(-1) gives a null item, so the result is null rather than an
        // access out of range.
        ZNTViewableItemCollector* view = window->currentBooksContainer();
        return std::dynamic_pointer_cast<AppBook>(view->items().value(indexOf(view, title)));
    }

    // Chooses the entry of bit in the Mark As menu of the book titled title.
    static bool chooseMark(LibraryViewerWind* window, const char* title, qint64 bit)
    {
        // Builds the same menu a right click would offer and looks for the entry whose tag carries
        // the bit; separators have no such tag and are passed over. True means the dispatcher took
        // the entry, not that the mark was set: a mark chosen while another is being written also
        // answers true and changes nothing.
        const MenuItemRef head = window->bookActions().marksMenu(bookNamed(window, title));
        for (const MenuItemRef& entry : head->children())
            if (!entry->isSeparator() && entry->tag.value<Pair>().right.toLongLong() == bit)
                return window->commands().p_handleMenuAction(*entry);
        return false;
    }

    // The menu bar is shared by all windows, so what this returns reflects the last enabling pass,
    // whichever window it ran for. Callers use the result without a check, so the name must exist.
    static MenuItemRef bar(const char* name) { return MainMenuBar::shared().find(QString::fromLatin1(name)); }

    // The pass that runs before the File menu shows.
    static void showMenus()
    {
        // Run for the File menu, yet the tests also read entries of the Edit, View and Sharing
        // menus after it, so one call is enough to refresh them. It has to be repeated after each
        // change of selection made by code.
        MenuCommands::enableBeforeShowing(*bar("FileMenu"));
    }

    // Reads the row through a database object of its own, not through the window's books. An
    // unknown title gives -1, which cannot be mistaken for the status 0 of a book without marks.
    static qint64 storedStatus(const QString& folder, const char* title)
    {
        for (const AppBookRef& book : LibraryBookLists(*direct(folder)).listOfBooksForStatus(0))
            if (book->label() == QLatin1String(title))
                return book->status();
        return -1;
    }

    std::vector<std::unique_ptr<Noted>> recorded;    // what each window opened by openLoaded asked for; outlives it
};

// ---- The enabling pass

TEST_F(LibraryBookCommandsTest, TheEnablingPassFollowsTheSelectionOnTheShelfAndInTheList)
{
    Noted& noted = openLoaded(standardLibrary());
    LibraryViewerWind* window = noted.window;
    // The collections arrive in the side bar separately from the books. Without this wait the
    // entry for adding to a collection could still be grey when the first rows are checked.
    ASSERT_TRUE(waitFor([&] { return window->sideBar()->collectionsForMenu().size() == 1; }));
    ASSERT_EQ(window->currentBooksContainer()->count(), 4);

    // Every bound entry exists in the bar and is served by the window.
    ASSERT_EQ(LibraryMenuState::entries().size(), 41);
    // Checks both ends of each binding: a name missing from the bar would never be refreshed, and
    // one missing from the window's handlers would do nothing when chosen.
    for (const QString& name : LibraryMenuState::entries()) {
        EXPECT_TRUE(MainMenuBar::shared().find(name)) << name.toStdString();
        EXPECT_TRUE(window->menuHandlers().binds(name)) << name.toStdString();
    }

    // Entries that need at least one selected book and nothing more. Entries with further
    // conditions, such as Buy or Copy to Library, are checked on their own below.
    const char* const selectionEntries[] = {"FileReadBook", "FileAddFormatToBook",
                                            "FileAddFormatLocalizedToBook", "FileExport",
                                            "FileNewCollectionFromSelection", "FileAddBooksToCollection",
                                            "FileExportMetadataAs", "FileListOfReferences", "EditClear",
                                            "EditMetadata", "SharingSendMail"};
    struct Row {
        const char* name;
        bool list;
        std::initializer_list<const char*> selected;
        const char* active;                          // none: no book
    };
    // All rows run on one window, one after the other, and the list rows come last because the
    // view is switched once and not switched back. The last row names no active book: which of the
    // three is topmost depends on the list's order, so it is worked out below.
    const Row rows[] = {
        {"shelf, none", false, {}, nullptr},
        {"shelf, one", false, {"Dune"}, "Dune"},
        {"shelf, three: the last chosen is active", false, {"Kim", "Ulysses", "Emma"}, "Emma"},
        {"list, none", true, {}, nullptr},
        {"list, one", true, {"Kim"}, "Kim"},
        {"list, three: the topmost row is active", true, {"Ulysses", "Emma", "Kim"}, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Switching to the list is needed for the first list row; the later ones find it in front
        // already. Four rows must be there before titles can be turned into indexes.
        if (r.list && window->currentBooksContainer() != window->controls().ListResources) {
            window->menuHandlers().run(QStringLiteral("ViewAsListItem"));
            ASSERT_TRUE(waitFor([&] { return settled(window) && window->controls().ListResources->count() == 4; }));
        }
        if (r.list)
            selectInList(window, r.selected);
        else
            selectOnShelf(window, r.selected);
        showMenus();
        const qsizetype n = qsizetype(r.selected.size());
        for (const char* name : selectionEntries)
            EXPECT_EQ(bar(name)->enabled, n >= 1) << name;
        EXPECT_FALSE(bar("FileBuyBook")->enabled) << "no book here has an identifier a store takes";
        EXPECT_TRUE(bar("EditSelectAll")->enabled);
        EXPECT_TRUE(bar("FileBackupDB")->enabled);
        EXPECT_TRUE(bar("FileAddEmptyBook")->enabled);
        EXPECT_EQ(bar("ViewAsIconsItem")->checked, !r.list);
        EXPECT_EQ(bar("ViewAsListItem")->checked, r.list);
        QString active = r.active ? QString::fromLatin1(r.active) : QString();
        if (r.list && n == 3) {
            // The topmost selected row, whatever order the list shows.
            ListBooks* list = window->controls().ListResources;
            // Starts one past the last row, so any real index is smaller. If the three books stood
            // at rows 3, 1 and 2, the minimum would be 1, and the book at row 1 has to be the
            // active one.
            qint64 top = list->count();
            for (const char* title : r.selected)
                top = std::min(top, indexOf(list, title));
            ASSERT_EQ(list->activeItemIndex(), top);
            active = std::dynamic_pointer_cast<AppBook>(list->items().at(top))->label();
        }
        // With nothing selected the texts have to fall back to their plain form, or the last title
        // would linger in the menu. The checks after this need a book and are skipped.
        if (n == 0) {
            EXPECT_EQ(bar("FileReadBook")->text, QStringLiteral("Read"));
            EXPECT_EQ(bar("FileBuyBook")->text, QStringLiteral("Buy"));
            EXPECT_EQ(bar("SharingSendMailBook")->text, QStringLiteral("Selected Book"));
            continue;
        }
        EXPECT_EQ(bar("FileReadBook")->text, QStringLiteral("Read \"%1\"").arg(active));
        EXPECT_EQ(bar("FileBuyBook")->text, QStringLiteral("Buy")) << "greyed, it names no book";
        EXPECT_EQ(bar("SharingSendMailBook")->text, QStringLiteral("\"%1\"").arg(active));
        // The tag is what the dispatcher acts on, so it must hold the same book as the text; a
        // stale tag would show one title and open another.
        const Pair read = bar("FileReadBook")->tag.value<Pair>();
        EXPECT_EQ(read.left.toString(), QStringLiteral("readbook"));
        EXPECT_EQ(variantObject<AppBook>(read.right)->label(), active);
        // One book travels as the tag itself and opens its own form. For several the tag is just
        // the word "editmulti", and the dispatcher takes the ids from the selection when the entry
        // is chosen.
        if (n == 1) {
            EXPECT_EQ(bar("EditMetadata")->text, QStringLiteral("Edit Book Metadata..."));
            EXPECT_EQ(variantObject<AppBook>(bar("EditMetadata")->tag)->label(), active);
        } else {
            EXPECT_EQ(bar("EditMetadata")->text, QStringLiteral("Edit Metadata for Selection..."));
            EXPECT_EQ(bar("EditMetadata")->tag.toString(), QStringLiteral("editmulti"));
        }
        // Copy to the library only for a book whose file lies outside it.
        EXPECT_EQ(bar("FileCopyToLibrary")->enabled, active == QLatin1String("Kim") || active == QLatin1String("Ulysses"));
        // The action follows the model, so the shortcut does too.
        EXPECT_EQ(bar("EditClear")->action()->isEnabled(), true);
    }

    // Organise-by: only the current type is checked.
    window->menuHandlers().run(QStringLiteral("OrganizeByAuthors"));
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    showMenus();
    // Compares every entry of the submenu, so an old check mark left behind fails as well as a
    // missing new one.
    for (const MenuItemRef& child : bar("ViewOrganizeBy")->children())
        EXPECT_EQ(child->checked, child->name == QLatin1String("OrganizeByAuthors")) << child->name.toStdString();

    // Nothing shown: Select All has nothing to act on.
    window->controls().ListResources->removeAll();
    // Emptying the view changes no menu by itself; the pass has to run for the entry to turn grey.
    showMenus();
    EXPECT_FALSE(bar("EditSelectAll")->enabled);
}

// The title counts every selected book however the selection grew or
// shrank: clicks with Shift and Ctrl on the covers of the shelf and on the
// rows of the list.
TEST_F(LibraryBookCommandsTest, TheTitleCountsSelectionsMadeWithShiftAndCtrl)
{
    Noted& noted = openLoaded(standardLibrary());
    LibraryViewerWind* window = noted.window;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Takes the number from the end of the title: "(4 books, 3 selected)" gives 3. When the title
    // ends without such a count the answer is -1, so a missing count is never read as zero
    // selected.
    const auto selectedInTitle = [window] {
        static const QRegularExpression count(QStringLiteral("(\\d+) selected\\)$"));
        const QRegularExpressionMatch match = count.match(window->windowTitle());
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    struct Click {
        int index;                                   // in the view's order
        Qt::KeyboardModifiers modifiers;
        int selected;
    };
    // Each click builds on the selection left by the one before. A plain click selects cover 0;
    // Shift on 2 extends to 0, 1, 2; Ctrl on 3 adds it, making 4; Ctrl on 1 takes it out again,
    // leaving 3; a plain click on 3 drops the rest. Reordering the rows makes the expected counts
    // wrong.
    const Click clicks[] = {
        {0, Qt::NoModifier, 1},
        {2, Qt::ShiftModifier, 3},
        {3, Qt::ControlModifier, 4},
        {1, Qt::ControlModifier, 3},
        {3, Qt::NoModifier, 1},
    };

    // The shelf: a click far from the last one, never a double-click.
    ZNTShelfView* shelf = window->controls().LibraryTeque;
    ASSERT_EQ(shelf->count(), 4);
    qint64 now = 0;
    // The shelf reads its time from now, which the loop moves on by 1000 per click. The clicks
    // thus count as separate ones however fast the test runs, and no real waiting is needed.
    shelf->testOnlySetTicks([&now] { return now; });
    for (const Click& c : clicks) {
        SCOPED_TRACE(testing::Message() << "shelf, cover " << c.index << " modifiers " << int(c.modifiers));
        now += 1000;
        // cellRect wants a row and a column of what is visible, so the index is first taken
        // relative to the first visible cover. With three columns and nothing scrolled, cover 3 is
        // cell 3, which is row 1, column 0.
        const int cell = int(c.index - shelf->firstVisibleIndex());
        const int columns = shelf->p_cellsColumns();
        // Guards the division and the remainder in the next line against a shelf that has no
        // columns yet.
        ASSERT_GT(columns, 0);
        const QRect rect = shelf->cellRect(cell / columns, cell % columns);
        QTest::mouseClick(shelf, Qt::LeftButton, c.modifiers, rect.center());
        EXPECT_EQ(shelf->selectedCount(), c.selected);
        EXPECT_EQ(selectedInTitle(), c.selected) << window->windowTitle().toStdString();
    }

    window->menuHandlers().run(QStringLiteral("ViewAsListItem"));
    ASSERT_TRUE(waitFor([&] { return settled(window) && window->controls().ListResources->count() == 4; }));
    ListBooks* list = window->controls().ListResources;
    // The same clicks run again on the list and expect to start from nothing, whatever the change
    // of view may have carried over from the shelf.
    list->clearSelection();
    for (const Click& c : clicks) {
        SCOPED_TRACE(testing::Message() << "list, row " << c.index << " modifiers " << int(c.modifiers));
        // visualRect is in the coordinates of the viewport, so the click has to go to the viewport
        // and not to the list around it.
        const QRect rect = list->visualRect(list->model()->index(c.index, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, c.modifiers, rect.center());
        EXPECT_EQ(list->selectedCount(), c.selected);
        EXPECT_EQ(selectedInTitle(), c.selected) << window->windowTitle().toStdString();
    }
}

// Uses books without any collection, the one case in which a selection is not enough to enable Add
// To Collection.
TEST_F(LibraryBookCommandsTest, AddToCollectionNeedsACollectionAndSelectAllSelectsTheView)
{
    Noted& noted = openLoaded(makeLibrary(QStringLiteral("Plain"), {{"Dune", 0, "", File::none},
                                                                    {"Emma", 0, "", File::none}}));
    LibraryViewerWind* window = noted.window;
    selectOnShelf(window, {"Dune"});
    showMenus();
    EXPECT_TRUE(bar("FileNewCollectionFromSelection")->enabled);
    EXPECT_FALSE(bar("FileAddBooksToCollection")->enabled);

    // Select All on the shelf, then in the list: the shortcut's action runs the pass.
    EXPECT_TRUE(MenuCommands::choose(*bar("EditSelectAll")));
    EXPECT_EQ(window->controls().LibraryTeque->selectedCount(), 2);
    // The last showMenus ran with one book selected, when the tag was that book. Finding
    // "editmulti" here without another call proves that choosing the entry ran the pass itself.
    EXPECT_EQ(bar("EditMetadata")->tag.toString(), QStringLiteral("editmulti"));
    window->menuHandlers().run(QStringLiteral("ViewAsListItem"));
    ASSERT_TRUE(waitFor([&] { return settled(window) && window->controls().ListResources->count() == 2; }));
    EXPECT_TRUE(MenuCommands::choose(*bar("EditSelectAll")));
    EXPECT_EQ(window->controls().ListResources->selectedCount(), 2);
}

// ---- The dispatcher

TEST_F(LibraryBookCommandsTest, EveryKindOfTagReachesItsCommand)
{
    const QString folder = standardLibrary();
    Noted& noted = openLoaded(folder);
    LibraryViewerWind* window = noted.window;
    // Two books selected, with Dune last. The expectations below build on this: commands on the
    // selection report 2, commands on the active book report Dune.
    selectOnShelf(window, {"Kim", "Dune"});          // Dune is active
    const AppBookRef dune = bookNamed(window, "Dune");
    const QVariant duneTag = objectVariant(dune);

    // The result and the calls are checked separately, because the dispatcher may take a tag and
    // still have nothing to do.
    struct Row {
        const char* name;
        QVariant tag;
        bool result;
        QStringList calls;
    };
    const auto text = [](const char* key) { return QVariant(QString::fromLatin1(key)); };
    const auto pair = [](const QVariant& left, const QVariant& right) { return Pair(left, right).toVariant(); };
    // Plain words and pairs differ when unknown: an unknown word is refused with false, while a
    // pair is taken with true even if its key means nothing or its book is missing. In the
    // "import" rows the empty field between the colons is the absent folder and the final 1 is the
    // window's own library.
    const Row rows[] = {
        {"add a book", text("addbook"), true, {"form:1"}},
        {"letter case is ignored", text("ADDBOOK"), true, {"form:1"}},
        {"by identifier", text("addbookISBN"), true, {"identifiers:1"}},
        {"reviews", text("editReview"), true, {"reviews"}},
        {"a file for the active book, read in full", text("addbookFormatFile"), true, {"addFile:Dune:0"}},
        {"a new collection", text("newcollectionForBooks"), true, {"collectionForm:2"}},
        {"bibtex", text("md_export_bibtex"), true, {"metadata:md_export_bibtex"}},
        {"comma", text("md_export_comma"), true, {"metadata:md_export_comma"}},
        {"html", text("md_export_html"), true, {"metadata:md_export_html"}},
        {"tab", text("md_export_tab"), true, {"metadata:md_export_tab"}},
        {"dropbox", text("import_dropbox"), true, {"cloud:2"}},
        {"google drive", text("import_googledrive"), true, {"cloud:3"}},
        {"disk search, books", text("search_ebook"), true, {"import:5::1"}},
        {"disk search, pdfs", text("search_pdf"), true, {"import:6::1"}},
        {"disk search, comics", text("search_comics"), true, {"import:7::1"}},
        {"edit several", text("editmulti"), true, {"selection:2"}},
        {"mail the book", text("send_mail"), true, {"mail:send_mail"}},
        {"mail the metadata", text("sendmetadata_mail"), true, {"mail:sendmetadata_mail"}},
        {"copy to the library", text("copyToAppLib"), true, {"copy:1"}},
        {"copy to a folder", text("copyToDiskFolder"), true, {"copy:0"}},
        {"copy calibre styled", text("copyToCalibreFolder"), true, {"copy:5"}},
        {"copy app styled", text("copyToAppFolder"), true, {"copy:4"}},
        {"copy to dropbox", text("copyToDropbox"), true, {"copy:2"}},
        {"copy to google drive", text("copyToGoogledrive"), true, {"copy:3"}},
        {"an unknown key", text("nosuchcommand"), false, {}},
        {"no tag", QVariant(), false, {}},
        {"a number", QVariant(qint64(5)), false, {}},
        {"a book: its form", duneTag, true, {"form:1"}},
        {"a point: the summary", pair(QPoint(3, 4), duneTag), true, {"summary:Dune:3,4"}},
        {"cover export of the active book", pair(text("export"), text("public.jpeg")), true,
         {"cover:Dune:public.jpeg"}},
        {"convert", pair(text("convert"), text("azw3")), true, {"convert:azw3"}},
        {"read a book", pair(text("readbook"), duneTag), true, {"read:Dune"}},
        {"read nothing", pair(text("readbook"), QVariant()), true, {}},
        {"buy a book", pair(text("buybook"), duneTag), true, {"buy:Dune"}},
        {"buy nothing", pair(text("buybook"), text("Dune")), true, {}},
        {"an unknown pair key", pair(text("nosuch"), duneTag), true, {}},
        {"a pair of numbers", pair(QVariant(1), QVariant(2)), true, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        noted.calls.clear();
        shell->clear();
        // The name "x" stands for no entry of the bar, so the outcome can come from the tag alone.
        MenuItemRef item = MenuItem::create(QStringLiteral("x"), r.tag);
        EXPECT_EQ(window->commands().p_handleMenuAction(*item), r.result);
        EXPECT_EQ(noted.calls, r.calls);
    }
    EXPECT_TRUE(dialogs->alerts.isEmpty());

    // "editmulti" passes the ids of the books in the view's selection order.
    noted.calls.clear();
    // Cleared because the table above already sent one "editmulti", whose ids would otherwise be
    // the first entry.
    noted.selections.clear();
    window->commands().p_handleMenuAction(*MenuItem::create(QStringLiteral("x"), text("editmulti")));
    ASSERT_EQ(noted.selections.size(), 1);
    // Kim comes before Dune because it was chosen first; the order the covers have on the shelf
    // plays no part.
    EXPECT_EQ(noted.selections.first(), (QList<qint64>{bookNamed(window, "Kim")->storedID(), dune->storedID()}));

    // A collection: the selected books join it.
    const AppBookCollectionRef sagas = window->sideBar()->collectionsForMenu().value(0);
    ASSERT_TRUE(sagas);
    // Dune is in Sagas from the start and Kim is not. Adding both has to give 2 books, so a book
    // that already belongs to the collection is not counted twice. The count is waited for because
    // the write happens after the call has returned.
    EXPECT_TRUE(window->commands().p_handleMenuAction(*MenuItem::create(QStringLiteral("x"), objectVariant(sagas))));
    // Written on the library's writer.
    EXPECT_TRUE(waitFor([&] { return LibraryCollections(*direct(folder)).countBooksForCollection(QStringLiteral("Sagas")) == 2u; }));

    // The language chooser, centred in the content area.
    window->commands().p_handleMenuAction(*MenuItem::create(QStringLiteral("x"), text("addbookFormatFileLocalized")));
    auto* pane = window->centralWidget()->findChild<LanguageChooseView*>();
    ASSERT_TRUE(pane);
    const QSize content = window->centralWidget()->size();
    // The two halves are subtracted as fractions and the result is cut to a whole number. For a
    // content width of 1000 and a pane of 301 that is 500 - 150.5 = 349.5, so x is 349. Dividing
    // whole numbers would give 350.
    EXPECT_EQ(pane->x(), int(content.width() / 2.0 - pane->width() / 2.0));
    EXPECT_EQ(pane->y(), int(content.height() / 2.0 - pane->height() / 2.0));
    EXPECT_EQ(pane->book()->label(), QStringLiteral("Dune"));
    // Removed by hand so that the search for a chooser at the end of the test finds one just if
    // the later command had opened it.
    delete pane;

    // "Show On Disk": the folder is shown; for a file, the folder that holds it.
    const FolderItem file(root.path() + QStringLiteral("/outside/Kim.epub"));
    EXPECT_TRUE(window->commands().p_handleMenuAction(*MenuItem::create(QStringLiteral("x"), QVariant::fromValue(file))));
    EXPECT_TRUE(window->commands().p_handleMenuAction(*MenuItem::create(QStringLiteral("x"), QVariant::fromValue(file.parent()))));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0), QUrl::fromLocalFile(file.parent().path()));
    EXPECT_EQ(opened.at(1), QUrl::fromLocalFile(file.parent().path()));

    // With nothing selected the selection's commands do nothing.
    window->controls().LibraryTeque->redraw(QList<qint64>{});
    // The commands still answer true, since the key is known; the proof that nothing happened is
    // the empty log and the missing chooser.
    noted.calls.clear();
    for (const char* key : {"addbookFormatFile", "addbookFormatFileLocalized"})
        EXPECT_TRUE(window->commands().p_handleMenuAction(*MenuItem::create(QStringLiteral("x"), text(key))));
    EXPECT_TRUE(window->commands().p_handleMenuAction(*MenuItem::create(QStringLiteral("x"), pair(text("export"), text("public.png")))));
    EXPECT_TRUE(noted.calls.isEmpty());
    EXPECT_FALSE(window->centralWidget()->findChild<LanguageChooseView*>());
}

TEST_F(LibraryBookCommandsTest, TheMenuBarEntriesGoThroughTheWindow)
{
    Noted& noted = openLoaded(standardLibrary());
    LibraryViewerWind* window = noted.window;
    selectOnShelf(window, {"Emma"});
    showMenus();
    noted.calls.clear();
    // (Buy is greyed for Emma, whom no store sells: it names no book; see
    // BuyIsOfferedOnlyWhereAStoreCouldSellTheBook.)
    EXPECT_FALSE(bar("FileBuyBook")->enabled);
    // Choosing by name goes the full way from the bar to the front window, whereas
    // EveryKindOfTagReachesItsCommand hands its items straight to the dispatcher.
    for (const char* name : {"FileReadBook", "EditMetadata", "FileAddEmptyBook", "FileCopyToDropbox",
                             "FileSearchOnDisksPDF", "SharingSendMailMeta"})
        EXPECT_TRUE(MenuCommands::choose(*bar(name))) << name;
    // In the order of the names above. The two "form:1" entries come from different commands: Edit
    // Metadata with Emma, then the empty new book.
    EXPECT_EQ(noted.calls, (QStringList{QStringLiteral("read:Emma"),
                                        QStringLiteral("form:1"), QStringLiteral("form:1"), QStringLiteral("copy:2"),
                                        QStringLiteral("import:6::1"), QStringLiteral("mail:sendmetadata_mail")}));

    // The two folder imports: a cancelled chooser starts nothing.
    noted.calls.clear();
    EXPECT_TRUE(MenuCommands::choose(*bar("FileImportFromFolder")));
    EXPECT_TRUE(noted.calls.isEmpty());
    const QString books = root.path() + QStringLiteral("/incoming");
    QDir().mkpath(books);
    dialogs->chosen << books;
    EXPECT_TRUE(MenuCommands::choose(*bar("FileImportFromFolder")));
    EXPECT_EQ(noted.calls, QStringList{QStringLiteral("import:0:incoming:1")});
    EXPECT_EQ(dialogs->prompts.last(), QStringLiteral("Please, choose the folder containing the books to import"));

    // Another library: the open one and a folder that is none are refused.
    noted.calls.clear();
    const QString other = makeLibrary(QStringLiteral("Other"), {{"Ivanhoe", 0, "", File::none}});
    // Three answers are queued, one for each pass of the loop: the window's own library, the plain
    // incoming folder and the other library. The first two raise an alert each and the third
    // starts an import, so 2 alerts and 1 call are expected.
    dialogs->chosen << window->libraryFolder().path() << books << other;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(MenuCommands::choose(*bar("FileImportFromAppLibrary")));
    EXPECT_EQ(dialogs->alerts.size(), 2);
    EXPECT_EQ(noted.calls, QStringList{QStringLiteral("import:4:Other:1")});

    // A cancelled backup folder starts no task; a chosen one does.
    noted.calls.clear();
    EXPECT_TRUE(MenuCommands::choose(*bar("FileBackupDB")));
    EXPECT_TRUE(noted.calls.isEmpty());
    dialogs->chosen << root.path();
    EXPECT_TRUE(MenuCommands::choose(*bar("FileBackupDB")));
    EXPECT_EQ(noted.calls, QStringList{Noted::taskCall(AppDatabaseTask::backupLibrary)});
    // Lets the backup finish before the test ends, so that it is not still at work when the
    // fixture takes the folders away.
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
}

// A backup that succeeded is dated where the library's overview reads it,
// at once and after the library is opened again.
TEST_F(LibraryBookCommandsTest, ABackupDatesTheOverviewsLastBackup)
{
    const QString folder = standardLibrary(QStringLiteral("Backed"));
    auto* window = openWindow<LibraryViewerWind>(folder);
    MenuCommands::testOnlySetFrontWindow(window);
    // The overview's line for the last backup, as the window's card shows it.
    const auto lastBackup = [](const AppDatabaseRef& library) {
        // Builds a report card of its own for each reading, so the line comes from what the
        // library holds now and not from a report made earlier. The library is a parameter, which
        // lets the end of the test ask a newly opened one.
        LibraryReportView card;
        // The spy is set up before the source is given, so the signal cannot slip by unseen.
        QSignalSpy shown(card.DBReportViewer(), &BookCoreHTMLViewer::reportShown);
        card.setSource(library);
        // The texts returned on failure differ from any real line, so a failed comparison tells
        // whether the report never came or came without the line.
        if (!shown.wait(10000))
            return QStringLiteral("no report");
        const QString text = card.DBReportViewer()->toPlainText();
        const qsizetype at = text.indexOf(QStringLiteral("Last Backup"));
        // Cuts the text from the found place to the end of its line, so what follows in the report
        // does not disturb the comparison.
        return at < 0 ? QStringLiteral("no line") : text.mid(at).section(u'\n', 0, 0);
    };
    ASSERT_EQ(lastBackup(window->currentLibrary()), QStringLiteral("Last Backup: N/A"));

    QTemporaryDir backups;
    dialogs->chosen << backups.path();
    ASSERT_TRUE(MenuCommands::choose(*bar("FileBackupDB")));
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    // Shows that a backup folder exists before the date is looked at. A failure here means the
    // backup was not made, one below that it was not dated.
    ASSERT_FALSE(QDir(backups.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) << "a backup was made";
    const QString dated = lastBackup(window->currentLibrary());
    EXPECT_TRUE(dated.startsWith(QStringLiteral("Last Backup: "))) << dated.toStdString();
    EXPECT_FALSE(dated.contains(QStringLiteral("N/A"))) << dated.toStdString();
    // Just the year is looked for, which leaves the format of the date open.
    EXPECT_TRUE(dated.contains(QString::number(QDate::currentDate().year()))) << dated.toStdString();

    // Stored: a later write of the window's settings keeps it, and a reopened library reads it.
    window->currentLibrary()->dbSettings()->setDescription(QStringLiteral("after the backup"));
    ASSERT_TRUE(window->currentLibrary()->dbSettings()->write());
    // The settings may still be queued for writing after write() has returned. Reading through a
    // new connection before the queue is empty could show the old values.
    SettingsWriter::waitForPending();
    EXPECT_EQ(lastBackup(direct(folder)), dated);
}

// ---- The shelf's and the list's events, the contextual menu

TEST_F(LibraryBookCommandsTest, TheContextualMenuShapes)
{
    Noted& noted = openLoaded(standardLibrary());
    LibraryViewerWind* window = noted.window;
    // Reduces a menu to the texts of its entries, in order, with separators appearing as "-".
    // Positions in this list are the same as the child numbers used below.
    const auto shape = [](const MenuItemRef& menu) {
        QStringList texts;
        for (const MenuItemRef& item : menu->children())
            texts << item->plainText();
        return texts;
    };

    // One book outside the library, with a file: every conditional entry.
    selectOnShelf(window, {"Kim"});
    MenuItemRef menu = MenuItem::create(QString());
    window->bookActions().contextualMenu(menu, QPoint(7, 8), bookNamed(window, "Kim"));
    const QStringList full = shape(menu);
    // The largest menu of one book: 26 entries, 8 of them separators. It is asserted and not just
    // expected, because the checks below use fixed positions up to 25 and a menu of another length
    // would put them on the wrong entries.
    ASSERT_EQ(full.size(), 26) << full.join(u'|').toStdString();
    EXPECT_EQ(full.count(QStringLiteral("-")), 8);
    EXPECT_EQ(full.at(2), QStringLiteral("Edit Book Metadata..."));
    EXPECT_EQ(variantObject<AppBook>(menu->child(2)->tag)->label(), QStringLiteral("Kim"));
    EXPECT_EQ(menu->child(6)->text, QStringLiteral("Mark As"));
    EXPECT_EQ(full.at(22), QStringLiteral("Show On Disk"));
    EXPECT_EQ(full.last(), QStringLiteral("Delete"));
    EXPECT_EQ(menu->child(25)->tag.toString(), QStringLiteral("delete"));
    EXPECT_TRUE(menu->child(13)->text.startsWith(QStringLiteral("Read")));
    EXPECT_TRUE(menu->child(8)->enabled) << "the library has one collection: Add To Collection lists it";
    EXPECT_EQ(menu->child(8)->count(), 1);
    // Choosing an entry goes to the dispatcher.
    noted.calls.clear();
    // The first entry shows the summary where the menu was opened. The point (7, 8) given to
    // contextualMenu travels in the entry's tag and comes back in the log.
    EXPECT_TRUE(MenuCommands::choose(*menu->child(0)));
    EXPECT_EQ(noted.calls, QStringList{QStringLiteral("summary:Kim:7,8")});

    // Two selected: several books, every target; a book without files has
    // neither Show On Disk nor Copy Selection To.
    selectOnShelf(window, {"Dune", "Ulysses"});
    // A fresh menu is made for the second case; contextualMenu fills the one it is given, and the
    // entries of Kim's menu must not be mixed in.
    menu = MenuItem::create(QString());
    window->bookActions().contextualMenu(menu, QPoint(), bookNamed(window, "Ulysses"));
    const QStringList two = shape(menu);
    EXPECT_EQ(two.at(2), QStringLiteral("Edit Metadata for Selection..."));
    EXPECT_EQ(menu->child(2)->tag.toString(), QStringLiteral("editmulti"));
    EXPECT_EQ(menu->child(6)->text, QStringLiteral("Mark Selection As"));
    const MenuItemRef convert = menu->child(15);
    ASSERT_EQ(convert->text, QStringLiteral("Convert Selection To"));
    EXPECT_EQ(convert->count(), 6);
    EXPECT_FALSE(two.contains(QStringLiteral("Show On Disk")));
    EXPECT_FALSE(two.contains(QStringLiteral("Copy Selection To")));
    // Leaving out the file entries must not leave their separators behind at the end: one
    // separator stands before Delete, whatever was left out above it.
    EXPECT_EQ(two.at(two.size() - 2), QStringLiteral("-"));
    EXPECT_EQ(two.last(), QStringLiteral("Delete"));

    // The list's header refuses only the status column.
    EXPECT_TRUE(window->controls().ListResources->headerPressedHandler(ListBooks::status));
    EXPECT_FALSE(window->controls().ListResources->headerPressedHandler(ListBooks::title));
}

// An entry that cannot act is greyed and names nothing: Convert Selection To
// for one book without a file, Buy for a book no store sells (in the bar
// with several books selected too, where a title would read as the reason).
TEST_F(LibraryBookCommandsTest, EntriesThatCannotActAreGreyed)
{
    // Three ways a file can stand to a book: present, never there, and recorded but gone. Gone is
    // stored with a file that the next step removes from disk, so its row still lists a format.
    const QString folder = makeLibrary(QStringLiteral("Greyed"), {{"Kim", 0, "", File::outside},
                                                                {"Ulysses", 0, "", File::none},
                                                                {"Gone", 0, "", File::inLibrary}});
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Books/ebook/Ann Author/Gone/Gone.epub")));
    Noted& noted = openLoaded(folder);
    LibraryViewerWind* window = noted.window;
    // Finds the first entry by the start of its text, because Buy and Read carry a title when they
    // are enabled. The equality check on Buy further down then shows that no title follows. Null
    // means no such entry.
    const auto entry = [](const MenuItemRef& menu, const QString& text) -> MenuItemRef {
        for (const MenuItemRef& item : menu->children())
            if (item->plainText().startsWith(text))
                return item;
        return nullptr;
    };
    // selected and clicked are given separately, since the menu depends on both: Ulysses alone
    // cannot be converted, but clicked while Kim is selected too it leaves the entry enabled.
    struct Row { const char* why; std::initializer_list<const char*> selected; const char* clicked; bool converts; };
    const Row rows[] = {
        {"one book without a file", {"Ulysses"}, "Ulysses", false},
        {"one book whose file is gone", {"Gone"}, "Gone", false},
        {"one book with its file", {"Kim"}, "Kim", true},
        {"several books: the conversion says which it cannot", {"Kim", "Ulysses"}, "Ulysses", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        selectOnShelf(window, r.selected);
        const MenuItemRef menu = MenuItem::create(QString());
        window->bookActions().contextualMenu(menu, QPoint(), bookNamed(window, r.clicked));
        const MenuItemRef convert = entry(menu, QStringLiteral("Convert Selection To"));
        ASSERT_TRUE(convert);
        EXPECT_EQ(convert->enabled, r.converts);
        const MenuItemRef buy = entry(menu, QStringLiteral("Buy"));
        ASSERT_TRUE(buy);
        EXPECT_FALSE(buy->enabled) << "no book here has an identifier a store takes";
        EXPECT_EQ(buy->plainText(), QStringLiteral("Buy"));
        if (QLatin1String(r.clicked) == QLatin1String("Gone")) {
            menu->menu()->adjustSize();
            saveScreenshot(menu->menu(), QStringLiteral("book-menu-file-gone"));
        }
        // The bar is refreshed for the same selection, so the bar and the book's own menu are
        // shown to agree.
        showMenus();
        EXPECT_FALSE(bar("FileBuyBook")->enabled);
        EXPECT_EQ(bar("FileBuyBook")->plainText(), QStringLiteral("Buy"));
    }
}

// Buy is offered where a store could sell the book: by an identifier the
// stores take, and never for an academic work, in the menu bar and in the
// book's menu alike; chosen, it reaches the search for offers.
TEST_F(LibraryBookCommandsTest, BuyIsOfferedOnlyWhereAStoreCouldSellTheBook)
{
    // Makes the function that Stored::shape expects, so each book of the table below can state its
    // identifiers, type and citation data in one line.
    const auto identified = [](std::initializer_list<std::pair<const char*, const char*>> ids, const char* type = "",
                               const char* citation = "") {
        // The list is copied into a QList held by the function. An initializer_list merely refers
        // to an array that is gone once the expression making it ends, long before makeLibrary
        // calls the function. The texts themselves are literals and may stay pointers.
        return [ids = QList<std::pair<const char*, const char*>>(ids), type, citation](ZNTEBookLib::ZNTEBook& book) {
            QList<Pair> pairs;
            for (const auto& [kind, value] : ids)
                pairs.append(Pair(QString::fromLatin1(kind), QString::fromLatin1(value)));
            book.setIdentifiers(pairs);
            book.setType(QString::fromLatin1(type));
            book.setCitationData(QString::fromLatin1(citation));
        };
    };
    struct Row {
        const char* title;
        bool offered;
    };
    // The titles must match those given to makeLibrary below, as each row is selected by its
    // title.
    const Row rows[] = {
        {"Novel", true},                              // an ISBN
        {"Hyphened", true},                           // an ISBN written with hyphens, typed "urn:isbn"
        {"Store Only", true},                         // an ASIN alone
        {"Paper", false},                             // a journal article, ISBN and all
        {"Cited", false},                             // citation data make it an academic work
        {"Doi Only", false},                          // no store takes a DOI
        {"Short", false},                             // nine digits are no ISBN
        {"Bare", false},                              // no identifier
    };
    // Novel, Paper and Cited share the same valid ISBN, so the refusal of the last two can come
    // just from the type or the citation data. Hyphened is that number again, written differently,
    // which shows that the form and the name of the kind are not taken literally.
    Noted& noted = openLoaded(makeLibrary(
        QStringLiteral("Buying"),
        {{"Novel", 0, "", File::none, identified({{"ISBN", "9780441013593"}})},
         {"Hyphened", 0, "", File::none, identified({{"urn:isbn", "978-0-441-01359-3"}})},
         {"Store Only", 0, "", File::none, identified({{"amazon", "B00B7NPRY8"}})},
         {"Paper", 0, "", File::none, identified({{"ISBN", "9780441013593"}}, "Journal Article")},
         {"Cited", 0, "", File::none, identified({{"ISBN", "9780441013593"}}, "", "TY  - JOUR")},
         {"Doi Only", 0, "", File::none, identified({{"DOI", "10.1000/182"}})},
         {"Short", 0, "", File::none, identified({{"ISBN", "123456789"}})},
         {"Bare", 0, "", File::none}}));
    LibraryViewerWind* window = noted.window;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        selectOnShelf(window, {r.title});
        showMenus();
        EXPECT_EQ(bar("FileBuyBook")->enabled, r.offered);
        EXPECT_EQ(bar("FileBuyBook")->text,
                  r.offered ? QStringLiteral("Buy \"%1\"").arg(QLatin1String(r.title)) : QStringLiteral("Buy"))
            << "greyed, it names no book";
        if (r.offered) {
            EXPECT_EQ(bar("FileBuyBook")->tag.value<Pair>().left.toString(), QStringLiteral("buybook"));
            // The offer is followed through to the search, first from the bar and then from the
            // book's menu, with the log cleared in between so that each choice has to produce its
            // own entry.
            noted.calls.clear();
            EXPECT_TRUE(MenuCommands::choose(*bar("FileBuyBook")));
            EXPECT_EQ(noted.calls, QStringList{QStringLiteral("buy:%1").arg(QLatin1String(r.title))});
        }
        const MenuItemRef menu = MenuItem::create(QString());
        window->bookActions().contextualMenu(menu, QPoint(), bookNamed(window, r.title));
        MenuItemRef buy;
        for (const MenuItemRef& item : menu->children())
            if (item->text.startsWith(QLatin1String("Buy")))
                buy = item;
        ASSERT_TRUE(buy) << "the book's menu always lists Buy";
        EXPECT_EQ(buy->enabled, r.offered);
        noted.calls.clear();
        if (r.offered) {
            EXPECT_TRUE(MenuCommands::choose(*buy));
            EXPECT_EQ(noted.calls, QStringList{QStringLiteral("buy:%1").arg(QLatin1String(r.title))});
        }
    }
}

// A title or a collection holding "&" reads as written in the menus (an
// "&" alone would be taken for an access key and vanish), in the bar and
// in the book's menu; one book selected is counted as one.
TEST_F(LibraryBookCommandsTest, AnAmpersandInATitleReadsAsWrittenInTheMenus)
{
    // The ampersand stands in both the title and the collection, as the two reach the menus by
    // different entries. The ISBN is there so that Buy is enabled; greyed, it would not show the
    // title.
    Noted& noted = openLoaded(makeLibrary(
        QStringLiteral("Marks"),
        {{"Punctuation & Ampersand", 0, "Tom & Jerry", File::inLibrary,
          [](ZNTEBookLib::ZNTEBook& book) { book.setIdentifiers({Pair(QStringLiteral("ISBN"), QStringLiteral("9780441013593"))}); }},
         {"Plain", 0, "", File::inLibrary}}));
    LibraryViewerWind* window = noted.window;
    const QString title = QStringLiteral("Punctuation & Ampersand");
    ASSERT_TRUE(waitFor([&] { return window->sideBar()->collectionsForMenu().size() == 1; }));
    selectOnShelf(window, {"Punctuation & Ampersand"});
    showMenus();
    // plainText gives the text as the user reads it. Comparing it with the title as typed fails
    // both when the ampersand is lost and when one that was doubled for the menu shows up twice.
    EXPECT_EQ(bar("FileReadBook")->plainText(), QStringLiteral("Read \"%1\"").arg(title));
    EXPECT_EQ(bar("FileBuyBook")->plainText(), QStringLiteral("Buy \"%1\"").arg(title));
    EXPECT_EQ(bar("SharingSendMailBook")->plainText(), QStringLiteral("\"%1\"").arg(title));
    const MenuItemRef collections = bar("FileAddBooksToCollection");
    ASSERT_EQ(collections->count(), 1);
    EXPECT_EQ(collections->child(0)->plainText(), QStringLiteral("Tom & Jerry"));
    const MenuItemRef menu = MenuItem::create(QString());
    window->bookActions().contextualMenu(menu, QPoint(), bookNamed(window, "Punctuation & Ampersand"));
    QStringList entries;
    for (const MenuItemRef& item : menu->children())
        entries << item->plainText();
    EXPECT_TRUE(entries.contains(QStringLiteral("Read \"%1\"").arg(title))) << entries.join(u'|').toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("Buy \"%1\"").arg(title))) << entries.join(u'|').toStdString();
    EXPECT_TRUE(waitFor([&] { return window->windowTitle().endsWith(QStringLiteral("(2 books, 1 selected)")); }))
        << window->windowTitle().toStdString();
    QMenu* file = bar("FileMenu")->menu();
    file->adjustSize();
    saveScreenshot(file, QStringLiteral("file-menu-ampersand"));
}

// A right click in the list gives the book's menu, as one on the shelf does:
// the same entries, for the clicked row.
TEST_F(LibraryBookCommandsTest, ARightClickInTheListShowsTheShelfsMenu)
{
    auto* window = openWindow<LibraryViewerWind>(standardLibrary(QStringLiteral("RightClick")));
    window->show();
    // The window has to be on screen: the clicks below are sent to its native window, and a popup
    // has to open from them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The shelf was bound before it opened: it drags its books out.
    EXPECT_TRUE(window->controls().LibraryTeque->dragEnabled);
    EXPECT_EQ(window->controls().LibraryTeque->vOffsetInRow, 40);
    // The menu shown by a right click at point of view, as its entries'
    // texts: the click goes to the window as the system hands it over, so
    // whatever stands at that point receives it.
    const auto rightClick = [window](QWidget* view, const QPoint& point) {
        // The point is mapped from the view to the window, because the event goes to the window's
        // handle and not to the view.
        QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, view->mapTo(window, point));
        QStringList texts;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No popup gives an empty list, which the callers tell from a real menu by asking that the
        // result is not empty.
        if (!menu)
            return texts;
        // Single ampersands mark access keys in the text of an action and are taken out, so the
        // entries read alike however the keys were assigned.
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text().remove(u'&'));
        // An open popup would receive the next click instead of the view beneath it.
        menu->close();
        return texts;
    };

    ZNTShelfView* shelf = window->controls().LibraryTeque;
    const ZNTViewableItemRef kimOnShelf = shelf->items().value(indexOf(shelf, "Kim"));
    // Tries points on a grid, 10 apart and starting at (5, 5), until the shelf names Kim's cover;
    // both loops stop as soon as a point is found. This asks the shelf what a click would hit
    // instead of working out where the cover is drawn. If no point hits, x stays -1 and the
    // assertion below ends the test.
    QPoint kim(-1, -1);
    for (int y = 5; y < shelf->height() && kim.x() < 0; y += 10)
        for (int x = 5; x < shelf->width() && kim.x() < 0; x += 10)
            if (shelf->itemAtXY(QPoint(x, y)) == kimOnShelf)
                kim = QPoint(x, y);
    ASSERT_GE(kim.x(), 0);
    const QStringList onShelf = rightClick(shelf, kim);
    ASSERT_FALSE(onShelf.isEmpty());
    EXPECT_EQ(onShelf.last(), QStringLiteral("Delete"));

    window->menuHandlers().run(QStringLiteral("ViewAsListItem"));
    ASSERT_TRUE(waitFor([&] { return settled(window) && window->controls().ListResources->count() == 4; }));
    ListBooks* list = window->controls().ListResources;
    // Starts without any selected row, so the click itself has to make Kim the active book.
    list->clearSelection();
    const QRect cell = list->visualRect(list->model()->index(int(indexOf(list, "Kim")), ListBooks::title));
    ASSERT_TRUE(cell.isValid());
    EXPECT_EQ(rightClick(list->viewport(), cell.center()), onShelf);
    const auto active = std::dynamic_pointer_cast<AppBook>(list->activeItem());
    ASSERT_TRUE(active);
    EXPECT_EQ(active->label(), QStringLiteral("Kim")) << "the clicked row is the one the menu acts on";

    // With the book's drawer open beside the list, and another row selected.
    ASSERT_TRUE(window->menuHandlers().run(QStringLiteral("ShowHideBookFormItem")));
    // Opening the drawer changes the layout. The pending events are handled first, so that the
    // position taken below is the one the list has beside the drawer.
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->bookDetails());
    list->clearSelection();
    // Dune is selected and Ulysses is clicked: the click lands on a row outside the selection and
    // has to bring up the menu all the same.
    list->setSelected(indexOf(list, "Dune"), true);
    const QRect other = list->visualRect(list->model()->index(int(indexOf(list, "Ulysses")), ListBooks::title));
    const QStringList withDrawer = rightClick(list->viewport(), other.center());
    ASSERT_FALSE(withDrawer.isEmpty());
    EXPECT_EQ(withDrawer.last(), QStringLiteral("Delete"));
}

// ---- Marks

TEST_F(LibraryBookCommandsTest, MarksAreWrittenToTheRowsOfTheSelection)
{
    // The titles are chosen to recall the marks at the start; the status is what the checks go by.
    // Other has no mark and serves as the clicked book outside the selection.
    const QString folder = makeLibrary(QStringLiteral("Marks"), {{"One", AppBook::InUse, "", File::none},
                                                                 {"Four", AppBook::Finished, "", File::none},
                                                                 {"Removable", AppBook::Removable, "", File::none},
                                                                 {"Seventeen", AppBook::InUse | AppBook::Favorite,
                                                                  "", File::none},
                                                                 {"Other", 0, "", File::none}});
    Noted& noted = openLoaded(folder);
    LibraryViewerWind* window = noted.window;
    // Chooses the mark in the clicked book's menu, then waits for its write.
    const auto mark = [&](const char* title, qint64 bit) {
        // Waits for the end of the write, not just for the choice, so the rows can be read
        // straight after. If the entry is not found the wait is skipped and the failure shows at
        // once.
        return chooseMark(window, title, bit) && spinUntil([&] { return !window->bookActions().writeRunning(); }, 20000);
    };

    // A removable book marked Favorite: favourite only.
    selectOnShelf(window, {"Removable"});
    ASSERT_TRUE(mark("Removable", AppBook::Favorite));
    EXPECT_EQ(storedStatus(folder, "Removable"), AppBook::Favorite);
    // Removable clears Favourite.
    ASSERT_TRUE(mark("Removable", AppBook::Removable));
    EXPECT_EQ(storedStatus(folder, "Removable"), AppBook::Removable);

    // Three selected, the clicked one read: each takes Scheduled, keeping its other bits.
    selectOnShelf(window, {"One", "Seventeen", "Four"});
    // Four is chosen last and is also the clicked book. The check marks of the menu follow it and
    // not One or Seventeen, which have other marks.
    const MenuItemRef head = window->bookActions().marksMenu(bookNamed(window, "Four"));
    EXPECT_EQ(head->text, QStringLiteral("Mark Selection As"));
    EXPECT_TRUE(head->child(1)->checked) << "Read: the clicked book's own state";
    EXPECT_FALSE(head->child(0)->checked);
    ASSERT_TRUE(mark("Four", AppBook::Scheduled));
    // Scheduled adds 2 to each status: Four goes from 4 to 6, One from 1 to 3, and Seventeen from
    // 17 to 19. Writing one common status to all three would lose Favorite on Seventeen.
    EXPECT_EQ(storedStatus(folder, "Four"), 6);
    EXPECT_EQ(storedStatus(folder, "One"), 3);
    EXPECT_EQ(storedStatus(folder, "Seventeen"), 19);
    EXPECT_EQ(bookNamed(window, "Seventeen")->status(), 19);
    // The same entry again clears the bit everywhere.
    ASSERT_TRUE(mark("Four", AppBook::Scheduled));
    // Choosing a mark the clicked book already has takes it away from all the selected ones: 19 -
    // 2 = 17.
    EXPECT_EQ(storedStatus(folder, "Seventeen"), 17);

    // The clicked book outside the selection is written too.
    selectOnShelf(window, {"One"});
    // Other is clicked while One is selected. Both take the mark, so the books written are the
    // selection plus the clicked one.
    ASSERT_TRUE(mark("Other", AppBook::Wished));
    EXPECT_EQ(storedStatus(folder, "Other"), AppBook::Wished);
    EXPECT_EQ(storedStatus(folder, "One"), AppBook::InUse | AppBook::Wished);

    // A write that fails leaves every row and puts the old words back.
    {
        // A scope of its own, so this connection is let go before the window writes.
        auto db = direct(folder);
        const qint64 id = bookNamed(window, "Seventeen")->storedID();
        // The trigger refuses a change of status for Seventeen alone. One could be written by
        // itself, so finding its old status afterwards shows that the whole set is undone together
        // and not row by row.
        ASSERT_TRUE(db->connection().sqlite()->execute(
            QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF status ON resource WHEN NEW.id = %1 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(id)));
    }
    ScopedErrorRecorder errors;
    selectOnShelf(window, {"One", "Seventeen"});
    ASSERT_TRUE(mark("One", AppBook::Finished));
    EXPECT_EQ(storedStatus(folder, "One"), AppBook::InUse | AppBook::Wished);
    EXPECT_EQ(storedStatus(folder, "Seventeen"), 17);
    EXPECT_EQ(bookNamed(window, "One")->status(), AppBook::InUse | AppBook::Wished);
    EXPECT_EQ(bookNamed(window, "Seventeen")->status(), 17);
    // One report for the whole write, although two books were to be marked.
    EXPECT_EQ(errors.reports().size(), 1);
}

TEST_F(LibraryBookCommandsTest, SelectAllMarksWriteOnlyTheRowsThatChangeOnceEach)
{
    const QString folder = makeLibrary(QStringLiteral("MarkAll"), {{"One", AppBook::InUse, "", File::none},
                                                                  {"Two", AppBook::Favorite, "", File::none},
                                                                  {"Three", AppBook::Removable, "", File::none},
                                                                  {"Four", AppBook::Favorite | AppBook::Finished,
                                                                   "", File::none},
                                                                  {"Five", 0, "", File::none}});
    {
        // The table and its trigger keep a record inside the database: each update of a status
        // adds the id of the book. This shows writes that leave the value as it was, which
        // comparing the statuses alone could not.
        auto db = direct(folder);
        ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("CREATE TABLE touched (id INTEGER)")));
        ASSERT_TRUE(db->connection().sqlite()->execute(
            QStringLiteral("CREATE TRIGGER touching AFTER UPDATE OF status ON resource "
                           "BEGIN INSERT INTO touched VALUES (NEW.id); END")));
    }
    Noted& noted = openLoaded(folder);
    LibraryViewerWind* window = noted.window;
    ASSERT_TRUE(window->menuHandlers().run(QStringLiteral("EditSelectAll")));
    ASSERT_EQ(window->currentBooksContainer()->selectedCount(), 5);
    // Five has no mark, so the choice sets Favorite. Clicked on Two, which already has it, the
    // same entry would take the mark away.
    ASSERT_TRUE(chooseMark(window, "Five", AppBook::Favorite));
    ASSERT_TRUE(spinUntil([&] { return !window->bookActions().writeRunning(); }, 20000));

    // One gains the bit beside InUse, and Three loses Removable because the two marks exclude each
    // other. Two and Four had Favorite before and end as they began.
    const struct {
        const char* title;
        qint64 status;
    } expected[] = {{"One", AppBook::InUse | AppBook::Favorite},
                    {"Two", AppBook::Favorite},
                    {"Three", AppBook::Favorite},
                    {"Four", AppBook::Favorite | AppBook::Finished},
                    {"Five", AppBook::Favorite}};
    for (const auto& book : expected) {
        SCOPED_TRACE(book.title);
        EXPECT_EQ(storedStatus(folder, book.title), book.status);
        EXPECT_EQ(bookNamed(window, book.title)->status(), book.status) << "the book shown follows";
    }
    auto db = direct(folder);
    // Counts the recorded updates per book. The join turns ids into titles, and ordering by title
    // makes the result comparable with a fixed list.
    const auto touched = db->connection().sqlite()->select(
        QStringLiteral("SELECT r.title, COUNT(*) FROM touched t JOIN resource r ON r.id = t.id GROUP BY t.id "
                       "ORDER BY r.title"));
    QStringList written;
    // Without a result set the loop does not run, written stays empty, and the comparison after it
    // fails instead of the test reading through a null pointer.
    for (; touched && !touched->atEnd(); touched->moveNext()) {
        EXPECT_EQ(touched->value(1).toLongLong(), 1) << "written once: " << touched->value(0).toString().toStdString();
        written << touched->value(0).toString();
    }
    EXPECT_EQ(written, (QStringList{QStringLiteral("Five"), QStringLiteral("One"), QStringLiteral("Three")}))
        << "the books already favourite are not written";
}

// ---- Removal

TEST_F(LibraryBookCommandsTest, RemovalAsksThenRemovesTheRowsAndTheBookFolders)
{
    const QString folder = standardLibrary();
    Noted& noted = openLoaded(folder);
    LibraryViewerWind* window = noted.window;
    const QString duneFolder = folder + QStringLiteral("/Books/ebook/Ann Author/Dune");
    // Makes sure the folder is there to begin with; otherwise its absence after the removal would
    // prove nothing.
    ASSERT_TRUE(QFileInfo::exists(duneFolder));

    // An empty selection asks nothing.
    window->controls().LibraryTeque->redraw(QList<qint64>{});
    EXPECT_TRUE(window->commands().p_handleMenuAction(*MenuItem::create(QStringLiteral("x"), QStringLiteral("delete"))));
    EXPECT_TRUE(dialogs->asked.isEmpty());

    // Cancel changes nothing.
    selectOnShelf(window, {"Dune"});
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(window->controls().LibraryTeque, &backspace);
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked.first().message, QStringLiteral("Are you sure you want to delete this book from your library?"));
    EXPECT_EQ(dialogs->asked.first().actionCaption, QStringLiteral("Delete"));
    EXPECT_EQ(dialogs->asked.first().cancelCaption, QStringLiteral("Cancel"));
    EXPECT_FALSE(window->bookActions().writeRunning());
    // Counted in the database itself, so rows removed without the view being told would be noticed
    // too.
    EXPECT_EQ(direct(folder)->countBooks(), 4u);

    // Delete: the rows go, the folder inside the library goes, the file outside stays.
    selectOnShelf(window, {"Dune", "Kim"});
    // The queued answer confirms the next question. One is needed per removal, as the second one
    // below shows.
    dialogs->answers << true;
    EXPECT_TRUE(MenuCommands::choose(*bar("EditClear")));
    EXPECT_EQ(dialogs->asked.last().message, QStringLiteral("Are you sure you want to delete these books from your library?"));
    // Three things have to come together: the work is done, the view has dropped the books, and
    // the total has been read again. Waiting for one of them could let the checks run while the
    // others lag behind.
    ASSERT_TRUE(spinUntil([&] {
        return settled(window) && window->currentBooksContainer()->count() == 2 && window->totalBooksCount() == 2;
    }, 20000));
    EXPECT_EQ(direct(folder)->countBooks(), 2u);
    EXPECT_FALSE(QFileInfo::exists(duneFolder));
    const QString emmaFile = folder + QStringLiteral("/Books/ebook/Ann Author/Emma/Emma.epub");
    EXPECT_TRUE(QFileInfo::exists(emmaFile));
    EXPECT_TRUE(QFileInfo::exists(root.path() + QStringLiteral("/outside/Kim.epub")));
    EXPECT_EQ(indexOf(window->currentBooksContainer(), "Dune"), -1);

    // A row the database refuses to remove keeps its book folder; the other
    // row goes, and the failure is reported.
    ASSERT_TRUE(direct(folder)->connection().sqlite()->execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON resource WHEN OLD.id = %1 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(bookNamed(window, "Emma")->storedID())));
    // Set up after the earlier removal, so the one report expected belongs to the refused row.
    ScopedErrorRecorder errors;
    selectOnShelf(window, {"Emma", "Ulysses"});
    dialogs->answers << true;
    EXPECT_TRUE(MenuCommands::choose(*bar("EditClear")));
    ASSERT_TRUE(spinUntil([&] {
        return settled(window) && window->currentBooksContainer()->count() == 1 && window->totalBooksCount() == 1;
    }, 20000));
    // Index 0 together with a count of 1 means Emma is the sole book left in the view: what is
    // shown agrees with the row that was kept.
    EXPECT_EQ(indexOf(window->currentBooksContainer(), "Emma"), 0);
    EXPECT_TRUE(QFileInfo::exists(emmaFile));
    EXPECT_EQ(errors.reports().size(), 1);
}

// ---- Writes over many books

TEST_F(LibraryBookCommandsTest, AMarkOverManyBooksNeverWaitsOnTheInterfaceThread)
{
    // More books than are written without the busy overlay.
    QList<QByteArray> titles;
    // The limit is included, so there is one book more than may be written without the overlay: a
    // limit of 10 would give Book 0 to Book 10, which are 11.
    for (qsizetype i = 0; i <= LibraryBookActions::kBooksWrittenWithoutOverlay; ++i)
        titles << "Book " + QByteArray::number(i);
    QList<Stored> books;
    // Stored keeps bare pointers into these byte arrays, so titles must stay alive and unchanged
    // until makeLibrary has returned.
    for (const QByteArray& title : titles)
        books.append({title.constData(), AppBook::Removable, "", File::none});
    const QString folder = makeLibrary(QStringLiteral("Many"), books);
    Noted& noted = openLoaded(folder);
    LibraryViewerWind* window = noted.window;
    window->menuHandlers().run(QStringLiteral("EditSelectAll"));
    ASSERT_EQ(window->controls().LibraryTeque->selectedCount(), books.size());
    int ended = 0;
    // Counts the ends of writes. The refused mark further down must not add to it, so a single end
    // is expected.
    QObject::connect(&window->bookActions(), &LibraryBookActions::writeShown, [&] { ++ended; });

    // While another connection holds the write lock, the mark returns at
    // once behind the overlay, the books showing it; its rows land when
    // the lock goes.
    auto other = direct(folder);
    // BEGIN IMMEDIATE makes SQLite take the write lock at once, without changing a row. Other
    // connections can read but have to wait to write, which holds the mark in a known state for as
    // long as the test needs.
    ASSERT_TRUE(other->connection().sqlite()->execute(QStringLiteral("BEGIN IMMEDIATE")));
    ASSERT_TRUE(chooseMark(window, "Book 0", AppBook::Favorite));
    EXPECT_TRUE(window->bookActions().writeRunning());
    EXPECT_NE(window->floatingViews().active(LibraryViewerWind::progressView), nullptr);
    // The book shown has the new mark although its row cannot have been written yet: the display
    // changes first and the rows follow.
    EXPECT_EQ(bookNamed(window, "Book 7")->status(), AppBook::Favorite);
    // Another mark or a removal waits for it to end: refused meanwhile.
    EXPECT_TRUE(chooseMark(window, "Book 0", AppBook::Wished));
    EXPECT_FALSE(bookNamed(window, "Book 0")->wished());
    // Releases the lock, after which the waiting write can go through. It must come before the
    // wait below, which would otherwise run to its limit.
    ASSERT_TRUE(other->connection().sqlite()->execute(QStringLiteral("COMMIT")));

    ASSERT_TRUE(spinUntil([&] { return !window->bookActions().writeRunning(); }, 20000));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(window->floatingViews().active(LibraryViewerWind::progressView), nullptr);
    EXPECT_EQ(LibraryStatistics(direct(folder)->connection()).countBooksForStatus(AppBook::Favorite), books.size());
    // Marking as Favorite clears Removable, which all the books had, so none may be left with it.
    EXPECT_EQ(LibraryStatistics(direct(folder)->connection()).countBooksForStatus(AppBook::Removable), 0);
}

// ---- Windows still to come

TEST_F(LibraryBookCommandsTest, WithoutTheFormsOrTheCloudStorageCommandsOpenNothingAndSayNothing)
{
    LibraryViewerWind* window = openWindow<LibraryViewerWind>(standardLibrary());
    // Returns the command instead of running it, so the table can list commands that the loop
    // carries out one at a time, after clearing the alerts. The tag is captured by value because
    // the argument is gone by then.
    const auto choose = [window](const QVariant& tag) {
        return [window, tag] {
            MenuItemRef item = MenuItem::create(QStringLiteral("x"), tag);
            window->commands().p_handleMenuAction(*item);
        };
    };
    struct Row {
        const char* name;
        std::function<void()> command;
    };
    const QList<Row> rows = {
        {"the book form", choose(QStringLiteral("addbook"))},
        {"the cloud browser", choose(QStringLiteral("import_googledrive"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dialogs->alerts.clear();
        row.command();
        // Gives anything the command may have queued a chance to appear before the absence of a
        // dialog is checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialogs->alerts.isEmpty());
        EXPECT_TRUE(window->findChildren<QDialog*>().isEmpty());
    }
}

// The forms the shell installs, recorded: what the window hands the book form.
class RecordedForms : public MetadataForms {
public:
    // install hands back the forms in use before, and the destructor puts them back. Such objects
    // must therefore end in the reverse order of their creation, which local variables of a test
    // do.
    RecordedForms() : mPrevious(MetadataForms::install(this)) {}
    ~RecordedForms() override { MetadataForms::install(mPrevious); }
    QWidget* newBookForm(const AppDatabaseRef& library, ZNTViewableItemCollector* collector,
                         const QList<AppBookRef>& books) override
    {
        // Also filled by the form of a selection, so positions here match those in given just as
        // long as a test asks for one kind of form.
        libraries << library;
        collectors << collector;
        given << books;
        // An empty widget is enough for the window to go on as if a form had been made. The
        // contributor and collection forms return null, so for those the request is recorded and
        // nothing is shown.
        return new QWidget;
    }
    QWidget* newSelectionForm(const AppDatabaseRef& library, ZNTViewableItemCollector*, const AppBookRef& first,
                              std::shared_ptr<const BookSelectionSummary> summary) override
    {
        libraries << library;
        firsts << first;
        summaries << summary;
        return new QWidget;
    }
    QWidget* newContributorForm(const AppDatabaseRef&, const AppBookContributorRef&) override { return nullptr; }
    QWidget* newCollectionForm(const AppDatabaseRef&, const QList<AppBookCollectionRef>& collections,
                               const QList<AppBookRef>& books) override
    {
        collectionForms << collections;
        collectionBooks << books;
        return nullptr;
    }
    QList<QList<AppBookCollectionRef>> collectionForms;
    QList<QList<AppBookRef>> collectionBooks;
    QList<AppDatabaseRef> libraries;
    QList<ZNTViewableItemCollector*> collectors;
    QList<QList<AppBookRef>> given;
    QList<AppBookRef> firsts;                        // of the forms of a selection
    QList<std::shared_ptr<const BookSelectionSummary>> summaries;

private:
    MetadataForms* mPrevious;
};

TEST_F(LibraryBookCommandsTest, AddBookOpensTheBookFormOnANewBook)
{
    // Created before the window, so the recording forms are the installed ones from its first
    // moment, and are removed after the last check.
    RecordedForms forms;
    LibraryViewerWind* window = openWindow<LibraryViewerWind>(standardLibrary());
    MenuItemRef item = MenuItem::create(QStringLiteral("x"), QStringLiteral("addbook"));
    window->commands().p_handleMenuAction(*item);
    // The form is asked for through the event loop, not within the command, so the test has to
    // wait before looking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !forms.given.isEmpty(); }, 20000));
    EXPECT_TRUE(dialogs->alerts.isEmpty()) << "nothing says it is not available";
    ASSERT_EQ(forms.given.first().size(), 1);
    EXPECT_FALSE(forms.given.first().first()->existsInDB()) << "a new, empty book, as it is";
    EXPECT_EQ(forms.libraries.first(), window->currentLibrary());
    // The form gets the view in front as well as the book, here the shelf.
    EXPECT_EQ(forms.collectors.first(), window->currentBooksContainer());
}

// Several books: their values are read from the library's rows under a
// progress view with Stop; the form opens once they are in, with the first
// book read in full. Stopped, nothing opens.
TEST_F(LibraryBookCommandsTest, EditingSeveralBooksReadsTheirValuesUnderAProgressThatStops)
{
    RecordedForms forms;
    LibraryViewerWind* window = openWindow<LibraryViewerWind>(standardLibrary());
    // The order matters twice: the ids have to arrive in it, and Kim as the first is the one book
    // that is read in full.
    selectOnShelf(window, {"Kim", "Dune", "Emma"});
    const QList<qint64> ids{bookNamed(window, "Kim")->storedID(), bookNamed(window, "Dune")->storedID(),
                            bookNamed(window, "Emma")->storedID()};
    const auto edit = [&] { window->commands().p_handleMenuAction(*MenuItem::create(QStringLiteral("x"), QStringLiteral("editmulti"))); };

    edit();
    // Looked at directly after the command, before any event is handled, so the progress view has
    // to be there as soon as the command returns.
    ZNTProgressOpView* progress = window->forms().selectionProgress();
    ASSERT_TRUE(progress) << "the values are read under a progress view";
    EXPECT_TRUE(progress->isVisible());
    ASSERT_TRUE(progress->stopButton());
    // The arrival of the summary marks the end of the reading; from then on the progress view must
    // be gone.
    ASSERT_TRUE(waitFor([&] { return !forms.summaries.isEmpty(); }));
    EXPECT_FALSE(window->forms().selectionProgress());
    EXPECT_TRUE(forms.given.isEmpty()) << "no book is read for the form but the first";
    EXPECT_EQ(forms.summaries.first()->ids, ids);
    ASSERT_TRUE(forms.firsts.first());
    EXPECT_EQ(forms.firsts.first()->label(), QStringLiteral("Kim"));
    EXPECT_FALSE(forms.firsts.first()->availableFormats().isEmpty()) << "read in full";
    EXPECT_EQ(forms.libraries.first(), window->currentLibrary());

    // Stopped at once: the progress goes, nothing opens; the next request is served.
    forms.summaries.clear();
    edit();
    progress = window->forms().selectionProgress();
    ASSERT_TRUE(progress && progress->stopButton());
    // Clicked before the event loop has had a turn, so no result of the reading can have been
    // delivered yet.
    progress->stopButton()->click();
    EXPECT_FALSE(window->forms().selectionProgress());
    EXPECT_TRUE(progress->isClosed());
    // A different order and number of books tell this request from the stopped one. Emma and Dune
    // were third and second in ids, so ids.at(2) and ids.at(1) are expected.
    selectOnShelf(window, {"Emma", "Dune"});
    edit();
    ASSERT_TRUE(waitFor([&] { return !forms.summaries.isEmpty() && !window->forms().selectionProgress(); }));
    // By the time the second form has opened, a late result of the stopped reading would have
    // added a summary of its own; one entry shows it did not.
    ASSERT_EQ(forms.summaries.size(), 1) << "the stopped request opened a form";
    EXPECT_EQ(forms.summaries.first()->ids, (QList<qint64>{ids.at(2), ids.at(1)}));
    EXPECT_TRUE(dialogs->alerts.isEmpty());
}

TEST_F(LibraryBookCommandsTest, ANewCollectionForTheSelectionOpensTheCollectionForm)
{
    RecordedForms forms;
    LibraryViewerWind* window = openWindow<LibraryViewerWind>(standardLibrary());
    window->controls().LibraryTeque->redraw(QList<qint64>{indexOf(window->controls().LibraryTeque, "Kim"), indexOf(window->controls().LibraryTeque, "Dune")});
    MenuItemRef item = MenuItem::create(QStringLiteral("x"), QStringLiteral("newcollectionForBooks"));
    window->commands().p_handleMenuAction(*item);
    // Checked without waiting: the collection form is asked for within the command, unlike the
    // book form.
    ASSERT_EQ(forms.collectionForms.size(), 1);
    EXPECT_TRUE(dialogs->alerts.isEmpty()) << "nothing says it is not available";
    ASSERT_EQ(forms.collectionForms.first().size(), 1);
    EXPECT_FALSE(forms.collectionForms.first().first()->existsInDB()) << "a new collection, stored by the form";
    EXPECT_EQ(forms.collectionBooks.first().size(), 2);
}

// ---- Reading

// The reading the shell installs, recorded.
class RecordedReading : public BookReading {
public:
    // Works like RecordedForms: the previous reading is kept and put back at the end, so tests
    // that follow do not call into a dead object.
    RecordedReading() : mPrevious(BookReading::install(this)) {}
    ~RecordedReading() override { BookReading::install(mPrevious); }
    void bookRead(const QVariant& item, QWidget* window) override
    {
        // The item arrives as a variant and may hold something other than a book; the cast then
        // gives null and the log says so.
        const auto book = variantObject<AppBook>(item);
        read << (book ? book->label() : QStringLiteral("not a book"));
        windows << window;
    }
    QStringList read;
    QList<QWidget*> windows;

private:
    BookReading* mPrevious;
};

TEST_F(LibraryBookCommandsTest, ReadAndADoubleClickReachTheReader)
{
    RecordedReading reading;
    // The window with its double click and its book form reachable: the
    // titles the book form was asked for.
    QStringList forms;
    // Uses openPrepared and not openLoaded, because NotedOpenings would catch the reading before
    // it reached the installed BookReading. Just the book form is replaced.
    LibraryViewerWind* window = openPrepared(standardLibrary(), [&forms](LibraryViewerWind& w) {
        auto* bookForms = new FormsStandIn(w);
        bookForms->bookForm = [&forms, &w](const QList<AppBookRef>& books) {
            w.floatingViews().cleanup();
            for (const AppBookRef& book : books)
                forms << book->label();
        };
        w.testOnlySetForms(bookForms);
    });
    const AppBookRef dune = bookNamed(window, "Dune");
    // The menu's way to the reader answers at once, so the log is compared directly afterwards;
    // the double click below has to be waited for.
    MenuItemRef read = MenuItem::create(QStringLiteral("x"), Pair(QStringLiteral("readbook"), objectVariant(dune)).toVariant());
    EXPECT_TRUE(window->commands().p_handleMenuAction(*read));
    EXPECT_EQ(reading.read, QStringList{QStringLiteral("Dune")});
    EXPECT_EQ(reading.windows, QList<QWidget*>{window});
    EXPECT_TRUE(dialogs->alerts.isEmpty()) << "no word of anything not available";

    // A double click (an event: the interface thread may not look at the
    // library's files) asks a worker whether a file can be read: Dune's can,
    // Ulysses has none and opens in the form.
    reading.read.clear();
    for (const char* title : {"Dune", "Ulysses"}) {
        QMetaObject::invokeMethod(
            window, [window, book = bookNamed(window, title)] { window->bookEvents().open(book); },
            Qt::QueuedConnection);
    }
    // Waits for two outcomes in total, whichever way each book went. The two comparisons that
    // follow then tell which book went where.
    ASSERT_TRUE(spinUntil([&] { return reading.read.size() + forms.size() == 2; }));
    EXPECT_EQ(reading.read, QStringList{QStringLiteral("Dune")});
    EXPECT_EQ(forms, QStringList{QStringLiteral("Ulysses")});
}

// ---- Filter requests, imports

TEST_F(LibraryBookCommandsTest, FilterRequestsReachOnlyTheirWindow)
{
    const QString folderA = standardLibrary(QStringLiteral("A"));
    Noted& notedA = openLoaded(folderA);
    // B is opened last and is therefore the menus' front window. A still has to be the one that
    // reacts, since the notice names A's library and not the window in front.
    Noted& notedB = openLoaded(standardLibrary(QStringLiteral("B")));
    LibraryViewerWind* a = notedA.window;
    LibraryViewerWind* b = notedB.window;
    notedA.calls.clear();
    notedB.calls.clear();
    // Text typed in the search field must not stay beside the result of another query; it is
    // expected to be empty once the request has been taken.
    a->controls().ZNTSearchLibrary->setText(QStringLiteral("typed"));
    AppDatabase::AdvancedQuery query;
    shell->centre.notify(QStringLiteral("searchBookByQuery"), objectVariant(a->currentLibrary()),
                         QVariant::fromValue(query));
    EXPECT_EQ(notedA.calls, QStringList{Noted::taskCall(AppDatabaseTask::advancedSearch)});
    EXPECT_TRUE(notedB.calls.isEmpty());
    EXPECT_TRUE(a->controls().ZNTSearchLibrary->text().isEmpty());
    // No row of the side bar describes an advanced search, so none may remain selected.
    EXPECT_EQ(a->controls().ListOrganizer->listIndex(), -1);
    ASSERT_TRUE(waitFor([&] { return settled(a); }));

    // A collection link of a report in A's window: its books, its title.
    qint64 sagasID = 0;
    for (const AppBookCollectionRef& c : LibraryCollections(*direct(folderA)).listOfCollections(QString(), BookDetail::Basic))
        if (c->collection()->title() == QLatin1String("Sagas"))
            sagasID = c->collection()->id();
    ASSERT_GT(sagasID, 0);
    // The link carries nothing but the id. The title that appears in A's filter and window title
    // has thus been looked up by the window.
    auto link = std::make_shared<DBCollection>();
    link->setId(sagasID);
    EXPECT_FALSE(b->handleNotification(QStringLiteral("datafilteringneeded"), QVariant::fromValue<QObject*>(a),
                                       objectVariant(link)));
    shell->centre.notify(QStringLiteral("datafilteringneeded"), QVariant::fromValue<QObject*>(a), objectVariant(link));
    // Waits for the filter's name as well as for the count, because the earlier search also ends
    // in a settled window.
    ASSERT_TRUE(waitFor([&] {
        return settled(a) && a->currentBooksContainer()->count() == 1 && a->currentFilterBooks() == QLatin1String("Sagas");
    }));
    EXPECT_EQ(bookNamed(a, "Dune") != nullptr, true);
    EXPECT_TRUE(a->windowTitle().contains(QStringLiteral("Sagas")));
    // B holds a collection named Sagas too, as both libraries are built alike. Its view still
    // showing 4 books means the link did not reach it.
    EXPECT_EQ(b->currentBooksContainer()->count(), 4);
}

TEST_F(LibraryBookCommandsTest, ImportsOpenAtTheirSizesAndImportedBooksSelectLastImport)
{
    Noted& noted = openLoaded(standardLibrary());
    LibraryViewerWind* window = noted.window;
    struct Row {
        QSize window;
        ImportSource kind;
        QSize expected;
    };
    // The first two rows fit nine tenths of the width and three quarters of the height, with
    // fractions cut off: 1001 gives 900.9 and 701 gives 525.75, so the size stays 900 by 525.
    // Dropbox opens nearly as large as the window, 20 less in width and 8 less in height.
    for (const Row& r : {Row{{1000, 700}, ImportSource::SpotlightPDF, {900, 525}},
                         Row{{1001, 701}, ImportSource::SpotlightPDF, {900, 525}},
                         Row{{1000, 700}, ImportSource::Dropbox, {980, 692}}}) {
        window->setBounds(QRect(window->bounds().topLeft(), r.window));
        window->bookOpenings().beginImport(ImportRequest{r.kind, {}});
        EXPECT_EQ(noted.importSize, r.expected) << qint64(r.kind);
    }

    // Imported books: the Last Import row is selected and shows the rows of
    // the ids handed over, also when it is selected already; the library is not
    // asked for them again.
    ZNTSideBarList* list = window->controls().ListOrganizer;
    qint64 lastImport = -1;
    // Looks for the row by the key stored with it, since its position depends on what else the
    // side bar lists.
    for (qint64 row = 0; row < list->rowCount(); ++row)
        if (list->rowUserData(row).toString() == QLatin1String("lastimport"))
            lastImport = row;
    ASSERT_GE(lastImport, 0);
    const qint64 duneID = bookNamed(window, "Dune")->storedID();
    const QVariantList dune{QVariant::fromValue(duneID)};      // as the import job names its books
    const auto queried = [&] { return noted.calls.contains(Noted::taskCall(AppDatabaseTask::lastImport)); };
    // Moves to another row first, so that selecting Last Import is a real change in the first pass
    // below.
    list->setListIndex(0);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    noted.calls.clear();
    window->bookEvents().booksImported({});
    EXPECT_EQ(list->listIndex(), 0) << "no books: nothing changes";
    EXPECT_TRUE(noted.calls.isEmpty());
    // The first pass moves the selection to Last Import, the second finds it there already. Both
    // have to show the imported book, so the rows cannot depend on the change of selection alone.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        noted.calls.clear();
        window->bookEvents().booksImported(dune);
        // The rows come in through the event loop: wait for them, not only
        // for the window's work to be done (none may have begun yet).
        ASSERT_TRUE(waitFor([&] {
            return settled(window) && list->listIndex() == lastImport
                   && window->currentBooksContainer()->items().size() == 1;
        }));
        EXPECT_EQ(list->listIndex(), lastImport);
        // The import already knows its ids, so a request for the last import would repeat work and
        // is expected to be absent.
        EXPECT_FALSE(queried()) << noted.calls.join(u' ').toStdString();
        ASSERT_EQ(window->currentBooksContainer()->items().size(), 1);
        // The row's book, read from the library.
        ASSERT_TRUE(waitFor([&] { return window->currentBooksContainer()->items().value(0) != nullptr; }));
        // Safe to read just after the wait above: a row can be counted in items() while its book
        // is still null.
        const auto book = std::dynamic_pointer_cast<AppBook>(window->currentBooksContainer()->items().first());
        ASSERT_TRUE(book);
        EXPECT_EQ(book->storedID(), duneID);
    }

    // Added books: Last Import is selected after the rebuild and queried
    // only when the selection changed; the count is read again.
    list->setListIndex(0);
    ASSERT_TRUE(waitFor([&] { return settled(window); }));
    // For the first pass the selection is on row 0 and has to move, which starts the query. In the
    // second it already stands on Last Import, so no query is expected. Dune is not new, hence the
    // total of 4 in both.
    for (const bool changes : {true, false}) {
        SCOPED_TRACE(changes);
        noted.calls.clear();
        window->bookEvents().booksAdded({objectVariant(bookNamed(window, "Dune"))});
        ASSERT_TRUE(waitFor([&] { return settled(window) && list->listIndex() == lastImport; }));
        EXPECT_EQ(queried(), changes);
        EXPECT_EQ(window->totalBooksCount(), 4u);
    }
}

TEST_F(LibraryBookCommandsTest, TheImportPaneIsTheApplications)
{
    const QString folder = standardLibrary();
    auto* window = new LibraryViewerWind(FolderItem(folder), QString());
    windows.append(window);
    ASSERT_TRUE(waitFor([&] { return window->currentLibrary() != nullptr; }));
    MenuCommands::testOnlySetFrontWindow(window);

    // A shell without the pane: nothing opens and nothing is said.
    EXPECT_TRUE(MenuCommands::choose(*bar("FileSearchOnDisksComic")));
    EXPECT_TRUE(dialogs->alerts.isEmpty());

    // The application's pane: the window's library, the kind, the window.
    struct PaneShell : WindowShell {
        using WindowShell::WindowShell;
        // Stands for a shell that has the pane: it records the arguments and answers true, meaning
        // the request was taken.
        bool booksImportDisplay(const AppDatabaseRef& library, const ImportRequest& request, QWidget* window,
                                const QSize& size) override
        {
            // An import without a source holds the empty alternative of the variant. It is stored
            // as a plain yes or no, since a search on the disks has no folder to compare.
            shown << Shown{library, request.kind, !std::holds_alternative<std::monostate>(request.source), window,
                           size};
            return true;
        }
        struct Shown {
            AppDatabaseRef library;
            ImportSource kind;
            bool withSource;
            QWidget* window;
            QSize size;
        };
        QList<Shown> shown;
    } panes(root.path() + QStringLiteral("/config"));
    // The shell is exchanged just for the one command and put back before anything is asserted. A
    // failed ASSERT leaves the test at once, and the application would then keep a pointer to
    // panes after it is gone.
    AppShell* before = AppShell::install(&panes);
    EXPECT_TRUE(MenuCommands::choose(*bar("FileSearchOnDisksComic")));
    AppShell::install(before);
    ASSERT_EQ(panes.shown.size(), 1);
    EXPECT_EQ(panes.shown.first().library, window->currentLibrary());
    EXPECT_EQ(panes.shown.first().kind, ImportSource::SpotlightComics);
    EXPECT_FALSE(panes.shown.first().withSource);
    EXPECT_EQ(panes.shown.first().window, window);
    EXPECT_TRUE(dialogs->alerts.isEmpty());
}

} // namespace
