/*
 * Drives the PDF view and its outline list as widgets and checks what they show and which page
 * changes they announce. ViewFixture records each PageChanged signal, and events() hands over what
 * was recorded and empties the record, so a test compares just what happened since its last call.
 * Opening a valid document announces page 1 itself, so tests that care about later moves call
 * events() once first. Some checks grab the viewport and look at single pixels, which ties them to
 * the window sizes and scales set beforehand.
 */
#include "ebook/pdf/PdfFixtures.h"

#include "ebook/pdf/ZNTPDFDestination.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFOutline.h"
#include "ebook/pdf/ZNTPDFPage.h"
#include "ebook/pdf/view/ZNTPDFOutlineView.h"
#include "ebook/pdf/view/ZNTPDFView.h"

#include <QPdfWriter>
#include <QScrollBar>

using namespace ZNTPDFLib;
using namespace pdftest;

namespace {

// The folder is declared before the view and so destroyed after it: the files stay in place as
// long as the view may use them.
struct ViewFixture {
    PdfFolder folder;
    ZNTPDFView view;
    QList<quint32> heard;

    ViewFixture()
    {
        view.resize(400, 500);
        view.show();
        QObject::connect(&view, &ZNTPDFView::PageChanged, [this](quint32 index) { heard.append(index); });
    }
    std::shared_ptr<ZNTPDFDocument> open(const QString& path)
    {
        auto document = std::make_shared<ZNTPDFDocument>(FolderItem(path));
        view.setDocument(document);
        return document;
    }
    QList<quint32> events()
    {
        QList<quint32> out;
        // Swapping with an empty list both returns the record and clears it, so no event is
        // reported twice.
        out.swap(heard);
        return out;
    }
};

// Lists the rows that exist at the moment, with two spaces for each level. Children that were not
// yet made do not appear, which is how the lazy rows are checked.
QStringList rowTexts(const QTreeWidget& list)
{
    QStringList out;
    // A std::function, because a lambda held in an auto variable cannot call itself by name.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        out.append(QString(depth * 2, QLatin1Char(' ')) + item->text(0));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        walk(list.topLevelItem(i), 0);
    return out;
}

} // namespace

TEST(PdfView, PageChangedOnlyForProgramMoves)
{
    ViewFixture f;
    // 0 means that no page is shown; real pages start at 1.
    EXPECT_EQ(f.view.pageIndex(), 0u);
    f.view.setPageIndex(1);
    EXPECT_TRUE(f.events().isEmpty()) << "no document";
    f.open(f.folder.drawn());
    EXPECT_EQ(f.events(), QList<quint32>{1u}) << "a valid document";
    EXPECT_EQ(f.view.pageCount(), 3u);

    // Page 1 is showing already, 0 is no page and 4 is past the three pages, so none of these
    // calls may raise the signal.
    f.view.setPageIndex(1);
    f.view.setPageIndex(0);
    f.view.setPageIndex(4);
    EXPECT_TRUE(f.events().isEmpty()) << "the page shown, 0 and past the count";
    f.view.setPageIndex(3);
    EXPECT_EQ(f.events(), QList<quint32>{3u});
    EXPECT_EQ(f.view.pageIndex(), 3u);

    // Moving the scroll bar stands for the user: pageIndex follows from 3 to 1 without a signal.
    f.view.verticalScrollBar()->setValue(0);
    EXPECT_EQ(f.view.pageIndex(), 1u) << "the user's scrolling moves the page";
    f.view.zoomIn();
    f.view.setDisplayMode(ZNTPDFView::singlePage);
    EXPECT_TRUE(f.events().isEmpty()) << "scrolling, zoom and settings raise nothing";

    // The view is back on page 1, so there is no previous page, and the numbers 6 and 42 must be
    // turned down without moving it.
    EXPECT_FALSE(f.view.canGo(6));
    EXPECT_FALSE(f.view.canGo(ZNTPDFView::previousPage));
    f.view.goToPage(ZNTPDFView::previousPage);
    f.view.goToPage(42);
    EXPECT_TRUE(f.events().isEmpty());
    f.view.goToPage(ZNTPDFView::nextPage);
    f.view.goToPage(ZNTPDFView::lastPage);
    EXPECT_EQ(f.events(), (QList<quint32>{2u, 3u}));

    // Both null and a document without content empty the view. The getters then give invalid
    // objects, not null pointers, so callers may ask isValid() directly.
    f.view.setDocument(nullptr);
    f.view.setDocument(std::make_shared<ZNTPDFDocument>());
    EXPECT_TRUE(f.events().isEmpty()) << "emptying the view";
    EXPECT_EQ(f.view.pageIndex(), 0u);
    EXPECT_TRUE(f.view.file().isNull());
    EXPECT_FALSE(f.view.currentPage()->isValid());
    EXPECT_FALSE(f.view.currentDestination()->isValid());
}

TEST(PdfView, BackAndForward)
{
    ViewFixture f;
    f.open(f.folder.drawn());
    f.events();
    EXPECT_FALSE(f.view.canGo(ZNTPDFView::back));
    // The visits are 1, 3, 1, 2. Going back twice from 2 shows 1 and then 3, and one step forward
    // shows 1 again, so the signals are 3, 1, 2, 1, 3, 1. Steps through the history are announced
    // like other program moves.
    f.view.setPageIndex(3);
    f.view.goToPage(ZNTPDFView::firstPage);
    f.view.setPageIndex(2);
    ASSERT_TRUE(f.view.canGo(ZNTPDFView::back));
    f.view.goToPage(ZNTPDFView::back);
    f.view.goToPage(ZNTPDFView::back);
    EXPECT_TRUE(f.view.canGo(ZNTPDFView::forward));
    f.view.goToPage(ZNTPDFView::forward);
    EXPECT_EQ(f.events(), (QList<quint32>{3u, 1u, 2u, 1u, 3u, 1u}));
    f.view.goToPage(ZNTPDFView::forward);
    // The second step forward reaches the newest visit, page 2, and nothing lies beyond it.
    EXPECT_EQ(f.view.pageIndex(), 2u);
    EXPECT_FALSE(f.view.canGo(ZNTPDFView::forward));
}

TEST(PdfView, DestinationsAndSettingsKeptBeforeShowing)
{
    ViewFixture f;
    // These are set while the view is empty, so the checks after open() show that loading a
    // document does not reset them.
    f.view.setBackGroundColor(QColor(221, 221, 221));
    f.view.setGreekingThreshold(7.5);
    f.view.setScaleFactor(0.5);
    f.view.setDisplayAsBook(true);
    const auto document = f.open(f.folder.write(QStringLiteral("outlined.pdf"), outlinedPdf()));
    EXPECT_EQ(f.view.backGroundColor(), QColor(221, 221, 221));
    EXPECT_EQ(f.view.greekingThreshold(), 7.5);
    EXPECT_DOUBLE_EQ(f.view.scaleFactor(), 0.5);
    EXPECT_TRUE(f.view.displayAsBook());
    EXPECT_EQ(f.view.file(), document->file());
    f.events();

    // This is "Section 1.2", whose destination is on page 3.
    const auto destination = document->outlineRoot()->child(0)->child(1)->destination();
    f.view.goToDestination(destination);
    EXPECT_EQ(f.events(), QList<quint32>{3u});
    EXPECT_TRUE(f.view.currentPage()->equal(document->page(3).get()));
    EXPECT_EQ(document->indexOfPage(f.view.currentDestination()->page()), 3u);
    f.view.goToDestination(nullptr);
    EXPECT_TRUE(f.events().isEmpty());

    const QImage shot = f.view.viewport()->grab().toImage();
    // At half scale a 300 point page is 150 pixels wide in a 400 pixel window, so the corner of
    // the viewport lies well outside it.
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(221, 221, 221)) << "the background around the pages";

    f.view.setAutoScales(true);
    // The page is 300 points wide and 16 pixels stay free. A viewport 400 wide would give (400 -
    // 16) / 300 = 1.28.
    EXPECT_NEAR(f.view.scaleFactor() * 300, f.view.viewport()->width() - 16, 1) << "fits the width";
}

TEST(PdfView, TwoPagesSideBySide)
{
    ViewFixture f;
    // Large enough for two pages of 300 by 400 side by side with a strip left below them, where
    // the probe at y 430 looks.
    f.view.resize(640, 460);
    f.view.setDisplayMode(ZNTPDFView::twoPages);
    f.view.setPageBreaks(false);
    f.view.setScaleFactor(1.0);
    f.view.setBackGroundColor(Qt::blue);
    f.open(f.folder.drawn());
    const QImage shot = f.view.viewport()->grab().toImage();
    // Two 300 x 400 pages side by side at 1 px per point, centred.
    const int left = (f.view.viewport()->width() - 600) / 2;
    EXPECT_TRUE(isBlack(shot, left + kBoxPage1.center().x(), kBoxPage1.center().y())) << "page 1 on the left";
    EXPECT_TRUE(isBlack(shot, left + 300 + kBoxPage2.center().x(), kBoxPage2.center().y())) << "page 2 on the right";
    // Where page 1 has its box, page 2 must be white; this fails if the first page is drawn twice.
    EXPECT_TRUE(isWhite(shot, left + 300 + kBoxPage1.center().x(), kBoxPage1.center().y()));
    EXPECT_EQ(shot.pixelColor(f.view.viewport()->width() / 2, 430), QColor(Qt::blue)) << "below the pages";
    EXPECT_TRUE(f.view.canGo(ZNTPDFView::nextPage));
    f.view.goToPage(ZNTPDFView::nextPage);
    // A step moves by the two pages shown, from 1 to 3 and not to 2.
    EXPECT_EQ(f.view.pageIndex(), 3u) << "a spread further";
}

TEST(PdfView, PrintsEveryPage)
{
    ViewFixture f;
    f.open(f.folder.drawn());
    // A PDF writer: the paged device a printer is, without a printer.
    const QString out = f.folder.path(QStringLiteral("printed.pdf"));
    {
        // The inner block destroys the writer before pdfinfo opens the file, so the output is
        // complete when its pages are counted.
        QPdfWriter printer(out);
        printer.setResolution(150);
        ASSERT_TRUE(f.view.printTo(printer, true));
    }
    EXPECT_EQ(pdfinfoField(out, QStringLiteral("Pages")), QStringLiteral("3"));
}

TEST(PdfOutlineView, RowsAreMadeLazily)
{
    ViewFixture f;
    const auto document = f.open(f.folder.write(QStringLiteral("outlined.pdf"), outlinedPdf()));
    ZNTPDFOutlineView list;
    // Attaching fills the list: row 0 is the file, and the outline's first level follows beside
    // it, not under it. "Chapter 1" is therefore top row 1.
    list.setAttachedView(&f.view);
    EXPECT_EQ(list.attachedView(), &f.view);
    EXPECT_EQ(rowTexts(list), (QStringList{QStringLiteral("outlined.pdf"), QStringLiteral("Chapter 1"),
                                           QStringLiteral("Chapter 2"), QStringLiteral("No destination")}));
    QTreeWidgetItem* chapter1 = list.topLevelItem(1);
    EXPECT_FALSE(ZNTPDFOutlineView::entryOf(chapter1)->isOpen()) << "cleared on reload, though the file marks it open";

    chapter1->setExpanded(true);
    EXPECT_EQ(chapter1->childCount(), 2);
    QTreeWidgetItem* section12 = chapter1->child(1);
    // "Section 1.2" has no child rows yet, so the indicator must be forced or the user would have
    // nothing to expand.
    EXPECT_EQ(section12->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator) << "it has children";
    section12->setExpanded(true);
    EXPECT_EQ(section12->childCount(), 1);
    // Collapsing takes the child rows away, so section12 must not be used after this line; the
    // check below reaches that entry through the document.
    chapter1->setExpanded(false);
    EXPECT_EQ(chapter1->childCount(), 0);
    EXPECT_FALSE(ZNTPDFOutlineView::entryOf(chapter1)->isOpen());
    EXPECT_FALSE(document->outlineRoot()->child(0)->child(1)->isOpen()) << "the expanded child closed too";
    chapter1->setExpanded(true);
    // "Section 1.2.1" is missing because collapsing the chapter closed its expanded child as well.
    EXPECT_EQ(rowTexts(list).mid(1, 3), (QStringList{QStringLiteral("Chapter 1"), QStringLiteral("  Section 1.1"),
                                                     QStringLiteral("  Section 1.2")}))
        << "each child once";

    f.events();
    list.setCurrentItem(chapter1->child(0));
    EXPECT_EQ(f.events(), QList<quint32>{2u}) << "a selection moves the view";
    list.setCurrentItem(list.topLevelItem(3));
    EXPECT_EQ(f.events(), QList<quint32>{}) << "no destination: the view stays";
    list.setCurrentItem(list.topLevelItem(0));
    EXPECT_EQ(f.events(), QList<quint32>{1u}) << "the file row: the first page";

    list.setAttachedView(&f.view);
    // The same item pointer at the same place shows that the rows were kept, together with what
    // the user had expanded.
    EXPECT_EQ(chapter1, list.topLevelItem(1)) << "the same view: no reload";
    list.setAttachedView(nullptr);
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

TEST(PdfOutlineView, DocumentsWithoutOutlineOrFile)
{
    ViewFixture f;
    f.open(f.folder.drawn());
    ZNTPDFOutlineView list;
    list.setBackGroundColor(QColor(218, 223, 231));
    EXPECT_EQ(list.backGroundColor(), QColor(218, 223, 231));
    list.setAttachedView(&f.view);
    EXPECT_EQ(rowTexts(list), QStringList{QStringLiteral("drawn.pdf")});
    EXPECT_EQ(ZNTPDFOutlineView::entryOf(list.topLevelItem(0)), nullptr);
    // Setting the page already shown raises no signal, so the view has to leave page 1 before the
    // file row can be seen to return to it.
    f.view.setPageIndex(3);
    f.events();
    list.setCurrentItem(list.topLevelItem(0));
    EXPECT_EQ(f.events(), QList<quint32>{1u});

    // Opened from bytes, the document has no file name to put in the first row and no outline
    // either, so the list is empty.
    f.view.setDocument(std::make_shared<ZNTPDFDocument>(readFile(f.folder.drawn())));
    list.reload();
    EXPECT_EQ(list.topLevelItemCount(), 0) << "no file";
    {
        // The view is destroyed while still attached, and the list must then answer null and not
        // keep the old pointer.
        auto gone = std::make_unique<ZNTPDFView>();
        list.setAttachedView(gone.get());
    }
    EXPECT_EQ(list.attachedView(), nullptr) << "held weakly";
}
