// The three ways books are imported into a library window's library (the
// import pane, the duplicates manager, a drop of books dragged from another
// library) run the one import job and end the same way for the same books:
// the books stored, one "importBooks" naming exactly them, the import date
// in the library's "info.plist" (the Last Import list read from the file
// holds exactly them), the window showing them, the failures reported
// once; and a stop after the first batch leaves that batch stored whole.
#include "model/book/AppBookFolder.h"
#include "ui/library/LibraryBookIDList.h"
#include "ui/library/LibraryWindowSupport.h"

#include "platform/gui/ZNTCoreList.h"
#include "services/AppBookFiles.h"
#include "services/import/AppImportJob.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/import/BooksImportView.h"
#include "ui/library/DuplicateBooksManagerView.h"
#include "ui/library/LibraryBookDrag.h"
#include "library/LibraryBookLists.h"

#include <QDirIterator>
#include <QPushButton>

#include "ui/library/LibraryDropImport.h"

#include <algorithm>

namespace {

// More than the job's first batch and the copies made ahead of its rows
// after it (three runs of at most 64 books).
constexpr int kBooks = 240;
constexpr const char* kEarlier[] = {"Earlier A", "Earlier B"};  // in the target before the import

// One way in: starts the import of the books into the window's library,
// stops it, and tells when it has ended.
class Starter {
public:
    virtual ~Starter() = default;
    // books name the source files; texts are what a drag of them carries.
    virtual void start(LibraryViewerWind& window, const QList<AppBookRef>& books, const QStringList& texts) = 0;
    virtual void stop() = 0;
    virtual bool ended() const = 0;
};

// The pane lists the books as found ones and imports every row.
class PaneStarter final : public Starter {
public:
    void start(LibraryViewerWind& window, const QList<AppBookRef>& books, const QStringList&) override
    {
        mPane = new BooksImportView(window.currentLibrary(), &mHost);
        for (const AppBookRef& book : books)
            mPane->p_threadItemFound(AppImportStaging::itemForBook(book));
        ASSERT_EQ(mPane->controls().list->count(), books.size());
        mPane->p_doImport(false);
    }
    void stop() override { mPane->stopTask(); }
    bool ended() const override
    {
        return !mPane || mPane->isClosed() || (mPane->tasksEnded() >= 1 && !mPane->isImporting());
    }

private:
    QWidget mHost;
    QPointer<BooksImportView> mPane;
};

// The manager shows each book as a pair; every row is ticked, then Import.
class ManagerStarter final : public Starter {
public:
    void start(LibraryViewerWind& window, const QList<AppBookRef>& books, const QStringList&) override
    {
        QList<Pair> pairs;
        for (const AppBookRef& book : books)
            pairs.append(Pair(objectVariant(book), QVariantList()));
        mView = std::make_unique<DuplicateBooksManagerView>();
        mView->setup(pairs, window.currentLibrary(), false);
        for (int row = 0; row < mView->ListDuplicates()->count(); ++row)
            mView->ListDuplicates()->rows()->setCellCheck(row, 0, true);
        QTest::mouseClick(mView->BtnImport(), Qt::LeftButton);
    }
    void stop() override { mView->BooksCopyToLibraryThread()->stop(); }
    bool ended() const override { return mView->runsEnded() >= 1; }

private:
    std::unique_ptr<DuplicateBooksManagerView> mView;
};

// The window takes the texts as a drop from a window of this process.
class DropStarter final : public Starter {
public:
    void start(LibraryViewerWind& window, const QList<AppBookRef>&, const QStringList& texts) override
    {
        mWindow = &window;
        (new DropsHostStandIn(window))->beeped = [] {};
        window.dropImport().importBooks(texts, false);
        ASSERT_EQ(window.dropImport().imports().size(), 1);
    }
    void stop() override
    {
        for (AppImportJob* job : mWindow->dropImport().imports())
            job->stop();
    }
    bool ended() const override { return !mWindow || mWindow->dropImport().imports().isEmpty(); }

private:
    QPointer<LibraryViewerWind> mWindow;
};

struct StarterRow {
    const char* name;
    bool lastFirst;                                  // the last book of the list is stored first
    std::function<std::unique_ptr<Starter>()> make;
};

const StarterRow kStarters[] = {
    {"pane", true, [] { return std::make_unique<PaneStarter>(); }},
    {"manager", true, [] { return std::make_unique<ManagerStarter>(); }},
    {"drop", false, [] { return std::make_unique<DropStarter>(); }},
};

QStringList sorted(QStringList titles)
{
    titles.sort();
    return titles;
}

QString titleOf(const AppBookRef& book)
{
    return book && book->book() ? book->book()->title() : QString();
}

class ImportStarters : public LibraryWindowFixture {
protected:
    void SetUp() override
    {
        LibraryWindowFixture::SetUp();
        for (int i = 1; i <= kBooks; ++i)
            mTitles.append(QStringLiteral("Book %1").arg(i, 3, 10, QLatin1Char('0')));
        mSource = libraryWithOneFileEach(sourceFolder(), mTitles, false);
    }
    void TearDown() override
    {
        AppBooksImport::testOnlySetStepHook(nullptr);
        AppBookFiles::testOnlySetCopyHook(nullptr);
        LibraryWindowFixture::TearDown();
    }

    QString sourceFolder() const { return root.path() + QStringLiteral("/From"); }
    // The source library's books as books not stored anywhere, naming its files.
    QList<AppBookRef> plainBooks() const
    {
        QList<AppBookRef> books;
        for (const QString& title : mTitles) {
            AppBookRef book = memoryBook(title);
            auto format = std::make_shared<DBResourceFormat>();
            format->setFormat(QStringLiteral("epub"));
            const QString file = sourceFolder() + QStringLiteral("/Books/%1/%1.epub").arg(title);
            format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(FolderItem(file), QStringLiteral("urlType")));
            book->addFormat(format);
            books.append(book);
        }
        return books;
    }
    // What a drag of the source library's books carries, in title order.
    QStringList dragTexts() const
    {
        QList<AppBookRef> stored = mSource->listOfBooks(BookDetail::Basic);
        std::sort(stored.begin(), stored.end(),
                  [](const AppBookRef& a, const AppBookRef& b) { return titleOf(a) < titleOf(b); });
        LibraryBookDrag::Copies copies;
        return LibraryBookDrag::build(stored, copies).texts;
    }
    // A window on a new library that holds kEarlier, stored since its last
    // import (long ago), in an earlier second than the import to come (the
    // import date is kept to the second).
    LibraryViewerWind* openTarget(const QString& name)
    {
        AppDatabase library;
        mTarget = newLibrary(name, library);
        library.dbSettings()->setLastImportDate(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
        EXPECT_TRUE(library.dbSettings()->write());
        QList<AppBookRef> earlier;
        for (const char* title : kEarlier)
            earlier.append(memoryBook(QString::fromLatin1(title)));
        EXPECT_EQ(library.updateBooks(earlier).size(), std::size(kEarlier));
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        EXPECT_TRUE(waitFor([&] { return QDateTime::currentSecsSinceEpoch() > second; }));
        return openWindow<LibraryViewerWind>(mTarget);
    }
    // The titles of the books imported that the target library's file holds.
    QStringList storedTitles() const
    {
        QStringList titles;
        for (const AppBookRef& book : direct(mTarget)->listOfBooks(BookDetail::Basic))
            titles.append(titleOf(book));
        for (const char* title : kEarlier)
            EXPECT_EQ(titles.removeAll(QString::fromLatin1(title)), 1) << title;
        return sorted(titles);
    }
    // The Last Import list as a new connection reads it (its date from "info.plist").
    QStringList lastImportTitles() const
    {
        QStringList titles;
        for (const AppBookRef& book : LibraryBookLists(*direct(mTarget)).listOfBooksForDate(QDateTime()))
            titles.append(titleOf(book));
        return sorted(titles);
    }
    // The titles of each "importBooks" posted, in the order of its books
    // (the ids it names, read from the library).
    QList<QStringList> notices() const
    {
        QList<QStringList> posted;
        const AppDatabaseRef library = direct(mTarget);
        for (qsizetype i = 0; i < shell->names.size(); ++i) {
            if (shell->names.at(i) != QLatin1String("importBooks"))
                continue;
            QStringList titles;
            for (const QVariant& value : shell->data.at(i).toList())
                titles.append(value.typeId() == QMetaType::LongLong ? titleOf(library->bookByID(value.toLongLong()))
                                                                    : QString());
            posted.append(titles);
        }
        return posted;
    }
    QStringList inStoringOrder(const StarterRow& row) const
    {
        QStringList titles = mTitles;
        if (row.lastFirst)
            std::reverse(titles.begin(), titles.end());
        return titles;
    }

    QStringList mTitles;
    AppDatabaseRef mSource;
    QString mTarget;                                 // the target library's folder
};

} // namespace

TEST_F(ImportStarters, EachStarterEndsTheImportTheSameWay)
{
    for (const StarterRow& row : kStarters) {
        SCOPED_TRACE(row.name);
        LibraryViewerWind* window = openTarget(QStringLiteral("Into %1").arg(QLatin1String(row.name)));
        shell->clear();
        AppBookFiles::testOnlySetCopyHook([](const FolderItem& destination, qint64, qint64) {
            return !destination.name().startsWith(QLatin1String("Book 003"));
        });
        ScopedErrorRecorder recorder;
        const std::unique_ptr<Starter> starter = row.make();
        starter->start(*window, plainBooks(), dragTexts());
        ASSERT_TRUE(waitFor([&] { return starter->ended(); }));
        AppBookFiles::testOnlySetCopyHook(nullptr);

        QStringList expected = inStoringOrder(row);
        expected.removeAll(QStringLiteral("Book 003"));
        EXPECT_EQ(storedTitles(), sorted(expected));
        ASSERT_EQ(notices().size(), 1);
        EXPECT_EQ(notices().first(), expected) << "exactly the books stored, in their order";
        EXPECT_TRUE(waitFor([&] { return lastImportTitles() == sorted(expected); }))
            << "the import date in the file: " << lastImportTitles().join(u',').toStdString();
        // Rows of the ids handed over (their books read from the library as they come in view).
        QStringList shown;
        const auto* rows = dynamic_cast<const LibraryBookIDList*>(window->currentBooksContainer()->rows());
        ASSERT_TRUE(rows) << "the Last Import rows are ids";
        const AppDatabaseRef library = direct(mTarget);
        for (const qint64 id : rows->ids())
            shown.append(titleOf(library->bookByID(id)));
        EXPECT_EQ(shown, expected) << "the window shows the books handed over, in their order";
        ASSERT_EQ(recorder.reports().size(), 1);
        const QStringList lines = recorder.reports().first().explanation.split(u'\n');
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().contains(QStringLiteral("Book 003"))) << lines.first().toStdString();
        deleteWindows();
    }
}

TEST_F(ImportStarters, AStopAfterTheFirstBatchLeavesItStoredWhole)
{
    const int firstBatch = AppImportJob::defaultOptions().batchSize;
    ASSERT_LT(firstBatch, kBooks);
    for (const StarterRow& row : kStarters) {
        SCOPED_TRACE(row.name);
        LibraryViewerWind* window = openTarget(QStringLiteral("Stopped %1").arg(QLatin1String(row.name)));
        shell->clear();
        const std::unique_ptr<Starter> starter = row.make();
        Starter* running = starter.get();
        AppBooksImport::testOnlySetStepHook([running](AppBooksImport::Step step, int batch) {
            if (step == AppBooksImport::Step::Committed && batch == 0)
                QMetaObject::invokeMethod(qApp, [running] { running->stop(); }, Qt::BlockingQueuedConnection);
        });
        ScopedErrorRecorder recorder;
        starter->start(*window, plainBooks(), dragTexts());
        ASSERT_TRUE(waitFor([&] { return starter->ended(); }));
        AppBooksImport::testOnlySetStepHook(nullptr);

        // The first batch, and the books whose copies had begun ahead of
        // their rows: a first run of the storing order.
        const qsizetype stored = storedTitles().size();
        EXPECT_GE(stored, firstBatch);
        EXPECT_LT(stored, kBooks);
        const QStringList expected = inStoringOrder(row).mid(0, stored);
        EXPECT_EQ(storedTitles(), sorted(expected));
        ASSERT_EQ(notices().size(), 1);
        EXPECT_EQ(notices().first(), expected);
        EXPECT_TRUE(recorder.reports().isEmpty()) << "a stop is no failure";
        // Each stored book whole: its file in the library, equal to its
        // source; nothing of the books not begun.
        const AppDatabaseRef library = direct(mTarget);
        for (const AppBookRef& basic : library->listOfBooks(BookDetail::Basic)) {
            if (titleOf(basic).startsWith(QLatin1String("Earlier")))
                continue;
            const AppBookRef book = library->bookByID(basic->storedID());
            ASSERT_TRUE(book && !book->availableFormats().isEmpty()) << titleOf(basic).toStdString();
            const FolderItem file = AppBook::fileForFormat(book->availableFormats().first(), FolderItem(mTarget));
            EXPECT_TRUE(file.path().startsWith(mTarget + u'/')) << file.path().toStdString();
            EXPECT_EQ(readFile(file.path()), titleOf(book).toUtf8());
            EXPECT_TRUE(file.parent().child(AppBookFolder::kFolderMetadataFile).isFile());
        }
        QDirIterator it(mTarget + QStringLiteral("/Books"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            EXPECT_TRUE(std::any_of(expected.cbegin(), expected.cend(),
                                    [&path](const QString& title) { return path.contains(title); }))
                << "a file of no stored book: " << path.toStdString();
        }
        deleteWindows();
    }
}
