// The HTML pane over a recording page view: its contract (pages, modes, the
// blank page, the contents' place), the folder each book is unpacked into
// and when it goes, every format's pages and contents, the contents list
// (expanding, collapsing, choosing), and which page follows a choice.
#include "ui/reader/HTMLBookFixtures.h"
#include "ui/reader/ReaderTestSupport.h"

#include "ebook/formats/AppEBookKindle.h"
#include "ebook/formats/AppEBookMOBI.h"
#include "ebook/formats/ZNTEBookCHM.h"
#include "ebook/formats/ZNTEBookEPUB.h"
#include "ebook/formats/ZNTEBookHTML.h"
#include "ebook/formats/ZNTEBookHTMLZ.h"
#include "ebook/formats/ZNTEBookODT.h"
#include "ebook/formats/ZNTEBookPDF.h"
#include "ebook/metadata/ZNTNCXPackage.h"
#include "ui/shared/UrlOpener.h"
#include "ui/reader/BookWebEngine.h"
#include "ui/reader/BookWebView.h"
#include "ui/reader/HTMLBasedBookViewer.h"
#include "ui/reader/HTMLContentsList.h"
#include "ui/reader/ReaderPanes.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

using namespace ReaderTest;
using namespace HTMLBookFixtures;

namespace {

// Chapters c1..cN under Text/, a style sheet and a picture, and an NCX of
// one point a chapter.
Entries chapters(int count)
{
    Entries files;
    for (int i = 1; i <= count; ++i)
        files.append({QStringLiteral("Text/c%1.xhtml").arg(i),
                      page("Chapter " + QByteArray::number(i), "<p>Chapter " + QByteArray::number(i) + "</p>")});
    return files;
}

QStringList hrefs(const Entries& files)
{
    QStringList list;
    for (const auto& f : files)
        list << f.first;
    return list;
}

// The temporary folders whose names begin with prefix.
QStringList foldersNamed(const QString& prefix)
{
    QStringList found;
    for (const QFileInfo& info : QDir(QDir::tempPath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (info.fileName().startsWith(prefix))
            found << info.fileName();
    return found;
}

// An engine that records the pages it makes and what they are asked to show.
class RecordingEngine final : public WebEngineModule::Engine {
public:
    class Page final : public QWidget, public WebEngineModule::PageView {
    public:
        using QWidget::QWidget;
        QWidget* widget() override { return this; }
        void load(const QUrl& url) override { loads.append(url); }
        void setHtml(const QString& html) override { pages.append(html); }
        QUrl url() const override { return loads.value(loads.size() - 1); }
        QString title() const override { return QString(); }
        void trigger(WebEngineModule::PageAction) override {}
        QMenu* newContextMenu(QWidget* parent) override { return new QMenu(parent); }

        QList<QUrl> loads;
        QStringList pages;
    };

    int interfaceVersion() const override { return WebEngineModule::kInterfaceVersion; }
    void setBookFiles(WebEngineModule::BookFileResolver) override {}
    WebEngineModule::PageView* newBookPage(QWidget* parent) override
    {
        made.append(new Page(parent));
        return made.last();
    }
    bool hasBookProfile() const override { return profiles > 0; }
    void makeBookProfile() override { ++profiles; }
    void warmUpBookPages(std::function<void()> done) override { done(); }
    WebEngineModule::PageView* newBrowserPage(QWidget*) override { return nullptr; }

    QList<QPointer<Page>> made;
    int profiles = 1;                                // none: the engine not started yet
};

// An engine source that gives the engine when the test says so.
struct HeldEngine {
    BookWebView::EngineSource source()
    {
        return [this](QObject* context, std::function<void(WebEngineModule::Engine*)> then) {
            ++asked;
            give = [context = QPointer<QObject>(context), then = std::move(then)](WebEngineModule::Engine* engine) {
                if (context)
                    then(engine);
            };
        };
    }

    int asked = 0;
    std::function<void(WebEngineModule::Engine*)> give;
};

class HTMLPaneTest : public ::testing::Test {
protected:
    // The panes unpack books into the temporary folder and the tests count
    // what is there: each test has a folder of its own, so that the tests
    // run beside it (which unpack the same books) are not counted.
    void SetUp() override
    {
        mTemporaryBefore = qgetenv("TMPDIR");
        ASSERT_TRUE(mOwnTemporary.isValid());
        qputenv("TMPDIR", QFile::encodeName(mOwnTemporary.path()));
    }
    void TearDown() override
    {
        for (auto& pane : mPanes)
            delete pane.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (mTemporaryBefore.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", mTemporaryBefore);
    }

    HTMLBasedBookViewer* newPane()
    {
        auto* pane = new HTMLBasedBookViewer(nullptr, [this](QWidget* parent, const QString&) {
            auto* view = new RecordingView(parent);
            mView = view;
            return view;
        });
        mPanes.append(pane);
        return pane;
    }
    // A pane shown at 400 x 300 whose page view awaits held's engine; view
    // is that page view once made.
    HTMLBasedBookViewer* newPaneAwaiting(HeldEngine& held, BookWebView*& view)
    {
        auto* pane = new HTMLBasedBookViewer(nullptr, [&held, &view](QWidget* parent, const QString& token) {
            view = new BookWebView(token, held.source(), parent);
            return view;
        });
        mPanes.append(pane);
        pane->resize(400, 300);
        pane->show();
        return pane;
    }

    // The record of an EPUB written from entries, named name.
    ZNTEBookLib::ZNTEBookRef book(const QString& name, const Entries& entries)
    {
        return recordOf(writeZip(mDir.filePath(name), entries));
    }

    // An EPUB whose container names a package that is not there.
    ZNTEBookLib::ZNTEBookRef brokenBook()
    {
        return book(QStringLiteral("broken.epub"),
                    {{QStringLiteral("mimetype"), "application/epub+zip"},
                     {QStringLiteral("META-INF/container.xml"),
                      "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                      "<rootfile full-path=\"none.opf\"/></rootfiles></container>"}});
    }

    // Sets the book and waits for it to be shown (or refused).
    static bool open(HTMLBasedBookViewer* pane, const ZNTEBookLib::ZNTEBookRef& record)
    {
        bool done = false;
        pane->loadedHandler = [&done] { done = true; };
        pane->setBook(record);
        const bool shown = spinUntil([&] { return done; }, 120'000);
        pane->loadedHandler = nullptr;
        return shown;
    }

    // The last page address the view was asked for, without the pane's host.
    QString lastLoad() const
    {
        if (!mView || mView->loads.isEmpty())
            return QString();
        const QUrl url = mView->loads.last();
        return url.path(QUrl::FullyDecoded).mid(1) + (url.hasFragment() ? QLatin1Char('#') + url.fragment() : QString());
    }

    QTemporaryDir mDir;
    QTemporaryDir mOwnTemporary;
    QByteArray mTemporaryBefore;
    QList<QPointer<HTMLBasedBookViewer>> mPanes;
    QPointer<RecordingView> mView;
    ScopedAnswerer mDialogs;
};

} // namespace

TEST_F(HTMLPaneTest, ANewPaneHasNoPageAndItsModesAndPlaces)
{
    HTMLBasedBookViewer* pane = newPane();
    EXPECT_EQ(pane->renderedPageNumber(), 0u);
    EXPECT_EQ(pane->renderMode(), 2);
    EXPECT_EQ(pane->renderModes(), (QList<qint64>{0, 1, 2}));
    EXPECT_TRUE(pane->ThumbsList()->isHidden());
    EXPECT_FALSE(pane->canDisplayTOC());
    EXPECT_FALSE(pane->renderPage(1));
    EXPECT_EQ(pane->ThumbsList()->geometry(), QRect(-369, 0, 281, 494));
    EXPECT_EQ(pane->ThumbsList()->objectName(), QStringLiteral("ThumbsList"));
    EXPECT_EQ(pane->PageViewer()->widget()->objectName(), QStringLiteral("PageViewer"));

    pane->setRenderMode(2);
    EXPECT_EQ(pane->renderMode(), 2);
    pane->setRenderMode(0);
    EXPECT_EQ(pane->renderMode(), 0);
    pane->setRenderMode(3);
    EXPECT_EQ(pane->renderMode(), 0);
}

TEST_F(HTMLPaneTest, TheBlankPageCarriesTheBackgroundColour)
{
    EXPECT_EQ(HTMLBasedBookViewer::blankPage(QColor(10, 0, 255)),
              QStringLiteral("<html><head/><body style=\"background-color: #0A00FF;\"></html>"));
    HTMLBasedBookViewer* pane = newPane();
    EXPECT_EQ(pane->backgroundColor(), QColor(Qt::white));
    pane->setBackgroundColor(QColor(10, 0, 255));
    EXPECT_TRUE(mView->pages.isEmpty()) << "setting the colour reloads nothing";

    // No book, and a record without a package reader: the blank page.
    pane->setBook(nullptr);
    ASSERT_EQ(mView->pages.size(), 1);
    EXPECT_EQ(mView->pages.last(), QStringLiteral("<html><head/><body style=\"background-color: #0A00FF;\"></html>"));
    auto bare = std::make_shared<ZNTEBookLib::ZNTEBookEPUB>();
    bare->setTitle(QStringLiteral("Bare"));
    pane->setBook(bare);
    EXPECT_EQ(mView->pages.size(), 2);
    EXPECT_FALSE(pane->renderPage(1));
}

TEST_F(HTMLPaneTest, ShowingTheContentsGivesTheListAQuarterAndTheViewTheRest)
{
    HTMLBasedBookViewer* pane = newPane();
    pane->resize(1001, 700);
    pane->show();                                    // the locks follow a shown pane
    QWidget* view = pane->PageViewer()->widget();
    pane->showTOC(true);
    EXPECT_EQ(pane->ThumbsList()->geometry(), QRect(0, 0, 250, 700));
    EXPECT_EQ(view->geometry(), QRect(251, 0, 750, 700));
    EXPECT_FALSE(pane->ThumbsList()->isHidden());
    pane->showTOC(true);
    EXPECT_EQ(view->geometry(), QRect(251, 0, 750, 700));
    pane->showTOC(false);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 1001, 700));
    EXPECT_TRUE(pane->ThumbsList()->isHidden());
    // The list keeps its width and follows the height; the view follows the pane.
    pane->showTOC(true);
    pane->resize(1201, 800);
    EXPECT_EQ(pane->ThumbsList()->geometry(), QRect(0, 0, 250, 800));
    EXPECT_EQ(view->geometry(), QRect(251, 0, 950, 800));
}

// Pages of a book of twelve: page 1 shown, 12 shown, out-of-range and the
// page shown refused; without a book the blank page and the folder gone.
TEST_F(HTMLPaneTest, PagesAreTurnedWithinTheBook)
{
    const Entries files = chapters(12);
    const auto record = book(QStringLiteral("Twelve.epub"), epub(QStringLiteral("Twelve"), files, hrefs(files)));
    HTMLBasedBookViewer* pane = newPane();
    ASSERT_TRUE(open(pane, record));
    EXPECT_EQ(record->numberOfPages(), 12);
    EXPECT_EQ(pane->renderedPageNumber(), 1u);
    EXPECT_EQ(lastLoad(), QStringLiteral("OEBPS/Text/c1.xhtml"));
    EXPECT_TRUE(pane->renderPage(12));
    EXPECT_EQ(lastLoad(), QStringLiteral("OEBPS/Text/c12.xhtml"));
    const qsizetype loads = mView->loads.size();
    for (const qint64 page : {13, 0, -1, 12}) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(pane->renderPage(page));
        EXPECT_EQ(pane->renderedPageNumber(), 12u);
    }
    EXPECT_EQ(mView->loads.size(), loads);
    EXPECT_TRUE(BookWebEngine::isPaneUrl(mView->loads.last(), pane->token()));

    const FolderItem folder = pane->bookFolder();
    ASSERT_FALSE(folder.isNull());
    EXPECT_TRUE(folder.exists());
    // A PDF record changes nothing; none drops the book and its folder.
    pane->setBook(std::make_shared<ZNTEBookLib::ZNTEBookPDF>());
    EXPECT_EQ(pane->book(), record);
    pane->setBook(nullptr);
    EXPECT_TRUE(pane->bookFolder().isNull());
    EXPECT_FALSE(pane->renderPage(1));
    EXPECT_EQ(pane->renderedPageNumber(), 0u);
    EXPECT_TRUE(mView->pages.last().contains(QLatin1String("#FFFFFF")));
    EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(folder.path()); }, 5000));
}

// One folder a pane, named from the title, the owner's alone; gone after
// another book, after the pane's end and after a failed unpacking.
TEST_F(HTMLPaneTest, EachPaneUnpacksIntoAFolderOfItsOwn)
{
    const Entries files = chapters(2);
    const auto tales = book(QStringLiteral("a.epub"), epub(QStringLiteral("Tales: 1/2"), files, hrefs(files)));
    ASSERT_EQ(tales->title(), QStringLiteral("Tales: 1/2"));
    HTMLBasedBookViewer* first = newPane();
    HTMLBasedBookViewer* second = newPane();
    ASSERT_TRUE(open(first, tales));
    ASSERT_TRUE(open(second, ReaderBook::of(tales).record));
    const QString a = first->bookFolder().path();
    const QString b = second->bookFolder().path();
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QLatin1String("Tales- 1-2_epub-"))) << a.toStdString();
    EXPECT_NE(a, b);
    EXPECT_EQ(QFileInfo(a).path(), QDir::tempPath());
    EXPECT_EQ(QFile::permissions(a) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());

    // Another book: the first folder goes, the other pane's stays.
    const auto other = book(QStringLiteral("b.epub"), epub(QString(), files, hrefs(files)));
    ASSERT_TRUE(open(first, other));
    EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(a); }, 5000));
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_EQ(first->renderedPageNumber(), 1u) << "a new book starts again at page 1";
    const QString c = first->bookFolder().path();
    delete first;
    delete second;
    EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(b) && !QFileInfo::exists(c); }, 5000));

    // A package that cannot be read: one message, the blank page, nothing left.
    const QStringList before = foldersNamed(QStringLiteral("Broken_epub-"));
    auto broken = brokenBook();
    ASSERT_TRUE(broken);
    broken->setTitle(QStringLiteral("Broken"));
    HTMLBasedBookViewer* pane = newPane();
    ASSERT_TRUE(open(pane, broken));
    ASSERT_EQ(mDialogs.answerer->alerts.size(), 1);
    EXPECT_EQ(mDialogs.answerer->alerts.first().message, QStringLiteral("The book could not be opened."));
    EXPECT_FALSE(mDialogs.answerer->alerts.first().explanation.isEmpty());
    EXPECT_TRUE(mView->pages.last().contains(QLatin1String("#FFFFFF")));
    EXPECT_FALSE(pane->renderPage(1));
    EXPECT_TRUE(spinUntil([&] { return foldersNamed(QStringLiteral("Broken_epub-")) == before; }, 5000));
}

TEST(HTMLBookFolders, AreNamedForTheTitleAndFormat)
{
    using F = HTMLBook::Format;
    struct Row {
        F format;
        const char* title;
        const char* name;
    };
    const Row rows[] = {
        {F::EPUB, "Tales: 1/2", "Tales- 1-2_epub"}, {F::MOBI, ".hidden", "_hidden_mobi"},
        {F::ODT, "", "ODTBook"},                   {F::Kindle, "", "KindleBook"},
        {F::HTMLZ, "A/B", "A-B_htmlz"},             {F::CHM, "../x", "_.-x_chm"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        EXPECT_EQ(HTMLBook::folderName(r.format, QString::fromUtf8(r.title)), QLatin1String(r.name));
    }
}

// Every format: its pages, counts, contents and folder, from the books the
// tools make.
TEST_F(HTMLPaneTest, EveryFormatShowsItsPagesAndContents)
{
    struct Row {
        const char* kind;
        const char* folder;       // the start of the folder's name
        bool toc;                 // canDisplayTOC
        int pages;                // at least
        const char* firstRow;     // of the contents; "": one row a page; none: no rows
    };
    const Row rows[] = {
        {"epub2", "Tales_epub-", true, 3, "Tales"},
        {"epub3", "Tales_epub-", true, 3, "Tales"},
        {"odt", "Tales_odt-", false, 1, nullptr},
        {"mobi", "Tales_mobi-", true, 1, "Tales"},
        {"azw3", "Tales_kindle-", true, 2, "Tales"},
        {"chm", "Tales_chm-", true, 5, "Tales"},
        {"chm-nositemap", "Tales_chm-", true, 5, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        const QString path = toolBook(QLatin1String(r.kind));
        if (path.isEmpty()) {
            ADD_FAILURE() << "the book could not be made: " << whyNot(QLatin1String(r.kind)).toStdString();
            continue;
        }
        const auto record = ReaderBook::of(recordOf(path)).record;
        ASSERT_TRUE(record);
        HTMLBasedBookViewer* pane = newPane();
        ASSERT_TRUE(open(pane, record));
        EXPECT_TRUE(mDialogs.answerer->alerts.isEmpty())
            << mDialogs.answerer->alerts.value(0).explanation.toStdString();
        EXPECT_EQ(pane->canDisplayTOC(), r.toc);
        EXPECT_GE(pane->listOfPages().size(), r.pages);
        EXPECT_EQ(record->numberOfPages(), pane->listOfPages().size());
        EXPECT_EQ(pane->renderedPageNumber(), 1u);
        EXPECT_TRUE(QFileInfo(QFileInfo(pane->bookFolder().path()).path()).fileName().startsWith(QLatin1String(r.folder))
                    || QFileInfo(pane->bookFolder().path()).fileName().startsWith(QLatin1String(r.folder)))
            << pane->bookFolder().path().toStdString();
        ASSERT_FALSE(mView->loads.isEmpty());
        EXPECT_TRUE(BookWebEngine::servedFile(mView->loads.last()).exists()) << mView->loads.last().toString().toStdString();
        if (r.firstRow && !*r.firstRow)
            EXPECT_EQ(pane->ThumbsList()->topLevelItemCount(), pane->listOfPages().size());
        else if (r.firstRow)
            EXPECT_EQ(pane->ThumbsList()->rows().value(0), QLatin1String(r.firstRow));
        else
            EXPECT_EQ(pane->ThumbsList()->topLevelItemCount(), 0);
        const QString folder = pane->bookFolder().path();
        delete pane;
        EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(folder); }, 5000));
    }
}

// An HTML book (pandoc's pages: a folder of them, or one file) opens where
// it lies: its pages in reading order, the folder's index first, one row
// each titled by its page, the first page served from the book's own
// folder; nothing of the book is unpacked, nor removed when the pane goes.
TEST_F(HTMLPaneTest, AnHtmlBookOpensWhereItLies)
{
    struct Row {
        const char* kind;
        QStringList pages;
        QStringList rows;
    };
    const Row rows[] = {
        {"html-folder", {"index.html", "two.html", "notes/three.html"}, {"One", "Two", "Three"}},
        {"html-file", {"Tales.html"}, {"Tales"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        const QString path = toolBook(QLatin1String(r.kind));
        ASSERT_FALSE(path.isEmpty()) << whyNot(QLatin1String(r.kind)).toStdString();
        const auto record = ReaderBook::of(recordOf(path)).record;
        ASSERT_TRUE(record);
        ASSERT_EQ(record->classname(), QStringLiteral("ZNTEBookHTML"));
        HTMLBasedBookViewer* pane = newPane();
        ASSERT_TRUE(pane->canRenderBook(record));
        ASSERT_TRUE(open(pane, record));
        EXPECT_TRUE(mDialogs.answerer->alerts.isEmpty()) << mDialogs.answerer->alerts.value(0).explanation.toStdString();
        const QString folder = QFileInfo(path).isDir() ? path : QFileInfo(path).path();
        EXPECT_EQ(pane->bookFolder().path(), folder);
        EXPECT_EQ(pane->listOfPages(), r.pages);
        EXPECT_EQ(record->numberOfPages(), r.pages.size());
        EXPECT_EQ(pane->ThumbsList()->rows(), r.rows);
        EXPECT_EQ(lastLoad(), r.pages.first());
        ASSERT_FALSE(mView->loads.isEmpty());
        EXPECT_EQ(BookWebEngine::servedFile(mView->loads.last()).path(), folder + u'/' + r.pages.first());
        if (r.pages.size() > 1) {
            ASSERT_TRUE(pane->renderPage(3));
            EXPECT_EQ(lastLoad(), QStringLiteral("notes/three.html"));
        }
        delete pane;
        QThreadPool::globalInstance()->waitForDone(); // where a book's folder is removed
        EXPECT_TRUE(QFileInfo::exists(path)) << "the book is left where it lies";
        EXPECT_TRUE(QFileInfo::exists(folder + u'/' + r.pages.first()));
    }
}

// ODT: the one page "content.xml", shown as pandoc's HTML of the book.
TEST_F(HTMLPaneTest, AnOdtBookShowsPandocsPageOfIt)
{
    const QString path = toolBook(QStringLiteral("odt"));
    ASSERT_FALSE(path.isEmpty()) << whyNot(QStringLiteral("odt")).toStdString();
    HTMLBasedBookViewer* pane = newPane();
    ASSERT_TRUE(open(pane, ReaderBook::of(recordOf(path)).record));
    EXPECT_EQ(pane->listOfPages(), QStringList{QStringLiteral("content.xml")});
    EXPECT_EQ(lastLoad(), QStringLiteral("content.xml.html"));
    const QByteArray shown = readFile(BookWebEngine::servedFile(mView->loads.last()).path());
    EXPECT_TRUE(shown.contains("The second chapter.")) << shown.left(400).toStdString();
    EXPECT_TRUE(shown.contains("<html"));
}

// MOBI and AZW3: unpacked once, by their own reader, whose folder is served.
TEST_F(HTMLPaneTest, MobiAndKindleBooksAreUnpackedOnce)
{
    for (const char* kind : {"mobi", "azw3"}) {
        SCOPED_TRACE(kind);
        const QString path = toolBook(QLatin1String(kind));
        ASSERT_FALSE(path.isEmpty()) << whyNot(QLatin1String(kind)).toStdString();
        const auto record = ReaderBook::of(recordOf(path)).record;
        const QString prefix = QLatin1String(kind) == QLatin1String("mobi") ? QStringLiteral("Tales_mobi-")
                                                                           : QStringLiteral("Tales_kindle-");
        const QStringList before = foldersNamed(prefix);
        HTMLBasedBookViewer* pane = newPane();
        ASSERT_TRUE(open(pane, record));
        const QStringList during = foldersNamed(prefix);
        EXPECT_EQ(during.size(), before.size() + 1) << "one unpacking, into one folder";
        // The book's own name inside that folder, as the reader unpacks it.
        EXPECT_EQ(pane->bookFolder().name(), QFileInfo(path).fileName());
        delete pane;
        EXPECT_TRUE(spinUntil([&] { return foldersNamed(prefix) == before; }, 5000));
    }
}

// The contents of an NCX: a title row, top-level points, children added on
// expanding and removed on collapsing.
TEST_F(HTMLPaneTest, ContentsGrowAndShrinkWithTheirFolders)
{
    const Entries files = chapters(4);
    const QByteArray map = navPoint("Part A", "Text/c1.xhtml",
                                    navPoint("A.1", "Text/c2.xhtml", navPoint("A.1.a", "Text/c3.xhtml"))
                                        + navPoint(nullptr, "Text/c3.xhtml#raw"))
                           + navPoint("Lost", nullptr, navPoint("Hidden", "Text/c1.xhtml"))
                           + navPoint("Part B", "Text/c4.xhtml");
    const auto record = book(QStringLiteral("toc.epub"), epub(QStringLiteral("Nested"), files, hrefs(files), map));
    HTMLBasedBookViewer* pane = newPane();
    ASSERT_TRUE(open(pane, record));
    HTMLContentsList* list = pane->ThumbsList();
    EXPECT_EQ(list->rows(), (QStringList{"Nested", "Part A", "Part B"}));
    QTreeWidgetItem* partA = list->topLevelItem(1);
    EXPECT_EQ(partA->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(list->topLevelItem(2)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    partA->setExpanded(true);
    // A point without label shows its raw source, without the package folder.
    EXPECT_EQ(list->rows(), (QStringList{"Nested", "Part A", "  A.1", "  Text/c3.xhtml#raw", "Part B"}));
    partA->child(0)->setExpanded(true);
    EXPECT_EQ(list->rows(), (QStringList{"Nested", "Part A", "  A.1", "    A.1.a", "  Text/c3.xhtml#raw", "Part B"}));
    const ContentsRow* grandchild = HTMLContentsList::tagOf(partA->child(0)->child(0));
    ASSERT_TRUE(grandchild);
    EXPECT_EQ(grandchild->src, QStringLiteral("OEBPS/Text/c3.xhtml"));
    EXPECT_EQ(grandchild->parent, HTMLContentsList::tagOf(partA->child(0))->source);
    list->setCurrentItem(partA->child(0)->child(0));
    EXPECT_EQ(pane->renderedPageNumber(), 3u);
    // Collapsing removes every descendant; expanding again lists them collapsed.
    partA->setExpanded(false);
    EXPECT_EQ(list->rows(), (QStringList{"Nested", "Part A", "Part B"}));
    EXPECT_EQ(partA->childCount(), 0);
    partA->setExpanded(true);
    EXPECT_EQ(list->rows(), (QStringList{"Nested", "Part A", "  A.1", "  Text/c3.xhtml#raw", "Part B"}));

    // The untagged title row turns to page 1; when page 1 is current, nothing.
    const qsizetype loads = mView->loads.size();
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(pane->renderedPageNumber(), 1u);
    EXPECT_EQ(mView->loads.size(), loads + 1);
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(mView->loads.size(), loads + 1);
}

// A book without NCX, or with an empty map: the title row alone.
TEST_F(HTMLPaneTest, WithoutNavigationTheContentsHoldTheTitleAlone)
{
    const Entries files = chapters(2);
    for (const QByteArray& map : {QByteArray(), QByteArray("")}) {
        SCOPED_TRACE(map.isNull() ? "no NCX" : "an empty map");
        HTMLBasedBookViewer* pane = newPane();
        ASSERT_TRUE(open(pane, book(QStringLiteral("plain.epub"), epub(QStringLiteral("Plain"), files, hrefs(files), map))));
        EXPECT_EQ(pane->ThumbsList()->rows(), QStringList{QStringLiteral("Plain")});
        EXPECT_EQ(pane->listOfPages().size(), 2);
    }
}

// Which page a contents choice makes current, and what it loads.
TEST_F(HTMLPaneTest, AChoiceMakesCurrentThePageOfItsWholePath)
{
    Entries files = chapters(2);
    files.append({QStringLiteral("Text/xch1.xhtml"), page("X", "<p>x</p>")});
    files.append({QStringLiteral("Text/ch1.xhtml"), page("C", "<p id=\"s2\">c</p>")});
    files.append({QStringLiteral("Text/chapter 1.xhtml"), page("S", "<p>s</p>")});
    files.append({QStringLiteral("Text/a.html"), page("A", "<p id=\"y\">a</p>")});
    // Pages 1..6: c1, c2, xch1, ch1, "chapter 1", a; then ch1 again (page 7).
    QStringList spine = hrefs(files);
    spine.append(QStringLiteral("Text/ch1.xhtml"));
    spine.append(QStringLiteral("Text/missing.xhtml"));
    const QByteArray map = navPoint("Section", "Text/ch1.xhtml#s2") + navPoint("Escaped", "Text/chapter%201.xhtml")
                           + navPoint("Double", "Text/a.html#x#y") + navPoint("Gone", "Text/nothing.xhtml")
                           + navPoint("Up", "Text/../Text/./C2.XHTML");
    HTMLBasedBookViewer* pane = newPane();
    ASSERT_TRUE(open(pane, book(QStringLiteral("paths.epub"), epub(QStringLiteral("Paths"), files, spine, map))));
    EXPECT_EQ(pane->listOfPages().size(), 8) << "an empty spine entry counts";
    EXPECT_EQ(pane->listOfPages().last(), QString());
    struct Choice {
        const char* row;
        const char* loads;   // none: nothing loaded
        quint32 page;        // current afterwards
    };
    const Choice choices[] = {
        {"Section", "OEBPS/Text/ch1.xhtml#s2", 4},
        {"Escaped", "OEBPS/Text/chapter 1.xhtml", 5},
        {"Double", "OEBPS/Text/a.html#y", 6},
        {"Gone", nullptr, 6},
        {"Up", "OEBPS/Text/c2.xhtml", 2},
    };
    HTMLContentsList* list = pane->ThumbsList();
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.row);
        const QList<QTreeWidgetItem*> found = list->findItems(QLatin1String(c.row), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        const qsizetype loads = mView->loads.size();
        list->setCurrentItem(found.first());
        if (c.loads)
            EXPECT_EQ(lastLoad(), QLatin1String(c.loads));
        else
            EXPECT_EQ(mView->loads.size(), loads);
        EXPECT_EQ(pane->renderedPageNumber(), c.page);
    }
    // The missing page of the spine shows nothing and still counts.
    const qsizetype loads = mView->loads.size();
    EXPECT_TRUE(pane->renderPage(8));
    EXPECT_EQ(mView->loads.size(), loads);
}

// A followed link of the book makes its page current; links elsewhere go to
// the system or nowhere.
TEST_F(HTMLPaneTest, FollowedLinksMoveThePageAndOthersLeaveIt)
{
    const Entries files = chapters(3);
    HTMLBasedBookViewer* pane = newPane();
    ASSERT_TRUE(open(pane, book(QStringLiteral("links.epub"), epub(QStringLiteral("Links"), files, hrefs(files)))));
    QList<QUrl> opened;
    UrlOpener::testOnlySetOpener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    using N = BookPageView::Navigation;
    const QString token = pane->token();
    const auto navigate = [&](const QUrl& url, N how, bool mainFrame = true) {
        return mView->navigationHandler(url, how, mainFrame);
    };
    EXPECT_TRUE(navigate(BookWebEngine::pageUrl(token, QStringLiteral("OEBPS/Text/c3.xhtml"), QStringLiteral("x")),
                         N::LinkClicked));
    EXPECT_EQ(pane->renderedPageNumber(), 3u);
    struct Row {
        const char* why;
        QUrl url;
        N how;
        bool mainFrame;
        bool allowed;
        bool toSystem;
    };
    const Row rows[] = {
        {"https link", QUrl(QStringLiteral("https://example.org/a")), N::LinkClicked, true, false, true},
        {"mail link", QUrl(QStringLiteral("mailto:a@example.org")), N::LinkClicked, true, false, true},
        {"javascript link", QUrl(QStringLiteral("javascript:alert(1)")), N::LinkClicked, true, false, false},
        {"data link", QUrl(QStringLiteral("data:text/html,hi")), N::LinkClicked, true, false, false},
        {"file link", QUrl(QStringLiteral("file:///etc/hostname")), N::LinkClicked, true, false, false},
        {"another pane", BookWebEngine::pageUrl(BookWebEngine::newToken(), QStringLiteral("OEBPS/Text/c1.xhtml")),
         N::LinkClicked, true, false, false},
        {"a page the book does not have", BookWebEngine::pageUrl(token, QStringLiteral("etc/passwd")), N::LinkClicked,
         true, false, false},
        {"a refresh away", QUrl(QStringLiteral("http://127.0.0.1:1/")), N::Other, true, false, false},
        {"a remote frame", QUrl(QStringLiteral("http://127.0.0.1:1/")), N::Other, false, false, false},
        {"the pane's own data page", QUrl(QStringLiteral("data:text/html,x")), N::Asked, true, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        opened.clear();
        EXPECT_EQ(navigate(r.url, r.how, r.mainFrame), r.allowed);
        EXPECT_EQ(opened.size(), r.toSystem ? 1 : 0);
        EXPECT_EQ(pane->renderedPageNumber(), 3u);
    }
    UrlOpener::testOnlySetOpener(nullptr);
}

// A page's own moves (a refresh, a redirect): one is followed after each of
// the reader's moves, never one to the page itself, so that no page holds
// the reader reloading.
TEST_F(HTMLPaneTest, APageMovesByItselfOnceAndNeverToItself)
{
    const Entries files = chapters(3);
    HTMLBasedBookViewer* pane = newPane();
    ASSERT_TRUE(open(pane, book(QStringLiteral("moves.epub"), epub(QStringLiteral("Moves"), files, hrefs(files)))));
    using N = BookPageView::Navigation;
    const auto chapter = [&](int n) {
        return BookWebEngine::pageUrl(pane->token(), QStringLiteral("OEBPS/Text/c%1.xhtml").arg(n));
    };
    // The engine reports the pane's own load of its first page.
    ASSERT_TRUE(mView->navigationHandler(mView->loads.last(), N::Asked, true));
    ASSERT_EQ(pane->renderedPageNumber(), 1u);
    struct Step {
        const char* why;
        int chapter;
        N how;
        bool allowed;
        unsigned shown;                              // the page current after it
    };
    const Step steps[] = {
        {"a refresh of the page itself", 1, N::Other, false, 1},
        {"a redirect away", 2, N::Other, true, 2},
        {"then the redirected page's own move", 3, N::Other, false, 2},
        {"nor back", 1, N::Other, false, 2},
        {"the reader's link", 3, N::LinkClicked, true, 3},
        {"then one move of the page's own again", 1, N::Other, true, 1},
        {"the pane's own load", 2, N::Asked, true, 2},
        {"its page's refresh of itself", 2, N::Other, false, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        // The pane's own load is the pane turning the page, as the engine reports it.
        if (s.how == N::Asked)
            ASSERT_TRUE(pane->renderPage(s.chapter));
        EXPECT_EQ(mView->navigationHandler(chapter(s.chapter), s.how, true), s.allowed);
        EXPECT_EQ(pane->renderedPageNumber(), s.shown);
    }
}

// An HTML book's pages are files by their own names, which may hold "#"
// ("C# Notes.html"): each shows, its contents row opens it, and a link to
// it makes it current.
TEST_F(HTMLPaneTest, HtmlPagesWhoseNamesHoldAHashShow)
{
    const QString folder = mDir.filePath(QStringLiteral("Hash Site"));
    const QStringList pages{"index.html", "C# More.html", "C# Notes.html", "sub/x#y/z.html"};
    for (const QString& name : pages)
        writeFile(folder + u'/' + name, "<html><head><title>" + name.toUtf8() + "</title></head><body>x</body></html>");
    HTMLBasedBookViewer* pane = newPane();
    ASSERT_TRUE(open(pane, ReaderBook::of(recordOf(folder)).record));
    ASSERT_EQ(pane->listOfPages(), pages);
    using N = BookPageView::Navigation;
    for (qsizetype i = pages.size() - 1; i >= 0; --i) {
        SCOPED_TRACE(pages.at(i).toStdString());
        ASSERT_TRUE(pane->renderPage(i + 1));
        EXPECT_EQ(BookWebEngine::servedFile(mView->loads.last()).path().toStdString(), QString(folder + u'/' + pages.at(i)).toStdString());
        EXPECT_FALSE(mView->loads.last().hasFragment());
        ASSERT_TRUE(pane->renderPage(i == 0 ? 2 : 1));
        EXPECT_TRUE(mView->navigationHandler(BookWebEngine::pageUrl(pane->token(), pages.at(i)), N::LinkClicked, true));
        EXPECT_EQ(pane->renderedPageNumber(), unsigned(i + 1));
    }
    // A contents row of a page opens that very page.
    pane->showTOC(true);
    HTMLContentsList* list = pane->ThumbsList();
    list->setCurrentItem(list->findItems(QStringLiteral("C# Notes.html"), Qt::MatchExactly).value(0));
    EXPECT_EQ(pane->renderedPageNumber(), 3u);
    EXPECT_EQ(BookWebEngine::servedFile(mView->loads.last()).path().toStdString(), QString(folder + QStringLiteral("/C# Notes.html")).toStdString());
}

// HTMLZ: one row a page, titled from the page's title on one line.
TEST_F(HTMLPaneTest, HtmlzPagesGetRowsTitledFromTheirPages)
{
    const QString path = writeZip(mDir.filePath(QStringLiteral("Tales.htmlz")),
                                  {{QStringLiteral("index.html"), "<html><head><TITLE>Chapter One</TITLE></head></html>"},
                                   {QStringLiteral("CH02.HTML"), "<html><head><title>Split\nTitle</title></head></html>"},
                                   {QStringLiteral("notes.xhtml"), "<html><head><title>Not a page</title></head></html>"},
                                   {QStringLiteral("plain.htm"), "<html><body>no title</body></html>"},
                                   {QStringLiteral("metadata.opf"), "<package/>"}});
    HTMLBasedBookViewer* pane = newPane();
    ASSERT_TRUE(open(pane, recordOf(path)));
    EXPECT_EQ(pane->listOfPages(), (QStringList{"index.html", "CH02.HTML", "plain.htm"}));
    EXPECT_EQ(pane->ThumbsList()->rows(), (QStringList{"Chapter One", "CH02.HTML", "plain.htm"}));
    pane->ThumbsList()->setCurrentItem(pane->ThumbsList()->topLevelItem(2));
    EXPECT_EQ(pane->renderedPageNumber(), 3u);
    EXPECT_EQ(lastLoad(), QStringLiteral("plain.htm"));
}

// CHM: rows of the sitemap, or of the pages' titles, decoded.
TEST_F(HTMLPaneTest, HelpBookRowsAreDecoded)
{
    const QString withMap = toolBook(QStringLiteral("chm"));
    const QString withoutMap = toolBook(QStringLiteral("chm-nositemap"));
    ASSERT_FALSE(withMap.isEmpty()) << whyNot(QStringLiteral("chm")).toStdString();
    ASSERT_FALSE(withoutMap.isEmpty()) << whyNot(QStringLiteral("chm-nositemap")).toStdString();

    HTMLBasedBookViewer* pane = newPane();
    ASSERT_TRUE(open(pane, ReaderBook::of(recordOf(withoutMap)).record));
    QStringList rows = pane->ThumbsList()->rows();
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"Café", "Home", "Part 1", "Say \"hi\" \"twice\"", "Tales"}));

    ASSERT_TRUE(open(pane, ReaderBook::of(recordOf(withMap)).record));
    HTMLContentsList* list = pane->ThumbsList();
    list->topLevelItem(1)->setExpanded(true);
    EXPECT_EQ(list->rows(), (QStringList{"Tales", "Home", "  Say \"hi\"", "Café"}));
    // The title row opens the home page.
    pane->renderPage(2);
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(lastLoad(), QStringLiteral("index.htm"));
    list->setCurrentItem(list->topLevelItem(2));
    EXPECT_EQ(lastLoad(), QStringLiteral("cafe.htm"));

    // The same escapes in an EPUB's labels stay as they are.
    const Entries files = chapters(1);
    ASSERT_TRUE(open(pane, book(QStringLiteral("q.epub"), epub(QStringLiteral("Q"), files, hrefs(files),
                                                            navPoint("Say &amp;quot;hi&amp;quot; Part%201",
                                                                     "Text/c1.xhtml")))));
    EXPECT_EQ(pane->ThumbsList()->rows(), (QStringList{"Q", "Say &quot;hi&quot; Part%201"}));
}

TEST_F(HTMLPaneTest, TheReaderWindowTakesThePaneForTheSevenFormats)
{
    const Entries files = chapters(1);
    const auto record = book(QStringLiteral("one.epub"), epub(QStringLiteral("One"), files, hrefs(files)));
    std::unique_ptr<ReaderPane> pane(ReaderPanes::bookViewer(record));
    EXPECT_TRUE(qobject_cast<HTMLBasedBookViewer*>(pane.get()));
    for (const auto& other : {std::shared_ptr<ZNTEBookLib::ZNTEBook>(std::make_shared<ZNTEBookLib::ZNTEBookODT>()),
                              std::shared_ptr<ZNTEBookLib::ZNTEBook>(std::make_shared<ZNTEBookLib::AppEBookMOBI>()),
                              std::shared_ptr<ZNTEBookLib::ZNTEBook>(std::make_shared<ZNTEBookLib::AppEBookKindle>()),
                              std::shared_ptr<ZNTEBookLib::ZNTEBook>(std::make_shared<ZNTEBookLib::ZNTEBookHTMLZ>()),
                              std::shared_ptr<ZNTEBookLib::ZNTEBook>(std::make_shared<ZNTEBookLib::ZNTEBookCHM>()),
                              std::shared_ptr<ZNTEBookLib::ZNTEBook>(std::make_shared<ZNTEBookLib::ZNTEBookHTML>())}) {
        SCOPED_TRACE(other->classname().toStdString());
        std::unique_ptr<ReaderPane> made(ReaderPanes::bookViewer(other));
        EXPECT_TRUE(qobject_cast<HTMLBasedBookViewer*>(made.get()));
    }
}

// Without the web engine's module a pane still opens its book: the page
// view says why pages cannot show, the failure is reported once as the
// view is made, and paging, the menus and the context menu do nothing more.
TEST_F(HTMLPaneTest, WithoutTheEngineThePaneSaysWhyAndPagesStillTurn)
{
    ScopedErrorRecorder recorder;
    BookWebView* view = nullptr;
    auto* pane = new HTMLBasedBookViewer(nullptr, [&view](QWidget* parent, const QString& token) {
        view = new BookWebView(token, nullptr, parent);
        return view;
    });
    mPanes.append(pane);
    ASSERT_TRUE(view);
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(recorder.reports().first().message, QStringLiteral("Web pages cannot be shown."));
    EXPECT_EQ(view->engineView(), nullptr);
    ASSERT_TRUE(view->missingEngineLabel());
    EXPECT_TRUE(view->missingEngineLabel()->text().startsWith(QLatin1String("Web pages cannot be shown.")));

    pane->resize(400, 300);
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane));
    EXPECT_EQ(view->missingEngineLabel()->geometry(), view->rect()) << "the message fills the page's place";
    EXPECT_TRUE(view->missingEngineLabel()->isVisible());

    const Entries files = chapters(3);
    ASSERT_TRUE(open(pane, book(QStringLiteral("Three.epub"), epub(QStringLiteral("Three"), files, hrefs(files)))));
    EXPECT_EQ(pane->renderedPageNumber(), 1u);
    EXPECT_TRUE(pane->renderPage(3));
    for (const char* name : {"EditCopy", "EditSelectAll", "EditCut", "EditPaste", "EditClear"})
        EXPECT_TRUE(view->menuHandlers().run(QLatin1String(name))) << name;
    std::unique_ptr<QMenu> menu(view->newContextMenu());
    EXPECT_TRUE(menu->actions().isEmpty());
    EXPECT_EQ(recorder.reports().size(), 1) << "reported once, as the view was made";
}

// An engine that comes not yet started: its start (the profile) and the
// first page come on turns of their own, the page on a later one with the
// last page asked for meanwhile (the saved place); a view gone between the
// two gets no page.
TEST_F(HTMLPaneTest, TheEnginesStartAndTheFirstPageComeOnTurnsOfTheirOwn)
{
    RecordingEngine engine;
    engine.profiles = 0;
    HeldEngine held;
    BookWebView* view = nullptr;
    HTMLBasedBookViewer* pane = newPaneAwaiting(held, view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane));
    const Entries files = chapters(3);
    ASSERT_TRUE(open(pane, book(QStringLiteral("Three.epub"), epub(QStringLiteral("Three"), files, hrefs(files)))));
    ASSERT_TRUE(spinUntil([&] { return held.asked > 0; }, 5000));

    held.give(&engine);
    EXPECT_EQ(engine.profiles, 1) << "the engine's start, on the turn it came";
    EXPECT_TRUE(engine.made.isEmpty()) << "no page on the same turn";
    EXPECT_TRUE(view->isAwaitingEngine());
    EXPECT_TRUE(pane->renderPage(3)) << "the place the reader goes to meanwhile";
    ASSERT_TRUE(spinUntil([&] { return !engine.made.isEmpty(); }, 5000));
    EXPECT_FALSE(view->isAwaitingEngine());
    EXPECT_EQ(engine.profiles, 1) << "the profile is made once";
    ASSERT_EQ(engine.made.first()->loads.size(), 1);
    EXPECT_TRUE(engine.made.first()->loads.first().path().endsWith(QLatin1String("/Text/c3.xhtml")));
    EXPECT_TRUE(engine.made.first()->isVisible());

    RecordingEngine unstarted;
    unstarted.profiles = 0;
    HeldEngine late;
    auto* gone = new BookWebView(QStringLiteral("token"), late.source(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return late.asked > 0; }, 5000));
    late.give(&unstarted);
    delete gone;
    waitOut(4 * BookWebEngine::kStepGapMs);          // the engine's steps, which a page for the view would follow
    EXPECT_EQ(unstarted.profiles, 1);
    EXPECT_TRUE(unstarted.made.isEmpty()) << "a view that went gets no page";
}

// The engine comes after the window: a pane shows its book at once, its
// page view keeps the last page asked for (and the focus) while the engine
// is awaited and shows it once the engine comes; pages turned later go
// straight to it.
// An engine that cannot come gives the stand-in, reported once; a view
// gone first is never given one.
TEST_F(HTMLPaneTest, PagesAskedBeforeTheEngineShowOnceItComes)
{
    ScopedErrorRecorder recorder;
    RecordingEngine engine;
    HeldEngine held;
    BookWebView* view = nullptr;
    HTMLBasedBookViewer* pane = newPaneAwaiting(held, view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane));
    EXPECT_TRUE(view->isAwaitingEngine());
    EXPECT_TRUE(view->hasFocus()) << "the page's focus is held for it";
    EXPECT_EQ(view->engineView(), nullptr);

    const Entries files = chapters(3);
    ASSERT_TRUE(open(pane, book(QStringLiteral("Three.epub"), epub(QStringLiteral("Three"), files, hrefs(files)))));
    EXPECT_EQ(pane->renderedPageNumber(), 1u) << "the pane is on its first page before the engine";
    EXPECT_TRUE(pane->renderPage(2));
    ASSERT_EQ(held.asked, 1);
    ASSERT_TRUE(engine.made.isEmpty());

    held.give(&engine);
    ASSERT_EQ(engine.made.size(), 1);
    RecordingEngine::Page* page = engine.made.first();
    EXPECT_FALSE(view->isAwaitingEngine());
    EXPECT_EQ(view->engineView(), page);
    EXPECT_TRUE(page->isVisible()) << "made after the pane was shown, it shows";
    EXPECT_TRUE(page->hasFocus()) << "it takes the focus its view held";
    EXPECT_EQ(page->geometry(), view->rect());
    ASSERT_EQ(page->loads.size(), 1) << "only the last page asked for is loaded";
    EXPECT_TRUE(page->loads.first().path().endsWith(QLatin1String("/Text/c2.xhtml")))
        << page->loads.first().toString().toStdString();
    EXPECT_TRUE(pane->renderPage(3));
    ASSERT_EQ(page->loads.size(), 2);
    EXPECT_TRUE(page->loads.last().path().endsWith(QLatin1String("/Text/c3.xhtml")));
    EXPECT_TRUE(recorder.reports().isEmpty());

    // A damaged book says so before the engine comes, and its blank page
    // shows once it has.
    HeldEngine heldBroken;
    BookWebView* brokenView = nullptr;
    auto* brokenPane = new HTMLBasedBookViewer(nullptr, [&](QWidget* parent, const QString& token) {
        brokenView = new BookWebView(token, heldBroken.source(), parent);
        return brokenView;
    });
    mPanes.append(brokenPane);
    auto broken = brokenBook();
    ASSERT_TRUE(broken);
    ASSERT_TRUE(open(brokenPane, broken));
    ASSERT_EQ(mDialogs.answerer->alerts.size(), 1);
    EXPECT_EQ(mDialogs.answerer->alerts.first().message, QStringLiteral("The book could not be opened."));
    heldBroken.give(&engine);
    ASSERT_EQ(engine.made.size(), 2);
    EXPECT_TRUE(engine.made.last()->loads.isEmpty());
    ASSERT_EQ(engine.made.last()->pages.size(), 1);
    EXPECT_EQ(engine.made.last()->pages.first(), HTMLBasedBookViewer::blankPage(Qt::white));

    // No engine: the stand-in, reported once.
    HeldEngine none;
    auto* missing = new BookWebView(QStringLiteral("token"), none.source(), nullptr);
    std::unique_ptr<BookWebView> missingOwner(missing);
    spinUntil([&] { return none.asked > 0; }, 5000);
    missing->loadUrl(BookWebEngine::pageUrl(QStringLiteral("token"), QStringLiteral("a.xhtml")));
    none.give(nullptr);
    EXPECT_FALSE(missing->isAwaitingEngine());
    ASSERT_TRUE(missing->missingEngineLabel());
    EXPECT_EQ(recorder.reports().size(), 1);

    // A view that went before the engine came gets no page.
    HeldEngine late;
    auto* gone = new BookWebView(QStringLiteral("token"), late.source(), nullptr);
    spinUntil([&] { return late.asked > 0; }, 5000);
    delete gone;
    late.give(&engine);
    EXPECT_EQ(engine.made.size(), 2);
}
