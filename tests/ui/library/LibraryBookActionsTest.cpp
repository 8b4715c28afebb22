// The book actions of a library window as a piece of their own: the marks
// and the writes over the selection on the library's writer, driven through
// their public calls on a real library, without a window.
#include "support/TestSupport.h"
#include "ui/library/LibraryWindowSupport.h"

#include "core/Pair.h"
#include "library/LibraryBookLists.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/library/ListBooks.h"

#include <QWidget>
#include <atomic>

#include <gtest/gtest.h>

namespace {

// The actions' window without a books view: nothing in front, no overlay,
// no collections, no dispatcher.
struct NoWindow final : LibraryBookActions::Host, LibrarySideBarCalls {
    ZNTViewableItemCollector* booksInFront() override { return nullptr; }
    bool runMenuEntry(MenuItem&) override { return false; }
    void showBusyOverlay() override {}
    void closeBusyOverlay() override {}
    void booksRemoved() override {}
    void writeEnded() override {}
    bool refillOnLastImport() override { return false; }
    QList<AppBookCollectionRef> collectionsForMenu() const override { return {}; }
    void chooseOrganizeBy(const QString&) override {}
    void linkSelectedBooks(const AppBookCollectionRef&) override {}
    void deselect() override {}
};

class LibraryBookActionsTest : public LibraryWindowFixture {
protected:
    void SetUp() override
    {
        LibraryWindowFixture::SetUp();
        shelf = new ZNTShelfView(&host);
        list = new ListBooks(&host);
        actions = new LibraryBookActions(&host, shelf, list, window, {window});
        QObject::connect(actions, &LibraryBookActions::writeShown, [this] { ++writesEnded; });
    }

    // A library holding the titles, each without a mark, bound to the actions.
    AppDatabaseRef bindLibrary(const QStringList& titles)
    {
        auto library = std::make_shared<AppDatabase>();
        folder = newLibrary(QStringLiteral("Marks"), *library);
        QList<AppBookRef> books;
        for (const QString& title : titles)
            books << memoryBook(title);
        EXPECT_EQ(library->updateBooks(books).size(), titles.size());
        actions->setLibrary(library);
        return library;
    }

    // The book titled title as the library lists it now.
    static AppBookRef stored(const QString& folder, const QString& title)
    {
        for (const AppBookRef& book : LibraryBookLists(*direct(folder)).listOfBooksForStatus(0))
            if (book->label() == title)
                return book;
        return nullptr;
    }

    // Chooses the Mark As entry of bit for book.
    bool mark(const AppBookRef& book, qint64 bit)
    {
        const MenuItemRef head = actions->marksMenu(book);
        for (const MenuItemRef& entry : head->children())
            if (!entry->isSeparator() && entry->tag.value<Pair>().right.toLongLong() == bit) {
                actions->markSelection(entry->tag.value<Pair>());
                return true;
            }
        return false;
    }

    NoWindow window;                                 // outlives host's children
    QWidget host;
    ZNTShelfView* shelf = nullptr;
    ListBooks* list = nullptr;
    LibraryBookActions* actions = nullptr;           // a child of host
    QString folder;
    int writesEnded = 0;
};

TEST_F(LibraryBookActionsTest, WithoutALibraryNothingIsWrittenAndTheMarkIsTakenBack)
{
    ScopedErrorRecorder recorder;
    bool answered = false;
    EXPECT_FALSE(actions->writeThen([](AppDatabase&) { return true; }, [&](bool, AppLibraryStatus::Code) { answered = true; }));

    // A mark changes the book at once; with no writer it is taken back and said once.
    AppBookRef book = memoryBook(QStringLiteral("Loose"));
    ASSERT_TRUE(mark(book, AppBook::Favorite));
    EXPECT_EQ(book->status() & AppBook::Favorite, 0);
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(recorder.reports().first().message, QStringLiteral("The marks could not be written to the library"));
    EXPECT_FALSE(actions->writeRunning());

    // Removal asks nothing without a library.
    actions->removeBooks({book});
    EXPECT_TRUE(dialogs->asked.isEmpty());
    EXPECT_FALSE(answered);
    EXPECT_EQ(writesEnded, 0);
}

TEST_F(LibraryBookActionsTest, AMarkAskedWhileOneIsWrittenIsDropped)
{
    bindLibrary({QStringLiteral("Dune"), QStringLiteral("Emma")});
    const AppBookRef dune = stored(folder, QStringLiteral("Dune"));
    const AppBookRef emma = stored(folder, QStringLiteral("Emma"));
    ASSERT_TRUE(dune && emma);

    ASSERT_TRUE(mark(dune, AppBook::Favorite));
    EXPECT_TRUE(actions->writeRunning());
    ASSERT_TRUE(mark(emma, AppBook::Wished));        // dropped: one write over the books at a time
    EXPECT_EQ(emma->status() & AppBook::Wished, 0);
    ASSERT_TRUE(spinUntil([&] { return !actions->writeRunning(); }));

    EXPECT_EQ(writesEnded, 1);
    EXPECT_NE(stored(folder, QStringLiteral("Dune"))->status() & AppBook::Favorite, 0);
    EXPECT_EQ(stored(folder, QStringLiteral("Emma"))->status() & AppBook::Wished, 0);

    // Once it is in, the next mark is written.
    ASSERT_TRUE(mark(emma, AppBook::Wished));
    ASSERT_TRUE(spinUntil([&] { return !actions->writeRunning(); }));
    EXPECT_EQ(writesEnded, 2);
    EXPECT_NE(stored(folder, QStringLiteral("Emma"))->status() & AppBook::Wished, 0);
}

TEST_F(LibraryBookActionsTest, AfterTheReleaseAWriteIsDoneButItsAnswerReachesNobody)
{
    bindLibrary({QStringLiteral("Dune")});
    std::atomic<bool> written{false};
    bool answered = false;
    ASSERT_TRUE(actions->writeThen(
        [&](AppDatabase&) {
            written = true;
            return true;
        },
        [&](bool, AppLibraryStatus::Code) { answered = true; }));
    actions->release();
    ASSERT_TRUE(spinUntil([&] { return written.load(); }));
    // The answer would come through the event loop: it is given time to.
    EXPECT_FALSE(spinUntil([&] { return answered; }, 300));

    // A piece not released on the same library: its answer comes.
    LibraryBookActions other(&host, shelf, list, window, {window});
    other.setLibrary(direct(folder));
    bool otherAnswered = false;
    ASSERT_TRUE(other.writeThen([](AppDatabase&) { return true; }, [&](bool ok, AppLibraryStatus::Code) { otherAnswered = ok; }));
    EXPECT_TRUE(spinUntil([&] { return otherAnswered; }));
}

} // namespace
