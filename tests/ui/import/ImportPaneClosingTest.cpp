// The import pane closed, or the window that holds it deleted at once, with
// work under way at each stage: a folder walk, staged rows on their way to
// the list, a conversion's tool, a web metadata search, and the import's
// copies. The pane goes with everything it made; what was under way ends
// without reaching it (run under the address sanitizer, a report of memory
// used after it went fails the program).
#include "ImportPaneTestSupport.h"
#include "RecordedSearching.h"
#include "services/conversion/ConversionTestSupport.h"
#include "support/DialogAnswerer.h"
#include "support/TestSupport.h"

#include "base/AppLocalization.h"
#include "services/conversion/AppKindleFromEPUBConverter.h"
#include "services/import/AppBooksImport.h"
#include "staging/AppBooksBrowserThread.h"
#include "staging/AppImportDatabase.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTButtonIconView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 60 * 1000;

// How the pane goes: its sheet closed (the pane deleted later, by the event
// loop), or the window holding the sheet deleted with no close first.
enum class Ending { SheetClosed, WindowDeleted };

} // namespace

class ImportPaneClosing : public ImportPaneTest {
protected:
    void SetUp() override
    {
        ImportPaneTest::SetUp();
        ASSERT_TRUE(mScratch.isValid());
        mPreviousDialogs = DialogService::install(dialogs);
        // A conversion's temporary folder is made under TMPDIR: a private one.
        QDir().mkpath(mScratch.filePath(QStringLiteral("tmp")));
        mTmp = std::make_unique<ScopedEnv>("TMPDIR", mScratch.filePath(QStringLiteral("tmp")).toUtf8());
    }
    void TearDown() override
    {
        AppBooksImport::testOnlySetStepHook(nullptr);
        ImportPaneTest::TearDown();
        mTmp.reset();
        DialogService::install(mPreviousDialogs);
    }

    // A pane walking a folder of n EPUB books of its own.
    void walk(const QString& name, int n)
    {
        for (int i = 0; i < n; ++i)
            epub(name + QStringLiteral("/book%1.epub").arg(i, 3, 10, QLatin1Char('0')),
                 name + QStringLiteral(" %1").arg(i), {QStringLiteral("Ann Lee")});
        open(ImportSource::Folder, FolderItem(sourcePath(name)));
    }
    // A pane listing a walked folder of n books, every row selected.
    void listed(const QString& name, int n)
    {
        walk(name, n);
        ASSERT_TRUE(waitForTasks(1));
        ASSERT_EQ(pane->controls().list->count(), n);
        for (int row = 0; row < n; ++row)
            pane->controls().list->setSelected(row, true);
    }
    QString folder(const QString& name)
    {
        const QString path = mScratch.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    // Ends the pane as ending says, then lets whatever was under way end.
    void end(Ending ending)
    {
        const QPointer<QWidget> window = pane->window();
        if (ending == Ending::SheetClosed) {
            window->close();
            EXPECT_TRUE(pane->isClosed());
        } else {
            parent.reset();
            EXPECT_FALSE(pane) << "the pane goes with its window";
        }
        EXPECT_TRUE(spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !pane && !window;
        }, kWaitMs));
        EXPECT_TRUE(spinUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, kWaitMs));
        QApplication::processEvents();               // a late report would come now
        if (!parent) {
            parent = std::make_unique<QWidget>();
            parent->resize(1000, 700);
            parent->show();
        }
    }

    std::shared_ptr<Answerer> dialogs = std::make_shared<Answerer>();
    QTemporaryDir mScratch;

private:
    std::shared_ptr<DialogService> mPreviousDialogs;
    std::unique_ptr<ScopedEnv> mTmp;
};

// What a stage holds: let go as the ending begins (the ending waits for
// the workers), and joined once the pane went.
struct Held {
    std::function<void()> letGo = [] {};
    std::function<void()> after = [] {};
};

TEST_F(ImportPaneClosing, WithWorkUnderWayAtEachStage)
{
    RecordedSearching searching;
    struct Stage {
        const char* why;
        std::function<Held(const QString& name)> begin;   // a new pane brought to the stage
    };
    const Stage stages[] = {
        {"a folder walk running",
         [this](const QString& name) {
             walk(name, 40);
             EXPECT_TRUE(pane->isTaskRunning());
             return Held{};
         }},
        {"staged rows on their way, the walk over",
         [this](const QString& name) {
             walk(name, 12);
             // The session database held elsewhere: the staging waits for it,
             // and the scan's end waits for the staging.
             auto held = std::make_shared<QSemaphore>();
             auto letGo = std::make_shared<std::atomic_bool>(false);
             auto holder = std::make_shared<std::thread>([database = pane->tempDB(), held, letGo] {
                 const AppImportDatabase::Lock lock = database->lock();
                 held->release();
                 while (!letGo->load())
                     std::this_thread::yield();
             });
             held->acquire();
             EXPECT_TRUE(spinUntil([&] { return !pane->BooksBrowserThread()->isRunning(); }, kWaitMs));
             EXPECT_TRUE(pane->isTaskRunning());
             EXPECT_EQ(pane->controls().list->count(), 0);
             return Held{[letGo] { letGo->store(true); }, [holder] { holder->join(); }};
         }},
        {"a conversion's tool running",
         [this](const QString& name) {
             const QString tools = folder(name + QStringLiteral("-tool"));
             const QString started = tools + QStringLiteral("/started");
             auto tool = std::make_shared<ScopedFakeTool>(AppKindleFromEPUBConverter::toolName(), tools,
                                                          "touch '" + started.toUtf8() + "'\nexec sleep 60\n");
             listed(name, 2);
             dialogs->files = {folder(name + QStringLiteral("-out"))};
             pane->conversion()->pp_handleBooksConversion(QStringLiteral("azw3"));
             EXPECT_TRUE(pane->conversion()->isConverting());
             EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(started); }, kWaitMs));
             return Held{[] {}, [tool] {}};            // the fake stays until the pane went
         }},
        {"a web metadata search pending",
         [this, &searching](const QString& name) {
             listed(name, 1);
             selectRows({0});
             searching.held = true;
             pane->webLookups()->p_webSearch(qint64(AppLocalization::cloudMDSearchTargetTypes::BookMetadata), true);
             EXPECT_TRUE(pane->webLookups()->TimerMDWebSearch()->isRunning());
             return Held{[] {}, [&searching] { searching.held = false; }};
         }},
        {"the import's copies under way",
         [this](const QString& name) {
             listed(name, 12);
             pane->testOnlySetImportOptions({.batchSize = 2});
             // The writer waits in its first copy until the ending begins.
             auto copying = std::make_shared<QSemaphore>();
             auto letGo = std::make_shared<std::atomic_bool>(false);
             AppBooksImport::testOnlySetStepHook([copying, letGo](AppBooksImport::Step step, int) {
                 if (step != AppBooksImport::Step::CopyingBook || letGo->load())
                     return;
                 copying->release();
                 while (!letGo->load())
                     std::this_thread::yield();
             });
             QAction* everyRow = nullptr;
             for (QAction* action : pane->controls().importMenu->actions())
                 if (action->data().toString() == QLatin1String("import"))
                     everyRow = action;
             EXPECT_TRUE(everyRow);
             pane->controls().importButton->actionHandler(everyRow);
             EXPECT_TRUE(pane->isImporting());
             EXPECT_TRUE(copying->tryAcquire(1, kWaitMs));
             return Held{[letGo] { letGo->store(true); }, [] { AppBooksImport::testOnlySetStepHook(nullptr); }};
         }},
    };
    int made = 0;
    for (const Stage& stage : stages) {
        for (const Ending ending : {Ending::SheetClosed, Ending::WindowDeleted}) {
            SCOPED_TRACE(std::string(stage.why) + (ending == Ending::SheetClosed ? ", the sheet closed" : ", the window deleted"));
            const Held held = stage.begin(QStringLiteral("s%1").arg(++made));
            ASSERT_TRUE(pane);
            held.letGo();
            end(ending);
            held.after();
            EXPECT_FALSE(pane);
        }
    }
    EXPECT_TRUE(orphans().isEmpty()) << orphans().join(u' ').toStdString();
}
