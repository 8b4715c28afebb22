// Where a click on a report's link leads: the routing of every kind of
// address (files looked at on the disk as the viewer's worker does), and
// real clicks in a report view posting their notification.
#include "ui/shared/ReportLinks.h"

#include "core/Pair.h"
#include "core/Variant.h"
#include "core/gui/OptionKey.h"
#include "database/records/DBCollection.h"
#include "database/records/DBResource.h"
#include "support/QuietShell.h"
#include "support/TestSupport.h"
#include "ui/shared/BookCoreHTMLViewer.h"
#include "ui/shared/ReportView.h"
#include "ui/shared/UrlOpener.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using LinkKind = ReportLinkAction::Kind;
using LinkRecord = ReportLinkAction::Record;

// The viewport point in the middle of the link to href; none when the page has no such link.
std::optional<QPoint> reportLinkPoint(BookCoreHTMLViewer* viewer, const QString& href)
{
    // A block is a paragraph and its fragments are runs of one character format, so a link shows
    // up as a fragment carrying its address. Addresses are compared as text, so the caller must
    // spell href exactly as the page does. The first match wins.
    for (QTextBlock block = viewer->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(viewer->document());
            // Fragment positions count from the start of the document: a link at 10 with 6
            // characters puts the cursor at 13. Its middle keeps the click clear of neighbouring
            // text. The rectangle is already in viewport coordinates, which is what a click on the
            // viewport takes.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            return viewer->cursorRect(cursor).center();
        }
    }
    return std::nullopt;
}

// Fixes the Option key for the life of the scope.
class ScopedOptionKey {
public:
    explicit ScopedOptionKey(bool down) { ZNTPlatform::testOnlySetOptionKeyDown(down); }
    // Removes the fixed state altogether rather than putting back an earlier one, so these scopes
    // must not be nested.
    ~ScopedOptionKey() { ZNTPlatform::testOnlySetOptionKeyDown(std::nullopt); }
};

} // namespace

TEST(ReportLinks, EachAddressLeadsToOneActionOrNone)
{
    // Real files are needed because fileFacts looks at the disk. The folder removes them when the
    // test ends.
    QTemporaryDir folder;
    const QString epub = writeFile(folder.filePath(QStringLiteral("books/dune.epub")), "epub");
    const QString cbz = writeFile(folder.filePath(QStringLiteral("comics/tintin.cbz")), "cbz");
    const QString png = writeFile(folder.filePath(QStringLiteral("cover.png")), "png");
    const QString shelf = folder.filePath(QStringLiteral("books"));
    const QString missing = folder.filePath(QStringLiteral("gone.epub"));
    const auto file = [](const QString& path) { return QUrl::fromLocalFile(path).toString(); };

    // The fields with defaults are compared too. A row that leaves them out therefore also demands
    // that the action carries no record, id, role or file.
    struct Row {
        const char* why;
        QString address;                             // as the page writes it
        bool option;
        LinkKind kind;
        LinkRecord record = LinkRecord::None;
        qint64 id = 0;
        QString role;
        QString file;                                // ReadBook, RevealFolder
        bool urlOption = false;                      // ShowURL
    };
    const Row rows[] = {
        {"a book", "book://12", false, LinkKind::Summary, LinkRecord::Book, 12},
        {"a book with a trailing slash", "book://12/", false, LinkKind::Summary, LinkRecord::Book, 12},
        {"a book ignores Option", "book://12", true, LinkKind::Summary, LinkRecord::Book, 12},
        {"scheme in capitals", "BOOK://12", false, LinkKind::Summary, LinkRecord::Book, 12},
        {"an author", "contributor://7_aut", false, LinkKind::Summary, LinkRecord::Contributor, 7, "aut"},
        {"a publisher with a trailing slash", "contributor://7_pbl/", false, LinkKind::Summary, LinkRecord::Contributor, 7, "pbl"},
        {"an author with Option: the list filtered", "contributor://7_aut", true, LinkKind::Filter, LinkRecord::Contributor, 7, "aut"},
        {"a publisher with Option", "contributor://7_pbl/", true, LinkKind::Filter, LinkRecord::Contributor, 7, "pbl"},
        {"a contributor without a role names none", "contributor://7", false, LinkKind::Nothing},
        {"a collection", "collection://3", false, LinkKind::Summary, LinkRecord::Collection, 3},
        {"a collection with Option", "collection://3", true, LinkKind::Filter, LinkRecord::Collection, 3},
        {"a collection of id 0 names none", "collection://0", true, LinkKind::Nothing},
        {"a web page", "https://example.org/a?b=1", false, LinkKind::ShowURL},
        {"a web page with Option", "https://example.org/a?b=1", true, LinkKind::ShowURL, LinkRecord::None, 0, {}, {}, true},
        {"plain http", "http://example.org/", false, LinkKind::ShowURL},
        {"a mail address", "mailto:someone@example.org", false, LinkKind::ShowURL},
        {"a script", "javascript:alert(1)", false, LinkKind::Nothing},
        {"a share of the network", "smb://h/x", false, LinkKind::Nothing},
        {"ftp", "ftp://x", false, LinkKind::Nothing},
        {"a scheme of its own", "itms-books://x/1", false, LinkKind::Nothing},
        {"text without a scheme", "example.org/page", false, LinkKind::Nothing},
        {"an EPUB file: read", file(epub), false, LinkKind::ReadBook, LinkRecord::None, 0, {}, epub},
        {"an EPUB file with Option: its folder", file(epub), true, LinkKind::RevealFolder, LinkRecord::None, 0, {}, shelf},
        {"a CBZ file with Option: its folder", file(cbz), true, LinkKind::RevealFolder, LinkRecord::None, 0, {},
         folder.filePath(QStringLiteral("comics"))},
        {"a folder: shown", file(shelf), false, LinkKind::RevealFolder, LinkRecord::None, 0, {}, shelf},
        {"a picture: nothing", file(png), false, LinkKind::Nothing},
        {"a missing file: nothing", file(missing), false, LinkKind::Nothing},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The work is split in two: fileFacts looks at the disk, then route decides from the
        // address, the key and those facts. It is asked for addresses that are not files as well,
        // and must cope with them.
        const ReportLinkFile facts = ReportLinks::fileFacts(r.address);
        const ReportLinkAction action = ReportLinks::route(r.address, r.option, facts);
        // The enumerators are compared as numbers so that a failure prints something readable.
        EXPECT_EQ(int(action.kind), int(r.kind));
        EXPECT_EQ(int(action.record), int(r.record));
        EXPECT_EQ(action.id, r.id);
        EXPECT_EQ(action.role, r.role);
        // An action without a file has an empty path, which equals the empty text of the rows that
        // name none.
        EXPECT_EQ(action.file.path(), r.file);
        // The address and the key are checked only where a URL is to be shown; for the other kinds
        // the test demands nothing of these two fields.
        if (r.kind == LinkKind::ShowURL) {
            EXPECT_EQ(action.url, r.address) << "the whole address";
            EXPECT_EQ(action.optionDown, r.urlOption);
        }
    }
    // Without a slash after the scheme the path is relative, so it could otherwise match a file
    // that happens to lie where the program was started.
    EXPECT_FALSE(ReportLinks::fileFacts(QStringLiteral("file:dune.epub")).exists)
        << "a relative path is never looked up in the working folder";
}

TEST(ReportLinks, ClicksInAReportViewPostTheirNotification)
{
    QuietShell shell;
    QList<QUrl> opened;
    // Keeps folders from really opening and records what was asked for. It holds a reference to
    // the list, so it must be taken out before the list goes.
    UrlOpener::testOnlySetOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    QTemporaryDir folder;
    const QString epub = writeFile(folder.filePath(QStringLiteral("shelf/dune.epub")), "epub");

    QWidget window;
    window.resize(460, 560);
    auto* view = new ReportView(&window);
    view->setGeometry(0, 0, 460, 560);
    window.show();
    // The points clicked below come from the laid-out page, so the window has to be on screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    BookCoreHTMLViewer* viewer = view->ReportViewer();

    // A collection's short report links its title.
    auto saga = std::make_shared<AppBookCollection>(QStringLiteral("Saga"));
    saga->collection()->setId(3);
    // Made before display, so a report that is finished quickly is not missed. The same spy serves
    // the second report, as each wait looks for a new signal.
    QSignalSpy shown(viewer, &BookCoreHTMLViewer::reportShown);
    view->display(objectVariant(saga), true, false);
    ASSERT_TRUE(shown.wait(10000));
    const std::optional<QPoint> title = reportLinkPoint(viewer, QStringLiteral("collection://3"));
    ASSERT_TRUE(title);
    struct Click { const char* why; bool option; const char* notification; };
    for (const Click& c : {Click{"a click: the summary", false, "summaryview"},
                           Click{"with Option: the list filtered", true, "datafilteringneeded"}}) {
        SCOPED_TRACE(c.why);
        shell.posts.clear();
        // Lives for one turn of the loop, so the state of the key for one click does not reach the
        // next.
        ScopedOptionKey option(c.option);
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, Qt::NoModifier, *title);
        // Counted right after the click without waiting, because a record's link needs no look at
        // the disk. The lines below read the first post, so the test stops here if there is none.
        ASSERT_EQ(shell.posts.size(), 1);
        EXPECT_EQ(shell.posts[0].name, QLatin1String(c.notification));
        EXPECT_EQ(shell.posts[0].sender.value<QObject*>(), &window) << "the window that holds the view";
        const auto record = variantObject<DBCollection>(shell.posts[0].data);
        ASSERT_TRUE(record);
        // The link carries nothing but the id, so the posted record has id 3 and the default title
        // instead of Saga.
        EXPECT_EQ(record->id(), 3);
        EXPECT_EQ(record->title(), QString(DBCollection::kUntitled)) << "a record made afresh, not the item";
    }

    // A book's format link: the file is looked at on a worker, then read.
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(QStringLiteral("Dune"));
    auto book = std::make_shared<AppBook>(record);
    book->addFormat(std::make_shared<DBResourceFormat>(FolderItem(epub), QString()));
    view->display(objectVariant(book), false, false);
    ASSERT_TRUE(shown.wait(10000));
    // The page writes the address percent-encoded and the search compares text, so a space in the
    // path has to be %20 here too.
    const std::optional<QPoint> format = reportLinkPoint(viewer, QUrl::fromLocalFile(epub).toString(QUrl::FullyEncoded));
    ASSERT_TRUE(format);
    // File links are answered later than record links, once the worker has looked at the file. The
    // spy is made before the click so that the answer cannot slip past.
    QSignalSpy routed(viewer, &BookCoreHTMLViewer::linkRouted);
    shell.posts.clear();
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, Qt::NoModifier, *format);
    ASSERT_TRUE(routed.wait(10000));
    ASSERT_EQ(shell.posts.size(), 1);
    EXPECT_EQ(shell.posts[0].name, QStringLiteral("readBook"));
    // For a book to read the sender is the viewer itself, whereas the record links above name the
    // window.
    EXPECT_EQ(shell.posts[0].sender.value<QObject*>(), viewer);
    EXPECT_EQ(shell.posts[0].data.value<FolderItem>().path(), epub);
    {
        // The scope covers the wait as well as the click, so the key stays down until the link has
        // been routed.
        ScopedOptionKey option(true);
        shell.posts.clear();
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, Qt::NoModifier, *format);
        ASSERT_TRUE(routed.wait(10000));
    }
    EXPECT_TRUE(shell.posts.isEmpty());
    // The whole list is compared: one folder was opened by the second click, and the first click
    // opened nothing.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(folder.filePath(QStringLiteral("shelf")))}) << "its folder shown";
    UrlOpener::testOnlySetOpener(nullptr);
}
