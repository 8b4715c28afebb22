/*
 * Checks the paging rules of a result page without sending a request. A page with nothing
 * overridden has to give neutral answers, while StandInPage, fed with JSON from answer(), has to
 * give the right first, last and next-page answers. Addresses are compared in full, with the
 * $api_key marker still in them.
 */
#include "webservices/core/ZNTWSQueryResults.h"

#include "StandInPage.h"

#include <gtest/gtest.h>

using namespace ZNTWebServicesCoreLib;

namespace {

class BasePage : public ZNTWSQueryResults {
public:
    BasePage() = default;
};

JsonItem answer(qint64 page, qint64 pages)
{
    JsonItem item = JsonItem::object();
    item.setValue(QStringLiteral("page"), page);
    item.setValue(QStringLiteral("pages"), pages);
    item.setValue(QStringLiteral("usedQuery"), QStringLiteral("https://svc.example/q?term=dune&key=$api_key"));
    return item;
}

} // namespace

TEST(QueryResults, TheBasePageAnswersNeutrally)
{
    const BasePage page;
    EXPECT_EQ(page.count(), 0);
    EXPECT_EQ(page.currentPage(), 0);
    EXPECT_EQ(page.pageCount(), 0);
    EXPECT_FALSE(page.bof());
    EXPECT_TRUE(page.eof());
    EXPECT_TRUE(page.items().isEmpty());
    EXPECT_TRUE(page.nextPageUrl().isEmpty());
    EXPECT_TRUE(page.pageUrl(1).isEmpty());
    EXPECT_TRUE(page.pageUrl(-1).isEmpty());
}

TEST(QueryResults, FirstLastAndPageAddressesFollowFromTheOverrides)
{
    struct Row { const char* why; qint64 page; qint64 pages; bool bof; bool eof; const char* next; };
    // Page 1 of 0 is first but not last, while the base page above, at 0 of 0, is last but not
    // first; neither has a next address.
    const Row rows[] = {
        {"one page of one", 1, 1, true, true, ""},
        {"a first page of no results", 1, 0, true, false, ""},
        {"a middle page", 2, 5, false, false, "https://svc.example/q?term=dune&key=$api_key&page=3"},
        {"the last page", 5, 5, false, true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const StandInPage page(answer(r.page, r.pages));
        EXPECT_EQ(page.bof(), r.bof);
        EXPECT_EQ(page.eof(), r.eof);
        EXPECT_EQ(page.nextPageUrl(), QString::fromUtf8(r.next));
        EXPECT_EQ(page.nextPageUrl(), page.pageUrl(r.page + 1));
    }
    const StandInPage page(answer(2, 5));
    EXPECT_EQ(page.usedQuery(), QStringLiteral("https://svc.example/q?term=dune&key=$api_key"))
        << "the page keeps the marker, never a key";
    // The call goes through the interface, as a session's would, so it has to reach the page's own
    // pageUrl(); page 1 gets its number in the address too.
    const ZNTWSQueryIterator& iterator = page;
    EXPECT_EQ(iterator.pageUrl(1), QStringLiteral("https://svc.example/q?term=dune&key=$api_key&page=1"));
}
