// The two finder threads on trees made at test time: the walk's order and
// styles, libraries and link loops; the file search with attributes and
// forbidden folders; which PDFs count as books.
#include "core/Overloaded.h"
#include "staging/AppBooksBrowserThread.h"
#include "staging/AppBooksDiscoverSpotlightThread.h"
#include "staging/DBResourceForImport.h"

#include "core/Variant.h"
#include "model/book/AppBookReaders.h"
#include "ImportFixtures.h"
#include "ImportTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file of those bytes; without bytes, an EPUB titled by the file's base
// name (the walk passes over damaged ones), or a stand-in for other files.
QString putFile(const QString& path, const QByteArray& bytes = QByteArray())
{
    // Omitted and empty bytes look the same here, so this helper can't make a zero-length file.
    // The suffix test is case-sensitive.
    if (bytes.isEmpty() && path.endsWith(QLatin1String(".epub")))
        return importfixtures::writeEpub(path);
    return importfixtures::writeBytes(path, bytes.isEmpty() ? QByteArray("not really a book") : bytes);
}

// A metadata folder as another book manager leaves it.
void writeOpfFolder(const QString& folder, const QString& title)
{
    // The title goes into the XML unescaped, so it must hold no markup characters such as & or <.
    // The bytes are not empty, so putFile writes them as they are and makes the folder on the way.
    putFile(folder + QStringLiteral("/metadata.opf"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
                             "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                             "<dc:title>%1</dc:title></metadata></package>\n")
                  .arg(title)
                  .toUtf8());
}

// The reports of one run, as "book:<title>" and "folder:<name>" (and
// "count:<n>").
QStringList runToEnd(importfixtures::FinderThread& thread)
{
    QStringList reports;
    // The call blocks until the finder has ended, so the handler's reference to the local list
    // stays valid for as long as reports arrive.
    importfixtures::runToEnd(thread, [&](const AppBooksFinder::Report& report) {
        // The visitor needs one lambda for each alternative of Report, or it won't compile. The
        // explicit QString return types give them the one common type std::visit requires.
        reports.append(std::visit(
            Overloaded{
                [](const AppBooksFinder::ItemFound& found) -> QString { return QStringLiteral("book:") + found.item->title(); },
                [](const AppBooksFinder::LocationChanged& location) -> QString {
                    return QStringLiteral("folder:") + location.folder.name();
                },
                [](const AppBooksFinder::ItemRejected& rejected) -> QString {
                    // No list expected below holds this prefix, so a file rejected by surprise
                    // shows up as a mismatch, with its path and reason in the failure text.
                    return QStringLiteral("itemRejected:") + rejected.problem.path + u',' + rejected.problem.reason;
                },
                [](const AppBooksFinder::ItemFoundCount& count) -> QString {
                    return QStringLiteral("itemFoundCount:") + QString::number(count.count);
                },
            },
            report));
    });
    return reports;
}

} // namespace

class BrowserThread : public importfixtures::FolderTest {
protected:
    // Runs a new thread object for each call, so no root or style carries over from one table row
    // to the next. The start must exist already, as a missing root is not taken.
    QStringList walk(const QString& start, ImportSource style, bool recursive)
    {
        AppBooksBrowserThread thread;
        thread.setRecursive(recursive);
        thread.setRootForSearch(FolderItem(path(start)));
        thread.setLocationStyle(style);
        return runToEnd(thread);
    }
};

// Depth first from a folder's last item: B, then S opened, then C, then A;
// in style 0 the books are counted first (a file no reader takes is not).
TEST_F(BrowserThread, WalksDepthFirstFromTheLastItem)
{
    // The names fix the order: z.epub sorts last and comes first, then m_sub is announced and its
    // c.epub reported before the walk returns to a.epub. The count of 3 includes the book in the
    // subfolder.
    putFile(path(QStringLiteral("tree/a.epub")));
    putFile(path(QStringLiteral("tree/m_sub/c.epub")));
    putFile(path(QStringLiteral("tree/z.epub")));
    EXPECT_EQ(walk(QStringLiteral("tree"), ImportSource::Folder, true),
              (QStringList{"itemFoundCount:3", "book:z", "folder:m_sub", "book:c", "book:a"}));
    // An empty folder gives no report at all, not even a count of 0.
    QDir().mkpath(path(QStringLiteral("empty")));
    EXPECT_TRUE(walk(QStringLiteral("empty"), ImportSource::Folder, true).isEmpty());
}

TEST_F(BrowserThread, StylesDecideWhatABookIs)
{
    putFile(path(QStringLiteral("tree/loose.epub")));
    writeOpfFolder(path(QStringLiteral("tree/opf")), QStringLiteral("From OPF"));
    putFile(path(QStringLiteral("tree/opf/inside.epub")));              // the OPF folder is one book, not walked
    putFile(path(QStringLiteral("tree/plain/deep.epub")));
    writeOpfFolder(path(QStringLiteral("tree/plain/opf2")), QStringLiteral("Deep OPF"));
    putFile(path(QStringLiteral("tree/library/Folvane.fvl")));
    putFile(path(QStringLiteral("tree/library/kept.epub")));            // a library is neither read nor walked
    putFile(path(QStringLiteral("tree/.hidden/secret.epub")));
    putFile(path(QStringLiteral("tree/notes.xyz")));                    // no reader: nothing
    // The link sits in tree/plain and points back to tree. A walk that followed it would report a
    // folder "loop" or repeat books, and no row expects either. ASSERT stops the test if the link
    // can't be made, since the rows would then prove nothing about loops.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("tree")), path(QStringLiteral("tree/plain/loop")))); // a link loop

    struct Row {
        const char* why;
        ImportSource style;
        bool recursive;
        QStringList reports;
    };
    // Traced for the first row: plain sorts last, so it is opened first and gives opf2, then
    // deep.epub; back in tree come opf and loose.epub. That makes four books, the count at the
    // front. Without recursion plain is not opened, leaving two. The folder styles send no count
    // and pass over loose.epub and deep.epub.
    const Row rows[] = {
        {"style 0, walked", ImportSource::Folder, true,
         {"itemFoundCount:4", "folder:plain", "book:Deep OPF", "book:deep", "book:From OPF", "book:loose"}},
        {"style 0, one level", ImportSource::Folder, false, {"itemFoundCount:2", "book:From OPF", "book:loose"}},
        {"style 9: folders only", ImportSource::OPFFolder, true, {"folder:plain", "book:Deep OPF", "book:From OPF"}},
        {"style 1 reads as 9", ImportSource::CalibreFolder, true, {"folder:plain", "book:Deep OPF", "book:From OPF"}},
        {"style 9, one level", ImportSource::OPFFolder, false, {"book:From OPF"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(walk(QStringLiteral("tree"), r.style, r.recursive), r.reports);
    }
    // A library as the start folder gives nothing.
    EXPECT_TRUE(walk(QStringLiteral("tree/library"), ImportSource::Folder, true).isEmpty());
}

TEST_F(BrowserThread, ASingleFileIsExaminedAlone)
{
    putFile(path(QStringLiteral("one/book.epub")));
    putFile(path(QStringLiteral("one/other.epub")));
    // The style asked for is OPFFolder, yet a count arrives, as in style 0: a file as root keeps
    // the style at Folder. The neighbour other.epub is not reported.
    EXPECT_EQ(walk(QStringLiteral("one/book.epub"), ImportSource::OPFFolder, true), (QStringList{"itemFoundCount:1", "book:book"}));
}

TEST_F(BrowserThread, PropertiesFollowTheirRules)
{
    putFile(path(QStringLiteral("f/book.epub")));
    AppBooksBrowserThread thread;
    EXPECT_FALSE(thread.isValid());
    // A run without a root must still finish, or runToEnd's event loop would never quit. It also
    // waits for the thread's end, which the setters below need because they refuse while it runs.
    EXPECT_TRUE(runToEnd(thread).isEmpty());         // never given a start: nothing
    thread.setRootForSearch(FolderItem(path(QStringLiteral("f"))));
    // CalibreFolder is turned into OPFFolder as it is set, which is why both styles give the same
    // reports in the table above.
    thread.setLocationStyle(ImportSource::CalibreFolder);
    EXPECT_EQ(thread.locationStyle(), ImportSource::OPFFolder);
    // This style is not taken by a folder walk: the earlier one stays.
    thread.setLocationStyle(ImportSource::SpotlightEBooks);
    EXPECT_EQ(thread.locationStyle(), ImportSource::OPFFolder);
    // A path that doesn't exist leaves the previous root in place instead of clearing it.
    thread.setRootForSearch(FolderItem(path(QStringLiteral("missing"))));
    EXPECT_EQ(thread.rootForSearch(), FolderItem(path(QStringLiteral("f"))));
    // Setting a file as root changes the style by itself, from OPFFolder to Folder, and the next
    // call can't move it away again.
    thread.setRootForSearch(FolderItem(path(QStringLiteral("f/book.epub"))));
    EXPECT_EQ(thread.locationStyle(), ImportSource::Folder);
    thread.setLocationStyle(ImportSource::BookPackages);
    EXPECT_EQ(thread.locationStyle(), ImportSource::Folder);
}

namespace {

// The attributes a search backend may know of a file, for files named "full.epub"
// and "odd.epub".
class FakeAttributes : public ZNTSpotlightLib::ZNTMDAttributeReader {
public:
    QList<std::pair<QString, QVariant>> attributes(const QString& path) const override
    {
        // The values each probe a rule checked below: a title beside a different display name, a
        // fractional page count, a list of several publishers, and an empty language list.
        if (path.endsWith(QLatin1String("full.epub")))
            return {{"kMDItemDisplayName", QStringLiteral("Shown Name")},
                    {"kMDItemTitle", QStringLiteral("Real Title")},
                    {"kMDItemStarRating", 4.5},
                    {"kMDItemNumberOfPages", 12.9},
                    {"kMDItemSubject", QStringLiteral("History")},
                    {"kMDItemTextContent", QStringLiteral("some text")},
                    {"kMDItemKeywords", QStringList{"k1", "k2"}},
                    {"kMDItemAuthors", QStringList{"Ann", "Bob"}},
                    {"kMDItemLanguages", QStringList{}},
                    {"kMDItemPublishers", QStringList{"P1", "P2", "P3"}},
                    {"kMDItemAudiences", QStringList{"young"}}};
        // Authors as a number and pages as text are of the wrong kind. No title is given either,
        // so the book is reported under its file name with the extension, "odd.epub".
        if (path.endsWith(QLatin1String("odd.epub")))
            return {{"kMDItemAuthors", 7}, {"kMDItemNumberOfPages", QStringLiteral("many")},
                    {"kMDItemLanguages", QStringList{"fr", "en"}}};
        return {};
    }
};

} // namespace

class SpotlightThread : public importfixtures::FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        // The reader is static state shared by all items in the process, so TearDown must take it
        // away again or later tests would see these made-up attributes.
        ZNTSpotlightLib::ZNTMDItem::setAttributeReader(std::make_shared<FakeAttributes>());
    }
    void TearDown() override { ZNTSpotlightLib::ZNTMDItem::setAttributeReader(nullptr); }
};

TEST_F(SpotlightThread, FillsBooksFromAttributesAndKeepsOutOfForbiddenFolders)
{
    putFile(path(QStringLiteral("Library/x/refused.epub")));
    putFile(path(QStringLiteral("Library Books/full.epub")));
    putFile(path(QStringLiteral("other/odd.epub")));
    putFile(path(QStringLiteral("other/picture.jpg")));

    AppBooksDiscoverSpotlightThread thread;
    // The query matches all four files, the picture and the one under Library included, so what is
    // left out later is left out by the thread's own checks.
    thread.setQuery(QStringLiteral("kMDItemFSName == '*.epub' || kMDItemFSName == '*.jpg'"));
    thread.currentSession().setSearchScopes({FolderItem(root.path())});
    // Of the three entries just the existing folder is kept; a file and a missing path are
    // dropped. So picture.jpg is not forbidden here, and its absence from the reports comes from
    // its not being an e-book.
    thread.setForbiddenPaths({FolderItem(path(QStringLiteral("Library"))), FolderItem(path(QStringLiteral("other/picture.jpg"))),
                              FolderItem(path(QStringLiteral("missing")))});
    EXPECT_EQ(thread.forbiddenPaths().size(), 1);

    QStringList reports = runToEnd(thread);
    ASSERT_FALSE(reports.isEmpty());
    // The count is of raw search results, before forbidden folders and file kinds are checked: 4
    // counted, 2 reported as books.
    EXPECT_EQ(reports.takeFirst(), QStringLiteral("itemFoundCount:4"));
    // Sorted because the order in which the search finds files is not part of what is tested.
    reports.sort();
    EXPECT_EQ(reports, (QStringList{"book:Real Title", "book:odd.epub"}));

    // The filled fields, asked of each result's import item.
    QList<DBResourceForImportRef> items;
    // The session still holds its results after the run, so each index can be checked again. An
    // empty answer, or one that is not ItemFound, is skipped.
    for (qint64 i = 0; i < thread.currentSession().count(); ++i) {
        const AppBooksFinder::Checked checked = thread.itemCheck(i);
        if (const auto* found = checked ? std::get_if<AppBooksFinder::ItemFound>(&*checked) : nullptr)
            items.append(found->item);
    }
    ASSERT_EQ(items.size(), 2);
    // The two items may come in either order, so they are told apart by title.
    const auto full = items.first()->title() == QLatin1String("Real Title") ? items.first() : items.last();
    const auto odd = full == items.first() ? items.last() : items.first();
    // 12.9 is cut to 12, not rounded to 13.
    EXPECT_EQ(full->pagesCount(), 12);
    EXPECT_EQ(full->rating(), 4.5);
    EXPECT_EQ(full->publisher(), QStringLiteral("P1;P2;P3"));
    EXPECT_EQ(full->authors(), (QStringList{"Ann", "Bob"}));
    EXPECT_EQ(full->synopsis(), QStringLiteral("some text"));
    EXPECT_TRUE(full->language().isEmpty());        // an empty list keeps it
    EXPECT_TRUE(odd->authors().isEmpty());          // a value of the wrong kind is passed over
    // Of the list "fr", "en" the first is taken, as the field holds one language.
    EXPECT_EQ(odd->language(), QStringLiteral("fr"));
    // An index past the last result gives an empty answer.
    EXPECT_FALSE(thread.itemCheck(99).has_value());
}

TEST_F(SpotlightThread, ForbiddenFoldersMatchWholeComponents)
{
    // The folders must exist, since setForbiddenPaths drops missing ones. The .epub files in the
    // rows are never made: the decision rests on the path.
    QDir().mkpath(path(QStringLiteral("Library/x")));
    QDir().mkpath(path(QStringLiteral("Library Books")));
    QDir().mkpath(path(QStringLiteral("copy/Library")));
    AppBooksDiscoverSpotlightThread thread;
    EXPECT_TRUE(thread.p_isPathAllowed(FolderItem(path(QStringLiteral("Library/x/a.epub"))))); // nothing forbidden yet
    thread.setForbiddenPaths({FolderItem(path(QStringLiteral("Library")))});
    struct Row {
        const char* why;
        const char* file;
        bool allowed;
    };
    // "Library Books" begins with the forbidden folder's text and copy/Library ends with its name,
    // so comparing by bare prefix or by name alone would fail one of these rows.
    const Row rows[] = {
        {"in the folder", "Library/a.epub", false},
        {"below it", "Library/x/a.epub", false},
        {"a sibling whose name begins alike", "Library Books/a.epub", true},
        {"a folder of that name elsewhere", "copy/Library/a.epub", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(thread.p_isPathAllowed(FolderItem(path(QString::fromLatin1(r.file)))), r.allowed);
    }
}

TEST_F(SpotlightThread, NoResultsNoReports)
{
    AppBooksDiscoverSpotlightThread thread;
    thread.setQuery(QStringLiteral("kMDItemFSName == '*.nothing'"));
    thread.currentSession().setSearchScopes({FolderItem(root.path())});
    // As with an empty folder walk, no results means no count report, but the run must still
    // finish.
    EXPECT_TRUE(runToEnd(thread).isEmpty());
}

// A PDF counts with two pages, or with one page that has text.
TEST(CheckEBook, OnePagePdfCountsWhenItsPageHasText)
{
    QTemporaryDir root;
    const auto pdf = [&](const QString& name, int pages, bool text) {
        const QString file = root.filePath(name);
        // The painter is declared after the writer and so destroyed before it. That ends the
        // document when the lambda returns, so the file is complete by the time a row is checked.
        QPdfWriter writer(file);
        // At 72 dots per inch one painter unit is one point, so the coordinates below fit the 200
        // by 300 point page.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(200, 300), QPageSize::Point));
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            // The writer starts with a page open, so a new one is begun just between pages: two
            // pages need one call.
            if (page > 0)
                writer.newPage();
            if (text)
                painter.drawText(QPointF(20, 40), QStringLiteral("Words on the page"));
            else
                painter.fillRect(QRectF(20, 20, 100, 100), Qt::black);
        }
        return FolderItem(file);
    };
    struct Row {
        const char* why;
        FolderItem file;
        bool counts;
    };
    // The drawn pages carry a black square and no text. One such page doesn't count but two do, so
    // the number of pages alone is enough from two upwards.
    const Row rows[] = {
        {"one page with text", pdf(QStringLiteral("text.pdf"), 1, true), true},
        {"one page without text", pdf(QStringLiteral("drawn.pdf"), 1, false), false},
        {"two pages without text", pdf(QStringLiteral("two.pdf"), 2, false), true},
        {"a broken PDF", FolderItem(putFile(root.filePath(QStringLiteral("broken.pdf")))), false},
        {"an e-book by its extension", FolderItem(putFile(root.filePath(QStringLiteral("a.epub")))), true},
        {"a picture", FolderItem(putFile(root.filePath(QStringLiteral("a.jpg")))), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(AppBooksDiscoverSpotlightThread::pp_checkEBook(r.file), r.counts);
    }
}
