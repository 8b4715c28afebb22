// The remote metadata search with recording adapters: how identifiers
// become the request's kinds, and which adapters each kind of search asks
// for each kind of book, in which order, with which request; the second
// passes; what starts nothing.
#include "websearch/RemoteSearchTestSupport.h"

#include "support/PrintQString.h"
#include "webservices/sessions/AppMetadataSessions.h"

using namespace RemoteSearchTest;

namespace {

// Drives AppRemoteMDSearch from tables of rows: one table feeds identifier lists straight to
// p_canHandleIdentifier() and reads the request it leaves, the other starts whole searches. The
// searches of the second table get their adapters from a Recorder, which notes who was asked and
// with which request, and which can run a script that plants marker records or pictures. The
// builders in the unnamed namespaces wrap a book, a collection or a contributor in a Start
// function, so that a row can hold a search that has not begun. A run must have ended before its
// calls and results are read. Expected names are compared as whole lists, so order counts as much
// as membership.
QStringList kindsAndValues(const QList<Pair>& identifiers)
{
    QStringList texts;
    for (const Pair& p : identifiers)
        texts.append(p.left.toString() + QLatin1Char('=') + p.right.toString());
    return texts;
}

} // namespace

TEST(RemoteMDSearchIdentifiers, BecomeTheKindsTheServicesLookUp)
{
    struct Row {
        const char* why;
        QList<Pair> given;
        // In the order of handling, which begins at the end of the given list, so a row's expected
        // values read backwards against its input.
        QStringList kept;
        // False in the rows that keep nothing, whether the list was empty or held unusable kinds
        // alone.
        bool answer;
        const char* type;                    // the request's type afterwards
    };
    // Duplicates are settled by the same backward order: of ASIN b00abc and Amazon B00ABC the
    // second is handled first, so B00ABC stays and b00abc is dropped as its equal. Two different
    // values of one kind both stay, as GoodReads 42 and 7 do. In the row of the services' own
    // kinds seven identifiers go in and six come out, because "Comic Vine" written with a space is
    // not kept while "ComicVine" is.
    const Row rows[] = {
        {"handled from the last: the Google id first, ISSN and a 9-digit ISBN dropped",
         {id("ISBN", "978-0-306-40615-7"), id("Google Books ID", "zyTCAlFPjgYC"), id("ISSN", "1234-5678"), id("isbn", "123-456-789")},
         {"google=zyTCAlFPjgYC", "isbn=9780306406157"}, true, ""},
        {"a type holding ieee and doi is a DOI, and makes a journal", {id("IEEE DOI", "10.1109/5.771073")},
         {"doi=10.1109/5.771073"}, true, "jrnal"},
        {"an EAN loses its dashes whatever its length", {id("EAN13", "97-81")}, {"ean=9781"}, true, ""},
        {"an ISBN of 10 characters is kept", {id("isbn", "0-306-40615-2")}, {"isbn=0306406152"}, true, ""},
        {"isbn and ean in one type: isbn", {id("ISBN/EAN", "978-0306406157")}, {"isbn=9780306406157"}, true, ""},
        {"one ISBN with and without dashes: the one handled first",
         {id("ISBN-13", "978-0-306-40615-7"), id("isbn", "9780306406157")}, {"isbn=9780306406157"}, true, ""},
        {"values differing in letter case are one", {id("ASIN", "b00abc"), id("Amazon", "B00ABC")}, {"asin=B00ABC"}, true, ""},
        {"GoodReads and id_goodreads", {id("GoodReads", "42"), id("id_goodreads", "7")}, {"id_goodreads=7", "id_goodreads=42"}, true, ""},
        {"OpenLibrary ID holds no olid; OLID does", {id("OpenLibrary ID", "OL1M"), id("OLID", "OL2M")}, {"olid=OL2M"}, true, ""},
        {"the services' own kinds", {id("iTunes", "1"), id("LibraryThing", "2"), id("Comic Vine", "3"), id("ComicVine", "4"), id("Marvel", "5"), id("LCCN", "6"), id("OCLC", "7")},
         {"oclc=7", "lccn=6", "marvel_id=5", "comicvine_id=4", "id_librarything=2", "itunes=1"}, true, ""},
        {"only ISSN and PMID: nothing usable", {id("ISSN", "1234-5678"), id("PMID", "123456")}, {}, false, ""},
        {"an empty list", {}, {}, false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // No session is needed, since the method is called directly and no search is started.
        AppRemoteMDSearch search(QList<RemoteSearchSession>{});
        // A copy, because the rows are const and the call empties the list it is given.
        QList<Pair> given = r.given;
        EXPECT_EQ(search.p_canHandleIdentifier(given), r.answer);
        EXPECT_TRUE(given.isEmpty()) << "the caller's list is consumed";
        // Read after the call above, which is what fills the request.
        EXPECT_EQ(kindsAndValues(search.request().identifiers), r.kept);
        // The identifiers alone can set the type: the DOI row ends as "jrnal" although no book was
        // given.
        EXPECT_EQ(search.request().type, QString::fromUtf8(r.type));
    }
}

TEST(RemoteMDSearchIdentifiers, LookedUpWithLetterCaseIgnored)
{
    AppRemoteMDSearch search(QList<RemoteSearchSession>{});
    QList<Pair> given{id("ASIN", "B00X"), id("isbn", "9780306406157")};
    search.p_canHandleIdentifier(given);
    // The isbn was last in the list and therefore sits at index 0, with the asin at 1. The kind is
    // asked for in capitals here, and in the next check both kind and value differ in case from
    // what was given.
    EXPECT_EQ(search.pp_indexOfIdentifier(id("ISBN", "9780306406157")), 0);
    EXPECT_EQ(search.pp_indexOfIdentifier(id("asin", "b00x")), 1);
    // Kind and value must match in the same entry: this value is in the list, but under isbn.
    EXPECT_EQ(search.pp_indexOfIdentifier(id("asin", "9780306406157")), -1);
}

TEST(RemoteMDSearchIdentifiers, AnIdentifierSearchWithNothingUsableStartsNothing)
{
    AppRemoteMDSearch search;
    search.searchMetadataByIdentifier({id("ISSN", "1234-5678"), id("PMID", "1")});
    EXPECT_FALSE(search.isRunning());
    // The type stays at none, so a refused search leaves no half-made request behind that could be
    // taken for an identifier search.
    EXPECT_EQ(search.request().searchType, RemoteSearchType::none);
}

namespace {

// The adapters that open every expected list of book metadata, in the order of their sessions.
// What follows depends on the type: IEEE Xplore for an ordinary book, Springer before it for an
// academic one, Marvel and Comic Vine after it for a comic. Moving an entry changes the
// expectation of all these rows.
const char* const kBookServices[] = {"listItemsByGoogleBooks", "listItemsByiTunes",     "listItemsByAmazon",
                                     "listItemsByOpenLibrary", "listItemsByGoodReads",  "listItemsByLibraryThing",
                                     "listItemsByDOI"};

// The suffix marks a second pass: " (again)" has to be spelt the way the recorder's asked() writes
// it, as the lists are compared as text.
QStringList names(std::initializer_list<const char*> list, const char* suffix = "")
{
    QStringList out;
    for (const char* n : list)
        out.append(QString::fromUtf8(n) + QString::fromUtf8(suffix));
    return out;
}

QStringList bookServices(std::initializer_list<const char*> after, const char* suffix = "")
{
    QStringList out;
    for (const char* n : kBookServices)
        out.append(QString::fromUtf8(n) + QString::fromUtf8(suffix));
    // The suffix goes on both parts, so one call describes one whole pass; two passes are two
    // calls added together.
    return out + names(after, suffix);
}

// Cover searches use adapters of their own, and DOI, Springer and IEEE Xplore have no place among
// them. That is why these lists are written out and not built from kBookServices.
const QStringList kCoverFirst = names({"searchCoverByGoogleBooks", "searchCoverByiTunes", "searchCoverByAmazon",
                                       "searchImageByOpenLibrary", "searchImageByGoodReads", "searchCoverByLibraryThing"});
// OpenLibrary and LibraryThing are asked in the first pass and left out of the second.
const QStringList kCoverAgain = names({"searchCoverByGoogleBooks", "searchCoverByiTunes", "searchCoverByAmazon",
                                       "searchImageByGoodReads"}, " (again)");

using Start = std::function<void(AppRemoteMDSearch&)>;

Start metadataOf(const BookSpec& spec, bool useIdentifiers = true)
{
    // The spec is captured by value, because the function runs later, in the row loop, when the
    // temporary from with() is gone. The book itself is made at that moment, so each run gets a
    // fresh one.
    return [spec, useIdentifiers](AppRemoteMDSearch& s) { s.searchBookMetadata(bookOf(spec), useIdentifiers); };
}
Start coverOf(const BookSpec& spec)
{
    return [spec](AppRemoteMDSearch& s) { s.searchBookCover(bookOf(spec), true); };
}
Start buyableOf(const BookSpec& spec)
{
    return [spec](AppRemoteMDSearch& s) { s.searchBuyableBookMetadata(bookOf(spec)); };
}
Start collectionOf(bool image, bool comics)
{
    return [image, comics](AppRemoteMDSearch& s) {
        const auto collection = std::make_shared<AppBookCollection>(QStringLiteral("Dune Chronicles"));
        image ? s.searchCollectionImage(collection, comics) : s.searchCollectionMetadata(collection, comics);
    };
}
Start authorOf(bool image, const char* role = "aut")
{
    // The role is captured as a bare pointer, so callers must pass text that outlives the
    // function, such as the string literals used here.
    return [image, role](AppRemoteMDSearch& s) {
        const auto author = std::make_shared<AppBookContributor>(QStringLiteral("Frank Herbert"));
        author->role = QString::fromUtf8(role);
        image ? s.searchAuthorImage(author) : s.searchAuthorMetadata(author);
    };
}

BookSpec with(std::function<void(BookSpec&)> change)
{
    BookSpec spec;
    // Set before change runs, so that a row can replace the ISBN or clear it with an empty list. A
    // row that doesn't touch the identifiers searches with this one.
    spec.identifiers = {id("ISBN", "978-0-306-40615-7")};
    change(spec);
    return spec;
}

// One adapter adds a marker record or picture.
Recorder::Script adding(RemoteSearchAdapter which)
{
    return [which](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
        if (adapter != which)
            return;
        // A record and a picture are both added, so that one script serves metadata rows and cover
        // rows alike. A metadata search still counts 1 found, not 2, as the GoodReads row checks.
        work.records.append(markerRecord(remoteSearchAdapterName(adapter)));
        work.pictures.append(markerPicture(remoteSearchAdapterName(adapter)));
    };
}

// Every adapter adds a marker picture.
void everyPicture(RemoteSearchAdapter adapter, RemoteSearchWork& work)
{
    // Unlike adding(), this has no adapter to choose and can be given to a row as the script
    // itself.
    work.pictures.append(markerPicture(remoteSearchAdapterName(adapter)));
}

} // namespace

TEST(RemoteMDSearchRuns, AskTheAdaptersOfTheirSearchInTheSessionsOrder)
{
    using A = RemoteSearchAdapter;
    // The unchanged spec: Dune by Frank Herbert, in English, with one ISBN, as the first row's
    // checks confirm.
    const BookSpec ordinary = with([](BookSpec&) {});
    struct Row {
        const char* why;
        Start start;
        // Runs inside each adapter call. Left empty, no adapter finds anything, which is what lets
        // a second pass happen.
        Recorder::Script script;
        // Whether the search set out with identifiers, not whether the request still has them at
        // the end. It is true for the title alone, whose identifiers are dropped on the way, and
        // false for the ordinary book searched without the flag, although that book has an ISBN.
        bool hadIdentifiers;
        QStringList asked;                   // by pass, then by session
        // Checks that the list of names can't express; it may be left empty.
        std::function<void(const Recorder&, const AppRemoteMDSearch&)> alsoCheck;
    };
    // A book metadata search goes round twice when usable identifiers remain in the request, title
    // and author are both known, and the first pass found nothing. The ordinary book thus gives 8
    // names and then the same 8 with the suffix, 16 in all. A missing author, a lone Google id, a
    // found record or the flag switched off each end the search after the first 8. An unexpected "
    // (again)" in a failure therefore points at one of these conditions.
    const Row rows[] = {
        {"an ordinary book whose identifiers found nothing: again by title and author", metadataOf(ordinary), {}, true,
         bookServices({"listItemsByIEEEXPlore"}) + bookServices({"listItemsByIEEEXPlore"}, " (again)"),
         [](const Recorder& r, const AppRemoteMDSearch&) {
             const auto calls = r.calls();
             // The second member says whether the text is to be matched exactly. The extra
             // parentheses keep the macro from splitting its arguments at the comma inside the
             // braces.
             EXPECT_EQ(calls.first().request.title, (RemoteSearchText{QStringLiteral("Dune"), true}));
             EXPECT_EQ(calls.first().request.author, (RemoteSearchText{QStringLiteral("Frank Herbert"), true}));
             EXPECT_EQ(calls.first().request.language, QStringLiteral("en"));
         }},
        {"two authors: joined, not exact",
         metadataOf(with([](BookSpec& b) { b.authors = {QStringLiteral("A. One"), QStringLiteral("B. Two")}; b.identifiers = {}; })),
         {}, false, bookServices({"listItemsByIEEEXPlore"}),
         [](const Recorder& r, const AppRemoteMDSearch&) {
             // The names are joined by a comma without a space, and the joined text loses the
             // exact flag that a single author has.
             EXPECT_EQ(r.calls().first().request.author, (RemoteSearchText{QStringLiteral("A. One,B. Two"), false}));
         }},
        {"a title alone: the identifiers are dropped, no second pass",
         metadataOf(with([](BookSpec& b) { b.authors = {}; })), {}, true, bookServices({"listItemsByIEEEXPlore"}),
         [](const Recorder&, const AppRemoteMDSearch& s) { EXPECT_TRUE(s.request().identifiers.isEmpty()); }},
        {"the only identifier a service's own: taken out, so no second pass",
         metadataOf(with([](BookSpec& b) { b.identifiers = {id("Google Books ID", "zyTCAlFPjgYC")}; })), {}, true,
         bookServices({"listItemsByIEEEXPlore"}), {}},
        {"found something: no second pass", metadataOf(ordinary), adding(A::listItemsByGoodReads), true,
         bookServices({"listItemsByIEEEXPlore"}),
         [](const Recorder&, const AppRemoteMDSearch& s) { EXPECT_EQ(s.foundCount(), 1); }},
        {"without the identifiers flag none is used", metadataOf(ordinary, false), {}, false, bookServices({"listItemsByIEEEXPlore"}),
         [](const Recorder& r, const AppRemoteMDSearch&) { EXPECT_TRUE(r.calls().first().request.identifiers.isEmpty()); }},
        {"an identifier search that found nothing is never repeated",
         [](AppRemoteMDSearch& s) { s.searchMetadataByIdentifier({id("ISBN", "9780306406157")}); }, {}, true,
         bookServices({"listItemsByIEEEXPlore"}), {}},
        {"an academic type: Springer between DOI and IEEE Xplore",
         metadataOf(with([](BookSpec& b) { b.type = QStringLiteral("jrnalart"); b.identifiers = {}; })), {}, false,
         bookServices({"listItemsBySpringer", "listItemsByIEEEXPlore"}), {}},
        {"citation data makes a journal whatever the type",
         metadataOf(with([](BookSpec& b) { b.type = QStringLiteral("Novel"); b.citation = QStringLiteral("TY  - JOUR"); b.identifiers = {}; })),
         {}, false, bookServices({"listItemsBySpringer", "listItemsByIEEEXPlore"}),
         [](const Recorder&, const AppRemoteMDSearch& s) { EXPECT_EQ(s.request().type, QStringLiteral("jrnal")); }},
        {"a comic: Marvel and Comic Vine last, and no author",
         metadataOf(with([](BookSpec& b) { b.type = QStringLiteral("comic"); b.identifiers = {}; })), {}, false,
         bookServices({"listItemsByIEEEXPlore", "listItemsByMarvel", "searchMetaByComicVine"}),
         [](const Recorder& r, const AppRemoteMDSearch&) { EXPECT_FALSE(r.calls().first().request.author); }},

        {"covers found by nothing: a smaller second pass", coverOf(ordinary), {}, true, kCoverFirst + kCoverAgain, {}},
        {"a comic's covers: Marvel and Comic Vine too", coverOf(with([](BookSpec& b) { b.type = QStringLiteral("comic"); })), {}, true,
         kCoverFirst + names({"searchImageByMarvel", "searchImageByComicVine"})
             + kCoverAgain + names({"searchImageByMarvel", "searchImageByComicVine"}, " (again)"),
         [](const Recorder& r, const AppRemoteMDSearch&) {
             // The counterpart of the comic metadata row above, where the author is left out of
             // the request.
             EXPECT_TRUE(r.calls().first().request.author) << "a cover search keeps a comic's author";
         }},
        {"a cover found: not repeated", coverOf(ordinary), adding(A::searchCoverByAmazon), true, kCoverFirst,
         [](const Recorder&, const AppRemoteMDSearch& s) { EXPECT_EQ(fromOf(s.coversFound()), QStringList{"searchCoverByAmazon"}); }},
        {"an academic work's cover: no service", coverOf(with([](BookSpec& b) { b.type = QStringLiteral("thesis"); })), {}, true, {}, {}},

        {"an author's pictures: the encyclopedia first, then the four", authorOf(true), everyPicture, false,
         names({"searchImageByWikipedia", "searchImageByOpenLibrary", "searchImageByGoodReads", "searchImageByMarvel", "searchImageByComicVine"}),
         [](const Recorder&, const AppRemoteMDSearch& s) {
             EXPECT_EQ(fromOf(s.coversFound()), names({"searchImageByWikipedia", "searchImageByOpenLibrary", "searchImageByGoodReads",
                                                      "searchImageByMarvel", "searchImageByComicVine"}));
             // One marker from each of the five adapters; the encyclopedia's picture counts like
             // the others, though it belongs to none of the sessions.
             EXPECT_EQ(s.foundCount(), 5);
         }},
        {"a collection's pictures, no comics: the encyclopedia alone", collectionOf(true, false), {}, false,
         names({"searchImageByWikipedia"}), {}},
        {"a comic collection's pictures", collectionOf(true, true), {}, false,
         names({"searchImageByWikipedia", "searchImageByMarvel", "searchImageByComicVine"}),
         [](const Recorder& r, const AppRemoteMDSearch&) {
             // A collection's name travels as the title, and as an exact one.
             EXPECT_EQ(r.calls().first().request.title, (RemoteSearchText{QStringLiteral("Dune Chronicles"), true}));
         }},
        {"a collection's records, no comics", collectionOf(false, false), {}, false,
         names({"listItemsByGoodReads", "listItemsByLibraryThing"}), {}},
        {"a comic collection's records", collectionOf(false, true), {}, false,
         names({"listItemsByGoodReads", "listItemsByLibraryThing", "listItemsByMarvel", "searchMetaByComicVine"}), {}},
        {"an author's records: the comic services for any author", authorOf(false, "AUT"), {}, false,
         names({"listItemsByGoodReads", "listItemsByLibraryThing", "listItemsByMarvel", "searchMetaByComicVine"}), {}},
        {"a publisher is no author: nothing", authorOf(false, "pbl"), {}, false, {}, {}},

        {"a book on sale by the kinds the stores take",
         buyableOf(with([](BookSpec& b) { b.identifiers = {id("ISBN", "9780306406157"), id("DOI", "10.1/x"), id("OLID", "OL1M")}; })),
         {}, true, names({"listItemsByGoogleBooks", "listItemsByiTunes", "listItemsByAmazon"}),
         [](const Recorder& r, const AppRemoteMDSearch&) {
             // The DOI and the OLID are taken out before the stores are asked. With a DOI alone
             // nothing would be left, which is why the last row asks nobody.
             EXPECT_EQ(kindsAndValues(r.calls().first().request.identifiers), QStringList{"isbn=9780306406157"});
             // A search for a book on sale goes by identifier: the title is left unset although
             // the book has one.
             EXPECT_FALSE(r.calls().first().request.title);
         }},
        {"a comic on sale: Marvel after the stores",
         buyableOf(with([](BookSpec& b) { b.type = QStringLiteral("comic"); b.identifiers = {id("Marvel", "77")}; })), {}, true,
         names({"listItemsByGoogleBooks", "listItemsByiTunes", "listItemsByAmazon", "listItemsByMarvel"}), {}},
        {"an academic work is not bought", buyableOf(with([](BookSpec& b) { b.type = QStringLiteral("thesis"); })), {}, true, {}, {}},
        {"a book with a DOI alone is not bought", buyableOf(with([](BookSpec& b) { b.identifiers = {id("DOI", "10.1/x")}; })), {}, true,
         {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // A new search and recorder for each row, so that no calls, results or sessions carry over
        // from the row before.
        AppRemoteMDSearch search;
        Recorder recorder(r.script);
        // Must come before the start, or the run would not go through the recorder.
        search.setAdapters(recorder.adaptersFor(search));
        r.start(search);
        // Has to hold for the rows that ask nobody as well: a search that starts nothing counts as
        // ended. A failure here leaves the whole test, so the rows after it are not run.
        ASSERT_TRUE(waitUntilEnded(search));
        EXPECT_EQ(recorder.asked(r.hadIdentifiers), r.asked);
        // Calling an empty std::function would throw, and several rows leave this one out.
        if (r.alsoCheck)
            r.alsoCheck(recorder, search);
    }
}

TEST(RemoteMDSearchRuns, WorldCatIsAskedWhenASessionOfItIsAmongTheSources)
{
    using T = AppLocalization::cloudMDSearchSessionTypes;
    // A list given to the constructor takes the place of the default sessions, which include no
    // WorldCat. The null entry at the end stands for a session that could not be had: the run must
    // get past it and ask nobody for it.
    AppRemoteMDSearch search(QList<RemoteSearchSession>{
        AppMetadataSessions::cloudMetadataSessionGet(T::DOIContentNegotiation),
        AppMetadataSessions::cloudMetadataSessionGet(T::WorldCat), nullptr});
    Recorder recorder;
    search.setAdapters(recorder.adaptersFor(search));
    search.searchMetadataByIdentifier({id("OCLC", "123")});
    ASSERT_TRUE(waitUntilEnded(search));
    // The sessions decide who is asked, not the kind of identifier: DOI comes first because its
    // session does, although the request holds nothing but an OCLC number.
    EXPECT_EQ(recorder.asked(true), names({"listItemsByDOI", "listItemsByWorldCat"}));
}

TEST(RemoteMDSearchRuns, TheDefaultSessionsAreTheElevenInTheirOrderMadeByTheFirstRun)
{
    AppRemoteMDSearch search;
    // Shows that the sessions are not made by the constructor, so a search that is never started
    // has none.
    EXPECT_TRUE(search.sources().isEmpty());
    search.searchMetadataByIdentifier({id("ISBN", "9780306406157")});
    ASSERT_TRUE(waitUntilEnded(search));
    QStringList classes;
    // A null session is written as "none", so that it shows up as a mismatch in the list instead
    // of being dereferenced.
    for (const RemoteSearchSession& session : search.sources())
        classes.append(session ? session->classname() : QStringLiteral("none"));
    // The same order the expected adapter lists follow, from Google Books to Comic Vine. A change
    // here has to be carried over to those lists.
    EXPECT_EQ(classes, names({"ZNTGoogleBooksSession", "ZNTiTunesSession", "ZNTAWSSession", "ZNTOpenLibrarySession",
                              "ZNTGoodReadsSession", "ZNTLibraryThingSession", "ZNTDOINegotiationContentSession",
                              "ZNTSpringerSession", "ZNTIEEEXPloreSession", "ZNTMarvelSession", "ZNTComicVineSession"}));
}

TEST(RemoteMDSearchRuns, APicturesLibraryLanguageIsAskedOnTheWorkerOnlyForALibrarysRecord)
{
    // A collection of no library: the language function is not asked and
    // the encyclopedia gets no language.
    AppRemoteMDSearch search;
    Recorder recorder;
    search.setAdapters(recorder.adaptersFor(search));
    bool asked = false;
    // Would leave two traces if it were called: the flag, and "fr" as the language of the request.
    // The flag is captured by reference, so it must outlive the run.
    search.setLibraryLanguage([&asked](const FolderItem&) {
        asked = true;
        return QStringLiteral("fr");
    });
    search.searchCollectionImage(std::make_shared<AppBookCollection>(QStringLiteral("Dune")), false);
    ASSERT_TRUE(waitUntilEnded(search));
    // Read after the run has ended, since a call could come at any time until then.
    EXPECT_FALSE(asked);
    // Ends the test if nobody was asked, because first() must not be called on an empty list.
    ASSERT_FALSE(recorder.calls().isEmpty());
    EXPECT_EQ(recorder.calls().first().request.language, QString());
}
