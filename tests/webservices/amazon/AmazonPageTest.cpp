// The product-advertising result page: what an answer gives (totals, page,
// request, operation, items, a refusal) and the URLs of other pages, made
// afresh from the kept query, stamped now and signed again.
#include "AmazonTestSupport.h"

#include <QRegularExpression>

using namespace ZNTAWSLib;

namespace {

QStringList asinsOf(const ZNTAWSQueryResults& page)
{
    QStringList asins;
    for (const auto& item : page.items())
        asins.append(std::static_pointer_cast<ZNTAWSItem>(item)->uid());
    return asins;
}

// A search answer on page itemPage whose root ends with usedQuery, as the
// session hands it over.
QByteArray searchAnswer(int itemPage, const QString& usedQuery)
{
    return "<ItemSearchResponse><Items><Request><IsValid>True</IsValid><ItemSearchRequest><ItemPage>" + QByteArray::number(itemPage)
           + "</ItemPage></ItemSearchRequest></Request><TotalResults>1234</TotalResults><TotalPages>124</TotalPages>"
             "<Item><ASIN>B1</ASIN></Item></Items><usedQuery>"
           + usedQuery.toHtmlEscaped().toUtf8() + "</usedQuery></ItemSearchResponse>";
}

const QString kSearchQuery = QStringLiteral(
    "AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE&AssociateTag=mytag-20&ItemPage=3&Operation=ItemSearch&Power=author%3AJane%20Doe"
    "&ResponseGroup=ItemAttributes%2CEditorialReview&SearchIndex=Books&Service=AWSECommerceService&Timestamp=2014-08-18T12%3A00%3A00Z"
    "&Version=2013-08-01");

// The entries of a URL's query (or of a query) but Timestamp, ItemPage and Signature.
QStringList steadyEntries(const QString& urlOrQuery)
{
    const QString query = urlOrQuery.mid(urlOrQuery.indexOf(QLatin1Char('?')) + 1);
    QStringList entries;
    for (const QString& entry : query.split(QLatin1Char('&'))) {
        if (!entry.startsWith(QLatin1String("Timestamp=")) && !entry.startsWith(QLatin1String("ItemPage="))
            && !entry.startsWith(QLatin1String("Signature=")))
            entries.append(entry);
    }
    return entries;
}

} // namespace

TEST(AmazonPage, TheRecordedSearchPageOfTenItems)
{
    const auto page = pageOf(answerFile(QStringLiteral("item_search_ten_items.xml")));
    EXPECT_EQ(page->count(), 1234);
    EXPECT_EQ(page->pageCount(), 124);
    EXPECT_EQ(page->currentPage(), 3);
    EXPECT_FALSE(page->bof());
    EXPECT_FALSE(page->eof());
    EXPECT_TRUE(page->completed());
    EXPECT_FALSE(page->isServiceError());
    EXPECT_TRUE(page->moreSearchResultsPage().startsWith(QStringLiteral("https://www.amazon.example/gp/search?linkCode=xm2&")));
    EXPECT_EQ(page->typeOfOperation(), QString()) << "its Argument elements stand inside Arguments";
    const QStringList asins = asinsOf(*page);
    ASSERT_EQ(asins.size(), 10);
    EXPECT_EQ(asins.first(), QStringLiteral("B000004711"));
    EXPECT_EQ(asins.last(), QStringLiteral("B000004720"));
    EXPECT_EQ(page->items(), page->items()) << "the same records at every call";
    const auto fifth = std::static_pointer_cast<ZNTAWSItem>(page->items().at(4));
    EXPECT_EQ(fifth->authors().size(), 3);
    EXPECT_EQ(fifth->title(), QStringLiteral("North of the River"));
    EXPECT_EQ(page->pageUrl(4), QString()) << "no session, no kept query";
}

TEST(AmazonPage, WhatAnAnswerGives)
{
    struct Row {
        const char* why;
        QByteArray xml;
        qint64 count, pageCount, currentPage;
        bool completed;
        const char* operation;
        const char* asins;
        bool refused;
    };
    const Row rows[] = {
        {"a look-up without totals or page",
         "<ItemLookupResponse><Items><Request><IsValid>True</IsValid></Request><Item><ASIN>L1</ASIN></Item><Item><ASIN>L2</ASIN></Item>"
         "</Items></ItemLookupResponse>",
         0, 0, 1, true, "", "L1,L2", false},
        {"an Argument directly under OperationRequest",
         "<ItemSearchResponse><OperationRequest><Argument Name=\"Operation\" Value=\"ItemSearch\"/></OperationRequest></ItemSearchResponse>", 0,
         0, 1, false, "ItemSearch", "", false},
        {"Arguments inside another element add nothing",
         "<ItemSearchResponse><OperationRequest><Arguments><Argument Name=\"Operation\" Value=\"ItemSearch\"/></Arguments>"
         "</OperationRequest></ItemSearchResponse>",
         0, 0, 1, false, "", "", false},
        {"a Request without children", "<ItemSearchResponse><Items><Request/><TotalResults>7</TotalResults></Items></ItemSearchResponse>", 7, 0,
         1, false, "", "", false},
        {"page 0 reads as 1",
         "<ItemSearchResponse><Items><Request><ItemSearchRequest><ItemPage>0</ItemPage></ItemSearchRequest></Request></Items>"
         "</ItemSearchResponse>",
         0, 0, 1, false, "", "", false},
        {"unreadable numbers read 0", "<ItemSearchResponse><Items><TotalResults>many</TotalResults><TotalPages/></Items></ItemSearchResponse>",
         0, 0, 1, false, "", "", false},
        {"items whatever they hold", "<ItemSearchResponse><Items><Item><Other/></Item><Item/></Items></ItemSearchResponse>", 0, 0, 1, false, "",
         ",", false},
        {"an error document: an empty page, refused",
         "<ItemSearchErrorResponse><Error><Code>C</Code><Message>M</Message></Error><usedQuery>Q</usedQuery></ItemSearchErrorResponse>", 0, 0,
         1, false, "", "", true},
        {"an unknown root: an empty page", "<Other><Items><Item><ASIN>X</ASIN></Item></Items></Other>", 0, 0, 1, false, "", "", false},
        {"a valid request with errors (no matches) is no refusal",
         "<ItemSearchResponse><Items><Request><IsValid>True</IsValid><Errors><Error><Code>AWS.ECommerceService.NoExactMatches</Code>"
         "</Error></Errors></Request><TotalResults>0</TotalResults></Items></ItemSearchResponse>",
         0, 0, 1, true, "", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto page = pageOf(r.xml);
        EXPECT_EQ(page->count(), r.count);
        EXPECT_EQ(page->pageCount(), r.pageCount);
        EXPECT_EQ(page->currentPage(), r.currentPage);
        EXPECT_EQ(page->completed(), r.completed);
        EXPECT_EQ(page->typeOfOperation(), QString::fromLatin1(r.operation));
        EXPECT_EQ(asinsOf(*page).join(QLatin1Char(',')), QString::fromLatin1(r.asins));
        EXPECT_EQ(page->isServiceError(), r.refused);
    }
}

TEST(AmazonPage, AnErrorDocumentIsARefusalWithItsCode)
{
    const auto session = exampleSession();
    const auto page = pageOf(answerFile(QStringLiteral("error_signature_mismatch.xml")), session);
    EXPECT_TRUE(page->isServiceError());
    EXPECT_EQ(page->serviceErrorCode(), QStringLiteral("SignatureDoesNotMatch"));
    EXPECT_TRUE(page->serviceErrorMessage().startsWith(QStringLiteral("The request signature we calculated does not match")));
    EXPECT_TRUE(page->data().isEmpty());
    EXPECT_EQ(page->moreSearchResultsPage(), QString());
    for (qint64 n : {1, 2, 10})
        EXPECT_EQ(page->pageUrl(n), QString());

    const auto invalid = pageOf(answerFile(QStringLiteral("item_search_invalid_request.xml")));
    EXPECT_TRUE(invalid->isServiceError());
    EXPECT_FALSE(invalid->completed());
    EXPECT_EQ(invalid->serviceErrorCode(), QStringLiteral("AWS.ParameterOutOfRange"));
    EXPECT_EQ(invalid->currentPage(), 11);
}

TEST(AmazonPage, BeginningAndEnd)
{
    struct Row {
        int page;
        int pages;
        bool bof;
        bool eof;
    };
    for (const Row& r : {Row{1, 3, true, false}, Row{3, 3, false, true}, Row{2, 3, false, false}, Row{1, 1, true, true}}) {
        SCOPED_TRACE(r.page);
        const auto page = pageOf("<ItemSearchResponse><Items><Request><ItemSearchRequest><ItemPage>" + QByteArray::number(r.page)
                                 + "</ItemPage></ItemSearchRequest></Request><TotalPages>" + QByteArray::number(r.pages)
                                 + "</TotalPages></Items></ItemSearchResponse>");
        EXPECT_EQ(page->bof(), r.bof);
        EXPECT_EQ(page->eof(), r.eof);
    }
}

TEST(AmazonPage, KeysTheEncyclopediaPagesShare)
{
    EXPECT_EQ(ZNTAWSQueryResults::allowedKeysForLimits(),
              (QStringList{QStringLiteral("srlimit="), QStringLiteral("limit="), QStringLiteral("gsrlimit")}));
    EXPECT_EQ(ZNTAWSQueryResults::allowedKeysForOffsets(), (QStringList{QStringLiteral("sroffset"), QStringLiteral("gpsoffset")}));
}

TEST(AmazonPage, PageUrlsAreMadeAfreshAndSigned)
{
    const auto session = exampleSession();
    const auto page = pageOf(searchAnswer(3, kSearchQuery), session);
    EXPECT_EQ(page->usedQuery(), kSearchQuery);
    struct Row {
        const char* why;
        std::function<QString()> url;
        const char* itemPage; // none: no URL
    };
    const Row rows[] = {
        {"page 4", [&] { return page->pageUrl(4); }, "4"},
        {"then page 7", [&] { return page->pageUrl(7); }, "7"},
        {"the next page", [&] { return page->nextPageUrl(); }, "4"},
        {"page 10, the last the service gives", [&] { return page->pageUrl(10); }, "10"},
        {"page 11: none", [&] { return page->pageUrl(11); }, nullptr},
        {"page 0: none", [&] { return page->pageUrl(0); }, nullptr},
        {"page -1: none", [&] { return page->pageUrl(-1); }, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QString url = r.url();
        if (!r.itemPage) {
            EXPECT_EQ(url, QString());
            continue;
        }
        ASSERT_TRUE(url.startsWith(QStringLiteral("webservices.amazon.com/onca/xml?"))) << url.toStdString();
        EXPECT_EQ(valueOf(url.toUtf8(), QStringLiteral("ItemPage")), QString::fromLatin1(r.itemPage));
        EXPECT_EQ(steadyEntries(url), steadyEntries(kSearchQuery)) << "the rest of the query as kept";
        const auto fault = signatureFault(url.mid(url.indexOf(QLatin1Char('/'))).toUtf8(), "webservices.amazon.com", kExampleSecret);
        EXPECT_FALSE(fault) << fault.value_or(QString()).toStdString();
        EXPECT_EQ(page->usedQuery(), kSearchQuery) << "the page never changes";
    }
}

TEST(AmazonPage, APageUrlCarriesANewTimestamp)
{
    // The kept query was stamped long ago: the service refuses aged stamps.
    const auto session = exampleSession(); // the page holds it weakly
    const auto page = pageOf(searchAnswer(1, kSearchQuery), session);
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1000);
    const QString url = page->pageUrl(2);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    const QDateTime stamp = QDateTime::fromString(valueOf(url.toUtf8(), QStringLiteral("Timestamp")), Qt::ISODate);
    ASSERT_TRUE(stamp.isValid()) << url.toStdString();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

TEST(AmazonPage, PageUrlsWithoutAPageInTheQueryOrWithoutASession)
{
    const QString lookup = QStringLiteral("AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE&AssociateTag=mytag-20&IdType=ISBN&ItemId=0306406152"
                                          "&Operation=ItemLookup&ResponseGroup=Images&SearchIndex=Books&Service=AWSECommerceService"
                                          "&Timestamp=2014-08-18T12%3A00%3A00Z&Version=2013-08-01");
    auto session = exampleSession();
    const auto page = pageOf("<ItemLookupResponse><Items><Item><ASIN>L1</ASIN></Item></Items><usedQuery>" + lookup.toHtmlEscaped().toUtf8()
                                 + "</usedQuery></ItemLookupResponse>",
                             session);
    const QString url = page->pageUrl(2);
    EXPECT_EQ(namesOf(url.toUtf8()),
              (QStringList{QStringLiteral("AWSAccessKeyId"), QStringLiteral("AssociateTag"), QStringLiteral("IdType"), QStringLiteral("ItemId"),
                           QStringLiteral("ItemPage"), QStringLiteral("Operation"), QStringLiteral("ResponseGroup"),
                           QStringLiteral("SearchIndex"), QStringLiteral("Service"), QStringLiteral("Timestamp"), QStringLiteral("Version"),
                           QStringLiteral("Signature")}))
        << "the page parameter sorted in";
    EXPECT_EQ(valueOf(url.toUtf8(), QStringLiteral("ItemPage")), QStringLiteral("2"));

    EXPECT_EQ(pageOf(searchAnswer(1, kSearchQuery))->pageUrl(2), QString()) << "no session";
    EXPECT_EQ(pageOf(searchAnswer(1, QString()), session)->pageUrl(2), QString()) << "no kept query";
    session.reset();
    EXPECT_EQ(page->pageUrl(2), QString()) << "the session is gone";
    EXPECT_EQ(asinsOf(*page), QStringList{QStringLiteral("L1")}) << "the page keeps its items";
}
