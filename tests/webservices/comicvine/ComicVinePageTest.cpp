// The result page of a comic database answer: the envelope's values, the
// records of list and detail answers whatever the order of the elements,
// and the paging arithmetic and page addresses.
#include "ComicVineTestSupport.h"

#include "base/AppBaseTestSupport.h"
#include "webservices/comicvine/ZNTComicVineCollection.h"
#include "webservices/comicvine/ZNTComicVineIssue.h"

using namespace ZNTComicVineLib;

namespace {

QString classesOf(const ZNTComicVineQueryResultRef& page)
{
    QStringList names;
    // Drops the first three characters of the class name and adds the uid, so a ZNTComicVineIssue
    // with id 7 reads "ComicVineIssue:7". The cast is unchecked and relies on every item of a page
    // being a ZNTComicVineQueryResultsItem. An empty page gives an empty text.
    for (const auto& item : page->items())
        names.append(item->classname().mid(3) + QLatin1Char(':') + std::static_pointer_cast<ZNTComicVineQueryResultsItem>(item)->uid());
    return names.join(QLatin1Char(' '));
}

class ComicVinePage : public ::testing::Test {
protected:
    // Built anew before each test body, so a page created there without an explicit host finds the
    // shipped one in the settings.
    FreshHome mHome; // the shipped settings: the service's own host
};

} // namespace

TEST_F(ComicVinePage, AnswersAndWhatTheyGive)
{
    // records is the text classesOf makes, in document order. count is the total the envelope
    // names, which can be larger than the number of records on the page.
    struct Row {
        const char* why;
        QByteArray xml;
        bool detail;
        const char* records;
        qint64 count;
        bool success;
        qint64 status;
    };
    const QByteArray detailVolume =
        "<results><api_detail_url>https://comicvine.gamespot.com/api/volume/4050-2866/</api_detail_url><id>2866</id></results>";
    const QByteArray twoIssues = "<results><issue><id>1</id></issue><issue><id>2</id></issue></results>";
    // The volume list shows count and records apart: three records, 120 in total. Success hangs on
    // the error text being OK in any letter case, not on the status, which reads 0 when its
    // element is absent. A detail is read as one record only when the total is 1; otherwise each
    // child element of results becomes a record, so with total 0 the link and the id turn into two
    // plain items without a uid. A detail lacking its own link loses the envelope too: count 0 and
    // no success, although the answer says 1 and OK.
    const Row rows[] = {
        {"a volume list", comicVineFixture("volume_list.xml"), false, "ComicVineCollection:2866 ComicVineCollection:18021 ComicVineCollection:5",
         120, true, 1},
        {"an issue detail", comicVineFixture("issue_detail.xml"), true, "ComicVineIssue:23841", 1, true, 1},
        {"a person detail", comicVineFixture("person_detail.xml"), true, "ComicVineAuthor:5628", 1, true, 1},
        {"a character detail", comicVineFixture("character_detail.xml"), true, "ComicVineCharacter:1502", 1, true, 1},
        {"a story arc list", comicVineFixture("story_arc_list.xml"), false, "ComicVineStoryArc:55766", 1, true, 1},
        {"a service error: read, not successful", comicVineFixture("error_answer.xml"), false, "", 0, false, 100},
        {"a root other than response: nothing", comicVineFixture("other_root.xml"), false, "", 0, false, 0},
        {"the total after results still makes a detail", comicVineFixture("total_after_results.xml"), true,
         "ComicVineCollection:2866", 1, true, 1},
        {"a nested publisher's link first: the record's own decides", comicVineFixture("nested_publisher_first.xml"), true,
         "ComicVineCollection:2866", 1, true, 1},
        {"ok in lower case", "<response><error>ok</error><number_of_total_results>0</number_of_total_results></response>", false, "",
         0, true, 0},
        {"no error element", "<response><number_of_total_results>0</number_of_total_results></response>", false, "", 0, false, 0},
        {"a detail whose total is 2 is read child by child",
         "<response><number_of_total_results>2</number_of_total_results>" + twoIssues + "</response>", true,
         "ComicVineIssue:1 ComicVineIssue:2", 2, false, 0},
        {"a detail whose total is 0 likewise", "<response><number_of_total_results>0</number_of_total_results>" + detailVolume + "</response>",
         true, "ComicVineQueryResultsItem: ComicVineQueryResultsItem:", 0, false, 0},
        {"a list of one issue", "<response><error>OK</error><number_of_total_results>1</number_of_total_results>"
                                "<results><issue><id>7</id></issue></results></response>",
         false, "ComicVineIssue:7", 1, true, 0},
        {"a detail without its own link: no values, no records",
         "<response><error>OK</error><number_of_total_results>1</number_of_total_results><results><id>1</id></results></response>",
         true, "", 0, false, 0},
        {"text between the elements is no record",
         "<response><number_of_total_results>1</number_of_total_results><results><volume><id>3</id></volume>stray</results></response>",
         false, "ComicVineCollection:3", 1, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto page = comicPageOf(r.xml, r.detail);
        EXPECT_EQ(classesOf(page), QString::fromLatin1(r.records));
        EXPECT_EQ(page->count(), r.count);
        EXPECT_EQ(page->success(), r.success);
        EXPECT_EQ(page->status(), r.status);
    }
    // A detail's kind is read against the host the session asks.
    const QByteArray elsewhere = comicVineFixture("issue_detail.xml").replace("https://comicvine.gamespot.com", "https://127.0.0.1:5123");
    // create takes the document node, not the root element, hence the step up to the parent.
    const ZNTMetadataLib::XmlNodeRef document = rootOf(elsewhere)->parent();
    // The host is handed over explicitly here and matches the links in the answer, so the link
    // names the kind and the record becomes an issue.
    EXPECT_EQ(classesOf(ZNTComicVineQueryResult::create(document, true, QStringLiteral("127.0.0.1:5123"))),
              QStringLiteral("ComicVineIssue:23841"));
    // With no host given, the settings' host is compared and does not match. The record is still
    // made and its id read, but only as the general item class.
    EXPECT_EQ(classesOf(ZNTComicVineQueryResult::create(document, true)), QStringLiteral("ComicVineQueryResultsItem:23841"))
        << "the settings name another host";

    const auto page = comicPageOf(comicVineFixture("volume_list.xml"), false);
    EXPECT_EQ(page->version(), QStringLiteral("1.0"));
    // The lists hold shared pointers, which compare by address, so records built anew at each call
    // would fail this even with equal contents.
    EXPECT_EQ(page->items(), page->items()) << "the same records at every call";
    // A null node still gives a page that can be asked; it merely has no data.
    EXPECT_TRUE(ZNTComicVineQueryResult::create(nullptr, false)->data().isEmpty());
}

TEST_F(ComicVinePage, Paging)
{
    // Holds escapes and the $api_key marker, which have to come out of pageUrl unchanged: decoding
    // %26 would split the filter's value in two.
    const QString used = QStringLiteral("https://h.example/api/volumes/?api_key=$api_key&filter=name%3AMoon%26Sun&limit=50");
    struct Row {
        const char* why;
        const char* total;
        const char* limit;
        const char* offset;
        qint64 pageCount;
        qint64 currentPage;
        bool bof;
        bool eof;
    };
    // The page count is the total divided by the limit, rounded up: 120 at 50 makes 3, 100 at 50
    // makes 2. The current page is the offset divided by the limit, rounded down, plus 1: offset
    // 75 at 50 is page 2. With no results both are 0, and the page counts as the end but not as
    // the beginning; a single page is both.
    const Row rows[] = {
        {"120 at 50, offset 0", "120", "50", "0", 3, 1, true, false},
        {"120 at 50, offset 50 is page 2", "120", "50", "50", 3, 2, false, false},
        {"120 at 50, offset 100 is the last", "120", "50", "100", 3, 3, false, true},
        {"100 at 50: two pages", "100", "50", "0", 2, 1, true, false},
        {"49 at 50: one page", "49", "50", "0", 1, 1, true, true},
        {"no limit: 100 a page", "250", "", "100", 3, 2, false, false},
        {"limit 0: 100 a page", "100", "0", "0", 1, 1, true, true},
        {"offset 75 at 50", "200", "50", "75", 4, 2, false, false},
        {"no results", "0", "50", "0", 0, 0, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QByteArray xml = "<response><number_of_total_results>" + QByteArray(r.total) + "</number_of_total_results>";
        // An empty limit leaves the element out, while "0" writes it. Both must fall back to 100 a
        // page, so 250 results without a limit make 3 pages and offset 100 is the second.
        if (*r.limit)
            xml += "<limit>" + QByteArray(r.limit) + "</limit>";
        xml += "<offset>" + QByteArray(r.offset) + "</offset><results/></response>";
        const auto page = comicPageOf(xml, false);
        // The answer does not carry the address it was asked with, so it is stored by hand; page
        // addresses are built from it, and without it pageUrl gives an empty text.
        page->setValueForKey(ZNTComicVineQueryResult::kUsedQueryKey, used);
        EXPECT_EQ(page->pageCount(), r.pageCount);
        EXPECT_EQ(page->currentPage(), r.currentPage);
        EXPECT_EQ(page->bof(), r.bof);
        EXPECT_EQ(page->eof(), r.eof);
        // Runs from one below the first page to one past the last: with 3 pages, 0 and 4 must give
        // no address and 1 to 3 must. With no results, 0 and 1 are both refused.
        for (qint64 n = 0; n <= r.pageCount + 1; ++n) {
            SCOPED_TRACE(n);
            const bool exists = n >= 1 && n <= r.pageCount;
            EXPECT_EQ(page->pageUrl(n), exists ? used + QStringLiteral("&page=%1").arg(n) : QString());
        }
    }
}

TEST_F(ComicVinePage, ThePageParameterIsSetByName)
{
    // 300 results at 50 make 6 pages, and offset 0 is the first, so the next page is always 2 in
    // the rows below.
    const QByteArray answer = "<response><number_of_total_results>300</number_of_total_results><limit>50</limit>"
                              "<offset>0</offset></response>";
    struct Row { const char* why; const char* used; const char* second; };
    // The parameter is found by its whole name, so neither per_page nor an escaped page%3D9 inside
    // a value counts. The first page parameter keeps its place with the new number and later ones
    // are dropped: ?page=1&api_key=$api_key&page=4 becomes ?page=2&api_key=$api_key.
    const Row rows[] = {
        {"added at the end", "https://h.example/api/search/?api_key=$api_key&query=Moon",
         "https://h.example/api/search/?api_key=$api_key&query=Moon&page=2"},
        {"replaced in its place", "https://h.example/api/search/?api_key=$api_key&page=1&query=Moon",
         "https://h.example/api/search/?api_key=$api_key&page=2&query=Moon"},
        {"per_page is another parameter", "https://h.example/api/search/?api_key=$api_key&per_page=10&query=Moon",
         "https://h.example/api/search/?api_key=$api_key&per_page=10&query=Moon&page=2"},
        {"page= inside a value is left alone", "https://h.example/api/search/?api_key=$api_key&query=page%3D9",
         "https://h.example/api/search/?api_key=$api_key&query=page%3D9&page=2"},
        {"a repeated page parameter becomes one", "https://h.example/api/search/?page=1&api_key=$api_key&page=4",
         "https://h.example/api/search/?page=2&api_key=$api_key"},
        {"escapes and the key marker kept", "https://h.example/api/volumes/?api_key=$api_key&filter=name%3A%C3%A9t%C3%A9%2Cid%3A1",
         "https://h.example/api/volumes/?api_key=$api_key&filter=name%3A%C3%A9t%C3%A9%2Cid%3A1&page=2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto page = comicPageOf(answer, false);
        page->setValueForKey(ZNTComicVineQueryResult::kUsedQueryKey, QString::fromLatin1(r.used));
        // The other parameters must come back byte for byte, as the whole address is compared as
        // text and not as a parsed query.
        EXPECT_EQ(page->nextPageUrl(), QString::fromLatin1(r.second));
        EXPECT_EQ(page->usedQuery(), QString::fromLatin1(r.used)) << "the page's own address is unchanged";
    }
    // Page 2 lies within the 6 pages of this answer, so the empty result comes from the missing
    // address alone and not from the range.
    const auto withoutQuery = comicPageOf(answer, false);
    EXPECT_EQ(withoutQuery->pageUrl(2), QString());
}
