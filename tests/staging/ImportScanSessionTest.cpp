// The import session: its one state and what each start does in each state,
// queued scans waiting for an end, and a scan's books staged in the order found.
#include "staging/ImportScanSession.h"

#include "staging/AppBooksBrowserThread.h"

#include "ImportFixtures.h"
#include "ImportTestSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using importfixtures::titles;
using importfixtures::writeEpub;
using State = ImportScanSession::State;
using Start = ImportScanSession::Start;

namespace {

const char* stateName(State state)
{
    switch (state) {
    case State::Idle: return "idle";
    case State::Scanning: return "scanning";
    case State::Importing: return "importing";
    case State::Converting: return "converting";
    }
    return "?";
}

const char* startName(Start start)
{
    switch (start) {
    case Start::Started: return "started";
    case Start::Queued: return "queued";
    case Start::Refused: return "refused";
    }
    return "?";
}

enum class Action { Scan, Import, Convert, EndImport, EndConversion };

} // namespace

// The fixture is the session's host: it counts the ends, and keeps what was
// staged (the session's staged batches), in the order it came.
class ScanSession : public importfixtures::FolderTest, public ImportScanSession::Host {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        writeEpub(path(QStringLiteral("books/a.epub")));
        writeEpub(path(QStringLiteral("books/b.epub")));
        session = std::make_unique<ImportScanSession>(nullptr, *this);
        QObject::connect(session.get(), &ImportScanSession::staged,
                         [this](const QList<DBResourceForImportRef>& items) { staged.append(items); });
    }
    void TearDown() override { session.reset(); }

    FolderItem books() const { return FolderItem(path(QStringLiteral("books"))); }
    // Puts the session in state: a scan just started (its end not handled
    // yet), or one of the pane's own tasks begun.
    void enter(State state)
    {
        switch (state) {
        case State::Idle: break;
        case State::Scanning: ASSERT_EQ(session->scanFolder(books(), true, true), Start::Started); break;
        case State::Importing: ASSERT_EQ(session->beginImport(), Start::Started); break;
        case State::Converting: ASSERT_EQ(session->beginConversion(), Start::Started); break;
        }
        ASSERT_EQ(session->state(), state);
    }
    // What act answers (ends answer Started).
    Start act(Action action)
    {
        switch (action) {
        case Action::Scan: return session->scanFolder(books(), true, true);
        case Action::Import: return session->beginImport();
        case Action::Convert: return session->beginConversion();
        case Action::EndImport: session->endImport(); return Start::Started;
        case Action::EndConversion: session->endConversion(); return Start::Started;
        }
        return Start::Refused;
    }
    bool waitIdle()
    {
        return QTest::qWaitFor([&] { return session->state() == State::Idle; }, 20000);
    }

    void scanProgress(const ImportScan::Progress&) override {}
    void scanClearsRows() override {}
    void scanStarting() override {}
    void scanEnded() override { ++ended; }
    void otherLibraryUnreadable() override {}

    std::unique_ptr<ImportScanSession> session;
    int ended = 0;
    QList<DBResourceForImportRef> staged;
};

TEST_F(ScanSession, EachStartInEachState)
{
    struct Row {
        State from;
        Action action;
        Start answer;
        State after;
        bool queued;
    };
    const Row rows[] = {
        {State::Idle, Action::Scan, Start::Started, State::Scanning, false},
        {State::Idle, Action::Import, Start::Started, State::Importing, false},
        {State::Idle, Action::Convert, Start::Started, State::Converting, false},
        {State::Idle, Action::EndImport, Start::Started, State::Idle, false},
        {State::Idle, Action::EndConversion, Start::Started, State::Idle, false},

        {State::Scanning, Action::Scan, Start::Queued, State::Scanning, true},
        {State::Scanning, Action::Import, Start::Refused, State::Scanning, false},
        {State::Scanning, Action::Convert, Start::Refused, State::Scanning, false},
        {State::Scanning, Action::EndImport, Start::Started, State::Scanning, false},
        {State::Scanning, Action::EndConversion, Start::Started, State::Scanning, false},

        {State::Importing, Action::Scan, Start::Queued, State::Importing, true},
        {State::Importing, Action::Import, Start::Refused, State::Importing, false},
        {State::Importing, Action::Convert, Start::Refused, State::Importing, false},
        {State::Importing, Action::EndImport, Start::Started, State::Idle, false},
        {State::Importing, Action::EndConversion, Start::Started, State::Importing, false},

        {State::Converting, Action::Scan, Start::Queued, State::Converting, true},
        {State::Converting, Action::Import, Start::Refused, State::Converting, false},
        {State::Converting, Action::Convert, Start::Refused, State::Converting, false},
        {State::Converting, Action::EndImport, Start::Started, State::Converting, false},
        {State::Converting, Action::EndConversion, Start::Started, State::Idle, false},
    };
    for (const Row& r : rows) {
        session = std::make_unique<ImportScanSession>(nullptr, *this);
        SCOPED_TRACE(std::string("from ") + stateName(r.from) + ", action " + std::to_string(int(r.action)));
        enter(r.from);
        EXPECT_STREQ(startName(act(r.action)), startName(r.answer));
        EXPECT_STREQ(stateName(session->state()), stateName(r.after));
        EXPECT_EQ(session->hasQueued(), r.queued);
        session->close();
    }
}

// A scan asked for meanwhile waits for the end and for the owner to start it;
// its books are staged in the order the walk found them.
TEST_F(ScanSession, AQueuedScanWaitsForTheOwner)
{
    enter(State::Importing);
    EXPECT_EQ(session->scanFolder(books(), true, true), Start::Queued);
    session->endImport();
    EXPECT_EQ(session->state(), State::Idle);
    EXPECT_TRUE(session->hasQueued());
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(staged.isEmpty());

    EXPECT_TRUE(session->startNextQueued());
    EXPECT_EQ(session->state(), State::Scanning);
    EXPECT_FALSE(session->hasQueued());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(titles(staged), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(titles(session->database()->resourcesForKey(QString())).size(), 2);
    EXPECT_FALSE(session->startNextQueued());
}

// A scan that cannot start leaves the state as it was; the stop drops the
// queue and ends the running scan, which still reports its end once.
TEST_F(ScanSession, RefusedScansAndTheStop)
{
    EXPECT_EQ(session->scanFolder(FolderItem(), true, true), Start::Refused);
    EXPECT_EQ(session->scanQuery(QString()), Start::Refused);
    EXPECT_EQ(session->scanExtensions({}), Start::Refused);
    EXPECT_EQ(session->readOtherLibrary(FolderItem()), Start::Refused);
    EXPECT_EQ(session->state(), State::Idle);

    enter(State::Scanning);
    EXPECT_EQ(session->scanFolder(books(), true, true), Start::Queued);
    session->stop();
    EXPECT_FALSE(session->hasQueued());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(ended, 1);

    session->close();
    EXPECT_EQ(session->scanFolder(books(), true, true), Start::Refused);
    EXPECT_EQ(session->beginImport(), Start::Refused);
}

// A scan's books are stored on the session's staging worker, not on the
// event loop: while the test holds the session database (its lock), the
// walk ends and nothing is staged nor ended; once it lets go, every book
// arrives in the order found, and the scan's end follows them.
TEST_F(ScanSession, FoundBooksAreStagedOffTheEventLoopAndTheEndFollowsThem)
{
    {
        const AppImportDatabase::Lock held = session->database()->lock();
        enter(State::Scanning);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !session->browserThread()->isRunning(); }, 20000));
        deliverQueued();                             // the ended walk's reports handled
        EXPECT_TRUE(staged.isEmpty());
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(session->state(), State::Scanning);
    }
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(titles(staged), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(titles(session->database()->resourcesForKey(QString())).size(), 2);
}
