/*
 * Checks small text helpers (unique ids, byte sizes, number patterns, mail addresses, language
 * tags) against tables of inputs and exact results. What depends on the clock or on random draws
 * is checked by form and range, and the id's layout is checked apart from both through a seam that
 * takes the date and draws as arguments. The tests are independent of each other except for the
 * process-wide default QLocale, which one of them changes and puts back. A row's `why` goes into
 * the trace, so a failure names its case.
 */
#include "core/SystemBridges.h"
#include "core/TextUtilities.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <cmath>

using namespace ZNTCoreLib;

TEST(CreateUID, HasTheStoredForm)
{
    // The clock may pass to the next second during the call. Reading it on both sides gives the
    // two stamps that are right, and either is accepted.
    const QDateTime before = QDateTime::currentDateTime();
    const QString uid = zntCreateUID();
    const QDateTime after = QDateTime::currentDateTime();
    // The groups are the year, the ten digits from month to second, and the two draws. The anchors
    // refuse any text around them.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})(\\d{10})\\.(\\d{6})\\.(\\d{6})$"));
    const QRegularExpressionMatch m = form.match(uid);
    ASSERT_TRUE(m.hasMatch()) << uid.toStdString();
    // 14 digits of date and time, two dots and two draws of six digits make 28.
    EXPECT_EQ(uid.size(), 28);
    const QString stamp = m.captured(1) + m.captured(2);
    EXPECT_TRUE(stamp == before.toString(QStringLiteral("yyyyMMddHHmmss"))
                || stamp == after.toString(QStringLiteral("yyyyMMddHHmmss")));
}

TEST(CreateUID, FormatsItsParts)
{
    // The draws are padded to six digits, so 1 becomes "000001", but the year is not padded: 987
    // keeps three digits and that id is one character shorter than today's.
    struct Row { const char* why; QDateTime when; quint32 first; quint32 second; const char* expected; };
    const Row rows[] = {
        {"two digits each, six-digit draws", QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)), 1, 100000,
         "20240203090507.000001.100000"},
        {"late in the day", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), 4211, 99871,
         "19991231235959.004211.099871"},
        {"year without leading zeros", QDateTime(QDate(987, 1, 1), QTime(0, 0, 0)), 5, 6,
         "9870101000000.000005.000006"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(testOnlyFormatUID(r.when, r.first, r.second), QString::fromUtf8(r.expected));
    }
}

TEST(CreateUID, DrawsIndependentlyWithinOneSecond)
{
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString uid = zntCreateUID();
        const QStringList parts = uid.split(QLatin1Char('.'));
        ASSERT_EQ(parts.size(), 3);
        // The first part is the time stamp and is skipped. toInt() returns 0 for text that is no
        // number, which the lower bound of 1 also catches.
        for (const QString& part : parts.mid(1)) {
            const int n = part.toInt();
            EXPECT_GE(n, 1) << uid.toStdString();
            EXPECT_LE(n, 100000) << uid.toStdString();
        }
        seen.insert(uid);
    }
    // 2000 ids form about two million pairs, against ten thousand million combinations of two
    // independent draws, so a repeat is very unlikely. If the second draw followed from the first,
    // there would be only 100,000 combinations and about 20 repeats within one second.
    EXPECT_EQ(seen.size(), 2000); // no two alike, even within one second
}

TEST(BytesLengthToString, PicksTheUnitByPowersOf1024)
{
    const double k = 1024.0;
    struct Row { const char* why; double bytes; const char* expected; };
    // The unit is picked from the exact value and the rounding comes after. One byte less than a
    // MB is 1023.999 kB, which is still kB and prints as "1024.00 kB", not "1.00 MB".
    const Row rows[] = {
        {"zero", 0, "0.00 bytes"},
        {"negative stays in bytes", -5, "-5.00 bytes"},
        {"below one", 0.5, "0.50 bytes"},
        {"plain bytes", 500, "500.00 bytes"},
        {"just below a kB", 1023, "1023.00 bytes"},
        {"exactly a kB", 1024, "1.00 kB"},
        {"a kB and a half", 1536, "1.50 kB"},
        {"rounded to two decimals", 1234567, "1.18 MB"},
        {"unit chosen before rounding", k * k - 1, "1024.00 kB"},
        {"exactly a MB", k * k, "1.00 MB"},
        {"GB", 2.5 * k * k * k, "2.50 GB"},
        {"TB", k * k * k * k, "1.00 TB"},
        {"TB is the last unit", std::pow(k, 5), "1024.00 TB"},
        {"no grouping", std::pow(k, 6), "1048576.00 TB"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(zntBytesLengthToString(r.bytes), QString::fromUtf8(r.expected));
    }
}

TEST(BytesLengthToString, IgnoresTheUserLocale)
{
    // A default-constructed QLocale is a copy of the current default, kept so that it can be put
    // back.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = zntBytesLengthToString(1536);
    // Restored before the check, so the German default does not reach other tests whatever the
    // outcome.
    QLocale::setDefault(saved);
    EXPECT_EQ(text, QStringLiteral("1.50 kB"));
}

TEST(FormatNumber, FollowsThePattern)
{
    struct Row { const char* why; const char* pattern; double value; const char* expected; };
    // The double nearest to 2.675 lies slightly below it, so rounding the stored value would give
    // 2.67; the rule goes by the digits as written and gives 2.68. Halves go away from zero, 0.25
    // to ".3" and -0.25 to "-0.3", and a result of zero loses its minus sign.
    const Row rows[] = {
        {"no integer zero: no integer digit", "####.00", 0.99, ".99"},
        {"escaped literals after the number", "####.00 \\U\\S\\D", 3.99, "3.99 USD"},
        {"# decimals only when there", "#.#0", 3.5, "3.5"},
        {"a leading 0 keeps one integer digit", "0#######.##", 0.99, "0.99"},
        {"minimum decimals", "#.00", 3, "3.00"},
        {"no decimal shown: no separator", "#.##", 3, "3"},
        {"the integer part is whole", "#.##", 123456.789, "123456.79"},
        {"minimum integer digits", "000.0", 7.25, "007.3"},
        {"half away from zero", "#.#", 0.25, ".3"},
        {"half away from zero, negative", "0.#", -0.25, "-0.3"},
        {"rounded as written, not as stored", "#.##", 2.675, "2.68"},
        {"a carry into the integer", "#.#", 9.96, "10"},
        {"a carry into a new digit", "0.00", 99.999, "100.00"},
        {"a negative number", "#.00", -1.5, "-1.50"},
        {"rounds to zero: no sign", "#.#", -0.01, "0"},
        {"zero with nothing to show", "#.##", 0, "0"},
        {"no grouping", "#,###.##", 1234567, "1234567"},
        {"literals before the number", "$#.00", 5, "$5.00"},
        {"an escaped pattern character", "#.0 \\#", 2, "2.0 #"},
        {"no decimals at all", "#", 2.5, "3"},
        {"large numbers", "#", 1e20, "100000000000000000000"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(zntFormatNumber(r.value, QString::fromUtf8(r.pattern), QLocale::c()), QString::fromUtf8(r.expected));
    }
}

TEST(FormatNumber, WritesTheLocalesDecimalSeparator)
{
    EXPECT_EQ(zntFormatNumber(1234.5, QStringLiteral("#.00"), QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("1234,50"));
    EXPECT_EQ(zntFormatNumber(1234.5, QStringLiteral("#.00"), QLocale::c()), QStringLiteral("1234.50"));
}

TEST(MaxInteger, IsTheLargestSigned64BitValue)
{
    // Evaluated by the compiler, so the function must stay constexpr and a wrong value stops the
    // build.
    static_assert(zntMaxInteger() == 9223372036854775807LL);
    EXPECT_EQ(zntMaxInteger(), qint64(0x7FFFFFFFFFFFFFFFLL));
}

TEST(TesselTextToString, KeepsEveryCharacter)
{
    // U+1D11E takes two UTF-16 units but is one character of four UTF-8 bytes, so the pair has to
    // be converted together; taken singly, each half would be a lone surrogate.
    const QString text = QStringLiteral("Zoë, 東京, \U0001D11E, tab\tend");
    EXPECT_EQ(zntTesselTextToString(text), text);
    EXPECT_EQ(zntTesselTextToString(QString()), QString());
    // A lone surrogate has no UTF-8 form.
    EXPECT_EQ(zntTesselTextToString(QStringLiteral("a") + QChar(0xD800)), QStringLiteral("a?"));
}

TEST(MailAddressCheck, AcceptsOnlyAWholeAddress)
{
    struct Row { const char* why; QString text; bool expected; };
    // The refused rows with text around an address catch a check that only searches for one inside
    // the text. The row with a trailing line end catches a pattern closed by `$`, which also
    // matches just before a last line end.
    const Row rows[] = {
        {"simple", "a@b.co", true},
        {"capitals anywhere", "John.Doe@Example.COM", true},
        {"plus and subdomains", "first.last+tag@mail.example.org", true},
        {"all atom characters", "!#$%&'*+/=?^_`{|}~-@example.com", true},
        {"quoted local part with an escape", "\"quoted\\ name\"@example.com", true},
        {"address literal", "user@[192.168.0.1]", true},
        {"hyphen inside a label", "a@my-host.example", true},
        {"empty", "", false},
        {"no at sign", "plainaddress", false},
        {"single label domain", "a@localhost", false},
        {"no local part", "@example.com", false},
        {"empty label", "a@.example.com", false},
        {"label starting with a hyphen", "a@-example.com", false},
        {"two dots in the local part", "a..b@example.com", false},
        {"octet over 255", "user@[256.1.1.1]", false},
        {"blank in the local part", "a b@example.com", false},
        {"words around an address", "Mail me at a@b.com please", false},
        {"leading blank", " a@b.com", false},
        {"trailing blank", "a@b.com ", false},
        {"trailing line end", "a@b.com\n", false},
        {"two addresses", "a@b.com,c@d.com", false},
        {"shell text after it", "a@b.com; rm -rf ~", false},
        {"option-like text", "-oProxyCommand=x@b.com x", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(zntMailAddressCheck(r.text), r.expected) << r.text.toStdString();
    }
}

TEST(SystemLanguage, IsTheFirstPreferredLanguageAsATag)
{
    const QString language = OSSystemLanguage();
    EXPECT_EQ(language, uiLanguageOf(QLocale::system()));
    EXPECT_FALSE(language.contains(QLatin1Char('_'))) << "a BCP 47 tag uses hyphens";
    EXPECT_NE(language, QStringLiteral("C")) << "a locale's name, no language";
    // The C locale (a bare start, LANG=C) speaks English.
    EXPECT_EQ(uiLanguageOf(QLocale::c()), QStringLiteral("en"));
    for (const QLocale& other : {QLocale(QStringLiteral("de_DE")), QLocale(QLocale::French)}) {
        SCOPED_TRACE(other.name().toStdString());
        // value(0) gives an empty string for an empty list instead of failing on the index.
        EXPECT_EQ(uiLanguageOf(other), other.uiLanguages().value(0)) << "any other: its first";
    }
}
