// The side bar on its own widgets and a real library, without the window:
// what its refills show, what a row's selection asks of the list requests,
// and that a deselection asks for nothing.
#include "support/TestSupport.h"
#include "ui/library/LibraryWindowSupport.h"

#include "database/records/DBReviews.h"
#include "library/AppLibraryReaders.h"
#include "library/LibraryCollections.h"
#include "library/LibraryContributors.h"
#include "model/book/AppBookContributor.h"
#include "model/book/AppBookCollection.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryListRequests.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibrarySideBar.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixture is the side bar's host and the siblings it calls but the list
// requests (whose reports reach it too, and go nowhere): it notes what the
// side bar asks of its window.
class LibrarySideBarTest : public ::testing::Test,
                           public LibrarySideBar::Host,
                           public LibraryFormsCalls,
                           public LibraryCardsCalls,
                           public LibraryBookActionsCalls,
                           public LibraryListRequests::Host {
protected:
    bool clearBooks(bool rowSelected) override
    {
        cleared << rowSelected;
        return true;
    }
    void selectedBooks(std::function<void(const QList<AppBookRef>&)>) override {}
    void organizeTypeChanged(const QString&) override {}
    void showBookForm(const QList<AppBookRef>&) override {}
    void showCollectionForm(const QList<AppBookCollectionRef>&, const QList<AppBookRef>&) override {}
    void showContributorForm(const AppBookContributorRef&) override {}
    void showCard(const QVariant&, const std::optional<QPoint>&) override {}
    void showRowCard(const LibrarySideBar::RowRecord& record, const QPoint&) override { cards << record; }
    bool writeThen(std::function<bool(AppDatabase&)>, std::function<void(bool, AppLibraryStatus::Code)>) override
    {
        return false;
    }
    void removeBooks(const QList<AppBookRef>&) override {}
    void contextualMenu(const MenuItemRef&, const QPoint&, const AppBookRef&) override {}
    void runBegins(qint64) override {}
    void runEnded(qint64, bool) override {}
    void taskIdle() override {}
    void libraryLoaded(const AppDatabaseTask::Outcome&) override {}
    void showListBooks(const AppDatabaseTask::Outcome&) override {}
    void loadRecovering(qint64, qint64) override {}

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        const QString folder = root.path() + QStringLiteral("/Lib");
        QDir().mkpath(folder);
        library = std::make_shared<AppDatabase>();
        ASSERT_TRUE(library->connect(AppDatabase::libraryConnector(FolderItem(folder))));
        struct Stored {
            const char* title;
            const char* author;
            const char* collection;
        };
        QList<AppBookRef> books;
        for (const Stored& s : {Stored{"Alpha", "Ann Ash", "Saga"}, Stored{"Beta", "Bob Birch", ""},
                                Stored{"Gamma", "Ann Ash", "Zeta"}}) {
            AppBookRef book = memoryBook(QString::fromLatin1(s.title));
            book->book()->setAuthors({QString::fromLatin1(s.author)});
            book->book()->setOwnerCollection(QString::fromLatin1(s.collection));
            books << book;
        }
        ASSERT_EQ(library->updateBooks(books).size(), books.size());

        readers = std::make_unique<AppLibraryReaders>(FolderItem(folder), 2);
        requests = std::make_unique<LibraryListRequests>(&task, *this);
        requests->setLibrary(library);
        requests->askedHandler = [this](const AppDatabaseTask::Request& request, const QString&) {
            asked << AppDatabaseTask::taskType(request);
        };
        host = std::make_unique<QWidget>();
        host->resize(200, 700);
        list = new ZNTSideBarList(host.get());
        list->setGeometry(0, 0, 200, 660);
        auto* bottom = new QWidget(host.get());
        bottom->setGeometry(0, 672, 200, 28);
        field = new ZNTSearchField(host.get());
        field->hide();
        sideBar = new LibrarySideBar({list, field, new ZNTButtonIconView(bottom), new ZNTButtonIconView(bottom), bottom},
                                     *this, {requests, *this, *this, *this}, host.get());
        sideBar->bind(library, readers.get());
        list->ensurePolished();                      // the fixed rows, as when the window opens
    }
    void TearDown() override
    {
        sideBar->close();
        readers.reset();                             // its reads end while the side bar they answer lives
        host.reset();
    }

    // The organised section's rows, after the fixed rows and the separator.
    QStringList organised() const
    {
        QStringList titles;
        for (qint64 row = 12; row < list->rowCount(); ++row)
            titles << list->rowText(row);
        return titles;
    }
    qint64 rowTitled(const QString& title) const
    {
        for (qint64 row = 0; row < list->rowCount(); ++row)
            if (list->rowText(row) == title)
                return row;
        return -1;
    }
    void refill(const QString& type, const QString& filter)
    {
        sideBar->organizeBy(type, filter, -1);
        ASSERT_TRUE(waitFor([&] { return !sideBar->filling(); }));
    }

    QTemporaryDir root;
    AppDatabaseRef library;
    AppDatabaseTask task;
    std::unique_ptr<LibraryListRequests> requests;
    std::unique_ptr<AppLibraryReaders> readers;
    std::unique_ptr<QWidget> host;
    ZNTSideBarList* list = nullptr;
    ZNTSearchField* field = nullptr;
    LibrarySideBar* sideBar = nullptr;
    QList<qint64> asked;                             // the task codes asked, in order
    QList<bool> cleared;                             // clearBooks's calls
    QList<LibrarySideBar::RowRecord> cards;          // the rows' cards shown
};

TEST_F(LibrarySideBarTest, RefillsShowTheTypeAndItsFilter)
{
    struct Row {
        const char* why;
        QString type;
        QString filter;
        QStringList rows;
    };
    const Row rows[] = {
        {"collections", QStringLiteral("collection"), QString(), {QStringLiteral("Saga"), QStringLiteral("Zeta")}},
        {"authors", QStringLiteral("author"), QString(), {QStringLiteral("Ann Ash"), QStringLiteral("Bob Birch")}},
        {"authors by a filter", QStringLiteral("author"), QStringLiteral("Bob"), {QStringLiteral("Bob Birch")}},
        {"states", QStringLiteral("status"), QString(),
         {QStringLiteral("Read"), QStringLiteral("In Reading"), QStringLiteral("Scheduled")}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        refill(r.type, r.filter);
        EXPECT_EQ(sideBar->type(), r.type);
        EXPECT_EQ(organised(), r.rows);
    }
    EXPECT_TRUE(asked.isEmpty()) << "a refill that selects no row asks for no books";
    refill(QStringLiteral("collection"), QString());
    EXPECT_EQ(sideBar->collectionsForMenu().size(), 2) << "an unfiltered refill lists the submenu's collections";
}

TEST_F(LibrarySideBarTest, ASelectionAsksForItsBooksAndADeselectionForNone)
{
    refill(QStringLiteral("collection"), QString());
    struct Row {
        const char* why;
        QString title;                               // the row selected; empty: deselect()
        QList<qint64> asked;
        QList<bool> cleared;
    };
    const Row rows[] = {
        {"a collection", QStringLiteral("Saga"), {AppDatabaseTask::booksInCollection}, {true}},
        {"deselected", QString(), {}, {false}},
        {"deselected again", QString(), {}, {false}},
        {"a fixed row", QStringLiteral("My Library"), {AppDatabaseTask::allBooks}, {true}},
        {"a smart row", QStringLiteral("Favorite"), {AppDatabaseTask::favoriteBooks}, {true}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        asked.clear();
        cleared.clear();
        if (r.title.isEmpty()) {
            sideBar->deselect();
            EXPECT_EQ(list->listIndex(), -1);
        } else {
            const qint64 row = rowTitled(r.title);
            ASSERT_GE(row, 0);
            list->setListIndex(row);
        }
        EXPECT_EQ(asked, r.asked);
        EXPECT_EQ(cleared, r.cleared);
        ASSERT_TRUE(waitFor([&] { return task.activeTask() == AppDatabaseTask::none; }));
    }

    // An import's end selects the Last Import row without a request (the
    // window shows the ids the import named).
    asked.clear();
    cleared.clear();
    EXPECT_TRUE(sideBar->selectLastImport());
    EXPECT_EQ(list->rowText(list->listIndex()), QStringLiteral("Last Import"));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(cleared.isEmpty()) << "the window shows the books the import names";
    ASSERT_TRUE(waitFor([&] { return !sideBar->filling(); }));
}

// At start the window refills the side bar selecting My Library: a fixed row
// is there before the section is read, so its books are asked at once and
// not again when the section has come; a row of the section waits for it.
TEST_F(LibrarySideBarTest, AFixedRowToSelectAsksForItsBooksBeforeTheSectionIsRead)
{
    struct Row {
        const char* why;
        QString type;
        QString title;                               // the row to select
        QList<qint64> askedAtOnce;
        QList<qint64> askedInAll;
    };
    const Row rows[] = {
        {"My Library among collections", QStringLiteral("collection"), QStringLiteral("My Library"),
         {AppDatabaseTask::allBooks}, {AppDatabaseTask::allBooks}},
        {"a collection's row", QStringLiteral("collection"), QStringLiteral("Saga"), {},
         {AppDatabaseTask::booksInCollection}},
        {"a smart row among authors", QStringLiteral("author"), QStringLiteral("Favorite"),
         {AppDatabaseTask::favoriteBooks}, {AppDatabaseTask::favoriteBooks}},
    };
    refill(QStringLiteral("collection"), QString());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const qint64 row = rowTitled(r.title);
        ASSERT_GE(row, 0);
        list->setListIndex(-1);
        asked.clear();
        sideBar->organizeBy(r.type, QString(), row);
        EXPECT_EQ(asked, r.askedAtOnce);
        EXPECT_TRUE(organised().isEmpty()) << "the section is read on a reader";
        ASSERT_TRUE(waitFor([&] { return !sideBar->filling(); }));
        EXPECT_FALSE(organised().isEmpty());
        EXPECT_EQ(asked, r.askedInAll);
        EXPECT_EQ(list->rowText(list->listIndex()), r.title);
        ASSERT_TRUE(waitFor([&] { return task.activeTask() == AppDatabaseTask::none; }));
    }
}

// A collection's row holds what the list read of it (no notes, reviews or
// location for each of tens of thousands); its summary reads the whole
// record on a reader, for the window's library.
TEST_F(LibrarySideBarTest, ACollectionsRowIsReadAsItsEntryAndItsSummaryAsTheWholeRecord)
{
    {
        const AppBookCollectionRef saga = LibraryCollections(*library).collection(QStringLiteral("Saga"), BookDetail::Basic);
        ASSERT_TRUE(saga);
        saga->addReviews(std::make_shared<DBReviews>(QStringLiteral("Worth the wait")));
        ASSERT_TRUE(LibraryCollections(*library).updateCollectionReviews(saga, false));
    }
    refill(QStringLiteral("collection"), QString());
    const qint64 row = rowTitled(QStringLiteral("Saga"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->rowUserData(row).metaType(), QMetaType::fromType<CollectionListEntry>());
    list->setListIndex(row);
    sideBar->rowCommand(QStringLiteral("info"));
    EXPECT_TRUE(cards.isEmpty()) << "not read on the interface thread";
    ASSERT_TRUE(waitFor([&] { return !cards.isEmpty(); }));
    const auto* collection = std::get_if<AppBookCollectionRef>(&cards.first());
    const AppBookCollectionRef shown = collection ? *collection : nullptr;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->collection()->title(), QStringLiteral("Saga"));
    ASSERT_EQ(shown->availableReviews().size(), 1);
    EXPECT_EQ(shown->availableReviews().first()->content(), QStringLiteral("Worth the wait"));
    EXPECT_EQ(shown->collection()->owner(), library);
    ASSERT_TRUE(waitFor([&] { return task.activeTask() == AppDatabaseTask::none; }));
}

// A contributor's card is its whole stored record; a row whose collection
// or contributor was removed before its card is read shows no card.
TEST_F(LibrarySideBarTest, ARowsCardIsItsWholeRecordAndNoneOnceItsRecordIsGone)
{
    const auto select = [&](const char* type, const char* title) {
        refill(QString::fromLatin1(type), QString());
        const qint64 row = rowTitled(QString::fromLatin1(title));
        ASSERT_GE(row, 0) << title;
        list->setListIndex(row);
    };
    const auto author = [&](const char* name) {
        const auto found = LibraryContributors(*library).listOfContributors(QStringLiteral("aut"),
                                                                            QString::fromLatin1(name), BookDetail::Full);
        EXPECT_EQ(found.size(), 1) << name;
        return found.value(0);
    };
    {
        const AppBookContributorRef ann = author("Ann");
        ASSERT_TRUE(ann);
        ann->description = QStringLiteral("Writes sagas.");
        ASSERT_TRUE(LibraryContributors(*library).updateContributors(ann));
    }
    select("author", "Ann Ash");
    sideBar->rowCommand(QStringLiteral("info"));
    ASSERT_TRUE(waitFor([&] { return !cards.isEmpty(); }));
    const auto* contributor = std::get_if<AppBookContributorRef>(&cards.first());
    ASSERT_TRUE(contributor && *contributor);
    EXPECT_EQ((*contributor)->contributor()->name(), QStringLiteral("Ann Ash"));
    EXPECT_EQ((*contributor)->description, QStringLiteral("Writes sagas.")) << "read whole, not the row's entry";
    cards.clear();

    for (const auto& [type, title] : {std::pair{"author", "Bob Birch"}, std::pair{"collection", "Zeta"}}) {
        SCOPED_TRACE(title);
        select(type, title);
        readers->hold();                             // the card's read waits until its record is gone
        sideBar->rowCommand(QStringLiteral("info"));
        if (QLatin1String(type) == QLatin1String("author")) {
            const AppBookContributorRef bob = author("Bob");
            ASSERT_TRUE(bob && library->removeContributors(bob));
        } else {
            ASSERT_TRUE(library->removeCollections(library->collection(QString::fromLatin1(title), BookDetail::Basic)));
        }
        readers->resume();
        ASSERT_TRUE(readers->testOnlyWaitUntilIdle(60000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(cards.isEmpty()) << "a card of a record gone";
    }
}

} // namespace

// Authors many times the first slice: every row goes in once, in order (the
// first rows before the worker has made the rest), the stored row is
// selected once all are in, and a refill of another kind meanwhile leaves
// none of them behind.
TEST_F(LibrarySideBarTest, ALongListOfAuthorsGoesInWholeAndInOrder)
{
    constexpr int kAuthors = 2500;
    QList<AppBookRef> books;
    QStringList names;
    for (int i = kAuthors; i > 0; --i) {
        const QString name = QStringLiteral("Writer %1").arg(i, 4, 10, QLatin1Char('0'));
        AppBookRef book = memoryBook(QStringLiteral("Book %1").arg(i));
        book->book()->setAuthors({name});
        books << book;
        names.prepend(name);
    }
    ASSERT_EQ(library->updateBooks(books).size(), books.size());
    // By their sort forms ("0001, Writer"): numbers before letters.
    names << QStringLiteral("Ann Ash") << QStringLiteral("Bob Birch");

    const qint64 stored = 12 + 2000;                 // a row of the last slices
    sideBar->organizeBy(QStringLiteral("author"), QString(), stored);
    ASSERT_TRUE(waitFor([&] { return !sideBar->filling(); }));
    EXPECT_EQ(organised(), names);
    EXPECT_EQ(list->listIndex(), stored);
    EXPECT_EQ(list->rowText(stored), names.at(2000));

    sideBar->organizeBy(QStringLiteral("author"), QString(), -1);
    ASSERT_TRUE(waitFor([&] { return list->rowCount() > 12; }));
    refill(QStringLiteral("collection"), QString());
    // Whatever of the authors' rows was still on its way arrives now.
    QCoreApplication::processEvents();
    EXPECT_EQ(organised(), (QStringList{QStringLiteral("Saga"), QStringLiteral("Zeta")}));
}
