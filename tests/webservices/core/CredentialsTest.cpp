/*
 * Checks two kinds of web service credentials: one that holds a single secret key, and one that
 * holds an OAuth2 client with its token. Values go in through the setters, out to a Dictionary
 * through serialize and back through deserialize, and clones are compared with their source. A
 * token's age is measured from the moment it was stored to the time the clock gives, so most tests
 * move the shared clock between calls. The fixture installs that clock for the whole class and has
 * to take it away again after each test.
 */
#include "webservices/core/ZNTOAuth2.h"
#include "webservices/core/ZNTWSKeyAuth.h"

#include <gtest/gtest.h>

using namespace ZNTWebServicesCoreLib;

namespace {

constexpr double kNow = 1'700'000'000.0;

// Every record reads a clock the test turns.
class ClockFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda holds the fixture's this and reads now at each call, so a test moves time
        // simply by assigning to now before the call that depends on it.
        ZNTOAuth2::testOnlySetClock([this] { return now; });
    }
    // The clock is static and would outlive the fixture, so an empty function replaces the lambda
    // before its this dangles.
    void TearDown() override { ZNTOAuth2::testOnlySetClock({}); }

    // An id and a secret make the record valid, but without a token it is not yet authenticated.
    ZNTOAuth2 configured() const { return ZNTOAuth2(QStringLiteral("made-up-id"), QStringLiteral("made-up-secret")); }

    double now = kNow;
};

} // namespace

TEST(KeyAuth, HoldsOneKeyAndNeverShowsIt)
{
    const ZNTWSKeyAuth none{QString()};
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.isAuthenticated());
    // A key that is not valid clones to a null pointer, so callers must test the result before
    // using it.
    EXPECT_FALSE(none.clone());
    EXPECT_EQ(none.objectDescription(), QStringLiteral("secretKey="));

    ZNTWSKeyAuth key(QStringLiteral("made-up-key"));
    EXPECT_TRUE(key.isValid());
    EXPECT_TRUE(key.isAuthenticated());
    EXPECT_EQ(key.objectDescription(), QStringLiteral("secretKey=***"));
    key.setClientSecretKey(QString());
    EXPECT_EQ(key.clientSecretKey(), QStringLiteral("made-up-key")) << "an empty text never clears a key";
    EXPECT_EQ(key.serialize().value(QStringLiteral("secretKey")).toString(), QStringLiteral("made-up-key"));

    // clone gives a pointer to a more general type, so the cast also proves that the copy is of
    // the same class.
    const auto copy = std::dynamic_pointer_cast<ZNTWSKeyAuth>(key.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->clientSecretKey(), QStringLiteral("made-up-key"));
    // This compares identity, not content: the two dictionaries hold the same key, as the next
    // check shows, yet must be two objects, or a change to one would reach the other.
    EXPECT_FALSE(copy->data().isSameObject(key.data())) << "sessions never share a credential";
    EXPECT_TRUE(copy->equal(&key));
}

TEST_F(ClockFixture, ATokenExpiresOnceItsLifetimeHasRunOut)
{
    ZNTOAuth2 record = configured();
    EXPECT_TRUE(record.isValid());
    EXPECT_FALSE(record.isAuthenticated());
    record.setCurrentToken(QStringLiteral("made-up-token"));
    // The clock still stands at kNow here, so that is the moment from which the 600 seconds are
    // counted.
    record.setCurrentTokenTTL(600);
    EXPECT_DOUBLE_EQ(record.tokenStoredAt(), kNow);
    struct Row { const char* why; double age; bool authenticated; };
    // The limit is inclusive: at an age of 600 the token still counts, at 601 it no longer does.
    const Row rows[] = {
        {"fresh", 0, true},
        {"just within", 600, true},
        {"run out", 601, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        now = kNow + r.age;
        EXPECT_EQ(record.isAuthenticated(), r.authenticated);
    }
    // In a live record a lifetime of 0 means no limit, even after 1e6 seconds. Reading a stored
    // form is stricter: there a missing or zero lifetime is tested as one hour.
    record.setCurrentTokenTTL(0);
    now = kNow + 1e6;
    EXPECT_TRUE(record.isAuthenticated()) << "no lifetime given: the provider decides";
}

TEST_F(ClockFixture, ReadingTheStoredFormTestsTheStamp)
{
    // A null lifetime or age leaves its entry out of the dictionary. ttlAfter shows that the hour
    // is used for the test alone: a missing lifetime reads back as -1 and a negative one as given,
    // never as 3600.
    struct Row { const char* why; QVariant lifetime; QVariant age; bool kept; qint64 ttlAfter; };
    const Row rows[] = {
        {"600 s, 601 s old", qint64(600), 601.0, false, 0},
        {"600 s, exactly 600 s old", qint64(600), 600.0, true, 600},
        {"no lifetime: an hour, 3601 s old", QVariant(), 3601.0, false, 0},
        {"no lifetime: an hour, 3600 s old", QVariant(), 3600.0, true, -1},
        {"lifetime 0: an hour", qint64(0), 3601.0, false, 0},
        {"a negative lifetime: an hour", qint64(-5), 3599.0, true, -5},
        {"no stamp: no test", qint64(600), QVariant(), true, 600},
        {"a stamp of 0: no test", QVariant(), -kNow, true, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Dictionary stored = Dictionary::create();
        stored.setValue(QStringLiteral("access_token"), QStringLiteral("made-up-token"));
        stored.setValue(QStringLiteral("token_type"), QStringLiteral("bearer"));
        if (r.lifetime.isValid())
            stored.setValue(QStringLiteral("expires_in"), r.lifetime);
        if (r.age.isValid())
            stored.setValue(QStringLiteral("seconds"), kNow - r.age.toDouble());
        ZNTOAuth2 record = configured();
        // Set beforehand to show that a rejected token takes its type and lifetime with it but
        // leaves the used code alone.
        record.setUsedCode(QStringLiteral("made-up-code"));
        record.deserialize(stored);
        EXPECT_EQ(!record.currentToken().isEmpty(), r.kept);
        EXPECT_EQ(!record.currentTokenType().isEmpty(), r.kept);
        EXPECT_EQ(record.currentTokenTTL(), r.ttlAfter);
        EXPECT_EQ(record.usedCode(), QStringLiteral("made-up-code"));
        // With an age of 600 the stamp must read kNow - 600, not kNow: restarting it at the time
        // of reading would give the token a second full lifetime.
        if (r.kept && r.age.isValid() && r.age.toDouble() > 0) {
            EXPECT_DOUBLE_EQ(record.tokenStoredAt(), kNow - r.age.toDouble()) << "the token keeps when it was stored";
        }
    }
}

TEST_F(ClockFixture, SavingAgainNeverLengthensAToken)
{
    ZNTOAuth2 record = configured();
    record.setCurrentToken(QStringLiteral("made-up-token"));
    record.setCurrentTokenType(QStringLiteral("bearer"));
    record.setCurrentTokenTTL(600);

    // Saved 500 seconds into its life, the token keeps the stamp kNow. A stamp taken at the time
    // of saving would let it run until kNow + 1100 instead of kNow + 600.
    now = kNow + 500;
    const Dictionary saved = record.serialize();
    EXPECT_DOUBLE_EQ(saved.value(QStringLiteral("seconds")).toDouble(), kNow);
    // Lists are compared, so the order of the keys counts as well.
    EXPECT_EQ(saved.keys(), (QVariantList{"access_token", "expires_in", "token_type", "seconds"}));
    ZNTOAuth2 restored = configured();
    restored.deserialize(saved);
    EXPECT_EQ(restored.currentToken(), QStringLiteral("made-up-token"));
    EXPECT_EQ(restored.currentTokenType(), QStringLiteral("bearer"));
    EXPECT_EQ(restored.currentTokenTTL(), 600);
    EXPECT_DOUBLE_EQ(restored.serialize().value(QStringLiteral("seconds")).toDouble(), kNow);
    now = kNow + 601;
    EXPECT_FALSE(restored.isAuthenticated());
    // The stamp has come through two saves unchanged, so a third record finds the token 601
    // seconds old against 600 and drops it.
    ZNTOAuth2 late = configured();
    late.deserialize(restored.serialize());
    EXPECT_TRUE(late.currentToken().isEmpty());
}

TEST_F(ClockFixture, PropertiesResetAndCopies)
{
    // A missing id alone makes the record invalid, whatever secret and token it holds. It then
    // saves as an empty dictionary and clones to null.
    ZNTOAuth2 invalid(QString(), QStringLiteral("made-up-secret"));
    invalid.setCurrentToken(QStringLiteral("made-up-token"));
    EXPECT_FALSE(invalid.isValid());
    EXPECT_TRUE(invalid.serialize().isEmpty());
    EXPECT_FALSE(invalid.clone());
    EXPECT_TRUE(ZNTOAuth2(QString(), QString()).equal(&invalid)) << "two records that are not valid are equal";

    ZNTOAuth2 record = configured();
    record.setCurrentToken(QStringLiteral("made-up-token"));
    record.setCurrentToken(QString());
    EXPECT_EQ(record.currentToken(), QStringLiteral("made-up-token")) << "an empty text never clears the token";
    record.setUserName(QStringLiteral("reader"));
    record.setUserName(QString());
    EXPECT_TRUE(record.userName().isEmpty()) << "the user name may be cleared";
    record.setRefreshToken(QStringLiteral("made-up-refresh"));
    record.setCurrentTokenScope(QStringLiteral("files"));
    record.setUsedCode(QStringLiteral("made-up-code"));
    record.setPassword(QStringLiteral("made-up-password"));

    const Dictionary untouched = Dictionary::create();
    record.setCurrentTokenTTL(42);
    record.deserialize(untouched);
    EXPECT_EQ(record.currentTokenTTL(), 42);
    // Without an access_token entry the dictionary does not touch the token already held.
    Dictionary noToken = Dictionary::create();
    noToken.setValue(QStringLiteral("expires_in"), qint64(99));
    record.deserialize(noToken);
    EXPECT_EQ(record.currentToken(), QStringLiteral("made-up-token"));

    // A reset clears the token, its type and its lifetime. The refresh token, scope, used code,
    // password and client secret stay.
    record.resetToken();
    EXPECT_FALSE(record.isAuthenticated());
    EXPECT_TRUE(record.currentTokenType().isEmpty());
    EXPECT_EQ(record.currentTokenTTL(), 0);
    EXPECT_EQ(record.refreshToken(), QStringLiteral("made-up-refresh"));
    EXPECT_EQ(record.currentTokenScope(), QStringLiteral("files"));
    EXPECT_EQ(record.usedCode(), QStringLiteral("made-up-code"));
    EXPECT_EQ(record.password(), QStringLiteral("made-up-password"));
    EXPECT_EQ(record.clientSecret(), QStringLiteral("made-up-secret"));

    const auto copy = std::dynamic_pointer_cast<ZNTOAuth2>(record.clone());
    ASSERT_TRUE(copy);
    // The key stays in the dictionary after a reset, so its presence says nothing about whether
    // there is a token; test the token's text instead.
    EXPECT_TRUE(copy->data().hasKey(QStringLiteral("access_token")));
    EXPECT_FALSE(copy->isAuthenticated());
    copy->setCurrentToken(QStringLiteral("made-up-new"));
    EXPECT_TRUE(record.currentToken().isEmpty()) << "a copy is independent";

    EXPECT_EQ(record.objectDescription(), QStringLiteral("client_id=made-up-id;client_secret=***"));
    EXPECT_FALSE(copy->objectDescription().contains(QStringLiteral("made-up-new")));
}
