// The product-advertising session against a stand-in service on 127.0.0.1
// over TLS, its host template "127.0.0.1:<port>" from the settings: the
// stand-in checks every signature as the service would, with the Host it
// sees and the test's secret, and refuses a bad one with the service's
// error document. What reaches the wire, what comes back, and the statuses.
#include "AmazonTestSupport.h"

#include "base/AppBaseTestSupport.h"
#include "core/Variant.h"
#include "ebook/metadata/ZNTDublinCoreSet.h"
#include "http/Fetcher.h"
#include "support/StandInServer.h"
#include "webservices/core/SessionTestSupport.h"

#include <QMap>
#include <QMutex>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <thread>

using namespace ZNTAWSLib;
using ZNTDublinCoreLib::ZNTDublinCoreSet;
using Answer = StandInServer::Answer;
using Kind = ZNTAWSSession::awsIdentifierTypes;

namespace {

const QByteArray kSecret = "tEsT/s3cr3t/KeY0123456789abcdefghijKLMN";
const QString kAccessKeyId = QStringLiteral("AKIDTESTSTANDIN00001");
const QString kTag = QStringLiteral("folvane-21");

Answer xmlAnswer(const QByteArray& body, int status = 200)
{
    Answer answer = Answer::ok(body, "text/xml;charset=UTF-8");
    answer.status = status;
    return answer;
}

QList<Pair> pairs(std::initializer_list<std::pair<const char*, QVariant>> entries)
{
    QList<Pair> out;
    for (const auto& [name, value] : entries)
        out.append(Pair(QString::fromLatin1(name), value));
    return out;
}

std::shared_ptr<ZNTDublinCoreSet> setOf(std::initializer_list<std::pair<const char*, QStringList>> elements)
{
    auto set = std::make_shared<ZNTDublinCoreSet>();
    for (const auto& [key, values] : elements)
        set->setValueForKey(QString::fromLatin1(key), values);
    return set;
}

class AmazonSession : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sFolder = new QTemporaryDir;
        if (QSslSocket::supportsSsl())
            sPem = makeTestCertificate(sFolder->path(), QStringLiteral("stand-in"));
    }
    static void TearDownTestSuite()
    {
        delete sFolder;
        sFolder = nullptr;
    }

    void SetUp() override
    {
        if (sPem.isEmpty())
            GTEST_SKIP() << "no TLS backend or no openssl tool to make the stand-in's certificate";
        mServer = std::make_unique<StandInServer>(sPem, QStringLiteral("stand-in"));
        ASSERT_TRUE(mServer->isListening());
        HTTP::Fetcher::testOnlyTrustCertificates(QSslCertificate::fromPath(sPem));
        mServer->handler([this](const StandInServer::Request& request) { return answerFor(request); });
        answer(QStringLiteral("ItemSearch"), xmlAnswer(answerFile(QStringLiteral("item_search_ten_items.xml"))));
        answer(QStringLiteral("ItemLookup"), xmlAnswer(answerFile(QStringLiteral("item_lookup.xml"))));
        useSettings(QStringLiteral("127.0.0.1:%1").arg(mServer->port()), QString::fromLatin1(kSecret), kAccessKeyId);
    }
    void TearDown() override { HTTP::Fetcher::testOnlyTrustCertificates({}); }

    // The service's settings as a user writes them: the stand-in as its host.
    void useSettings(const QString& host, const QString& secret, const QString& accessKeyId)
    {
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>amazon</key><dict><key>base</key><string>" + host.toUtf8() + "</string><key>secretkey</key><string>"
                        + secret.toUtf8() + "</string><key>accesskeyid</key><string>" + accessKeyId.toUtf8()
                        + "</string><key>associatetag</key><string>" + kTag.toUtf8()
                        + "</string><key>market</key><string>de</string></dict></dict>"));
    }
    std::shared_ptr<ZNTAWSSession> session() const { return ZNTAWSSession::createFromSettings(); }

    // What the stand-in answers an operation with, once its signature holds.
    void answer(const QString& operation, const Answer& answer)
    {
        QMutexLocker lock(&mMutex);
        mAnswers.insert(operation, answer);
    }
    std::optional<Answer> answerFor(const StandInServer::Request& request)
    {
        if (const auto fault = signatureFault(request.target, request.header("Host"), kSecret)) {
            QMutexLocker lock(&mMutex);
            mFaults.append(*fault);
            return xmlAnswer(answerFile(QStringLiteral("error_signature_mismatch.xml")), 403);
        }
        QMutexLocker lock(&mMutex);
        return mAnswers.value(valueOf(request.target, QStringLiteral("Operation")), Answer::withStatus(400));
    }
    QStringList faults() const
    {
        QMutexLocker lock(&mMutex);
        return mFaults;
    }
    QList<QByteArray> targets() const { return mServer->targets(); }
    QByteArray lastTarget() const { return targets().isEmpty() ? QByteArray() : targets().last(); }

    static QTemporaryDir* sFolder;
    static QString sPem;
    FreshHome mHome;
    std::unique_ptr<StandInServer> mServer;
    mutable QMutex mMutex;
    QMap<QString, Answer> mAnswers; // guarded by mMutex
    QStringList mFaults;            // guarded by mMutex
};

QTemporaryDir* AmazonSession::sFolder = nullptr;
QString AmazonSession::sPem;

} // namespace

TEST_F(AmazonSession, ALookUpByIsbnOnTheWire)
{
    const auto s = session();
    const auto item = onWorker([&] { return s->getItem(QStringLiteral("978-0-00-000000-2"), 10, Kind::ISBN); });
    ASSERT_TRUE(item) << "status " << s->error();
    EXPECT_EQ(item->uid(), QStringLiteral("0000000002"));
    EXPECT_EQ(s->error(), 200);
    EXPECT_TRUE(faults().isEmpty()) << faults().join(QLatin1Char(',')).toStdString();
    ASSERT_EQ(targets().size(), 1);
    const QByteArray target = lastTarget();
    EXPECT_TRUE(target.contains("&IdType=ISBN&ItemId=978-0-00-000000-2&")) << target.constData();
    EXPECT_EQ(namesOf(target), (QStringList{QStringLiteral("AWSAccessKeyId"), QStringLiteral("AssociateTag"), QStringLiteral("IdType"),
                                            QStringLiteral("ItemId"), QStringLiteral("Operation"), QStringLiteral("ResponseGroup"),
                                            QStringLiteral("SearchIndex"), QStringLiteral("Service"), QStringLiteral("Timestamp"),
                                            QStringLiteral("Version"), QStringLiteral("Signature")}));
    EXPECT_EQ(valueOf(target, QStringLiteral("SearchIndex")), QStringLiteral("Books"));
    EXPECT_EQ(valueOf(target, QStringLiteral("AWSAccessKeyId")), kAccessKeyId);
    EXPECT_EQ(valueOf(target, QStringLiteral("AssociateTag")), kTag);
    EXPECT_EQ(valueOf(target, QStringLiteral("Version")), QStringLiteral("2013-08-01"));
    EXPECT_FALSE(target.contains(kSecret) || target.contains(QUrl::toPercentEncoding(QString::fromLatin1(kSecret)))) << "the secret stays home";

    // The last query is the unsigned canonical query sent; the answer's page keeps it.
    const QString query = QString::fromUtf8(queryOf(target));
    EXPECT_EQ(s->lastQueryUsed(), query.left(query.indexOf(QStringLiteral("&Signature="))));
    EXPECT_EQ(valueOf(s->lastQueryUsed().toUtf8().prepend('?'), QStringLiteral("Operation")), QStringLiteral("ItemLookup"));
    const auto page = variantObject<ZNTAWSQueryResults>(s->requestResults());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->usedQuery(), s->lastQueryUsed());
}

TEST_F(AmazonSession, LookUpKinds)
{
    struct Row {
        const char* why;
        qint64 kind;
        const char* idType;
        const char* searchIndex;
    };
    const Row rows[] = {
        {"EAN in Books", 5, "EAN", "Books"},          {"UPC in All", 3, "UPC", "All"},
        {"SKU in All", 4, "SKU", "All"},              {"ASIN: neither", 1, "<absent>", "<absent>"},
        {"0 is an ASIN", 0, "<absent>", "<absent>"}, {"9 is an ASIN", 9, "<absent>", "<absent>"},
    };
    const auto s = session();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_TRUE(onWorker([&] { return s->getItem(QStringLiteral(" 12-34 "), 10, Kind(r.kind)); }));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("IdType")), QString::fromLatin1(r.idType));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("SearchIndex")), QString::fromLatin1(r.searchIndex));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("ItemId")), QStringLiteral(" 12-34 ")) << "sent as given";
    }
    EXPECT_TRUE(faults().isEmpty());
}

TEST_F(AmazonSession, ResponseGroupsOfTheLookUps)
{
    const auto s = session();
    const auto known = itemOf("<Item><ASIN>B0KNOWN</ASIN></Item>");
    struct Row {
        const char* why;
        std::function<ZNTAWSItemRef()> ask;
        const char* group;
        const char* itemId;
    };
    const Row rows[] = {
        {"getItem", [&] { return s->getItem(QStringLiteral("B1"), 10, Kind::ASIN); }, "Images,ItemAttributes,EditorialReview", "B1"},
        {"getItemImage", [&] { return s->getItemImage(QStringLiteral("B1"), 10, Kind::ASIN); }, "Images", "B1"},
        {"getItemOffers, the summary", [&] { return s->getItemOffers(QStringLiteral("B1"), 10, Kind::ASIN, true); }, "OfferSummary", "B1"},
        {"getItemOffers, the offers", [&] { return s->getItemOffers(QStringLiteral("B1"), 10, Kind::ASIN, false); }, "Offers", "B1"},
        {"getItem of an item: its ASIN", [&] { return s->getItem(known, 10); }, "Images,ItemAttributes,EditorialReview", "B0KNOWN"},
        {"getItemImage of an item", [&] { return s->getItemImage(known, 10); }, "Images", "B0KNOWN"},
        {"getItemOffers of an item passes the flag", [&] { return s->getItemOffers(known, 10, true); }, "OfferSummary", "B0KNOWN"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_TRUE(onWorker(r.ask));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("ResponseGroup")), QString::fromLatin1(r.group));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("ItemId")), QString::fromLatin1(r.itemId));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("IdType")), QStringLiteral("<absent>"));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("ItemPage")), QStringLiteral("<absent>"));
    }
    EXPECT_TRUE(lastTarget().contains("&ResponseGroup=OfferSummary&")) << "commas and all, escaped once";
    EXPECT_TRUE(targets().first().contains("&ResponseGroup=Images%2CItemAttributes%2CEditorialReview&"));
    EXPECT_TRUE(faults().isEmpty());

    // Nothing to look up: nothing sent, the last query as it was.
    const QString last = s->lastQueryUsed();
    const qsizetype sent = targets().size();
    EXPECT_FALSE(onWorker([&] { return s->getItem(QString(), 10, Kind::ISBN); }));
    EXPECT_FALSE(onWorker([&] { return s->getItemImage(ZNTAWSItemRef(), 10); }));
    EXPECT_FALSE(onWorker([&] { return s->getItemOffers(itemOf("<Item><Title>no ASIN</Title></Item>"), 10, false); }));
    EXPECT_EQ(targets().size(), sent);
    EXPECT_EQ(s->lastQueryUsed(), last);
}

TEST_F(AmazonSession, ALookUpGivesTheFirstItemOrNone)
{
    const auto s = session();
    answer(QStringLiteral("ItemLookup"), xmlAnswer(answerFile(QStringLiteral("item_search_ten_items.xml"))));
    const auto first = onWorker([&] { return s->getItem(QStringLiteral("B000004711"), 10, Kind::ASIN); });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->uid(), QStringLiteral("B000004711"));

    answer(QStringLiteral("ItemLookup"), xmlAnswer("<ItemLookupResponse><Items><Request><IsValid>True</IsValid></Request></Items></ItemLookupResponse>"));
    EXPECT_FALSE(onWorker([&] { return s->getItem(QStringLiteral("B000004711"), 10, Kind::ASIN); }));
    EXPECT_EQ(s->error(), 200) << "no item is an answer, not a failure";
}

TEST_F(AmazonSession, SearchPairsOnTheWire)
{
    struct Row {
        const char* why;
        QList<Pair> pairs;
        const char* itemPage;
    };
    const Row rows[] = {
        {"the first page added", pairs({{"SearchIndex", "Books"}, {"Power", "title:Salt"}}), "1"},
        {"a given page kept, last", pairs({{"SearchIndex", "Books"}, {"Power", "title:Salt"}, {"ItemPage", 3}}), "3"},
        {"a given page kept, first", pairs({{"ItemPage", "3"}, {"SearchIndex", "Books"}}), "3"},
    };
    const auto s = session();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto page = onWorker([&] { return s->search(r.pairs, 10); });
        ASSERT_TRUE(page) << "status " << s->error();
        EXPECT_EQ(page->items().size(), 10);
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("ItemPage")), QString::fromLatin1(r.itemPage));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("Operation")), QStringLiteral("ItemSearch"));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("Service")), QStringLiteral("AWSECommerceService"));
        EXPECT_EQ(namesOf(lastTarget()).last(), QStringLiteral("Signature"));
        EXPECT_EQ(page->usedQuery(), s->lastQueryUsed());
    }
    const auto lowerCase = onWorker([&] { return s->search(pairs({{"itempage", 2}, {"SearchIndex", "Books"}}), 10); });
    EXPECT_EQ(valuesOf(lastTarget(), QStringLiteral("itempage")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("ItemPage")), QStringLiteral("<absent>")) << "a page in any letter case counts";
    EXPECT_TRUE(faults().isEmpty()) << faults().join(QLatin1Char(',')).toStdString();

    const QString last = s->lastQueryUsed();
    const qsizetype sent = targets().size();
    EXPECT_FALSE(onWorker([&] { return s->search(QList<Pair>(), 10); }));
    EXPECT_EQ(targets().size(), sent) << "an empty list sends nothing";
    EXPECT_EQ(s->lastQueryUsed(), last);
}

TEST_F(AmazonSession, AnAsynchronousSearchLeavesThePageToRequestResults)
{
    const auto s = session();
    EXPECT_FALSE(s->search(pairs({{"SearchIndex", "Books"}, {"Power", "title:Salt"}}), -1)) << "none at once";
    ASSERT_TRUE(s->waitForCompletion(10000));
    EXPECT_FALSE(s->requestRunning());
    const auto page = variantObject<ZNTAWSQueryResults>(s->requestResults());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->items().size(), 10);
    EXPECT_EQ(page->usedQuery(), s->lastQueryUsed());
    EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("ItemPage")), QStringLiteral("1"));
    EXPECT_FALSE(s->getItem(QStringLiteral("B1"), -1, Kind::ASIN)) << "an asynchronous look-up: no item at once";
    EXPECT_TRUE(s->waitForCompletion(10000));
    EXPECT_TRUE(faults().isEmpty());
}

TEST_F(AmazonSession, PowerQueries)
{
    struct Row {
        const char* why;
        std::shared_ptr<ZNTDublinCoreSet> set;
        const char* power;
    };
    const QStringList isbnForms{QStringLiteral("ISBN 978-0-306-40615-7"), QStringLiteral("asin:B000FA5ZEG"), QStringLiteral("isbn9780306406157")};
    const Row rows[] = {
        {"ISBNs alone: other identifiers and elements ignored",
         setOf({{"identifier", isbnForms}, {"creator", {QStringLiteral("Jane Doe")}}, {"title", {QStringLiteral("A Book")}}}),
         "isbn:9780306406157 or 9780306406157"},
        {"an ISBN after a colon", setOf({{"identifier", {QStringLiteral("isbn:978-0-306-40615-7")}}}), "isbn:9780306406157"},
        {"a bare number is no ISBN", setOf({{"identifier", {QStringLiteral("9780306406157")}}, {"title", {QStringLiteral("T")}}}), "title:T"},
        {"authors, a title and a year",
         setOf({{"creator", {QStringLiteral("Jane Doe"), QStringLiteral("John Roe")}}, {"title", {QStringLiteral("A Book")}},
                {"date", {QStringLiteral("2001-05-01")}}}),
         "author:Jane Doe and John Roe and title:A Book and pubdate:during 2001"},
        {"three authors, one with a leading blank", setOf({{"creator", {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral(" C")}}}),
         "author:A and B and  C"},
        {"publishers and a language",
         setOf({{"publisher", {QStringLiteral("North Press"), QStringLiteral("South Press")}}, {"language", {QStringLiteral("en")}}}),
         "publisher:North Press or South Press and language:en"},
        {"subjects", setOf({{"subject", {QStringLiteral("History"), QStringLiteral("Sea")}}}), "subject:History or Sea"},
        {"the first of two titles", setOf({{"title", {QStringLiteral("First"), QStringLiteral("Second")}}}), "title:First"},
        {"the year of a date", setOf({{"date", {QStringLiteral("1999")}}}), "pubdate:during 1999"},
        {"the year of an approximate date", setOf({{"date", {QStringLiteral("c. 1850")}}}), "pubdate:during 1850"},
        {"a date without a year: no clause", setOf({{"date", {QStringLiteral("n.d.")}}, {"title", {QStringLiteral("T")}}}), "title:T"},
        {"five digits are no year", setOf({{"date", {QStringLiteral("12345")}}}), ""},
        {"the first date only", setOf({{"date", {QStringLiteral("undated"), QStringLiteral("1999")}}}), ""},
        {"languages", setOf({{"language", {QStringLiteral("fr"), QStringLiteral("de")}}}), "language:fr or de"},
        {"clauses in their order, whatever the set's",
         setOf({{"language", {QStringLiteral("fr")}}, {"date", {QStringLiteral("2001")}}, {"title", {QStringLiteral("T")}},
                {"subject", {QStringLiteral("S")}}, {"publisher", {QStringLiteral("P")}}, {"creator", {QStringLiteral("X")}}}),
         "author:X and publisher:P and subject:S and title:T and pubdate:during 2001 and language:fr"},
        {"an empty set: still sent, an empty query", setOf({}), ""},
    };
    const auto s = session();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_TRUE(onWorker([&] { return s->search(r.set, 10); }));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("Power")), QString::fromUtf8(r.power));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("SearchIndex")), QStringLiteral("Books"));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("ResponseGroup")), QStringLiteral("ItemAttributes,EditorialReview"));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("ItemPage")), QStringLiteral("1"));
    }
    EXPECT_TRUE(faults().isEmpty()) << faults().join(QLatin1Char(',')).toStdString();

    EXPECT_TRUE(onWorker([&] { return s->search(rows[3].set, 10); }));
    EXPECT_TRUE(lastTarget().contains("&Power=author%3AJane%20Doe%20and%20John%20Roe%20and%20title%3AA%20Book%20and%20pubdate%3Aduring%202001&"))
        << "escaped once: " << lastTarget().constData();

    const qsizetype sent = targets().size();
    EXPECT_FALSE(onWorker([&] { return s->search(std::shared_ptr<ZNTDublinCoreSet>(), 10); }));
    EXPECT_FALSE(onWorker([&] { return s->searchImages(std::shared_ptr<ZNTDublinCoreSet>(), 10); }));
    EXPECT_EQ(targets().size(), sent) << "no set, nothing sent";
}

TEST_F(AmazonSession, PictureSearches)
{
    const auto s = session();
    EXPECT_TRUE(onWorker([&] { return s->searchImages(setOf({{"title", {QStringLiteral("T")}}}), 10); }));
    EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("ResponseGroup")), QStringLiteral("Images"));
    EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("Power")), QStringLiteral("title:T"));

    struct Row {
        const char* why;
        QList<Pair> given;
        const char* after;
    };
    const Row rows[] = {
        {"a response group replaced in its place", pairs({{"SearchIndex", "Books"}, {"responsegroup", "Offers"}}),
         "SearchIndex=Books|ResponseGroup=Images"},
        {"only the first one", pairs({{"ResponseGroup", "Offers"}, {"Keywords", "salt"}, {"ResponseGroup", "Large"}}),
         "ResponseGroup=Images|Keywords=salt|ResponseGroup=Large"},
        {"none: one added", pairs({{"Keywords", "salt"}}), "Keywords=salt|ResponseGroup=Images"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QList<Pair> list = r.given;
        EXPECT_TRUE(onWorker([&] { return s->searchImages(list, 10); }));
        EXPECT_EQ(pairsText(list), QString::fromLatin1(r.after)) << "the caller's list changes";
        EXPECT_TRUE(valuesOf(lastTarget(), QStringLiteral("ResponseGroup")).contains(QStringLiteral("Images")));
    }
    EXPECT_EQ(valuesOf(targets().at(1), QStringLiteral("ResponseGroup")), QStringList{QStringLiteral("Images")}) << "sent once";
    EXPECT_TRUE(faults().isEmpty());
}

TEST_F(AmazonSession, FurtherPagesAreSignedAfresh)
{
    const auto s = session();
    const auto first = onWorker([&] { return s->search(pairs({{"SearchIndex", "Books"}, {"Power", "author:Mara Quillon"}}), 10); });
    ASSERT_TRUE(first);
    ASSERT_EQ(first->currentPage(), 3) << "the recorded answer is page 3 of 124";
    const QString firstQuery = first->usedQuery();

    // Page 4, then 7: each a single ItemPage, a valid signature, the rest as first asked.
    struct Row {
        const char* why;
        std::function<ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef()> ask;
        const char* itemPage;
    };
    const Row rows[] = {
        {"the next page", [&] { return s->nextResultsPage(first, 10); }, "4"},
        {"page 7", [&] { return s->indexedResultsPage(first, 7, 10); }, "7"},
        {"page 4 again", [&] { return s->indexedResultsPage(first, 4, 10); }, "4"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto page = std::dynamic_pointer_cast<ZNTAWSQueryResults>(onWorker(r.ask));
        ASSERT_TRUE(page) << "status " << s->error();
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("ItemPage")), QString::fromLatin1(r.itemPage));
        EXPECT_EQ(valueOf(lastTarget(), QStringLiteral("Power")), QStringLiteral("author:Mara Quillon"));
        EXPECT_GE(QDateTime::fromString(valueOf(lastTarget(), QStringLiteral("Timestamp")), Qt::ISODate),
                  QDateTime::fromString(valueOf(firstQuery.toUtf8().prepend('?'), QStringLiteral("Timestamp")), Qt::ISODate));
        EXPECT_EQ(s->lastQueryUsed(), firstQuery) << "every page keeps the first request's query";
        EXPECT_EQ(page->usedQuery(), firstQuery);
        EXPECT_EQ(first->usedQuery(), firstQuery);
    }
    EXPECT_TRUE(faults().isEmpty()) << faults().join(QLatin1Char(',')).toStdString();

    // Page 11 the service does not give: nothing sent.
    const qsizetype sent = targets().size();
    EXPECT_FALSE(onWorker([&] { return s->indexedResultsPage(first, 11, 10); }));
    EXPECT_EQ(targets().size(), sent);
    EXPECT_EQ(s->lastQueryUsed(), firstQuery);
}

TEST_F(AmazonSession, RefusalsAreNeutralWithTheirCode)
{
    struct Row {
        const char* why;
        Answer answer;
        const char* secret; // the session's, when not the stand-in's
        qint64 status;
        const char* line;   // the one debug line, or none
    };
    const Row rows[] = {
        {"an error document with 200", xmlAnswer(answerFile(QStringLiteral("error_signature_mismatch.xml"))), nullptr, 1002,
         "SignatureDoesNotMatch: The request signature we calculated does not match"},
        {"a request marked invalid", xmlAnswer(answerFile(QStringLiteral("item_search_invalid_request.xml"))), nullptr, 1002,
         "AWS.ParameterOutOfRange: The value you specified for ItemPage is invalid."},
        {"a wrong secret: the stand-in refuses with 403", xmlAnswer(answerFile(QStringLiteral("item_lookup.xml"))),
         "wRoNg/s3cr3t/KeY0123456789abcdefghijKLMN", 403, "SignatureDoesNotMatch: The request signature"},
        {"another status", Answer::withStatus(500, "<html>busy</html>"), nullptr, 500, nullptr},
        {"a body that is no XML", xmlAnswer("<ItemLookupResponse><Items>"), nullptr, 1002, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        answer(QStringLiteral("ItemLookup"), r.answer);
        answer(QStringLiteral("ItemSearch"), r.answer);
        const QString secret = r.secret ? QString::fromLatin1(r.secret) : QString::fromLatin1(kSecret);
        useSettings(QStringLiteral("127.0.0.1:%1").arg(mServer->port()), secret, kAccessKeyId);
        const auto s = session();
        QStringList lines;
        {
            ScopedLogCapture log(QStringLiteral("folvane.webservices.amazon.debug=true"));
            EXPECT_FALSE(onWorker([&] { return s->getItem(QStringLiteral("B1"), 10, Kind::ASIN); }));
            EXPECT_EQ(s->error(), r.status);
            EXPECT_FALSE(onWorker([&] { return s->search(pairs({{"Keywords", "salt"}}), 10); })) << "a search is as neutral";
            lines = log.lines();
        }
        if (r.line) {
            ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(lines.first().contains(QString::fromLatin1(r.line))) << lines.first().toStdString();
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
        }
        for (const QString& line : lines)
            EXPECT_FALSE(line.contains(secret));
    }
}

TEST_F(AmazonSession, WithoutCredentialsNothingIsSent)
{
    struct Row {
        const char* why;
        const char* secret;
        const char* accessKeyId;
    };
    for (const Row& r : {Row{"no secret", "", "AKID"}, Row{"no access key id", "secret", ""}}) {
        SCOPED_TRACE(r.why);
        useSettings(QStringLiteral("127.0.0.1:%1").arg(mServer->port()), QString::fromLatin1(r.secret), QString::fromLatin1(r.accessKeyId));
        const auto s = session();
        EXPECT_FALSE(s->isAuthenticated());
        EXPECT_FALSE(onWorker([&] { return s->getItem(QStringLiteral("B1"), 10, Kind::ASIN); }));
        EXPECT_FALSE(onWorker([&] { return s->search(pairs({{"Keywords", "salt"}}), 10); }));
        EXPECT_FALSE(s->search(pairs({{"Keywords", "salt"}}), -1));
        EXPECT_EQ(s->lastQueryUsed(), QString());
    }
    EXPECT_TRUE(targets().isEmpty());
}

TEST_F(AmazonSession, ASynchronousLookUpDuringAnAsynchronousSearchAnswersItself)
{
    Answer late = xmlAnswer(answerFile(QStringLiteral("item_search_ten_items.xml")));
    late.delayMs = 2000;
    answer(QStringLiteral("ItemSearch"), late);
    const auto s = session();
    const auto item = onWorker([&] {
        s->search(pairs({{"Keywords", "salt"}}), -1);
        return s->getItem(QStringLiteral("978-0-00-000000-2"), 10, Kind::ISBN);
    });
    ASSERT_TRUE(item) << "status " << s->error();
    EXPECT_EQ(item->uid(), QStringLiteral("0000000002"));
    EXPECT_FALSE(s->requestRunning());
    const auto page = variantObject<ZNTAWSQueryResults>(s->requestResults());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->typeOfOperation(), QString());
    EXPECT_EQ(valueOf(page->usedQuery().toUtf8().prepend('?'), QStringLiteral("Operation")), QStringLiteral("ItemLookup"));
}

TEST_F(AmazonSession, CancelEndsALookUpFromAnotherThread)
{
    answer(QStringLiteral("ItemLookup"), Answer::silence());
    const auto s = session();
    auto waiting = std::async(std::launch::async, [&] { return s->getItem(QStringLiteral("B1"), 30, Kind::ASIN); });
    ASSERT_TRUE(mServer->waitForRequests(1));
    std::thread([&] { s->cancel(); }).join();
    EXPECT_FALSE(waiting.get());
    EXPECT_EQ(s->error(), HTTP::Fetcher::kStatusCancelled);
}

TEST(AmazonSessionPlain, ATemplateWithHttpGoesOverHttpAndSignsTheHostAlone)
{
    const FreshHome home;
    StandInServer server;
    QStringList faults;
    QMutex mutex;
    server.handler([&](const StandInServer::Request& request) -> std::optional<Answer> {
        QMutexLocker lock(&mutex);
        if (const auto fault = signatureFault(request.target, request.header("Host"), kSecret))
            faults.append(*fault);
        return xmlAnswer(answerFile(QStringLiteral("item_lookup.xml")));
    });
    auto s = std::make_shared<ZNTAWSSession>(QString::fromLatin1(kSecret), kAccessKeyId, server.url(QString()));
    EXPECT_EQ(ZNTAWSSession::createGetCommandURL(s.get()), QStringLiteral("127.0.0.1:%1/onca/xml?").arg(server.port()));
    EXPECT_TRUE(onWorker([&] { return s->getItem(QStringLiteral("B1"), 10, Kind::ASIN); }));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().header("Host"), QStringLiteral("127.0.0.1:%1").arg(server.port()).toUtf8());
    QMutexLocker lock(&mutex);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char(',')).toStdString();
}
