// Real drags between processes on a real X server. Books dragged from the
// shelf of a library window reach another process as readable copies under
// "text/uri-list"; book files dragged from another process onto the shelf
// open the import pane with every one of them.
//
// Each case runs this program again under xvfb-run (a display of its own,
// the xcb platform), where xdotool drives the pointer and fv_drag_peer is
// the other process. Nothing waits on time: each step waits for what it
// needs (a line of the other process, a drag event of the shelf) with a
// time-out.
#include "shell/AppShellTestSupport.h"
#include "staging/ImportFixtures.h"

#include "core/ToolRunner.h"
#include "core/ZNTDataReference.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBLocation.h"
#include "database/records/DBResource.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/import/BooksImportView.h"

#include <QCryptographicHash>
#include <QDropEvent>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr char kOnDisplay[] = "FV_REAL_DRAG_ON_DISPLAY";
constexpr int kStepMs = 20000;                       // the longest wait of one step

bool onDisplay()
{
    return qEnvironmentVariableIsSet(kOnDisplay);
}

bool toolsPresent()
{
    return !ToolRunner::toolPath(QStringLiteral("xvfb-run")).isEmpty()
           && !ToolRunner::toolPath(QStringLiteral("xdotool")).isEmpty();
}

// Runs the case `name` of this program under xvfb-run; its verdict is the caller's.
void runOnDisplay(const QString& name)
{
    ToolRequest request;
    request.tool = QStringLiteral("xvfb-run");
    request.arguments = {QStringLiteral("--auto-servernum"),
                         QStringLiteral("--server-args=-screen 0 1920x1080x24 -nolisten tcp"),
                         QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name};
    request.environment = {{QString::fromLatin1(kOnDisplay), QStringLiteral("1")},
                           {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}};
    request.timeoutMs = 180000;
    const ToolResult result = ToolRunner().run(request);
    const std::string report = QString(result.errorText + u'\n' + QString::fromUtf8(result.standardOutput) + u'\n'
                                       + QString::fromUtf8(result.standardError))
                                   .toStdString();
    EXPECT_TRUE(result.succeeded()) << report;
    EXPECT_TRUE(result.standardOutput.contains("[  PASSED  ] 1 test")) << "the case did not run\n" << report;
}

// Lines from the other process and from the shelf, in arrival order; any thread.
class Board {
public:
    void post(const QString& line)
    {
        {
            std::lock_guard lock(mMutex);
            mLines.append(line);
        }
        mChanged.notify_all();
    }
    qsizetype count(const QString& prefix) const
    {
        std::lock_guard lock(mMutex);
        return pp_count(prefix);
    }
    // Waits until `count` lines start with prefix; the last of them, or none after ms.
    std::optional<QString> await(const QString& prefix, qsizetype count, int ms)
    {
        std::unique_lock lock(mMutex);
        mChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pp_count(prefix) >= count; });
        if (pp_count(prefix) < count)
            return std::nullopt;
        for (auto it = mLines.crbegin(); it != mLines.crend(); ++it)
            if (it->startsWith(prefix))
                return *it;
        return std::nullopt;
    }
    QStringList lines() const
    {
        std::lock_guard lock(mMutex);
        return mLines;
    }

private:
    qsizetype pp_count(const QString& prefix) const
    {
        return std::count_if(mLines.cbegin(), mLines.cend(), [&](const QString& l) { return l.startsWith(prefix); });
    }
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    QStringList mLines;
};

// fv_drag_peer on a thread of its own; its lines go to the board, then "ended".
class Peer {
public:
    Peer(Board& board, const QStringList& arguments) : mBoard(board)
    {
        mThread = std::thread([this, arguments] {
            ToolRequest request;
            request.tool = QStringLiteral(FV_DRAG_PEER);
            request.arguments = arguments;
            request.timeoutMs = 120000;
            request.outputPiece = [this](const QByteArray& piece) {
                mPending += piece;
                for (qsizetype end = mPending.indexOf('\n'); end >= 0; end = mPending.indexOf('\n')) {
                    mBoard.post(QString::fromUtf8(mPending.left(end)));
                    mPending.remove(0, end + 1);
                }
            };
            const ToolResult result = mRunner.run(request);
            mBoard.post(QStringLiteral("ended %1 %2 %3")
                            .arg(int(result.status))
                            .arg(result.exitCode)
                            .arg(QString::fromUtf8(result.standardError).simplified()));
        });
    }
    ~Peer()
    {
        mRunner.cancel();
        mThread.join();
    }

private:
    Board& mBoard;
    ToolRunner mRunner;
    QByteArray mPending;
    std::thread mThread;
};

// The pointer, through xdotool; false with the reason in *why.
bool pointer(const QStringList& arguments, QString* why)
{
    ToolRequest request;
    request.tool = QStringLiteral("xdotool");
    request.arguments = arguments;
    request.timeoutMs = kStepMs;
    const ToolResult result = ToolRunner().run(request);
    if (!result.succeeded() && why->isEmpty())
        *why = QStringLiteral("xdotool %1: %2 %3")
                   .arg(arguments.join(u' '), result.errorText, QString::fromUtf8(result.standardError));
    return result.succeeded();
}

bool moveTo(const QPoint& at, QString* why)
{
    return pointer({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y())},
                   why);
}

// A drag by the pointer from `from` to `to`: press, move past the drag
// distance, move over the target until it reports "<target>entered", one
// more move that it reports after the first ("<target>moved": the source has
// its answer by then), release. Runs off the event loop.
bool dragPointer(Board& board, const QPoint& from, const QPoint& to, const QString& target, QString* why,
                 const QString& acceptedLine = QString())
{
    if (!moveTo(from, why) || !pointer({QStringLiteral("mousedown"), QStringLiteral("1")}, why)
        || !moveTo(from + QPoint(12, 12), why) || !moveTo(from + QPoint(24, 24), why))
        return false;
    // The drag may begin after the first arrival: move again until the target sees it.
    bool entered = false;
    for (int step = 0; step < 10 && !entered; ++step) {
        if (!moveTo(to + QPoint(step, 0), why))
            return false;
        entered = board.await(target + QStringLiteral("entered"), 1, kStepMs / 10).has_value();
    }
    if (!entered) {
        *why = QStringLiteral("the drag never entered the target");
        return false;
    }
    const qsizetype moves = board.count(target + QStringLiteral("moved"));
    if (!moveTo(to + QPoint(0, 12), why))
        return false;
    if (!board.await(target + QStringLiteral("moved"), moves + 1, kStepMs)) {
        *why = QStringLiteral("the target saw no move after it was entered");
        return false;
    }
    // A source that tells of the target's acceptance is released only once
    // it has it (on a busy display the answer can come after the move).
    if (!acceptedLine.isEmpty() && !board.await(acceptedLine, 1, kStepMs)) {
        *why = QStringLiteral("the source never learnt that the target takes the drag");
        return false;
    }
    return pointer({QStringLiteral("mouseup"), QStringLiteral("1")}, why);
}

// Tells the board what drags reach the shelf (before the window's own filter).
class DragWatch : public QObject {
public:
    DragWatch(QObject* parent, Board& board) : QObject(parent), mBoard(board) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter)
            mBoard.post(QStringLiteral("shelf entered"));
        else if (event->type() == QEvent::DragMove)
            mBoard.post(QStringLiteral("shelf moved"));
        else if (event->type() == QEvent::Drop)
            mBoard.post(QStringLiteral("shelf dropped ")
                        + static_cast<QDropEvent*>(event)->mimeData()->formats().join(u',') + u' '
                        + QString::number(static_cast<QDropEvent*>(event)->mimeData()->urls().size()));
        return false;
    }

private:
    Board& mBoard;
};

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The application with its default library holding one book with two files.
class RealDragOnDisplay : public AppFixture {
protected:
    void SetUp() override
    {
        if (!onDisplay())
            GTEST_SKIP() << "runs on the X server that the RealDrag cases start";
        AppFixture::SetUp();
        AppBookReaders::installStandardReaders();    // as the program's start-up does
        pp_storeBook();
        start();
        ASSERT_TRUE(waitForLibraryWindows(1));
        app.preferences()->setQuitOnClosure(false);
        window = libraryWindows().value(0);
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        shelf = window->controls().LibraryTeque;
        ASSERT_TRUE(QTest::qWaitFor([&] { return shelf->isVisible() && shelf->count() == 1; }, kStepMs));
    }
    void TearDown() override
    {
        if (onDisplay())
            AppFixture::TearDown();
    }
    // Runs the pointer's script on a thread while the event loop goes on
    // (this process may be the drag's source or its target).
    void runScript(const std::function<bool(QString*)>& script)
    {
        std::atomic<bool> done{false};
        QString why;
        std::thread thread([&] {
            if (!script(&why) && why.isEmpty())
                why = QStringLiteral("the script failed");
            done = true;
        });
        const bool ended = QTest::qWaitFor([&] { return done.load(); }, 6 * kStepMs);
        if (!ended)
            pointer({QStringLiteral("mouseup"), QStringLiteral("1")}, &why); // let a stuck drag end
        thread.join();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(why.isEmpty()) << why.toStdString() << "\n" << board.lines().join(u'\n').toStdString();
    }
    QPoint shelfPoint() const
    {
        const QRect cell = shelf->cellBoxForXY(shelf->cellRect(0, 0).center());
        return shelf->mapToGlobal(cell.center());
    }
    static QPoint centreOf(const QString& ready)
    {
        const QStringList f = ready.split(u' ');
        return {f.value(1).toInt() + f.value(3).toInt() / 2, f.value(2).toInt() + f.value(4).toInt() / 2};
    }

    const QByteArray epub = importfixtures::epubBytes(QStringLiteral("Two Files"));
    const QByteArray pdf = QByteArray("%PDF-1.4\n% not much of a book\n%%EOF\n");
    Board board;
    LibraryViewerWind* window = nullptr;
    ZNTShelfView* shelf = nullptr;

private:
    void pp_storeBook()
    {
        const QString folder = library();
        ASSERT_TRUE(QDir().mkpath(folder));
        auto db = std::make_shared<AppDatabase>();
        ASSERT_TRUE(db->connect(AppDatabase::libraryConnector(FolderItem(folder))));
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(QStringLiteral("Two Files"));
        auto book = std::make_shared<AppBook>(record);
        for (const auto& [format, bytes] : {std::pair{QStringLiteral("epub"), epub}, {QStringLiteral("pdf"), pdf}}) {
            const QString relative = QStringLiteral("Books/Two Files/Two Files.") + format;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(folder + u'/' + relative).path()));
            QFile file(folder + u'/' + relative);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
            auto entry = std::make_shared<DBResourceFormat>();
            entry->setFormat(format);
            entry->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(relative.toUtf8(),
                                                                              DBLocation::libraryRelativeKind()));
            book->addFormat(entry);
        }
        QList<AppBookRef> books{book};
        ASSERT_EQ(db->updateBooks(books).size(), 1);
    }
};

} // namespace

TEST(RealDrag, ShelfToAnotherProcess)
{
    if (onDisplay())
        GTEST_SKIP() << "the case itself runs as RealDragOnDisplay";
    if (!toolsPresent())
        GTEST_SKIP() << "xvfb-run and xdotool are needed (scripts/install-deps.sh installs them)";
    runOnDisplay(QStringLiteral("RealDragOnDisplay.ShelfToAnotherProcess"));
}

TEST(RealDrag, AnotherProcessToShelf)
{
    if (onDisplay())
        GTEST_SKIP() << "the case itself runs as RealDragOnDisplay";
    if (!toolsPresent())
        GTEST_SKIP() << "xvfb-run and xdotool are needed (scripts/install-deps.sh installs them)";
    runOnDisplay(QStringLiteral("RealDragOnDisplay.AnotherProcessToShelf"));
}

TEST_F(RealDragOnDisplay, ShelfToAnotherProcess)
{
    Peer target(board, {QStringLiteral("target")});
    const QPoint from = shelfPoint();
    runScript([&](QString* why) {
        const std::optional<QString> ready = board.await(QStringLiteral("ready"), 1, kStepMs);
        if (!ready) {
            *why = QStringLiteral("the target did not show");
            return false;
        }
        return dragPointer(board, from, centreOf(*ready), QString(), why)
               && board.await(QStringLiteral("ended"), 1, kStepMs).has_value();
    });

    // The other process read both copies: the book's files byte for byte,
    // at distinct paths inside a folder of this user only.
    QStringList paths;
    QList<QByteArray> hashes;
    for (const QString& line : board.lines()) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("unreadable"))) << line.toStdString();
        if (line.startsWith(QStringLiteral("file "))) {
            hashes.append(line.section(u' ', 1, 1).toLatin1());
            paths.append(line.section(u' ', 2));
        }
    }
    ASSERT_EQ(paths.size(), 2) << board.lines().join(u'\n').toStdString();
    EXPECT_EQ(hashes, (QList<QByteArray>{sha256(epub), sha256(pdf)}));
    EXPECT_NE(paths.at(0), paths.at(1));
    for (const QString& path : paths) {
        EXPECT_FALSE(path.startsWith(library())) << "a copy, not the library's file";
        EXPECT_EQ(QFileInfo(path).fileName().section(u'.', 0, 0), QStringLiteral("Two Files"));
        QDir folder = QFileInfo(path).dir();
        folder.cdUp();
        const QFile::Permissions modes = QFileInfo(folder.path()).permissions();
        EXPECT_TRUE(modes.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        EXPECT_FALSE(modes & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                              | QFile::WriteOther | QFile::ExeOther))
            << folder.path().toStdString();
    }
    EXPECT_TRUE(board.lines().contains(QStringLiteral("dropped")));
}

TEST_F(RealDragOnDisplay, AnotherProcessToShelf)
{
    QTemporaryDir place;
    QStringList files;
    for (const QString& title : {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}) {
        files.append(place.path() + u'/' + title + QStringLiteral(".epub"));
        QFile file(files.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(importfixtures::epubBytes(title));
    }
    shelf->installEventFilter(new DragWatch(shelf, board));
    Peer source(board, QStringList{QStringLiteral("source")} + files);
    const QPoint to = shelfPoint();
    runScript([&](QString* why) {
        const std::optional<QString> ready = board.await(QStringLiteral("ready"), 1, kStepMs);
        if (!ready) {
            *why = QStringLiteral("the source did not show");
            return false;
        }
        if (!dragPointer(board, centreOf(*ready), to, QStringLiteral("shelf "), why,
                         QStringLiteral("action %1").arg(int(Qt::CopyAction))))
            return false;
        if (!board.await(QStringLiteral("finished"), 1, kStepMs)) {
            *why = QStringLiteral("the source's drag did not end");
            return false;
        }
        return true;
    });
    EXPECT_TRUE(board.lines().contains(QStringLiteral("finished %1").arg(int(Qt::CopyAction))))
        << board.lines().join(u'\n').toStdString();

    // One pane over the window lists the three books: the first opened it,
    // the others came through its drop entry.
    BooksImportView* pane = nullptr;
    const bool listed = QTest::qWaitFor([&] {
        const QList<BooksImportView*> panes = window->findChildren<BooksImportView*>();
        pane = panes.size() == 1 && panes.first()->isVisible() ? panes.first() : nullptr;
        return pane && !pane->isTaskRunning() && pane->controls().list->count() == 3;
    }, 3 * kStepMs);
    ASSERT_TRUE(pane) << "no import pane over the window\n" << board.lines().join(u'\n').toStdString();
    EXPECT_TRUE(listed) << pane->controls().list->count() << " rows";
    QStringList titles;
    for (int row = 0; row < 3; ++row)
        titles.append(pane->rowLook(row).text.section(u' ', 0, 0));
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}));
}
