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
#include <functional>
#include <gtest/gtest.h>
#include <map>

using HTTP::PasswordGate;
using Verdict = PasswordGate::Verdict;

namespace {

const QByteArray kUser = "reader";
const QByteArray kPassword = "open sesame";

// The check of the tests: instant, but a password starting with "slow"
// holds its thread until released.
struct FakeCheck {
    std::atomic<int> calls{0};
    QSemaphore release;

    PasswordGate::Check check()
    {
        return [this](const QByteArray& password) {
            ++calls;
            if (password.startsWith("slow"))
                release.acquire();
            return password == kPassword;
        };
    }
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
    // The wait runs from the failure, a moment before its answer came here.
    const qint64 slack = 100;
    PasswordGate gate(kUser, fake.check(), quickPolicy(first));
    Attempts attempts(gate);
    for (int i = 1; i <= 5; ++i)
        attempts.fail(i, "192.0.2.1");

    // The sixth waits its turn; any other of its address made meanwhile is
    // refused unchecked, no sooner; other addresses are answered at once.
    QElapsedTimer sixth;
    sixth.start();
    ASSERT_EQ(attempts.submit(6, "192.0.2.1", kUser, "wrong"), Verdict::Pending);
    ASSERT_EQ(attempts.submit(7, "192.0.2.1", kUser, kPassword), Verdict::Pending);
    ASSERT_EQ(attempts.submit(8, "192.0.2.9", kUser, "wrong"), Verdict::Pending);
    ASSERT_EQ(attempts.answer(6), std::optional<bool>(false));
    EXPECT_GE(sixth.elapsed(), first - slack);
    ASSERT_EQ(attempts.answer(7), std::optional<bool>(false)) << "the right password, unchecked";
    EXPECT_GE(sixth.elapsed(), first);
    ASSERT_TRUE(attempts.answered(8));
    EXPECT_LT(attempts.order.indexOf(8), attempts.order.indexOf(6)) << "the other address went first";

    // The next waits twice as long.
    QElapsedTimer seventh;
    seventh.start();
    ASSERT_EQ(attempts.submit(9, "192.0.2.1", kUser, "wrong"), Verdict::Pending);
    ASSERT_EQ(attempts.answer(9), std::optional<bool>(false));
    EXPECT_GE(seventh.elapsed(), 2 * first - slack);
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
    // seconds are about one a turn (200 ms), however many addresses guess.
    ASSERT_TRUE(pumpUntil([&] { return checksStarted() > 40; }, 20'000));
    const qsizetype before = checksStarted();
    QElapsedTimer window;
    window.start();
    pumpUntil([] { return false; }, 2000);
    const qsizetype inWindow = checksStarted() - before;
    EXPECT_LE(inWindow, window.elapsed() / kTurnMs + 3) << "checked in " << window.elapsed() << " ms";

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
