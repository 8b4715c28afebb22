// Whole books read for a window's jobs on its readers: in the order given, a
// book that is not stored passed as it is, one removed since left out. The
// window's own books stay the window's: it goes on asking them for their ids
// and records while the read runs (a basic book over a row makes its record
// the first time it is asked), and the read never asks them on its worker.
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "library/LibraryBookLists.h"
#include "model/book/AppBook.h"
#include "ui/library/LibraryBookReads.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

TEST(LibraryBookReads, ReadsInFullInTheGivenOrderWhileTheWindowUsesItsBooks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto library = std::make_shared<AppDatabase>();
    ASSERT_TRUE(library->connect(AppDatabase::libraryConnector(FolderItem(folder.path()))));
    QList<AppBookRef> stored;
    for (int i = 0; i < 40; ++i) {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(QStringLiteral("Book %1").arg(i, 2, 10, QLatin1Char('0')));
        stored.append(std::make_shared<AppBook>(record));
    }
    ASSERT_EQ(library->updateBooks(stored).size(), 40);

    // The window's books: basic ones over rows, their records not made yet,
    // asked in an order of their own, with one that is not stored and one
    // removed (through another object) since the window listed it.
    QList<AppBookRef> asked = LibraryBookLists(*library).listOfBooks(BookDetail::Basic);
    ASSERT_EQ(asked.size(), 40);
    std::reverse(asked.begin(), asked.end());
    auto unstoredRecord = std::make_shared<ZNTEBookLib::ZNTEBook>();
    unstoredRecord->setTitle(QStringLiteral("Not stored"));
    const auto unstored = std::make_shared<AppBook>(unstoredRecord);
    asked.insert(3, unstored);
    const qint64 removedID = asked.at(10)->storedID();
    ASSERT_TRUE(library->removeBooks(library->bookByID(removedID)));

    AppLibraryReaders readers(FolderItem(folder.path()), 2);
    QObject context;
    std::optional<QList<AppBookRef>> answer;
    LibraryBookReads::readInFull(&readers, &context, asked, nullptr,
                                 [&](const QList<AppBookRef>& books) { answer = books; });
    qint64 seen = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const AppBookRef& book : std::as_const(asked))
            seen += book->storedID() + book->resource()->id();
        return answer.has_value();
    }, 20000));
    EXPECT_GT(seen, 0);

    QList<AppBookRef> expected = asked;
    expected.removeAt(10);
    ASSERT_EQ(answer->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const AppBookRef& got = answer->at(i);
        if (expected.at(i) == unstored) {
            EXPECT_EQ(got, unstored);                // as it is
            continue;
        }
        EXPECT_NE(got, expected.at(i));              // a book of its own, read in full
        EXPECT_FALSE(got->isBasic());
        EXPECT_EQ(got->storedID(), expected.at(i)->storedID());
        EXPECT_EQ(got->book()->title(), expected.at(i)->book()->title());
    }
}
