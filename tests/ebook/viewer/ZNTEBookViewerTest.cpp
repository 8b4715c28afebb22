// The viewer controller over a recording renderer: what each command asks
// of the renderer, the unsigned page arithmetic at its edges, and a viewer
// without a renderer.
#include "ebook/viewer/ZNTEBookViewer.h"

#include "ebook/record/ZNTEBook.h"
#include "ebook/viewer/ZNTEBookRenderer.h"

#include <gtest/gtest.h>

using namespace ZNTEBookLib;

namespace {

// Shows pages 1 to the book's count, like the picture renderer; records
// every page asked for and every table-of-contents call.
class RecordingRenderer : public ZNTEBookRenderer {
public:
    bool canRenderBook(const std::shared_ptr<ZNTEBook>&) const override { return true; }
    std::shared_ptr<ZNTEBook> book() const override { return mBook; }
    void setBook(const std::shared_ptr<ZNTEBook>& book) override
    {
        mBook = book;
        mPage = book ? 1 : 0;
    }
    bool renderPage(qint64 page) override
    {
        asked.push_back(page);
        if (!mBook || page < 1 || page > mBook->numberOfPages() || page == mPage)
            return false;
        mPage = quint32(page);
        return true;
    }
    QColor backgroundColor() const override { return Qt::white; }
    void setBackgroundColor(const QColor&) override {}
    qint64 renderMode() const override { return 0; }
    void setRenderMode(qint64) override {}
    QList<qint64> renderModes() const override { return {0}; }
    bool canDisplayTOC() const override { return toc; }
    void showTOC(bool show) override { tocCalls.push_back(show); }
    quint32 renderedPageNumber() const override { return mPage; }

    void forcePage(quint32 page) { mPage = page; }

    std::vector<qint64> asked;
    std::vector<bool> tocCalls;
    bool toc = true;

private:
    std::shared_ptr<ZNTEBook> mBook;
    quint32 mPage = 0;
};

std::shared_ptr<ZNTEBook> bookOf(qint64 pages)
{
    auto book = std::make_shared<ZNTEBook>();
    book->setNumberOfPages(pages);
    return book;
}

TEST(ZNTEBookViewer, PagesMoveThroughTheRenderer)
{
    RecordingRenderer renderer;
    ZNTEBookViewer viewer(&renderer);
    ASSERT_TRUE(viewer.isValid());
    const auto book = bookOf(3);
    viewer.setBook(book);
    EXPECT_EQ(viewer.book(), book);
    viewer.nextPage();
    viewer.lastPage();
    viewer.nextPage();      // past the end: asked, refused by the renderer
    viewer.previousPage();
    viewer.firstPage();
    viewer.firstPage();     // page 1 again: asked, nothing changes
    EXPECT_EQ(renderer.asked, (std::vector<qint64>{2, 3, 4, 2, 1, 1}));
    EXPECT_EQ(viewer.currentPage(), 1u);
}

TEST(ZNTEBookViewer, PageArithmeticAtItsEdges)
{
    RecordingRenderer renderer;
    ZNTEBookViewer viewer(&renderer);
    viewer.setBook(bookOf(0));
    viewer.lastPage();              // a record without a page count asks for page 0
    renderer.forcePage(0);
    viewer.previousPage();          // at page 0: page 0 again, never 4294967295
    renderer.forcePage(1);
    viewer.previousPage();
    renderer.forcePage(4294967295u);
    viewer.nextPage();              // unsigned: wraps to 0
    EXPECT_EQ(renderer.asked, (std::vector<qint64>{0, 0, 0, 0}));

    renderer.asked.clear();
    viewer.setBook(bookOf((qint64(1) << 32) + 7)); // only the low 32 bits reach the renderer
    viewer.lastPage();
    EXPECT_EQ(renderer.asked, (std::vector<qint64>{7}));
}

TEST(ZNTEBookViewer, TableOfContentsAndLettingGoOfTheBook)
{
    RecordingRenderer renderer;
    ZNTEBookViewer viewer(&renderer);
    viewer.setBook(bookOf(2));
    EXPECT_TRUE(viewer.hasTOC());
    renderer.toc = false;
    EXPECT_FALSE(viewer.hasTOC());
    viewer.showTOC(true);
    viewer.showTOC(false);
    EXPECT_EQ(renderer.tocCalls, (std::vector<bool>{true, false}));
    viewer.defaultStatus();
    EXPECT_EQ(viewer.book(), nullptr);
    viewer.lastPage(); // no book: nothing asked
    EXPECT_TRUE(renderer.asked.empty());
}

TEST(ZNTEBookViewer, WithoutARendererEverythingIsNeutral)
{
    ZNTEBookViewer viewer;
    EXPECT_FALSE(viewer.isValid());
    viewer.setBook(bookOf(3));
    viewer.firstPage();
    viewer.lastPage();
    viewer.nextPage();
    viewer.previousPage();
    viewer.showTOC(true);
    viewer.defaultStatus();
    EXPECT_EQ(viewer.book(), nullptr);
    EXPECT_EQ(viewer.currentPage(), 0u);
    EXPECT_FALSE(viewer.hasTOC());
}

} // namespace
