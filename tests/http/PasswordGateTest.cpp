// The password gate on its own: every attempt costs one check whatever the
// name, the credential that passed is kept as a digest, an address that
// keeps failing waits while the others go first, guessers that take the
// next of many addresses are bounded for the whole server, and nothing is
// checked for a client that has gone.
#include "http/PasswordGate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using HTTP::PasswordGate;
using Verdict = PasswordGate::Verdict;

namespace {

const QByteArray kUser = "reader";
const QByteArray kPassword = "open sesame";

// The check of the tests: instant, but a password starting with "slow"
// holds its thread until released. It notes when each check ran, on the
// gate's clock: a wait the gate counts from a failure is measured from
// that check, however late its answer reached the test.
struct FakeCheck {
    std::atomic<int> calls{0};
    QSemaphore release;

    struct Ran {
        QByteArray password;
        qint64 began = 0;             // steady clock, ms
        qint64 ended = 0;
    };
    // The checks that ran, in order.
    QList<Ran> ran() const
    {
        const QMutexLocker locked(&mMutex);
        return mRan;
    }
    // The first check of password; none (all zero) when it never ran.
    Ran ranFor(const QByteArray& password) const
    {
        for (const Ran& r : ran())
            if (r.password == password)
                return r;
        return Ran();
    }

    PasswordGate::Check check()
    {
        return [this](const QByteArray& password) {
            const qint64 began = now();
            ++calls;
            if (password.startsWith("slow"))
                release.acquire();
            const QMutexLocker locked(&mMutex);
            mRan.append({password, began, now()});
            return password == kPassword;
        };
    }

private:
    static qint64 now()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    mutable QMutex mMutex;
    QList<Ran> mRan;                  // guarded by mMutex
};

// Attempts made on this thread; their answers come through its event loop.
class Attempts {
public:
    explicit Attempts(PasswordGate& gate) : mGate(gate) {}
    ~Attempts()
    {
        for (auto& [id, ticket] : mTickets)
            PasswordGate::cancel(ticket);
    }

    Verdict submit(int id, const char* address, const QByteArray& user, const QByteArray& password)
    {
        std::shared_ptr<PasswordGate::Ticket> ticket;
        const Verdict verdict = mGate.submit(
            QHostAddress(QString::fromLatin1(address)), user, password, &mReceiver,
            [this, id](bool accepted) {
                mAnswers[id] = accepted;
                order.append(id);
            },
            &ticket);
        mTickets[id] = ticket;
        return verdict;
    }
    void cancel(int id) { PasswordGate::cancel(mTickets[id]); }
    // Runs the event loop until the attempt is answered.
    std::optional<bool> answer(int id, int timeoutMs = 15000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!mAnswers.count(id) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return mAnswers.count(id) ? std::optional<bool>(mAnswers[id]) : std::nullopt;
    }
    bool answered(int id) const { return mAnswers.count(id) > 0; }
    // Answers its attempt and expects it refused after a check.
    void fail(int id, const char* address)
    {
        ASSERT_EQ(submit(id, address, kUser, "wrong"), Verdict::Pending);
        ASSERT_EQ(answer(id), std::optional<bool>(false));
    }

    QList<int> order; // ids as their answers came

private:
    PasswordGate& mGate;
    QObject mReceiver;
    std::map<int, bool> mAnswers;
    std::map<int, std::shared_ptr<PasswordGate::Ticket>> mTickets;
};

PasswordGate::Policy quickPolicy(qint64 firstDelayMs = 400, qint64 streakMs = 60'000)
{
    PasswordGate::Policy policy;
    policy.firstDelayMs = firstDelayMs;
    policy.maxDelayMs = 4 * firstDelayMs;
    policy.streakMs = streakMs;
    return policy;
}

} // namespace

TEST(PasswordGate, EveryAttemptIsCheckedWhateverTheNameAndTheOneThatPassedIsKept)
{
    FakeCheck fake;
    PasswordGate gate(kUser, fake.check());
    Attempts attempts(gate);
    struct Row {
        const char* why;
        QByteArray user;
        QByteArray password;
        bool accepted;
    };
    const Row rows[] = {
        {"another user", "writer", "wrong", false},
        {"another user with the password", "writer", kPassword, false},
        {"the user with a wrong password", kUser, "wrong", false},
        {"no name", QByteArray(), kPassword, false},
        {"the user and the password", kUser, kPassword, true},
    };
    int id = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const int calls = fake.calls;
        ASSERT_EQ(attempts.submit(++id, "192.0.2.1", row.user, row.password), Verdict::Pending);
        EXPECT_EQ(attempts.answer(id), std::optional<bool>(row.accepted));
        EXPECT_EQ(fake.calls, calls + 1) << "the password is checked, whatever the name";
    }
    EXPECT_EQ(gate.checksRun(), 5);

    // Kept: the same credential passes at once, from any address, unchecked;
    // anything else is checked.
    EXPECT_EQ(attempts.submit(++id, "192.0.2.2", kUser, kPassword), Verdict::Accepted);
    EXPECT_EQ(attempts.submit(++id, "2001:db8::7", kUser, kPassword), Verdict::Accepted);
    EXPECT_EQ(fake.calls, 5);
    EXPECT_EQ(attempts.submit(++id, "192.0.2.2", kUser, kPassword + "!"), Verdict::Pending);
    EXPECT_EQ(attempts.answer(id), std::optional<bool>(false));
    EXPECT_EQ(attempts.submit(++id, "192.0.2.2", "writer", kPassword), Verdict::Pending);
    EXPECT_EQ(attempts.answer(id), std::optional<bool>(false));

    // A gate with no user accepts nothing.
    PasswordGate nobody(QByteArray(), fake.check());
    Attempts none(nobody);
    ASSERT_EQ(none.submit(1, "192.0.2.1", QByteArray(), kPassword), Verdict::Pending);
    EXPECT_EQ(none.answer(1), std::optional<bool>(false));
}

TEST(PasswordGate, AfterFiveFailuresAnAddressWaitsDoublingWhileOthersGoOn)
{
    FakeCheck fake;
    const qint64 first = 400;
    PasswordGate gate(kUser, fake.check(), quickPolicy(first));
    Attempts attempts(gate);
    for (int i = 1; i <= 5; ++i)
        attempts.fail(i, "192.0.2.1");
    // The waits run from the failures, whose answers reach the test later.
    const qint64 fifthFailed = fake.ran().last().ended;

    // The sixth waits its turn; any other of its address made meanwhile is
    // refused unchecked, no sooner; other addresses are answered at once.
    QElapsedTimer sixth;
    sixth.start();
    ASSERT_EQ(attempts.submit(6, "192.0.2.1", kUser, "wrong sixth"), Verdict::Pending);
    ASSERT_EQ(attempts.submit(7, "192.0.2.1", kUser, kPassword), Verdict::Pending);
    ASSERT_EQ(attempts.submit(8, "192.0.2.9", kUser, "wrong"), Verdict::Pending);
    ASSERT_EQ(attempts.answer(6), std::optional<bool>(false));
    EXPECT_GE(fake.ranFor("wrong sixth").began - fifthFailed, first);
    ASSERT_EQ(attempts.answer(7), std::optional<bool>(false)) << "the right password, unchecked";
    EXPECT_GE(sixth.elapsed(), first);
    ASSERT_TRUE(attempts.answered(8));
    EXPECT_LT(attempts.order.indexOf(8), attempts.order.indexOf(6)) << "the other address went first";

    // The next waits twice as long.
    ASSERT_EQ(attempts.submit(9, "192.0.2.1", kUser, "wrong ninth"), Verdict::Pending);
    ASSERT_EQ(attempts.answer(9), std::optional<bool>(false));
    EXPECT_GE(fake.ranFor("wrong ninth").began - fake.ranFor("wrong sixth").ended, 2 * first);
    EXPECT_EQ(fake.calls, 8) << "the one refused unchecked was never checked";
}

TEST(PasswordGate, AttemptsUnderWayCountAgainstTheFreeOnesTheKeptCredentialToo)
{
    FakeCheck fake;
    PasswordGate gate(kUser, fake.check(), quickPolicy());
    Attempts attempts(gate);
    // The right credential, checked once: from now on it is kept.
    ASSERT_EQ(attempts.submit(1, "192.0.2.1", kUser, kPassword), Verdict::Pending);
    ASSERT_EQ(attempts.answer(1), std::optional<bool>(true));

    // Many at once from one address: five are checked; while they are, no
    // other, not even the kept credential, gets through.
    for (int id = 10; id < 17; ++id)
        EXPECT_EQ(attempts.submit(id, "192.0.2.7", kUser, id < 15 ? QByteArray("slow guess") : kPassword),
                  Verdict::Pending);
    // Another address is not held back.
    EXPECT_EQ(attempts.submit(17, "192.0.2.8", kUser, kPassword), Verdict::Accepted);
    fake.release.release(5);
    for (int id = 10; id < 17; ++id)
        EXPECT_EQ(attempts.answer(id), std::optional<bool>(false));
    EXPECT_EQ(gate.checksRun(), 6);
}

TEST(PasswordGate, AnAddressWithoutFailuresIsNotQueuedBehindGuesses)
{
    FakeCheck fake;
    PasswordGate gate(kUser, fake.check(), quickPolicy());
    Attempts attempts(gate);
    attempts.fail(1, "192.0.2.1");
    // A guessing address fills the pool's shared thread and queues behind it.
    for (int id = 2; id < 5; ++id)
        ASSERT_EQ(attempts.submit(id, "192.0.2.1", kUser, "slow guess"), Verdict::Pending);
    // A first login elsewhere is checked on the thread kept for such.
    ASSERT_EQ(attempts.submit(5, "198.51.100.4", kUser, kPassword), Verdict::Pending);
    EXPECT_EQ(attempts.answer(5), std::optional<bool>(true));
    EXPECT_FALSE(attempts.answered(2) || attempts.answered(3) || attempts.answered(4));
    fake.release.release(3);
    for (int id = 2; id < 5; ++id)
        EXPECT_EQ(attempts.answer(id), std::optional<bool>(false));
}

TEST(PasswordGate, AClientThatLeavesCostsNoCheckAndNoFailure)
{
    FakeCheck fake;
    PasswordGate::Policy policy = quickPolicy();
    policy.threads = 1;
    PasswordGate gate(kUser, fake.check(), policy);
    Attempts attempts(gate);
    ASSERT_EQ(attempts.submit(1, "192.0.2.5", kUser, "slow guess"), Verdict::Pending);   // holds the thread
    for (int id = 2; id < 6; ++id)
        ASSERT_EQ(attempts.submit(id, "192.0.2.1", kUser, "wrong"), Verdict::Pending);
    for (int id = 2; id < 6; ++id)
        attempts.cancel(id);
    fake.release.release();
    ASSERT_EQ(attempts.answer(1), std::optional<bool>(false));
    // Nothing of the address was checked or counted: five free attempts again.
    for (int id = 6; id < 11; ++id)
        EXPECT_EQ(attempts.submit(id, "192.0.2.1", kUser, "wrong"), Verdict::Pending);
    for (int id = 6; id < 11; ++id)
        EXPECT_EQ(attempts.answer(id), std::optional<bool>(false));
    EXPECT_EQ(fake.calls, 6);
    EXPECT_FALSE(attempts.answered(2) || attempts.answered(3) || attempts.answered(4) || attempts.answered(5));
}

TEST(PasswordGate, FailuresAreForgottenAfterASuccessOrAQuietSpell)
{
    {
        FakeCheck fake;
        PasswordGate gate(kUser, fake.check(), quickPolicy(100));
        Attempts attempts(gate);
        // In back-off, a second attempt made while one waits is not checked.
        for (int i = 1; i <= 5; ++i)
            attempts.fail(i, "192.0.2.1");
        ASSERT_EQ(attempts.submit(6, "192.0.2.1", kUser, kPassword), Verdict::Pending);
        ASSERT_EQ(attempts.submit(7, "192.0.2.1", kUser, "wrong"), Verdict::Pending);
        ASSERT_EQ(attempts.answer(6), std::optional<bool>(true));
        ASSERT_EQ(attempts.answer(7), std::optional<bool>(false));
        EXPECT_EQ(fake.calls, 6);
        // The success forgot the failures: two at once are both checked.
        EXPECT_EQ(attempts.submit(8, "192.0.2.1", kUser, "wrong"), Verdict::Pending);
        EXPECT_EQ(attempts.submit(9, "192.0.2.1", kUser, "wrong"), Verdict::Pending);
        EXPECT_EQ(attempts.answer(8), std::optional<bool>(false));
        EXPECT_EQ(attempts.answer(9), std::optional<bool>(false));
        EXPECT_EQ(fake.calls, 8);
    }

    // So does a quiet spell longer than the streak: after three failures,
    // three more, and of three at once two are still checked (with six
    // failures none would be free). The streak is long enough that a busy
    // machine keeps the failures of each group within it, and the two
    // checked are held under way until the third has come.
    FakeCheck fake;
    const qint64 streak = 1500;
    PasswordGate gate(kUser, fake.check(), quickPolicy(100, streak));
    Attempts attempts(gate);
    for (int i = 10; i <= 12; ++i)
        attempts.fail(i, "192.0.2.2");
    QThread::msleep(streak + 200);
    for (int i = 13; i <= 15; ++i)
        attempts.fail(i, "192.0.2.2");
    const int before = fake.calls;
    EXPECT_EQ(attempts.submit(17, "192.0.2.2", kUser, "slow wrong"), Verdict::Pending);
    EXPECT_EQ(attempts.submit(18, "192.0.2.2", kUser, "slow wrong"), Verdict::Pending);
    EXPECT_EQ(attempts.submit(19, "192.0.2.2", kUser, "wrong"), Verdict::Pending);
    fake.release.release(2);
    for (int i = 17; i <= 19; ++i)
        EXPECT_EQ(attempts.answer(i), std::optional<bool>(false));
    EXPECT_EQ(fake.calls, before + 2) << "three failures and two under way: the third waits, unchecked";
}

TEST(PasswordGate, GuessesFromTheNextOfManyAddressesAreBoundedForAllAndHoldNoFirstLoginBack)
{
    // A check that takes its time, as the slow hash does; the order of the
    // checks as they start.
    QMutex mutex;
    QByteArrayList started;
    constexpr qint64 kTurnMs = 200;
    PasswordGate::Policy policy = quickPolicy(200);
    policy.maxDelayMs = 2000;
    policy.serverSpacingMs = kTurnMs;
    policy.freshSpacingMs = kTurnMs;
    PasswordGate gate(kUser,
                      [&](const QByteArray& password) {
                          {
                              QMutexLocker lock(&mutex);
                              started.append(password);
                          }
                          QThread::msleep(20);       // a check takes a while, as a real hash does
                          return password == kPassword;
                      },
                      policy);
    const auto checksStarted = [&] {
        QMutexLocker lock(&mutex);
        return started.size();
    };

    // 64 guesses under way at once, each from the next of 250 addresses, a
    // new one as soon as one is answered.
    QObject receiver;
    std::vector<std::shared_ptr<PasswordGate::Ticket>> tickets;
    int next = 0;
    std::function<void()> guess = [&] {
        const int n = next++;
        std::shared_ptr<PasswordGate::Ticket> ticket;
        gate.submit(QHostAddress(QStringLiteral("10.1.1.%1").arg(1 + n % 250)), kUser, "guess " + QByteArray::number(n),
                    &receiver, [&](bool) { guess(); }, &ticket);
        tickets.push_back(ticket);
    };
    const auto cancelAll = qScopeGuard([&] {
        for (const auto& ticket : tickets)
            PasswordGate::cancel(ticket);
    });
    for (int i = 0; i < 64; ++i)
        guess();
    const auto pumpUntil = [](const std::function<bool()>& done, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    };

    // Well past the server-wide free failures: the guesses checked over two
    // seconds are about two a turn (200 ms), however many addresses guess:
    // one of an address that failed, one of an address not used before.
    ASSERT_TRUE(pumpUntil([&] { return checksStarted() > 40; }, 20'000));
    const qsizetype before = checksStarted();
    QElapsedTimer window;
    window.start();
    pumpUntil([] { return false; }, 2000);
    const qsizetype inWindow = checksStarted() - before;
    EXPECT_LE(inWindow, 2 * (window.elapsed() / kTurnMs) + 3) << "checked in " << window.elapsed() << " ms";

    // A person's first login from elsewhere is checked next, whatever the
    // guesses queued: at most those in hand go first.
    Attempts person(gate);
    const qsizetype submitted = checksStarted();
    ASSERT_EQ(person.submit(1, "192.0.2.10", kUser, kPassword), Verdict::Pending);
    ASSERT_EQ(person.answer(1), std::optional<bool>(true));
    {
        QMutexLocker lock(&mutex);
        const qsizetype at = started.indexOf(kPassword);
        ASSERT_GE(at, submitted);
        EXPECT_LE(at - submitted, 2) << "guesses checked before the person's login";
    }
    // Logged in, the person's further requests pass at once.
    EXPECT_EQ(person.submit(2, "192.0.2.10", kUser, kPassword), Verdict::Accepted);
}

TEST(PasswordGate, WhatIsRememberedOfGuessersStaysBoundedWhateverNetworksTheyRotateOver)
{
    // One guesser taking the next of its addresses within one /48 (a
    // rotating network), then the next of a thousand /48s, each failing once,
    // while the server counts as guessed at: the tables keep within their
    // bound and the rotating network is still known.
    FakeCheck fake;
    PasswordGate::Policy policy = quickPolicy();
    policy.serverFreeFailures = 2;
    policy.maxRemembered = 64;
    policy.freshSpacingMs = 0;          // each new address checked as it comes: the tables are what is tried here
    PasswordGate gate(kUser, fake.check(), policy);
    Attempts attempts(gate);
    int id = 0;
    const QHostAddress rotating(QStringLiteral("2001:db8:aaaa::1"));
    for (int i = 0; i < PasswordGate::kRotatingAddresses; ++i)
        attempts.fail(++id, qPrintable(QStringLiteral("2001:db8:aaaa::%1").arg(i + 1, 0, 16)));
    ASSERT_TRUE(gate.networkRotates(rotating));

    struct Case {
        const char* what;
        QString (*address)(int n);
    };
    const Case cases[] = {
        {"IPv6 /48s", [](int n) { return QStringLiteral("2001:%1:%2::7").arg(n / 256 + 1, 0, 16).arg(n % 256, 0, 16); }},
        {"IPv4 /24s", [](int n) { return QStringLiteral("10.%1.%2.9").arg(n / 256).arg(n % 256); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 0; n < 1000; ++n)
            attempts.fail(++id, qPrintable(c.address(n)));
        const PasswordGate::Remembered held = gate.remembered();
        EXPECT_LE(held.networks, policy.maxRemembered);
        EXPECT_LE(held.addresses, policy.maxRemembered);
        EXPECT_TRUE(gate.networkRotates(rotating));
    }
}

namespace {

// A gate under attack whose turns are an hour apart: what is checked while
// a test runs is only what the gate gives a turn at once. Every check's
// password is recorded as it starts; a password starting with "slow" holds
// its thread until released.
struct GuessedGate {
    GuessedGate()
        : gate(kUser,
               [this](const QByteArray& password) {
                   {
                       QMutexLocker lock(&mutex);
                       started.append(password);
                   }
                   if (password.startsWith("slow")) {
                       ++holding;
                       release.acquire();
                       --holding;
                   }
                   return password == kPassword;
               },
               policy())
    {
    }
    ~GuessedGate()
    {
        attempts.reset();
        release.release(1'000'000);          // nothing holds a thread as the gate goes
    }
    static PasswordGate::Policy policy()
    {
        PasswordGate::Policy policy;
        policy.serverFreeFailures = kWarmUp - 1;
        policy.serverSpacingMs = 3'600'000;
        policy.freshSpacingMs = 3'600'000;
        return policy;
    }
    QByteArrayList startedChecks()
    {
        QMutexLocker lock(&mutex);
        return started;
    }
    // Waits until `count` checks have started (false after 15 s).
    bool startedAtLeast(qsizetype count)
    {
        QDeadlineTimer deadline(15'000);
        while (startedChecks().size() < count && !deadline.hasExpired())
            QThread::msleep(1);
        return startedChecks().size() >= count;
    }

    // Failures, each answered before the next, from kWarmUp addresses:
    // enough for the server to count as guessed at after the last.
    static constexpr int kWarmUp = 61;

    QMutex mutex;
    QByteArrayList started;
    std::atomic<int> holding{0};
    QSemaphore release;
    PasswordGate gate;
    std::unique_ptr<Attempts> attempts = std::make_unique<Attempts>(gate);
};

} // namespace

// The guessers have guessed wrong from every address they rotate over (or
// take a new address each time in networks that did), and keep 64 guesses
// under way: a person's right password from an address that has not guessed
// wrong is the next check the gate starts, ahead of every guess queued, and
// no guess is checked but the one whose turn it was.
TEST(PasswordGate, ARightPasswordFromANewAddressIsCheckedNextWhateverAddressesTheGuessersRotateOver)
{
    struct Rotation {
        const char* why;
        QString (*guesser)(int n);            // the address of the n-th guess
        const char* person;
    };
    const Rotation rotations[] = {
        {"over the addresses of the person's /24",
         [](int n) { return QStringLiteral("10.9.9.%1").arg(1 + n % GuessedGate::kWarmUp); }, "10.9.9.250"},
        {"over /64s of the person's /48",
         [](int n) { return QStringLiteral("2001:db8:9:%1::1").arg(1 + n % GuessedGate::kWarmUp, 0, 16); },
         "2001:db8:9:ff00::5"},
        {"over new addresses of a few /64s of the person's /48",
         [](int n) { return QStringLiteral("2001:db8:9:%1::%2").arg(1 + n % 8).arg(n + 1, 0, 16); },
         "2001:db8:9:ff00::5"},
        {"each in a /24 of its own, a new address each time",
         [](int n) { return QStringLiteral("10.%1.0.%2").arg(1 + n % 16).arg(1 + n / 16); }, "10.200.0.1"},
        {"each in a /48 of its own, a new /64 each time",
         [](int n) { return QStringLiteral("2001:db8:%1:%2::1").arg(0x100 + n % 16, 0, 16).arg(n / 16, 0, 16); },
         "2001:db8:ffff::1"},
    };
    for (const Rotation& rotation : rotations) {
        SCOPED_TRACE(rotation.why);
        GuessedGate guessed;
        Attempts& attempts = *guessed.attempts;
        int id = 0;
        for (int n = 0; n < GuessedGate::kWarmUp; ++n)
            attempts.fail(++id, qPrintable(rotation.guesser(n)));
        // 64 guesses at once; one of them has a turn and holds its thread.
        for (int n = GuessedGate::kWarmUp; n < GuessedGate::kWarmUp + 64; ++n)
            ASSERT_EQ(attempts.submit(++id, qPrintable(rotation.guesser(n)), kUser, "slow guess " + QByteArray::number(n)),
                      Verdict::Pending);
        ASSERT_TRUE(guessed.startedAtLeast(GuessedGate::kWarmUp + 1));
        const qsizetype before = guessed.startedChecks().size();

        const int person = ++id;
        ASSERT_EQ(attempts.submit(person, rotation.person, kUser, kPassword), Verdict::Pending);
        EXPECT_EQ(attempts.answer(person), std::optional<bool>(true)) << "the right password, checked";
        const QByteArrayList started = guessed.startedChecks();
        EXPECT_EQ(started.value(before), kPassword) << "the next check started: " << started.value(before).constData();
        EXPECT_EQ(guessed.gate.checksRun(), GuessedGate::kWarmUp + 2) << "a guess checked besides the one in its turn";
    }
}

// Guesses each from an address and a network never seen, while the server
// is guessed at: one is checked a turn, however many networks they take;
// an address that passed before is answered meanwhile.
TEST(PasswordGate, GuessesFromNetworksNeverSeenAreCheckedOneATurn)
{
    struct Row {
        const char* why;
        QString (*guesser)(int n);
    };
    const Row rows[] = {
        {"a new /24 each time", [](int n) { return QStringLiteral("10.%1.%2.7").arg(n / 200).arg(n % 200); }},
        {"a new /48 each time", [](int n) { return QStringLiteral("2001:db8:%1::7").arg(n + 1, 0, 16); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        GuessedGate guessed;
        Attempts& attempts = *guessed.attempts;
        ASSERT_EQ(attempts.submit(1, "192.0.2.1", kUser, kPassword), Verdict::Pending);
        ASSERT_EQ(attempts.answer(1), std::optional<bool>(true));
        int id = 1;
        for (int n = 0; n < GuessedGate::kWarmUp; ++n)
            attempts.fail(++id, qPrintable(row.guesser(n)));
        const int firstGuess = id + 1;
        for (int n = GuessedGate::kWarmUp; n < GuessedGate::kWarmUp + 30; ++n)
            ASSERT_EQ(attempts.submit(++id, qPrintable(row.guesser(n)), kUser, "guess"), Verdict::Pending);
        ASSERT_EQ(attempts.answer(firstGuess), std::optional<bool>(false)) << "the one whose turn it was";
        // The address that passed, with a wrong password: checked at once,
        // ahead of the guesses waiting for their turns.
        const int probe = ++id;
        ASSERT_EQ(attempts.submit(probe, "192.0.2.1", kUser, "mistyped"), Verdict::Pending);
        ASSERT_EQ(attempts.answer(probe), std::optional<bool>(false));
        EXPECT_EQ(guessed.gate.checksRun(), 1 + GuessedGate::kWarmUp + 1 + 1) << "guesses checked out of their turns";
        for (int guess = firstGuess + 1; guess < probe; ++guess)
            EXPECT_FALSE(attempts.answered(guess));
    }
}

// The kept credential answers at once: an attempt compared with it that did
// not match has learnt that its password is wrong, and its client leaving
// before the check does not take that back.
TEST(PasswordGate, AnAttemptComparedWithTheKeptCredentialCountsWhenItsClientLeaves)
{
    FakeCheck fake;
    PasswordGate gate(kUser, fake.check(), quickPolicy());
    Attempts attempts(gate);
    ASSERT_EQ(attempts.submit(1, "192.0.2.1", kUser, kPassword), Verdict::Pending);
    ASSERT_EQ(attempts.answer(1), std::optional<bool>(true));
    // Both threads held, so that what comes next waits for one.
    ASSERT_EQ(attempts.submit(2, "198.51.100.1", kUser, "slow guess"), Verdict::Pending);
    ASSERT_EQ(attempts.submit(3, "198.51.100.2", kUser, "slow guess"), Verdict::Pending);
    // Five wrong passwords from one address, each given up as soon as it
    // was not let in.
    for (int id = 10; id < 15; ++id) {
        ASSERT_EQ(attempts.submit(id, "203.0.113.9", kUser, "guess " + QByteArray::number(id)), Verdict::Pending);
        attempts.cancel(id);
    }
    fake.release.release(2);
    ASSERT_EQ(attempts.answer(2), std::optional<bool>(false));
    ASSERT_EQ(attempts.answer(3), std::optional<bool>(false));
    // Another address's attempt is checked after the ones given up were dropped.
    ASSERT_EQ(attempts.submit(4, "198.51.100.3", kUser, "wrong"), Verdict::Pending);
    ASSERT_EQ(attempts.answer(4), std::optional<bool>(false));
    EXPECT_EQ(fake.calls, 4) << "nothing given up was checked";
    // The five counted: the address has no free attempt left, and the kept
    // credential no longer answers it at once.
    EXPECT_EQ(attempts.submit(20, "203.0.113.9", kUser, kPassword), Verdict::Pending);
    EXPECT_EQ(attempts.answer(20), std::optional<bool>(true)) << "checked at its turn";
}
