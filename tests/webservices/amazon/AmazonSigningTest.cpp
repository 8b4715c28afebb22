// The product-advertising session's credentials, markets and request
// signing, without a network: the published signing example, canonical
// query strings, the byte order of their entries, signatures and the
// endpoint prefix.
#include "AmazonTestSupport.h"

#include "base/AppBaseTestSupport.h"
#include "webservices/core/ZNTWSKeyAuth.h"

#include <QRegularExpression>

using namespace ZNTAWSLib;
using methodTypes = ZNTAWSSession::methodTypes;

namespace {

const QDateTime kMarch4 = QDateTime(QDate(2017, 3, 4), QTime(5, 6, 7), Qt::UTC);

QList<Pair> publishedExamplePairs(const ZNTAWSSession& session)
{
    QList<Pair> pairs = ZNTAWSSession::requiredQueryParams(&session, QStringLiteral("ItemLookup"));
    pairs << Pair(QStringLiteral("Version"), QStringLiteral("2013-08-01")) << Pair(QStringLiteral("ItemId"), QStringLiteral("0679722769"))
          << Pair(QStringLiteral("ResponseGroup"), QStringLiteral("Images,ItemAttributes,Offers,Reviews"))
          << Pair(QStringLiteral("Timestamp"), QStringLiteral("2014-08-18T12:00:00Z"));
    return pairs;
}

// The signature of "method\nhost\n/onca/xml\ncanonical" under secret, made here.
QString expectedSignature(const QByteArray& method, const QByteArray& host, const QString& canonical, const QByteArray& secret)
{
    const QByteArray toSign = method + '\n' + host + "\n/onca/xml\n" + canonical.toUtf8();
    return QString::fromLatin1(
        QUrl::toPercentEncoding(QString::fromLatin1(QMessageAuthenticationCode::hash(toSign, secret, QCryptographicHash::Sha256).toBase64())));
}

} // namespace

TEST(AmazonSigning, ThePublishedExampleSignsAsPublished)
{
    const auto session = exampleSession();
    const QString canonical = ZNTAWSSession::createCanonicalString(publishedExamplePairs(*session));
    EXPECT_EQ(canonical, QStringLiteral("AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE&AssociateTag=mytag-20&ItemId=0679722769&Operation=ItemLookup"
                                        "&ResponseGroup=Images%2CItemAttributes%2COffers%2CReviews&Service=AWSECommerceService"
                                        "&Timestamp=2014-08-18T12%3A00%3A00Z&Version=2013-08-01"));
    EXPECT_EQ(ZNTAWSSession::createSignature(methodTypes::GET, canonical, session.get()),
              QStringLiteral("j7bZM0LXZ9eXeZruTqWm2DIvDYVUU3wxPPpp%2BiXxzQc%3D"));
    EXPECT_EQ(ZNTAWSSession::createGetCommandURL(session.get()), QStringLiteral("webservices.amazon.com/onca/xml?"));
    EXPECT_EQ(ZNTAWSSession::signedRequestUrl(session.get(), publishedExamplePairs(*session)),
              QStringLiteral("webservices.amazon.com/onca/xml?") + canonical + QStringLiteral("&Signature=j7bZM0LXZ9eXeZruTqWm2DIvDYVUU3wxPPpp%2BiXxzQc%3D"));
}

TEST(AmazonSigning, MethodTypesChooseTheFirstLine)
{
    const auto session = exampleSession();
    const QString canonical = ZNTAWSSession::createCanonicalString(publishedExamplePairs(*session));
    const QString get = ZNTAWSSession::createSignature(methodTypes::GET, canonical, session.get());
    struct Row {
        const char* why;
        qint64 method;
        QByteArray word;
    };
    const Row rows[] = {
        {"2 signs POST", 2, "POST"}, {"1 signs GET", 1, "GET"},  {"3 signs GET", 3, "GET"},
        {"4 signs GET", 4, "GET"},   {"0 signs GET", 0, "GET"},  {"99 signs GET", 99, "GET"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString signature = ZNTAWSSession::createSignature(methodTypes(r.method), canonical, session.get());
        EXPECT_EQ(signature, expectedSignature(r.word, "webservices.amazon.com", canonical, kExampleSecret));
        EXPECT_EQ(signature == get, r.word == "GET");
    }
}

TEST(AmazonSigning, SignaturesAreEncodedBase64OfTheDigestOrEmpty)
{
    const auto session = exampleSession();
    const auto unauthenticated = std::make_shared<ZNTAWSSession>(QString(), QStringLiteral("AKID"), QStringLiteral("h.^0"));
    const auto withoutId = std::make_shared<ZNTAWSSession>(QStringLiteral("secret"), QString(), QStringLiteral("h.^0"));
    EXPECT_EQ(ZNTAWSSession::createSignature(methodTypes::GET, QString(), session.get()), QString()) << "no query";
    EXPECT_EQ(ZNTAWSSession::createSignature(methodTypes::GET, QStringLiteral("A=1"), nullptr), QString()) << "no session";
    EXPECT_EQ(ZNTAWSSession::createSignature(methodTypes::GET, QStringLiteral("A=1"), unauthenticated.get()), QString()) << "no secret";
    EXPECT_EQ(ZNTAWSSession::createSignature(methodTypes::GET, QStringLiteral("A=1"), withoutId.get()), QString()) << "no access key id";
    EXPECT_EQ(ZNTAWSSession::createGetCommandURL(unauthenticated.get()), QString());
    EXPECT_EQ(ZNTAWSSession::createGetCommandURL(nullptr), QString());
    EXPECT_EQ(ZNTAWSSession::signedRequestUrl(unauthenticated.get(), {Pair(QStringLiteral("A"), 1)}), QString());

    // Many queries: each signature is 44 Base64 characters ending in "=", on one line.
    for (int i = 0; i < 50; ++i) {
        const QString signature = ZNTAWSSession::createSignature(methodTypes::GET, QStringLiteral("A=%1").arg(i), session.get());
        const QByteArray base64 = QByteArray::fromPercentEncoding(signature.toLatin1());
        ASSERT_EQ(base64.size(), 44) << signature.toStdString();
        EXPECT_TRUE(base64.endsWith('='));
        EXPECT_FALSE(signature.contains(QLatin1Char('\n')) || signature.contains(QLatin1Char('+')) || signature.contains(QLatin1Char('/')));
    }
}

TEST(AmazonSigning, CanonicalStrings)
{
    const auto p = [](const char* name, const QVariant& value) { return Pair(QString::fromUtf8(name), value); };
    struct Row {
        const char* why;
        QList<Pair> pairs;
        const char* canonical;
    };
    const Row rows[] = {
        {"an empty list: the Timestamp alone, in its form", {}, "Timestamp=2017-03-04T05%3A06%3A07Z"},
        {"no Timestamp given: now's is added and sorted in", {p("Version", "2013-08-01"), p("AWSAccessKeyId", "AK")},
         "AWSAccessKeyId=AK&Timestamp=2017-03-04T05%3A06%3A07Z&Version=2013-08-01"},
        {"a given Timestamp is kept, encoded, not doubled", {p("Timestamp", "2014-08-18T12:00:00Z"), p("A", "1")},
         "A=1&Timestamp=2014-08-18T12%3A00%3A00Z"},
        {"a Timestamp in lower case counts as one", {p("timestamp", "t"), p("A", "1")}, "A=1&timestamp=t"},
        {"a Timestamp in upper case counts as one", {p("TIMESTAMP", "t")}, "TIMESTAMP=t"},
        {"blanks, ':', ',', '/' and '+' escaped", {p("Power", "author:Jane Doe,a/b+c"), p("Timestamp", "t")},
         "Power=author%3AJane%20Doe%2Ca%2Fb%2Bc&Timestamp=t"},
        {"escapes escaped again", {p("Keywords", "50%25 off"), p("Timestamp", "t")}, "Keywords=50%2525%20off&Timestamp=t"},
        {"UTF-8 bytes escaped in upper-case hex", {p("Title", "é~-_."), p("Timestamp", "t")}, "Timestamp=t&Title=%C3%A9~-_."},
        {"a name is copied unescaped", {p("Odd:Name", "v"), p("Timestamp", "t")}, "Odd:Name=v&Timestamp=t"},
        {"an integer gives its digits", {p("ItemPage", 1), p("Timestamp", "t")}, "ItemPage=1&Timestamp=t"},
        {"AWSAccessKeyId before AssociateTag", {p("AssociateTag", "x"), p("AWSAccessKeyId", "y"), p("Timestamp", "t")},
         "AWSAccessKeyId=y&AssociateTag=x&Timestamp=t"},
        {"SearchIndex before Service", {p("Service", "s"), p("SearchIndex", "Books"), p("Timestamp", "t")},
         "SearchIndex=Books&Service=s&Timestamp=t"},
        {"ItemId before ItemPage", {p("ItemPage", 2), p("ItemId", "0679722769"), p("Timestamp", "t")},
         "ItemId=0679722769&ItemPage=2&Timestamp=t"},
        {"digits before '=', '=' before letters, upper before lower case",
         {p("a", "3"), p("Ab", "1"), p("A", "2"), p("A1", "4"), p("Timestamp", "t")}, "A1=4&A=2&Ab=1&Timestamp=t&a=3"},
        {"a text before the texts it begins, whatever the order given",
         {p("Item", "12"), p("Item", "1"), p("Item", "123"), p("Timestamp", "t")}, "Item=1&Item=12&Item=123&Timestamp=t"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(ZNTAWSSession::canonicalStringAt(r.pairs, kMarch4), QString::fromUtf8(r.canonical));
    }
}

TEST(AmazonSigning, TheListFormIsTheArrayForm)
{
    const Pair b(QStringLiteral("B"), 2);
    const Pair stamp(QStringLiteral("Timestamp"), QStringLiteral("t"));
    const Pair a(QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_EQ(ZNTAWSSession::createCanonicalString(b, stamp, a), QStringLiteral("A=1&B=2&Timestamp=t"));
    EXPECT_EQ(ZNTAWSSession::createCanonicalString(stamp), QStringLiteral("Timestamp=t"));
}

TEST(AmazonSigning, TheAddedTimestampIsNowInUtc)
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1000);
    const QString canonical = ZNTAWSSession::createCanonicalString(QList<Pair>{});
    const QDateTime after = QDateTime::currentDateTimeUtc();
    const QRegularExpressionMatch stamp =
        QRegularExpression(QStringLiteral("^Timestamp=([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2})%3A([0-9]{2})%3A([0-9]{2})Z$")).match(canonical);
    ASSERT_TRUE(stamp.hasMatch()) << canonical.toStdString();
    const QDateTime at = QDateTime::fromString(stamp.captured(1) + QLatin1Char(':') + stamp.captured(2) + QLatin1Char(':') + stamp.captured(3)
                                                   + QLatin1Char('Z'),
                                               Qt::ISODate);
    EXPECT_GE(at, before);
    EXPECT_LE(at, after);
}

TEST(AmazonSigning, EntryOrder)
{
    struct Row {
        const char* why;
        const char* a;
        const char* b;
        qint64 order;
    };
    const Row rows[] = {
        {"the same text", "ItemPage=1", "ItemPage=1", 0},
        {"a text before one it begins", "Item=1", "Item=12", -1},
        {"a longer text after its beginning", "Item=12", "Item=1", 1},
        {"upper case before lower case", "B=1", "a=1", -1},
        {"digits before '='", "A1=1", "A=1", -1},
        {"bytes compared as unsigned", "\xC3\xA9", "z", 1},
        {"the empty text first", "", "A", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(ZNTAWSSession::pp_sortRequestElements(QString::fromUtf8(r.a), QString::fromUtf8(r.b)), r.order);
    }
}

TEST(AmazonSigning, RequiredQueryParams)
{
    const auto session = exampleSession();
    const QList<Pair> pairs = ZNTAWSSession::requiredQueryParams(session.get(), QStringLiteral("ItemSearch"));
    QStringList written;
    for (const Pair& pair : pairs)
        written.append(pair.left.toString() + QLatin1Char('=') + pair.right.toString());
    EXPECT_EQ(written, (QStringList{QStringLiteral("Service=AWSECommerceService"), QStringLiteral("AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE"),
                                    QStringLiteral("AssociateTag=mytag-20"), QStringLiteral("Operation=ItemSearch")}));

    const auto untagged = std::make_shared<ZNTAWSSession>(QStringLiteral("s"), QStringLiteral("id"), QStringLiteral("h.^0"));
    const QList<Pair> withoutTag = ZNTAWSSession::requiredQueryParams(untagged.get(), QStringLiteral("ItemSearch"));
    ASSERT_EQ(withoutTag.size(), 4) << "an empty tag is still sent";
    EXPECT_EQ(withoutTag.at(2).right.toString(), QString());

    const auto unauthenticated = std::make_shared<ZNTAWSSession>(QString(), QStringLiteral("id"), QStringLiteral("h.^0"));
    EXPECT_TRUE(ZNTAWSSession::requiredQueryParams(nullptr, QStringLiteral("ItemSearch")).isEmpty());
    EXPECT_TRUE(ZNTAWSSession::requiredQueryParams(unauthenticated.get(), QStringLiteral("ItemSearch")).isEmpty());
    EXPECT_TRUE(ZNTAWSSession::requiredQueryParams(session.get(), QString()).isEmpty());
}

TEST(AmazonSigning, MarketsAndTheirEndpoints)
{
    struct Row {
        const char* code;
        const char* domain;
    };
    const Row rows[] = {
        {"uk", "co.uk"}, {"JP", "co.jp"}, {"jp", "co.jp"}, {"de", "de"},   {"DE", "de"},   {"it", "it"},   {"ca", "ca"},
        {"fr", "fr"},    {"cn", "cn"},    {"in", "in"},    {"es", "es"},   {"mx", "com.mx"}, {"Mx", "com.mx"},
        {"xx", "com"},   {"", "com"},     {"com", "com"},  {"co.uk", "com"}, {"br", "com"},
    };
    const auto session = exampleSession();
    EXPECT_EQ(std::make_shared<ZNTAWSSession>(QStringLiteral("s"), QStringLiteral("id"), QStringLiteral("h.^0"))->marketLocale(),
              QStringLiteral("com"))
        << "a new session's market";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        session->setMarketLocale(QStringLiteral("it")); // each row starts elsewhere
        session->setMarketLocale(QString::fromLatin1(r.code));
        EXPECT_EQ(session->marketLocale(), QString::fromLatin1(r.domain));
        EXPECT_EQ(ZNTAWSSession::createGetCommandURL(session.get()),
                  QStringLiteral("webservices.amazon.") + QString::fromLatin1(r.domain) + QStringLiteral("/onca/xml?"));
    }
}

TEST(AmazonSigning, TheHostTemplateLosesItsScheme)
{
    struct Row {
        const char* why;
        const char* hostTemplate;
        const char* prefix;
    };
    const Row rows[] = {
        {"as shipped", "https://webservices.amazon.^0", "webservices.amazon.co.uk/onca/xml?"},
        {"without a scheme", "webservices.amazon.^0", "webservices.amazon.co.uk/onca/xml?"},
        {"plain http", "http://webservices.amazon.^0/", "webservices.amazon.co.uk/onca/xml?"},
        {"a stand-in without \"^0\"", "127.0.0.1:8443", "127.0.0.1:8443/onca/xml?"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTAWSSession session(QStringLiteral("s"), QStringLiteral("id"), QString::fromLatin1(r.hostTemplate));
        session.setMarketLocale(QStringLiteral("uk"));
        EXPECT_EQ(ZNTAWSSession::createGetCommandURL(&session), QString::fromLatin1(r.prefix));
    }
}

TEST(AmazonSigning, AnEmptyAssociateTagKeepsTheOldOne)
{
    const auto session = exampleSession();
    session->setAssociatedTag(QString());
    EXPECT_EQ(session->associatedTag(), QString::fromLatin1(kExampleTag));
    session->setAssociatedTag(QStringLiteral("other-21"));
    EXPECT_EQ(session->associatedTag(), QStringLiteral("other-21"));
}

TEST(AmazonSigning, AuthenticatedAndValid)
{
    struct Row {
        const char* why;
        const char* secret;
        const char* accessKeyId;
        const char* tag;
        bool authenticated;
        bool valid;
    };
    const Row rows[] = {
        {"everything", "secret", "AKID", "tag-20", true, true},
        {"no associate tag: authenticated, not valid", "secret", "AKID", "", true, false},
        {"no secret", "", "AKID", "tag-20", false, false},
        {"no access key id", "secret", "", "tag-20", false, false},
        {"nothing", "", "", "", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTAWSSession session(QString::fromLatin1(r.secret), QString::fromLatin1(r.accessKeyId), QStringLiteral("h.^0"));
        session.setAssociatedTag(QString::fromLatin1(r.tag));
        EXPECT_EQ(session.isAuthenticated(), r.authenticated);
        EXPECT_EQ(session.isValid(), r.valid);
    }
}

TEST(AmazonSigning, TheSessionKeepsACopyOfTheCredential)
{
    const FreshHome home; // the shipped host template: "https://webservices.amazon.^0"
    ZNTWebServicesCoreLib::ZNTWSKeyAuth credential(QString::fromLatin1(kExampleSecret));
    ZNTAWSSession session(credential, QString::fromLatin1(kExampleAccessKeyId));
    credential.setClientSecretKey(QStringLiteral("changed afterwards"));
    const QString canonical = QStringLiteral("A=1&Timestamp=t");
    EXPECT_EQ(ZNTAWSSession::createSignature(methodTypes::GET, canonical, &session),
              expectedSignature("GET", "webservices.amazon.com", canonical, kExampleSecret));
    EXPECT_EQ(session.availableFormats(), QStringList{QStringLiteral("xml")});
    EXPECT_EQ(session.dataFormat(), QStringLiteral("xml"));
    EXPECT_FALSE(session.objectDescription().contains(QString::fromLatin1(kExampleSecret)));
}
