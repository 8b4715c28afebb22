// The shared library as a visitor sees it: the index page, genre links, the
// list pages of a genre and the entry of a book, over raw sockets.
#include "WebSharingTestSupport.h"

#include "base/AppLocalizedLists.h"
#include "model/book/AppModelEnvironment.h"
#include "core/HtmlEscape.h"
#include "reports/BookCoreHTMLBlocks.h"
#include "support/PictureBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>
#include <QElapsedTimer>
#include <condition_variable>
#include <future>
#include <mutex>

namespace {

// Looks a key up in the shared localized strings, so the expected markup below carries the same
// wording as the pages, whatever language the tests run in. The key is read as Latin-1.
QString label(const char* key)
{
    return AppModelEnvironment::shared()->localizedString(QLatin1String(key));
}

} // namespace

// Fixture of a small library that is already shared when a test body begins: one book in
// "Fantasy", one in "History" and one with no genre. "Fantasy" is the first real genre, so its
// pages exist from the start, while tests that want "History" ask for the genre link first.
// Expected counts such as "Home (3 " rest on these three books, so a book added here changes the
// numbers in several tests.
class HomeLibraryTest : public WebSharingTest {
protected:
    // The books go in before share(), so the index and first genre written at the start already
    // know them. A fatal failure in SetUp keeps the test body from running, so the tests need no
    // check of their own that the server came up.
    void SetUp() override
    {
        WebSharingTest::SetUp();
        TestBook dragons;
        dragons.title = QStringLiteral("Dragons of Ash");
        dragons.genre = QStringLiteral("Fantasy");
        dragons.authors = {QStringLiteral("Ann Vale")};
        dragons.publisher = QStringLiteral("Ash & Co");
        dragons.date = QDate(2001, 5, 1);
        // Three and a half stars, to pin down how a fraction is shown: the entry test expects
        // three whole stars and no half one.
        dragons.rating = 3.5;
        // One character is too short to be shown: the exact entry expected for this book has no
        // synopsis block. A longer text here would break that comparison.
        dragons.synopsis = QStringLiteral("x");
        dragons.language = QStringLiteral("en");
        dragons.cover = pngOf(300, 400, Qt::darkRed);
        // The position in this list is the number in the download link,
        // /book/<id>/<position>/<name>. Position 0 becomes the "EPUB" link, position 1 is the file
        // that is missing on disk and shows as bold "PDF" without a link, and position 2, in a
        // language other than the book's, goes under "Other Languages". Reordering the list breaks
        // the links the tests spell out.
        dragons.files = {{QStringLiteral("epub"), QStringLiteral("Books/Dragons of Ash/Dragons of Ash.epub"),
                          QByteArray("EPUB bytes of the dragons")},
                         {QStringLiteral("pdf"), QStringLiteral("Books/Dragons of Ash/Dragons of Ash.pdf"), {}, true},
                         {QStringLiteral("epub"), QStringLiteral("Books/Dragons of Ash/Dragons of Ash (fr).epub"),
                          QByteArray("Les dragons"), false, QStringLiteral("fr")}};
        mDragons = addBook(dragons);
        TestBook roads;
        roads.title = QStringLiteral("Old Roads");
        roads.genre = QStringLiteral("History");
        roads.synopsis = QStringLiteral("Roads of the old world.");
        // A file of some size, so that ranges starting at byte 100000 lie well inside it.
        roads.files = {{QStringLiteral("pdf"), QStringLiteral("Books/Old Roads/Old Roads.pdf"), pdfBytes()}};
        mRoads = addBook(roads);
        TestBook notes;
        // Left without a genre on purpose: it is the reason the index has an entry for
        // uncatalogued books besides the two genres.
        notes.title = QStringLiteral("Loose Notes");
        notes.files = {{QStringLiteral("txt"), QStringLiteral("Books/Loose Notes/Loose Notes.txt"), QByteArray("n")}};
        mNotes = addBook(notes);
        ASSERT_TRUE(share());
    }

    // Builds the same bytes at each call, so a test can make them again to compare with a
    // download. The running numbers make one stretch differ from another, so a range cut at a
    // wrong offset shows up as different bytes. The loop ends at the first size of 300,000 or
    // more, so tests take the exact length from size().
    static QByteArray pdfBytes()
    {
        QByteArray bytes("%PDF-1.4\n");
        for (int i = 0; bytes.size() < 300'000; ++i)
            bytes += QByteArray::number(i) + ' ';
        return bytes;
    }

    // The start of a page as the server is expected to write it. An empty title stands for the
    // index, which is titled after the application. depth is the number of folders between the
    // page and the web folder: 0 gives "webpage.css" and 1, for a page in a genre's folder, gives
    // "../webpage.css".
    static QString head(const QString& title, int depth)
    {
        const QString name = AppModelEnvironment::shared()->bundleName();
        return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\" /><title>")
             + (title.isEmpty() ? name + QStringLiteral(" - Web Server") : title)
             + QStringLiteral("</title><meta name=\"generator\" content=\"") + name
             + QStringLiteral("\" /><link rel=\"stylesheet\" type=\"text/css\" media=\"screen\" href=\"")
             + QStringLiteral("../").repeated(depth) + QStringLiteral("webpage.css\" /></head>");
    }

    // The complete index page around three varying parts. They are put in as they are, so a caller
    // passes text that is already escaped and links that are already encoded.
    static QString index(const QString& header, const QString& bar, const QString& frame)
    {
        return head(QString(), 0)
             + QStringLiteral("<body><div class='header' id='header'><img src='appicon.png' alt='Folvane Icon'/><p>")
             + header + QStringLiteral("</p></div><div class='leftbar' id='leftbar'>") + bar
             + QStringLiteral("</div><iframe name='bookslist' src='") + frame
             + QStringLiteral("' class='rightcontent' id='rightcontent'></iframe></body></html>");
    }

    // Ids given by addBook(). They name the cover pictures and form part of the download links, so
    // the tests take them from here and do not assume values.
    qint64 mDragons = 0;
    qint64 mRoads = 0;
    qint64 mNotes = 0;
};

// Compares the page byte for byte, and expects the same from "/", from "/index.html" and from the
// file on disk.
TEST_F(HomeLibraryTest, TheIndexPageListsTheGenresAndFramesTheFirstGenre)
{
    const auto reply = fetch("/");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->header("Content-Type").toLower(), QByteArray("text/html; charset=utf-8"));
    // The entry for books without a genre stands first in the bar, yet the selection and the frame
    // go to "Fantasy", the first real genre. The selected entry is told apart by its element,
    // lisel in place of li.
    const QString expected = index(QStringLiteral("Home (3 ") + label("Books") + QLatin1Char(')'),
                                   QStringLiteral("<li><a href='{gnr:Uncatalougued}'>Uncatalougued</a></li>"
                                                  "<lisel><a href='{gnr:Fantasy}'>Fantasy</a></lisel>"
                                                  "<li><a href='{gnr:History}'>History</a></li>"),
                                   QStringLiteral("Fantasy/page_1.html"));
    EXPECT_EQ(QString::fromUtf8(reply->body), expected);
    // The file written at the start is the same page.
    EXPECT_EQ(QString::fromUtf8(readFile(webPath() + QStringLiteral("/index.html"))), expected);
    EXPECT_EQ(fetch("/index.html")->body, reply->body);
}

// Choosing a genre changes the answer to that one request. The index file on disk keeps its first
// selection, so one visitor's choice does not become the start page of the next.
TEST_F(HomeLibraryTest, GenreLinksSelectTheirGenreWithoutTouchingTheFile)
{
    // Added while the library is already shared: the three books of the fixture and these two make
    // the "Home (5 " expected of each row.
    addBooks(QStringLiteral("Science Fiction"), 1);
    addBooks(QStringLiteral("Arts & Crafts"), 1);
    const QByteArray before = readFile(webPath() + QStringLiteral("/index.html"));
    struct Row {
        const char* why;
        QByteArray path;
        QString selected;
        QString frame;
    };
    // The folder name in the frame differs from the genre: a blank turns into an underscore and
    // the ampersand stays percent-encoded, so "Arts & Crafts" is framed as "Arts_%26_Crafts". The
    // entry for books without a genre has two spellings, "Uncatalougued" in its link and
    // "Uncatolougued" as its folder, and both are part of what is expected.
    const Row rows[] = {
        {"encoded braces", "/%7Bgnr:History%7D", QStringLiteral("History"), QStringLiteral("History/page_1.html")},
        {"literal braces", "/{gnr:History}", QStringLiteral("History"), QStringLiteral("History/page_1.html")},
        {"a blank sent as %20", "/{gnr:Science%20Fiction}", QStringLiteral("Science Fiction"),
         QStringLiteral("Science_Fiction/page_1.html")},
        {"an ampersand", "/{gnr:Arts%20%26%20Crafts}", QStringLiteral("Arts & Crafts"),
         QStringLiteral("Arts_%26_Crafts/page_1.html")},
        {"the books without a genre", "/{gnr:Uncatalougued}", QString(), QStringLiteral("Uncatolougued/page_1.html")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto reply = fetch(row.path);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200);
        const QString page = QString::fromUtf8(reply->body);
        if (!row.selected.isEmpty()) {
            // A genre appears twice in its entry under different rules: percent-encoded in the
            // link and HTML-escaped in the visible text. "Arts & Crafts" gives
            // "Arts%20%26%20Crafts" in the first and "Arts &amp; Crafts" in the second.
            const QString link = QString::fromLatin1(QUrl::toPercentEncoding(row.selected));
            EXPECT_TRUE(page.contains(QStringLiteral("<lisel><a href='{gnr:") + link + QStringLiteral("}'>")
                                      + htmlTextEscaped(row.selected) + QStringLiteral("</a></lisel>")))
                << qPrintable(page);
        } else {
            EXPECT_TRUE(page.contains(QStringLiteral("<lisel><a href='{gnr:Uncatalougued}'>")));
        }
        // Exactly one selection: the genre selected by default must have lost its mark when
        // another one is chosen.
        EXPECT_EQ(page.count(QStringLiteral("<lisel>")), 1);
        EXPECT_TRUE(page.contains(QStringLiteral("src='") + row.frame + QLatin1Char('\''))) << qPrintable(page);
        EXPECT_TRUE(page.contains(QStringLiteral("Home (5 ")));
        // The frame's page is there to fetch.
        EXPECT_EQ(fetch("/" + row.frame.toLatin1())->status, 200);
    }
    EXPECT_EQ(readFile(webPath() + QStringLiteral("/index.html")), before);
}

// A genre link has to match an existing genre exactly. The paths try a genre that does not exist,
// one in the wrong case, an empty name, a missing closing brace and text after the brace.
TEST_F(HomeLibraryTest, AnUnknownGenreIsNotFoundAndWritesNothing)
{
    // Asked once before the snapshot, so that whatever an ordinary request may write is already
    // there and a difference afterwards comes from the unknown genres.
    ASSERT_EQ(fetch("/")->status, 200);
    const QStringList before = webTree();
    for (const QByteArray& path : {QByteArray("/{gnr:Poetry}"), QByteArray("/{gnr:history}"), QByteArray("/{gnr:}"),
                                  QByteArray("/{gnr:History"), QByteArray("/{gnr:Fantasy}x")}) {
        SCOPED_TRACE(path.constData());
        EXPECT_EQ(fetch(path)->status, 404);
    }
    EXPECT_EQ(webTree(), before);
}

TEST_F(HomeLibraryTest, AnEntryShowsTheBookItsFilesAndItsCover)
{
    const auto reply = fetch("/Fantasy/page_1.html");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200);
    const QString id = QString::number(mDragons);
    const AppLocalizedLists& lists = AppModelEnvironment::shared()->localizedLists();
    // The whole entry, so that a change in order, spacing or escaping is noticed. The date
    // 2001-05-01 is cut to its year, "Ash & Co" is escaped, and blanks and brackets of a file name
    // are percent-encoded in links. The French EPUB has number 2 in its link because it is third
    // in the book's file list.
    const QString entry =
        QStringLiteral("<div class='bookform' id='bookform'><img src='") + id
        + QStringLiteral(".jpg' alt='No cover available'/>"
                         "<p class='bookbeginsection' id='bookbeginsection'>Dragons of Ash</p><p><strong>")
        + label("Author(s)") + QStringLiteral("</strong>: Ann Vale<br/><strong>") + label("Publisher")
        + QStringLiteral("</strong>: Ash &amp; Co<br/><strong>") + label("Published")
        + QStringLiteral("</strong>: 2001<br/><strong>") + label("Language") + QStringLiteral("</strong>:  ")
        + lists.longLanguageName(QStringLiteral("en")) + QStringLiteral(" <br/> <strong>") + label("Other Languages")
        + QStringLiteral("</strong>:  <a href=\"/book/") + id + QStringLiteral("/2/Dragons%20of%20Ash%20%28fr%29.epub\">")
        + lists.longLanguageName(QStringLiteral("fr")) + QStringLiteral("</a> <br/>")
        + BookCoreHTMLBlocks::ratingHTMLBlock(3, 0) + QStringLiteral("</p><a href=\"/book/") + id
        + QStringLiteral("/0/Dragons%20of%20Ash.epub\">EPUB</a>, <strong>PDF</strong></div>");
    const QString page = QString::fromUtf8(reply->body);
    // The page lies one folder down, hence depth 1 for the style sheet. "Page 1/1" also shows that
    // a genre of a single page has no links to other pages.
    EXPECT_EQ(page,
              head(QStringLiteral("Fantasy"), 1)
                  + QStringLiteral("<body><div class='booklistcontent' id='booklistcontent'><div class='navbar' "
                                   "id='navbar'><desc>Fantasy - Page 1/1</desc></div>")
                  + entry + QStringLiteral("</div></body></html>"));
    // Counted on the page itself, since the expected entry takes its stars from the same helper
    // that may have made the page.
    EXPECT_EQ(page.count(QStringLiteral("alt='ST'")), 3);
    EXPECT_FALSE(page.contains(QStringLiteral("HST")));

    // The cover: 68 x 90, JPEG, named by the book.
    const auto cover = fetch("/Fantasy/" + id.toLatin1() + ".jpg");
    ASSERT_EQ(cover->status, 200);
    EXPECT_EQ(cover->header("Content-Type"), QByteArray("image/jpeg"));
    const QImage picture = QImage::fromData(cover->body, "JPG");
    EXPECT_EQ(picture.size(), QSize(68, 90));

    // An undated book shows an empty year; a synopsis of more than one character is shown.
    ASSERT_EQ(fetch("/{gnr:History}")->status, 200);
    const QString roads = QString::fromUtf8(fetch("/History/page_1.html")->body);
    EXPECT_TRUE(roads.contains(label("Published") + QStringLiteral("</strong>: <br/>"))) << qPrintable(roads);
    EXPECT_TRUE(roads.contains(QStringLiteral("<div class='synopsis' id='synopsis'>Roads of the old world.</div>")));
}

// The library keeps a 2:3 cover in its own shape: the shared 68 x 90 cover
// shows it at that shape, centred, white beside it, its full height red.
TEST_F(WebSharingTest, ATwoByThreeCoverIsSharedInItsOwnShape)
{
    TestBook book;
    book.title = QStringLiteral("Tall Cover");
    book.genre = QStringLiteral("Tall");
    book.cover = pngOf(400, 600, Qt::red);
    const qint64 id = addBook(book);
    ASSERT_TRUE(share());
    // The request for the genre comes first and the cover is then read from that genre's folder.
    ASSERT_EQ(fetch("/{gnr:Tall}")->status, 200);
    const auto cover = fetch("/Tall/" + QByteArray::number(id) + ".jpg");
    ASSERT_EQ(cover->status, 200);
    const QImage picture = QImage::fromData(cover->body, "JPG");
    ASSERT_EQ(picture.size(), QSize(68, 90));
    // Limits rather than exact colours, because JPEG is lossy and does not give back pure red or
    // pure white.
    const auto red = [&](int x, int y) {
        const QColor c = picture.pixelColor(x, y);
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    const auto white = [&](int x, int y) {
        const QColor c = picture.pixelColor(x, y);
        return c.red() > 220 && c.green() > 220 && c.blue() > 220;
    };
    // 2:3 at a height of 90 is 60 wide: 4 white columns on each side.
    int reds = 0;
    for (int x = 0; x < 68; ++x)
        reds += red(x, 45) ? 1 : 0;
    // The three columns of tolerance are for the edges, where compression mixes red and white and
    // a column may count either way.
    EXPECT_NEAR(reds, 60, 3);
    // The white margins should be columns 0 to 3 and 64 to 67. The outer two on each side are far
    // enough from the red to keep clear of the blurred edge.
    for (const int x : {0, 1, 66, 67})
        EXPECT_TRUE(white(x, 45)) << x;
    // Near the top, in the middle and near the bottom: a cover that was scaled too small would
    // leave white at the first or the last of these.
    for (const int y : {2, 45, 87})
        EXPECT_TRUE(red(34, y)) << y;
}

// Covers two rules for an entry: a stored description may be HTML, plain text or RTF and comes out
// as harmless markup, and the language codes "deu", "ger" and "de-DE" all show under one name.
// Each book has a genre of its own, so a page holds a single description to look at.
TEST_F(WebSharingTest, DescriptionsShowAsSafeMarkupAndLanguagesByTheirNames)
{
    // One language stored in three forms, one genre page each.
    struct Row {
        const char* genre;
        const char* language;
        QString description;
        QString shown;
    };
    // In "Novels" the paragraph loses its class and handler, the script goes together with its
    // content, and the image goes. The javascript link leaves just its word "click", the https
    // link stays, and the open list is closed. "Essays" is no markup, so its "<" is escaped. In
    // "Letters" the tags are text inside RTF, so they must show up as escaped words.
    const Row rows[] = {
        {"Novels", "deu",
         QStringLiteral("<p class='blurb' onclick='steal()'>A <b>bold</b> tale &amp; more.</p>"
                        "<script>alert(1)</script><img src=x onerror=alert(2)>"
                        "<a href='javascript:alert(3)'>click</a> <a href='https://example.org/'>site</a><ul><li>one"),
         QStringLiteral("<p>A <b>bold</b> tale &amp; more.</p>click <a href=\"https://example.org/\">site</a>"
                        "<ul><li>one</li></ul>")},
        {"Essays", "ger", QStringLiteral("Plain words, 3 < 4."), QStringLiteral("Plain words, 3 &lt; 4.")},
        {"Letters", "de-DE",
         QStringLiteral("{\\rtf1\\ansi {\\b <script>alert(1)</script>} styled}"),
         QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")},
    };
    for (const Row& row : rows) {
        TestBook book;
        book.title = QStringLiteral("A book in ") + QLatin1String(row.genre);
        book.genre = QLatin1String(row.genre);
        book.language = QLatin1String(row.language);
        book.synopsis = row.description;
        addBook(book);
    }
    ASSERT_TRUE(share());
    const QString german = AppModelEnvironment::shared()->localizedLists().longLanguageName(QStringLiteral("de"));
    // Fixes the name itself. Without this the comparison below would hold even if the lookup gave
    // the same wrong name to the page and to the test.
    ASSERT_EQ(german, QStringLiteral("German"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.genre);
        ASSERT_EQ(fetch("/{gnr:" + QByteArray(row.genre) + "}")->status, 200);
        const auto reply = fetch("/" + QByteArray(row.genre) + "/page_1.html");
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200);
        const QString page = QString::fromUtf8(reply->body);
        EXPECT_TRUE(page.contains(label("Language") + QStringLiteral("</strong>:  ") + german + QStringLiteral(" <br/>")))
            << qPrintable(page);
        const qsizetype begin = page.indexOf(QStringLiteral("<div class='synopsis' id='synopsis'>"));
        ASSERT_GE(begin, 0) << qPrintable(page);
        // Cuts out the text between the opening tag of the synopsis and the next closing div. This
        // works as long as no expected description contains a div of its own.
        const qsizetype from = begin + QStringLiteral("<div class='synopsis' id='synopsis'>").size();
        const QString description = page.mid(from, page.indexOf(QStringLiteral("</div>"), from) - from);
        if (QByteArray(row.genre) == "Letters") // styled text: its words, escaped, in the converter's spans
            EXPECT_TRUE(description.contains(row.shown)) << qPrintable(description);
        else
            EXPECT_EQ(description, row.shown);
        // Searched in the whole page, not just the description. The escaped script of "Letters"
        // reads "&lt;script" and does not match.
        EXPECT_FALSE(page.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
        EXPECT_FALSE(page.contains(QStringLiteral("onclick")));
        EXPECT_FALSE(page.contains(QStringLiteral("onerror")));
        EXPECT_FALSE(page.contains(QStringLiteral("javascript:")));
    }
}

// A download is followed from the link the page shows to the bytes that arrive: complete, as a
// part, as a part with an open-ended limit, and as headers alone.
TEST_F(HomeLibraryTest, PublishedBookFilesDownloadWholeOrInRanges)
{
    ASSERT_EQ(fetch("/{gnr:History}")->status, 200);
    const QString page = QString::fromUtf8(fetch("/History/page_1.html")->body);
    const QByteArray link = "/book/" + QByteArray::number(mRoads) + "/0/Old%20Roads.pdf";
    // The link is built by hand here, so this makes sure it is really the one a visitor would be
    // given.
    ASSERT_TRUE(page.contains(QString::fromLatin1(link))) << qPrintable(page);
    const QByteArray bytes = pdfBytes();

    const auto whole = fetch(link);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->header("Content-Type"), QByteArray("application/pdf"));
    EXPECT_TRUE(whole->body == bytes) << "the download differs from the file";

    // Both ends of a byte range are included, so 100000-100099 is 100 bytes, and the total after
    // the slash is the length of the file, not of the part.
    const auto part = fetch(link, "Range: bytes=100000-100099\r\n");
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->header("Content-Range"), "bytes 100000-100099/" + QByteArray::number(bytes.size()));
    EXPECT_EQ(part->body, bytes.mid(100000, 100));
    // A last position past any length is the end of the file.
    const auto rest = fetch(link, "Range: bytes=100000-18446744073709551615\r\n");
    EXPECT_EQ(rest->status, 206);
    EXPECT_EQ(rest->header("Content-Range"),
              "bytes 100000-" + QByteArray::number(bytes.size() - 1) + '/' + QByteArray::number(bytes.size()));
    EXPECT_TRUE(rest->body == bytes.mid(100000));

    // The answer to HEAD states the length of the complete file although no body follows.
    const auto headers = request("HEAD " + link + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true);
    EXPECT_EQ(headers->status, 200);
    EXPECT_EQ(headers->header("Content-Length"), QByteArray::number(bytes.size()));
    EXPECT_TRUE(headers->body.isEmpty());

    // A page is a file like any other: a range of it too.
    EXPECT_EQ(fetch("/History/page_1.html", "Range: bytes=0-14\r\n")->status, 206);
}

// Tries to reach files through paths that are not meant to lead there: absolute paths, dot
// segments, links out of the folder and altered download links. The outcome is judged by the
// status and also by the bytes, so an error status with the content attached would still fail.
TEST_F(HomeLibraryTest, OnlyPublishedFilesAndTheWebFolderAreServed)
{
    ASSERT_EQ(fetch("/Fantasy/page_1.html")->status, 200);
    QFile outside(rootPath() + QStringLiteral("/secret.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("secret-content");
    outside.close();
    // Both links lie inside the web folder and point outside it, so looking at the requested path
    // alone would not reveal them; what counts is where they lead.
    ASSERT_TRUE(QFile::link(rootPath() + QStringLiteral("/secret.txt"), webPath() + QStringLiteral("/leak.txt")));
    ASSERT_TRUE(QFile::link(libraryPath() + QStringLiteral("/Books"), webPath() + QStringLiteral("/books-link")));
    // The slash is excluded from the encoding so that the file's path stays a path of several
    // segments.
    const QByteArray epub = QUrl::toPercentEncoding(libraryPath() + QStringLiteral("/Books/Dragons of Ash/Dragons of Ash.epub"), "/");
    const QByteArray id = QByteArray::number(mDragons);
    struct Row {
        const char* why;
        QByteArray path;
        int status;
    };
    // Two kinds of refusal: 400 where the path itself is malformed, by dot segments or by an
    // encoded slash inside a file name, and 404 where it is well formed but names nothing that is
    // served. The book links check the name as well as the id and number: position 0 with
    // "other.epub" is not found. The last three rows show that ordinary files of the folder still
    // come.
    const Row rows[] = {
        {"a library book by its path", epub, 404},
        {"a text file outside by its path",
         QUrl::toPercentEncoding(rootPath() + QStringLiteral("/secret.txt"), "/"), 404},
        {"dot segments, encoded", "/%2e%2e/%2e%2e/secret.txt", 400},
        {"dot segments", "/Fantasy/../../secret.txt", 400},
        {"a link out of the web folder", "/leak.txt", 404},
        {"a link to the library's books", "/books-link/Dragons%20of%20Ash/Dragons%20of%20Ash.epub", 404},
        {"a folder", "/Fantasy", 404},
        {"our marker", "/.folvane-dbweb", 404},
        {"a book link with another name", "/book/" + id + "/0/other.epub", 404},
        {"a book link of a missing file", "/book/" + id + "/1/Dragons%20of%20Ash.pdf", 404},
        {"a book link of no format", "/book/" + id + "/7/x.epub", 404},
        {"a book link with a path in it", "/book/" + id + "/0/..%2F..%2Ffoo", 400},
        {"the style sheet", "/webpage.css", 200},
        {"the icon", "/appicon.png", 200},
        {"the navigation picture", "/next.png", 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto reply = fetch(row.path);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, row.status) << reply->head.constData();
        // Checked for every row against marks put into the two files to be kept back: the text of
        // secret.txt and the first words of the fixture's EPUB.
        EXPECT_FALSE(reply->body.contains("secret-content"));
        EXPECT_FALSE(reply->body.contains("EPUB bytes"));
    }
    const auto post = request("POST /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
    EXPECT_GE(post->status, 400);
}

// These three paths have fixed answers: a robots file that keeps crawlers off the whole share, the
// icon byte for byte from the source tree, and a redirect.
TEST_F(HomeLibraryTest, FixedPathsAnswerFromTheServer)
{
    const auto robots = fetch("/robots.txt");
    EXPECT_EQ(robots->status, 200);
    EXPECT_EQ(robots->body, QByteArray("User-Agent: *\r\nDisallow: /\r\n\r\n"));
    const auto icon = fetch("/favicon.ico");
    EXPECT_EQ(icon->status, 200);
    EXPECT_EQ(icon->header("Content-Type"), QByteArray("image/x-icon"));
    EXPECT_EQ(icon->body, readFile(QStringLiteral(FV_SOURCE_DIR "/resources/favicon.ico")));
    const auto home = fetch("/home.html");
    EXPECT_EQ(home->status, 302);
    // Just the scheme and the end of the address are pinned, so the host may change without
    // touching this test.
    EXPECT_TRUE(home->header("Location").startsWith("https://"));
    EXPECT_TRUE(home->header("Location").endsWith("/Apps/Folvane/Folvane.html"));
}

TEST_F(HomeLibraryTest, ABookAddedAfterItsGenreWasBuiltAppearsOnTheNextRequest)
{
    // One kept-alive connection, as a browser's: nothing it was sent before
    // may come back from a cache.
    RawClient browser(port());
    ASSERT_TRUE(browser.exchange(get("/{gnr:History}"))->body.contains("Home (3 "));
    // Asked twice, so the page is one the server keeps in memory.
    ASSERT_FALSE(browser.exchange(get("/History/page_1.html"))->body.contains("Newer Roads"));
    ASSERT_FALSE(browser.exchange(get("/History/page_1.html"))->body.contains("Newer Roads"));
    TestBook newer;
    newer.title = QStringLiteral("Newer Roads");
    newer.genre = QStringLiteral("History");
    addBook(newer);
    // The genre link is requested again before the page, as a visitor would do it. That answer
    // must have the new count, and the page behind it must have the new book, even though the old
    // page was held in memory.
    const auto index = browser.exchange(get("/{gnr:History}"));
    EXPECT_TRUE(index->body.contains("Home (4 "));
    EXPECT_TRUE(browser.exchange(get("/History/page_1.html"))->body.contains("Newer Roads"));
}

// Takes one file through every state it can have behind a server that remembers it: unchanged,
// rewritten, replaced by a link, gone and put back. All requests use one connection, and after
// each change the very next answer must be the new one.
TEST_F(HomeLibraryTest, AFileOfTheWebFolderChangedBehindTheServerIsServedAsItIsNow)
{
    const QString css = webPath() + QStringLiteral("/webpage.css");
    const QByteArray original = readFile(css);
    ASSERT_FALSE(original.isEmpty());
    RawClient browser(port());
    // Asked for more than once, so that the later checks run against a file the server has had
    // reason to remember.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(browser.exchange(get("/webpage.css"))->body, original);
    const QByteArray tag = browser.exchange(get("/webpage.css"))->header("ETag");
    ASSERT_FALSE(tag.isEmpty());
    // The tag just received is sent back. As the file has not changed, the server answers 304 and
    // need not send the body.
    EXPECT_EQ(browser.exchange(get("/webpage.css", "If-None-Match: " + tag + "\r\n"))->status, 304);
    const auto part = browser.exchange(get("/webpage.css", "Range: bytes=2-5\r\n"));
    EXPECT_EQ(part->status, 206);
    // Bytes 2 to 5 with both ends included are four bytes, hence mid(2, 4).
    EXPECT_EQ(part->body, original.mid(2, 4));
    const auto head = browser.exchange("HEAD /webpage.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true);
    EXPECT_EQ(head->header("Content-Length"), QByteArray::number(original.size()));
    EXPECT_TRUE(head->body.isEmpty());

    // Rewritten in place with as many bytes and its old time: still noticed.
    const QDateTime modified = QFileInfo(css).lastModified();
    QByteArray changed = original;
    // Changes one byte and leaves the length alone. The choice between "x" and "y" makes sure the
    // new byte differs whatever the first one was.
    changed[0] = changed[0] == 'x' ? 'y' : 'x';
    {
        // Opened for reading and writing, which does not cut the file to nothing first, so it is
        // rewritten in place. The block ends the file's life before the next request, so the bytes
        // are on disk by then.
        QFile file(css);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(changed), changed.size());
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(browser.exchange(get("/webpage.css"))->body, changed);

    // Put a link out of the folder in its place: refused, neither the old
    // bytes nor the outside file given.
    QFile outside(rootPath() + QStringLiteral("/secret.css"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("secret-content");
    outside.close();
    ASSERT_TRUE(QFile::remove(css));
    // The link takes the name of the style sheet, a path that was served a moment ago, so an
    // earlier good answer must not vouch for what is there now.
    ASSERT_TRUE(QFile::link(outside.fileName(), css));
    EXPECT_EQ(browser.exchange(get("/webpage.css"))->status, 404);
    ASSERT_TRUE(QFile::remove(css));
    // Asked twice, so that a remembered "not found" would be in place when the file returns below.
    EXPECT_EQ(browser.exchange(get("/webpage.css"))->status, 404);
    EXPECT_EQ(browser.exchange(get("/webpage.css"))->status, 404);

    // Put back, and a page added in a folder made for it: served at once
    // where nothing was found.
    EXPECT_EQ(browser.exchange(get("/extras/extra.html"))->status, 404);
    EXPECT_EQ(browser.exchange(get("/extras/extra.html"))->status, 404);
    const QString extra = webPath() + QStringLiteral("/extras/extra.html");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(extra).path()));
    // Each file is written under another name and renamed when complete, so a request cannot meet
    // half of it. QFile::rename does not overwrite an existing file; it works here because the
    // style sheet was removed above and the extra page is new.
    for (const auto& [path, bytes] : {std::pair{css, original}, std::pair{extra, QByteArray("<p>extra</p>")}}) {
        QFile file(path + QStringLiteral(".new"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        ASSERT_TRUE(QFile::rename(file.fileName(), path));
    }
    EXPECT_EQ(browser.exchange(get("/webpage.css"))->body, original);
    EXPECT_EQ(browser.exchange(get("/extras/extra.html"))->body, QByteArray("<p>extra</p>"));
}

// The answers from the second on may come from memory, so they are compared with the first one as
// raw text, headers included, and not by body alone.
TEST_F(HomeLibraryTest, AFileAnsweredFromMemoryGoesOutAsItsFirstAnswerDid)
{
    // Pages of the web folder: one with encoded links (a "%" that is no
    // marker), one with the server's markers, which are filled every time.
    const QByteArray plain = "<p><a href='/book/1/0/A%20B.epub'>A%20B</a> 100%</p>";
    const QByteArray marked = "<p>%SECURITY%|%compression%</p>";
    // A long page, which a kept answer sends from its file.
    QByteArray large;
    // Three times the size from which a kept answer is sent from its file, so the page is clearly
    // on that side of the limit. Each line also has a number, which shows up lost or repeated
    // pieces, and a lone percent sign.
    for (int i = 0; large.size() < 3 * WebFolderCache::kSendFromFileBytes; ++i)
        large += "<p>Entry " + QByteArray::number(i) + " at 10%</p>\n";
    for (const auto& [name, bytes] :
         {std::pair{"plain.html", plain}, std::pair{"marked.html", marked}, std::pair{"large.html", large}}) {
        QFile file(webPath() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Everything but the date of expiry, which moves with the clock.
    const auto withoutExpiry = [](const Reply& reply) {
        QList<QByteArray> lines = reply.raw.split('\n');
        lines.removeIf([](const QByteArray& line) { return line.startsWith("Expires:"); });
        return lines.join('\n');
    };
    RawClient browser(port());
    for (const QByteArray& path : {QByteArray("/plain.html"), QByteArray("/marked.html"), QByteArray("/large.html")}) {
        SCOPED_TRACE(path.constData());
        const auto first = browser.exchange(get(path));
        ASSERT_TRUE(first);
        ASSERT_EQ(first->status, 200);
        EXPECT_FALSE(first->body.contains("%SECURITY%"));
        EXPECT_FALSE(first->body.contains("%compression%"));
        for (int i = 0; i < 3; ++i) {
            const auto again = browser.exchange(get(path));
            ASSERT_TRUE(again);
            EXPECT_EQ(withoutExpiry(*again), withoutExpiry(*first));
        }
    }
    EXPECT_EQ(browser.exchange(get("/plain.html"))->body, plain);
    EXPECT_EQ(browser.exchange(get("/large.html"))->body, large);
    // Pipelined, the long page and what follows it come whole and in order.
    const auto both = browser.exchange(get("/large.html") + get("/plain.html"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->body, large);
    const auto next = browser.read();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, plain);
    // Both markers are replaced on later answers too: the first leaves nothing and the second
    // gives "No compression.", with the bar between them kept.
    EXPECT_EQ(browser.exchange(get("/marked.html"))->body, QByteArray("<p>|No compression.</p>"));
}

// Looks at the page limits from both sides: ten books fit on one page, the eleventh opens a
// second, and 25 books make two full pages and one of five.
TEST_F(WebSharingTest, GenresArePagedTenBooksAPageInOrder)
{
    addBooks(QStringLiteral("Ten"), 10);
    addBooks(QStringLiteral("Eleven"), 11);
    addBooks(QStringLiteral("TwentyFive"), 25);
    ASSERT_TRUE(share());
    struct Row {
        const char* genre;
        int pages;
        int lastCount;
    };
    const Row rows[] = {{"Ten", 1, 10}, {"Eleven", 2, 1}, {"TwentyFive", 3, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.genre);
        const QByteArray genre(row.genre);
        ASSERT_EQ(fetch("/{gnr:" + genre + "}")->status, 200);
        // Counts on from page to page, so the first book of page 2 must be number 11. Starting
        // again on each page would miss books lost or repeated at the turn.
        int number = 0;
        for (int page = 1; page <= row.pages; ++page) {
            const auto reply = fetch("/" + genre + "/page_" + QByteArray::number(page) + ".html");
            ASSERT_TRUE(reply);
            ASSERT_EQ(reply->status, 200);
            const QString text = QString::fromUtf8(reply->body);
            EXPECT_TRUE(text.contains(QStringLiteral("<desc>%1 - Page %2/%3</desc>").arg(QLatin1String(row.genre)).arg(page).arg(row.pages)));
            // The link back is missing on the first page only and the link onward on the last
            // only; comparing with the condition checks both presence and absence.
            EXPECT_EQ(text.contains(QStringLiteral("<prevlink>")), page > 1);
            EXPECT_EQ(text.contains(QStringLiteral("<nextlink><a href='page_%1.html'>").arg(page + 1)), page < row.pages);
            // The books in their order, ten a page.
            const QRegularExpression title(QStringLiteral("bookbeginsection'>%1 (\\d\\d)</p>").arg(QLatin1String(row.genre)));
            int onPage = 0;
            // Each title ends in a two-digit number, which is compared with the running count. A
            // missing book or two in the wrong order fails at the place where it happens.
            for (auto it = title.globalMatch(text); it.hasNext(); ++onPage)
                EXPECT_EQ(it.next().captured(1).toInt(), ++number);
            EXPECT_EQ(onPage, page < row.pages ? 10 : row.lastCount);
        }
        // No file one past the last page may exist, which catches an empty extra page where the
        // number of books divides evenly by ten.
        EXPECT_FALSE(QFile::exists(webPath() + QStringLiteral("/%1/page_%2.html").arg(QLatin1String(row.genre)).arg(row.pages + 1)));
    }
}

// The two sparse cases. With no books the frame has an empty source and the count is 0. With one
// book and no genre, the entry for books without a genre, which otherwise gives way to the first
// real genre, becomes the selected one.
TEST_F(WebSharingTest, AGenreOfNoBooksAndALibraryOfNoGenresStillAnswer)
{
    ASSERT_TRUE(share());
    const auto empty = fetch("/");
    ASSERT_EQ(empty->status, 200);
    EXPECT_TRUE(empty->body.contains("<iframe name='bookslist' src=''"));
    EXPECT_TRUE(empty->body.contains("Home (0 "));
    // Books without any genre are the selected ones.
    TestBook loose;
    loose.title = QStringLiteral("Loose Notes");
    addBook(loose);
    const auto one = fetch("/");
    EXPECT_TRUE(one->body.contains("<lisel><a href='{gnr:Uncatalougued}'>Uncatalougued</a></lisel>"));
    EXPECT_TRUE(fetch("/Uncatolougued/page_1.html")->body.contains("Loose Notes"));
}

// The header names the library as its window does: a new library's
// settings hold the database file's name, and then its folder names it.
TEST_F(WebSharingTest, TheHeaderNamesTheLibraryAsItsWindowDoes)
{
    // Sets the stored name to the database's file name. The header then has to show "Library" and
    // not the file name.
    mDB->dbSettings()->setCustomName(QString(AppDatabase::kDatabaseFileName));
    ASSERT_TRUE(mDB->dbSettings()->write());
    ASSERT_TRUE(share());
    const auto page = fetch("/");
    ASSERT_EQ(page->status, 200);
    EXPECT_TRUE(page->body.contains("<p>Library (0 ")) << page->body.toStdString();
    EXPECT_FALSE(page->body.contains("Folvane.fvl"));
}

// Titles, genres, authors, publisher and synopsis all come from the library's user and end up in
// markup, and a genre also becomes a folder name. Both uses are tested with the same books.
TEST_F(WebSharingTest, HostileTitlesAndGenresAreEscapedAndStayInside)
{
    const QString script = QStringLiteral("<script>alert('x')</script>");
    // Each genre strains another rule: markup, both kinds of quotes, a step out of the folder, a
    // slash that would make two folders, a name of 300 characters, which is more than common file
    // systems take, and the very text used for books without a genre.
    const QStringList genres = {script, QStringLiteral("\"quoted\" 'genre'"), QStringLiteral("../x"),
                                QStringLiteral("a/b"), QString(300, QLatin1Char('g')), QStringLiteral("Uncatalougued")};
    for (const QString& genre : genres) {
        TestBook book;
        book.title = script + QStringLiteral(" in ") + genre;
        book.genre = genre;
        book.authors = {QStringLiteral("<b>Author</b>")};
        book.publisher = QStringLiteral("\"Press\" & <Co>");
        book.synopsis = QStringLiteral("<img src=x onerror=alert(1)>");
        addBook(book);
    }
    TestBook loose;
    loose.title = QStringLiteral("No genre");
    addBook(loose);
    ASSERT_TRUE(share());
    const QString index = QString::fromUtf8(fetch("/")->body);
    EXPECT_FALSE(index.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(index.contains(QStringLiteral("&lt;script&gt;")));
    // A real genre named like the entry of the books without one comes first.
    EXPECT_EQ(index.count(QStringLiteral("{gnr:Uncatalougued}")), 2);

    for (const QString& genre : genres) {
        SCOPED_TRACE(genre.left(40).toStdString());
        const QByteArray link = "/{gnr:" + QUrl::toPercentEncoding(genre) + "}";
        const auto reply = fetch(link);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200);
        const QString page = QString::fromUtf8(reply->body);
        EXPECT_EQ(page.count(QStringLiteral("<lisel>")), 1);
        // The folder's name is read from the page, since it is not simply the genre. The pattern
        // asks for at least one character, so an empty frame fails here.
        const QRegularExpression frame(QStringLiteral("<iframe name='bookslist' src='([^']+)'"));
        const auto match = frame.match(page);
        ASSERT_TRUE(match.hasMatch()) << qPrintable(page);
        const auto list = fetch("/" + match.captured(1).toLatin1());
        ASSERT_EQ(list->status, 200);
        const QString text = QString::fromUtf8(list->body);
        EXPECT_FALSE(text.contains(QStringLiteral("<script>")));
        EXPECT_FALSE(text.contains(QStringLiteral("<b>Author")));
        EXPECT_FALSE(text.contains(QStringLiteral("<img src=x")));
        EXPECT_FALSE(text.contains(QStringLiteral("<Co>")));
        EXPECT_TRUE(text.contains(QStringLiteral("&lt;script&gt;")));
    }
    // Every file written lies inside the web folder, none above it.
    const QStringList tree = webTree();
    for (const QString& entry : tree)
        EXPECT_FALSE(entry.startsWith(QStringLiteral(".."))) << qPrintable(entry);
    // The names that "../x" and "a/b" could leave behind if a genre were used as a path without
    // change.
    EXPECT_FALSE(QFile::exists(libraryPath() + QStringLiteral("/x")));
    EXPECT_FALSE(QFile::exists(libraryPath() + QStringLiteral("/a")));
    const QStringList top = QDir(webPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // One folder for each of the six genres: fewer would mean that two genres share one, more that
    // a name was split. The book without a genre adds none, because the link spelled like its
    // entry leads to the real genre.
    EXPECT_EQ(top.size(), genres.size()) << qPrintable(top.join(QLatin1Char(',')));
}

// Two genres of four pages each are asked for at the same moment. Each reply must select and frame
// its own genre, so nothing chosen for one request may show in the other.
TEST_F(WebSharingTest, TwoGenreRequestsAtOnceEachGetTheirPage)
{
    addBooks(QStringLiteral("Alpha"), 35);
    addBooks(QStringLiteral("Beta"), 35);
    ASSERT_TRUE(share());
    auto alpha = std::async(std::launch::async, [this] { return fetch("/{gnr:Beta}"); });
    auto beta = std::async(std::launch::async, [this] { return fetch("/{gnr:Alpha}"); });
    const auto a = alpha.get();
    const auto b = beta.get();
    // a is the reply for "Beta" and b the one for "Alpha". Both have to be there before either is
    // read.
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->body.contains("<lisel><a href='{gnr:Beta}'>")) << a->body.constData();
    EXPECT_TRUE(a->body.contains("src='Beta/page_1.html'"));
    EXPECT_TRUE(b->body.contains("<lisel><a href='{gnr:Alpha}'>"));
    EXPECT_TRUE(b->body.contains("src='Alpha/page_1.html'"));
    EXPECT_TRUE(fetch("/Beta/page_1.html")->body.contains("Beta 01"));
    EXPECT_TRUE(fetch("/Alpha/page_1.html")->body.contains("Alpha 01"));
}

namespace {

// Holds the worker before chosen pages until the test lets it go on, and
// records the order in which the pages were written.
class PageGate {
public:
    // Notes the page first, held or not, so written() also has pages that went straight through.
    // When held, it announces the page and waits until letGo() has reached it. The wait gives up
    // the mutex meanwhile, or letGo() could not get in, and it has no time limit, so a test must
    // let go in the end.
    void before(const QString& folder, int page, bool hold)
    {
        std::unique_lock lock(mMutex);
        mWritten.append(folder + u'/' + QString::number(page));
        if (!hold)
            return;
        mHeldAt = page;
        mChanged.notify_all();
        mChanged.wait(lock, [&] { return mLetGo >= page; });
    }
    // Returns false after 20 seconds, so a worker that does not get there fails the test and does
    // not hang it. The page number stays set after the page is let go.
    bool waitHeldAt(int page)
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(20), [&] { return mHeldAt == page; });
    }
    // Releases pages up to and including this number, also those not reached yet: after letGo(2) a
    // hold before page 1 or 2 no longer stops the worker.
    void letGo(int page)
    {
        const std::lock_guard lock(mMutex);
        mLetGo = page;
        mChanged.notify_all();
    }
    // Hands out a copy made under the lock, so the test can search it while the worker goes on
    // adding.
    QStringList written() const
    {
        const std::lock_guard lock(mMutex);
        return mWritten;
    }

private:
    // Mutable because written() is const and still has to lock it.
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    // Pages are counted from 1, so 0 in either number means that none has been held or let go yet.
    int mHeldAt = 0;
    int mLetGo = 0;
    QStringList mWritten;
};

// host's pages worker held by gate before each page of the genre "Huge"
// that held names. The guard lets the worker go and ends it before the gate
// goes.
[[nodiscard]] auto holdHugeBefore(PageGate& gate, SessionHost& host, std::function<bool(int page)> held)
{
    host.configureBeforeStart([&gate, held](AppWebServerSession& session) {
        session.testOnlySetBeforePage([&gate, held](const QString& folder, int page) {
            // Called for all folders, with the hold limited to "Huge", so the gate's list shows
            // the order across genres.
            gate.before(folder, page, folder == QLatin1String("Huge") && held(page));
        });
    });
    return qScopeGuard([&gate, &host] {
        // Letting go comes before the teardown because the worker may be standing in the gate,
        // where it could not end. 1000 is far above the five pages used. The guard also runs when
        // an assertion leaves the test early.
        gate.letGo(1000);
        host.tearDown();
    });
}

} // namespace

// Proves that a request for a genre in work is parked without occupying a thread that other
// requests need. It has three stages: eight visitors wait while others are served, the first page
// frees all eight, and a second genre gets its turn between two pages of the first.
TEST_F(WebSharingTest, WhileAGenreIsWrittenNoRequestWaitsOnAnIoThread)
{
    TestBook tides;
    tides.title = QStringLiteral("Tides");
    tides.genre = QStringLiteral("Alpha");                // the default genre, written at start
    tides.files = {{QStringLiteral("epub"), QStringLiteral("Books/Tides/Tides.epub"), QByteArray("the tides")}};
    const qint64 id = addBook(tides);
    addBooks(QStringLiteral("Huge"), 50);                 // five pages, held before the first two
    addBooks(QStringLiteral("Other"), 3);
    PageGate gate;
    const auto letGoAll = holdHugeBefore(gate, *mHost, [](int page) { return page <= 2; });
    ASSERT_TRUE(share());
    AppDBWebPagesCreator* creator = mHost->session()->testOnlyCreator();

    // Visitors from eight addresses ask for the genre being written: more
    // than the server has I/O threads.
    const quint16 serverPort = port();
    // Asks in a thread of its own, from a loopback address ending in the given number, so the
    // requests look like different visitors. Port and path are copied into the thread. No answer
    // within 30 seconds gives an empty result.
    const auto ask = [serverPort](const QByteArray& path, int address) {
        return std::async(std::launch::async, [=]() -> std::optional<Reply> {
            RawClient client(serverPort, false, QHostAddress(QStringLiteral("127.0.6.%1").arg(address)));
            client.send(get(path));
            return client.read(false, 30'000);
        });
    };
    std::vector<std::future<std::optional<Reply>>> huge;
    for (int i = 1; i <= 8; ++i)
        huge.push_back(ask("/{gnr:Huge}", i));
    ASSERT_TRUE(gate.waitHeldAt(1));
    QElapsedTimer queued;
    queued.start();
    // The visitors' threads send in their own time, so the count is polled, for ten seconds at
    // most. Going on sooner would test with fewer than eight waiting.
    while (creator->testOnlyUnanswered() < 8 && queued.elapsed() < 10'000)
        QThread::msleep(2);
    ASSERT_EQ(creator->testOnlyUnanswered(), 8) << "all eight requests wait for the genre";

    // Whatever needs no page being written is answered at once meanwhile.
    const struct {
        QByteArray path;
        QByteArray holds;
    } sides[] = {
        {"/robots.txt", "Disallow"},
        {"/nocover.jpg", ""},
        {"/webpage.css", ""},
        {"/Alpha/page_1.html", "Tides"},
        {"/book/" + QByteArray::number(id) + "/0/Tides.epub", "the tides"},
        {"/", "src='Alpha/page_1.html'"},
        {"/{gnr:Alpha}", "src='Alpha/page_1.html'"},
    };
    // Each request is timed on its own. The worker is held throughout, so anything that had to
    // wait for it could not be answered within the limit at all.
    for (const auto& side : sides) {
        QElapsedTimer clock;
        clock.start();
        const auto reply = fetch(side.path);
        const qint64 ms = clock.elapsed();
        ASSERT_TRUE(reply) << side.path.constData();
        EXPECT_EQ(reply->status, 200) << side.path.constData();
        EXPECT_TRUE(reply->body.contains(side.holds)) << side.path.constData();
        EXPECT_LT(ms, 2000) << side.path.constData() << " waited behind the genre being written";
    }
    // A wait of zero asks without waiting. The eight must still be open here, or the quick answers
    // above would prove nothing.
    for (auto& visitor : huge)
        EXPECT_NE(visitor.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);

    // Its first page written, every visitor has the genre.
    gate.letGo(1);
    ASSERT_TRUE(gate.waitHeldAt(2));
    for (auto& visitor : huge) {
        const auto reply = visitor.get();
        ASSERT_TRUE(reply) << "a visitor of the genre being written got no answer";
        EXPECT_EQ(reply->status, 200);
        EXPECT_TRUE(reply->body.contains("src='Huge/page_1.html'"));
    }

    // Another genre waits for a page of the large one, not for all of it,
    // and a page not written yet comes once it is.
    auto other = ask("/{gnr:Other}", 20);
    auto fourth = ask("/Huge/page_4.html", 21);
    queued.restart();
    while (creator->testOnlyUnanswered() < 1 && queued.elapsed() < 10'000)
        QThread::msleep(2);
    // One, although two requests are open: this count covers the genre request, and the one for
    // page 4 is not part of it.
    ASSERT_EQ(creator->testOnlyUnanswered(), 1);
    // Nothing is held from here on, so the worker can finish page 2, turn to the other genre and
    // then write the rest.
    gate.letGo(2);
    const auto otherReply = other.get();
    ASSERT_TRUE(otherReply);
    EXPECT_EQ(otherReply->status, 200);
    EXPECT_TRUE(otherReply->body.contains("src='Other/page_1.html'"));
    const auto fourthReply = fourth.get();
    ASSERT_TRUE(fourthReply);
    EXPECT_EQ(fourthReply->status, 200);
    EXPECT_TRUE(fourthReply->body.contains("Huge - Page 4/5"));
    const QStringList written = gate.written();
    // The order of the pages shows the turn-taking: "Other" had its first page before the large
    // genre went on with its third.
    EXPECT_LT(written.indexOf(QStringLiteral("Other/1")), written.indexOf(QStringLiteral("Huge/3")))
        << qPrintable(written.join(u' '));
}

// While a genre is being written, its number of pages is already known, so a request can be told
// apart at once: a page still to come is awaited, anything else is 404.
TEST_F(WebSharingTest, WhileAGenreIsWrittenAPagePastItsEndIsNotFoundAtOnce)
{
    addBooks(QStringLiteral("Alpha"), 1);                 // the default genre, written at start
    addBooks(QStringLiteral("Huge"), 50);                 // five pages, held before the second
    PageGate gate;
    const auto letGoAll = holdHugeBefore(gate, *mHost, [](int page) { return page == 2; });
    ASSERT_TRUE(share());
    const auto first = fetch("/{gnr:Huge}");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    ASSERT_TRUE(gate.waitHeldAt(2));

    // Answered while the worker still holds before the second page: no
    // page past the fifth, and no name the worker never writes, is awaited.
    for (const QByteArray page : {"page_6", "page_1000000", "page_99999999999", "page_0", "page_05", "page_-1"}) {
        SCOPED_TRACE(page.constData());
        RawClient client(port());
        client.send(get("/Huge/" + page + ".html"));
        const auto reply = client.read(false, 20'000);
        ASSERT_TRUE(reply) << "awaited as though it were to come";
        EXPECT_EQ(reply->status, 404);
    }
    // The last page is awaited, and comes when it is written.
    const quint16 serverPort = port();
    auto last = std::async(std::launch::async, [serverPort] {
        RawClient client(serverPort);
        client.send(get("/Huge/page_5.html"));
        return client.read(false, 20'000);
    });
    // Still unanswered after 300 milliseconds, which tells waiting apart from a quick refusal.
    EXPECT_EQ(last.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    gate.letGo(2);
    const auto lastReply = last.get();
    ASSERT_TRUE(lastReply);
    EXPECT_EQ(lastReply->status, 200);
    EXPECT_TRUE(lastReply->body.contains("Huge - Page 5/5"));
}

TEST_F(WebSharingTest, ALatePageAskedForByClientsThatLeaveHoldsNothingOfThem)
{
    // Clients that ask for the last page of a genre being written and go
    // before it comes, again and again: what waited for each goes with it,
    // and the one who stays is answered.
    addBooks(QStringLiteral("Alpha"), 1);
    addBooks(QStringLiteral("Huge"), 50);                 // five pages, held before the second
    PageGate gate;
    const auto letGoAll = holdHugeBefore(gate, *mHost, [](int page) { return page == 2; });
    ASSERT_TRUE(share());
    AppDBWebPagesCreator* creator = mHost->session()->testOnlyCreator();
    ASSERT_TRUE(fetch("/{gnr:Huge}"));
    ASSERT_TRUE(gate.waitHeldAt(2));
    // Polls until at least this many requests wait for a page, for 30 seconds at most. The count
    // is read once more at the end, so reaching it at the last moment still passes.
    const auto waitForWaiters = [creator](qsizetype atLeast) {
        QDeadlineTimer giveUp(30'000);
        while (creator->testOnlyPageWaiters() < atLeast && !giveUp.hasExpired())
            QThread::msleep(2);
        return creator->testOnlyPageWaiters() >= atLeast;
    };
    // Asks before the others and stays connected through all rounds, so removing those who leave
    // must not take this one along.
    RawClient stays(port());
    stays.send(get("/Huge/page_5.html"));
    ASSERT_TRUE(waitForWaiters(1));
    constexpr int kBatch = 20;
    for (int round = 0; round < 20; ++round) {
        // Lives for one round: at its end the clients are destroyed while their page is still
        // missing.
        std::vector<std::unique_ptr<RawClient>> leaving;
        for (int i = 0; i < kBatch; ++i) {
            leaving.push_back(std::make_unique<RawClient>(port(), false,
                                                          QHostAddress(QStringLiteral("127.0.7.%1").arg(1 + i))));
            leaving.back()->send(get("/Huge/page_5.html"));
        }
        // Waits until the batch is registered before it leaves. Clients gone too early would leave
        // nothing to clean up and the test would pass without testing.
        ASSERT_TRUE(waitForWaiters(1 + kBatch)) << round;
    }
    // 400 left; what is held stays within a few rounds' worth.
    EXPECT_LE(creator->testOnlyPageWaiters(), 8 * kBatch);
    gate.letGo(2);
    const auto reply = stays.read(false, 30'000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(reply->body.contains("Huge - Page 5/5"));
}
