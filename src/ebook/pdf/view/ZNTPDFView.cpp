/*
 * Lays out a PDF's pages as rectangles in content pixels, scrolls over them and paints those that
 * meet the viewport. Page moves and layout settings go through p_scrollToPoint(), which sets
 * mCurrent, has p_layout() rebuild the rectangles and scroll ranges, then sets the scroll bars.
 * Painting takes pages from the image cache; a page not there is rendered on the spot or, with a
 * drawer set, asked for through p_wantPages() and stored by p_drawn() when it arrives. Pages count
 * from 0 inside and from 1 at the public methods and the drawer. mPageSizes must be filled before
 * a layout.
 */
#include "ebook/pdf/view/ZNTPDFView.h"

#include "ebook/pdf/PdfEngine.h"
#include "ebook/pdf/ZNTPDFDestination.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFPage.h"
#include "ebook/pdf/view/PdfPageDrawer.h"
#include "ebook/pdf/view/PrintModule.h"

#include <QPagedPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace ZNTPDFLib {

namespace {

constexpr double kZoomStep = 1.4142135623730951; // two steps double the size
// Bounds for scales set by the owner or by zooming; a fitted scale from p_layout() is not held to
// them.
constexpr double kMinScale = 0.1;
constexpr double kMaxScale = 20.0;
// A 1200 dpi printer gets images rendered at 300 dpi and stretched four times.
constexpr double kPrintDpiLimit = 300.0;
// At 4 bytes a pixel this holds about 25 million pixels, or 12 pages of 1000 by 2000.
constexpr qsizetype kImageCacheBytes = 96 * 1024 * 1024;
const QColor kPageFrame(160, 160, 160);

} // namespace

ZNTPDFView::ZNTPDFView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Each insert gives its cost in bytes. QCache's default limit of 100 would throw out any image
    // larger than that at once.
    mImages.setMaxCost(kImageCacheBytes);
    viewport()->setAutoFillBackground(false);
}

ZNTPDFView::~ZNTPDFView() = default;

// The argument has no effect. Rectangles and scroll position stay as they are, so a change of
// scale or mode needs p_scrollToPoint() instead.
void ZNTPDFView::invalidate(bool)
{
    mImages.clear();
    viewport()->update();
}

bool ZNTPDFView::p_continuous() const
{
    return mDisplayMode == singlePageContinuous || mDisplayMode == twoPagesContinuous;
}

// Every page lands in exactly one spread, in reading order. Five pages in a two-page mode give
// {0,1} {2,3} {4}; as a book, {0} {1,2} {3,4}. In the single-page modes mDisplayAsBook changes
// nothing.
QList<QList<int>> ZNTPDFView::p_spreads() const
{
    QList<QList<int>> spreads;
    const int count = int(mPageSizes.size());
    const bool two = mDisplayMode == twoPages || mDisplayMode == twoPagesContinuous;
    int page = 0;
    if (two && mDisplayAsBook && count > 0)
        spreads.append(QList<int>{page++}); // the cover stands alone, on the right
    while (page < count) {
        if (two && page + 1 < count) {
            spreads.append(QList<int>{page, page + 1});
            page += 2;
        } else {
            spreads.append(QList<int>{page++});
        }
    }
    return spreads;
}

// Gives -1 for a page outside the document. The index fits only a p_spreads() list built under the
// same mode and book setting.
int ZNTPDFView::p_spreadOf(int page) const
{
    const QList<QList<int>> spreads = p_spreads();
    for (int i = 0; i < spreads.size(); ++i) {
        if (spreads.at(i).contains(page))
            return i;
    }
    return -1;
}

// Works in two passes: the first finds the widest shown spread in points, which fixes the scale;
// the second places the pages at that scale. mCurrent must be set beforehand, as the
// non-continuous modes lay out only its spread. The other rectangles stay null, which is how the
// rest of the class tells that a page is not shown.
void ZNTPDFView::p_layout()
{
    mPageRects = QList<QRectF>(mPageSizes.size());
    mContentSize = QSizeF();
    const QList<QList<int>> spreads = p_spreads();
    const double gap = p_gap();
    const bool two = mDisplayMode == twoPages || mDisplayMode == twoPagesContinuous;
    const int currentSpread = mCurrent < 0 ? -1 : p_spreadOf(mCurrent);

    // Spread sizes in points; a book's lone cover keeps a place on its left.
    QList<int> shown;
    for (int s = 0; s < spreads.size(); ++s) {
        if (p_continuous() || s == currentSpread)
            shown.append(s);
    }
    double widest = 0;
    for (int s : shown) {
        double width = 0;
        for (int page : spreads.at(s))
            width += mPageSizes.at(page).width();
        // Leaves room for the missing neighbour, so that fitting scales a lone page like half of a
        // pair.
        if (two && spreads.at(s).size() == 1)
            width *= 2;
        width += gap * (spreads.at(s).size() - 1);
        widest = std::max(widest, width);
    }
    // One gap stays free on each side. A 1016-pixel viewport with 8-pixel gaps leaves 1000, so a
    // page 500 points wide is fitted at scale 2. With no pages, or no width left, mScale is used.
    const double available = viewport()->width() - 2 * gap;
    mShownScale = mAutoScales && widest > 0 && available > 0 ? available / widest : mScale;

    // Content narrower than the window stands in its middle.
    const double margin = std::max(gap, (viewport()->width() - widest * mShownScale) / 2);
    double y = gap;
    double contentWidth = 0;
    for (int s : shown) {
        const QList<int>& pages = spreads.at(s);
        double width = 0, height = 0;
        for (int page : pages) {
            width += mPageSizes.at(page).width() * mShownScale;
            height = std::max(height, mPageSizes.at(page).height() * mShownScale);
        }
        const bool lone = two && pages.size() == 1;
        const double spreadWidth = (lone ? 2 * width + gap : width + gap * (pages.size() - 1));
        // Narrower spreads are centred against the widest: where that takes 1000 pixels, a spread
        // of 600 starts 200 further in.
        double x = margin + std::max(0.0, (widest * mShownScale - spreadWidth) / 2);
        // A lone page of a two-page spread stands on the right when it opens a
        // book, on the left when it ends one.
        if (lone && mDisplayAsBook && pages.first() == 0)
            x += width + gap;
        for (int page : pages) {
            const QSizeF size = mPageSizes.at(page) * mShownScale;
            mPageRects[page] = QRectF(QPointF(x, y), size);
            x += size.width() + gap;
        }
        contentWidth = std::max(contentWidth, margin + std::max(spreadWidth, widest * mShownScale) + gap);
        y += height + gap;
    }
    mContentSize = QSizeF(contentWidth, y);

    // The range ends where the last windowful begins: 3000 pixels of content in a 900-pixel
    // viewport scroll from 0 to 2100. Rounding up keeps a fractional last pixel in reach.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(mContentSize.width())) - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(mContentSize.height())) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    // A wheel's notch moves a fair part of the window, not a few pixels.
    verticalScrollBar()->setSingleStep(std::max(1, viewport()->height() / 20));
    horizontalScrollBar()->setSingleStep(std::max(1, viewport()->width() / 20));
    viewport()->update();
}

// With remember set, the page being left joins the back list and the forward list is emptied,
// since a new move starts a new path. No signal is sent here; the callers emit PageChanged.
void ZNTPDFView::p_moveTo(int page, bool remember)
{
    if (page < 0 || page >= mPageSizes.size())
        return;
    if (remember && mCurrent >= 0 && mCurrent != page) {
        mBack.append(mCurrent);
        mForward.clear();
    }
    p_scrollToPoint(page, QPointF(0, 0));
}

// displayPoint is in points from the page's top left corner. A page top at 808, scale 2, gap 8 and
// y = 100 give 808 + 200 - 8 = 1000. An x of 0 or less leaves the horizontal position alone. The
// scroll bars clamp the value, so a page near the end may not reach the top.
void ZNTPDFView::p_scrollToPoint(int page, QPointF displayPoint)
{
    // A display setting changed while there are no pages arrives here with page 0; the layout is
    // still renewed.
    if (page < 0 || page >= mPageSizes.size()) {
        p_layout();
        return;
    }
    const QList<QList<int>> spreads = p_spreads();
    const int spread = p_spreadOf(page);
    // Of a spread, the first page stands for it.
    mCurrent = spread >= 0 ? spreads.at(spread).first() : page;
    // Set before p_layout(), because new ranges can already move the bars, and scrollContentsBy()
    // would then replace mCurrent with the page under the old position.
    mMoving = true;
    p_layout();
    const QRectF rect = mPageRects.value(page);
    verticalScrollBar()->setValue(int(rect.top() + displayPoint.y() * mShownScale - p_gap()));
    if (displayPoint.x() > 0)
        horizontalScrollBar()->setValue(int(rect.left() + displayPoint.x() * mShownScale - p_gap()));
    mMoving = false;
    viewport()->update();
}

void ZNTPDFView::scrollContentsBy(int, int)
{
    // In the non-continuous modes scrolling stays within the one spread laid out, so mCurrent
    // holds.
    if (!mMoving && p_continuous() && !mPageRects.isEmpty()) {
        // The user's scrolling: the page at the top third is the page shown.
        const double probe = verticalScrollBar()->value() + viewport()->height() / 3.0;
        for (int page = 0; page < mPageRects.size(); ++page) {
            // Takes the first page that ends below the probe. Value 1000 in a 900-pixel window
            // puts the probe at 1300; a page ending at 1290 reaches 1298 with its gap and is
            // passed over for the next.
            if (!mPageRects.at(page).isNull() && mPageRects.at(page).bottom() + p_gap() > probe) {
                const QList<QList<int>> spreads = p_spreads();
                mCurrent = spreads.at(p_spreadOf(page)).first();
                break;
            }
        }
    }
    viewport()->update();
}

void ZNTPDFView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width changes the margins and any fitted scale. The view returns to the top of the
    // current page; the place within it is not kept.
    if (mCurrent >= 0)
        p_scrollToPoint(mCurrent, QPointF(0, 0));
    else
        p_layout();
}

// A cached image is returned whatever its size, and paintEvent() stretches it to the page's
// rectangle. On workers, an image from before a resize thus fills in until the new one arrives.
QImage ZNTPDFView::p_pageImage(int page)
{
    if (QImage* cached = mImages.object(page))
        return *cached;
    if (mDrawer)
        return QImage();                             // wanted from the workers; white until it comes
    // A point is 1/72 inch, so scale 1.5 at a device pixel ratio of 2 means 1.5 * 72 * 2 = 216
    // dpi.
    const QImage image = mDocument->renderPageAtResolution(quint32(page + 1), mShownScale * 72.0 * devicePixelRatioF(),
                                                           mAntialiasing);
    // The cache owns this copy and deletes it at once if it alone exceeds the limit, so the local
    // image is the one to return.
    mImages.insert(page, new QImage(image), qsizetype(image.sizeInBytes()));
    return image;
}

// Counted in device pixels: a rectangle of 600 by 800 at ratio 1.5 gives 900 by 1200. A page not
// laid out gives an empty size.
QSize ZNTPDFView::p_drawingSize(int page) const
{
    const QSizeF size = mPageRects.value(page).size() * devicePixelRatioF();
    return QSize(qRound(size.width()), qRound(size.height()));
}

bool ZNTPDFView::isPageDrawn(quint32 index) const
{
    const int page = int(index) - 1;
    const QImage* cached = mImages.object(page);
    if (!cached)
        return false;
    if (!mDrawer)
        return true;
    const QSize wanted = p_drawingSize(page);
    // One pixel of difference either way passes as rounding; a stricter test would have such a
    // page asked for again after each arrival.
    return qAbs(cached->width() - wanted.width()) <= 1 && qAbs(cached->height() - wanted.height()) <= 1;
}

QList<quint32> ZNTPDFView::pagesInView() const
{
    QList<quint32> pages;
    if (!mDocument)
        return pages;
    const QRectF visible(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()), viewport()->size());
    for (int page = 0; page < mPageRects.size(); ++page) {
        if (!mPageRects.at(page).isNull() && mPageRects.at(page).intersects(visible))
            pages.append(quint32(page + 1));
    }
    return pages;
}

QRectF ZNTPDFView::pageRectInViewport(quint32 index) const
{
    const QRectF rect = mPageRects.value(int(index) - 1);
    if (rect.isNull())
        return QRectF();
    return rect.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

// Gives the drawer a list in order of need. Pages already drawn at the present size, outside the
// document or not laid out are left out, so the non-continuous modes ask for nothing from other
// spreads.
void ZNTPDFView::p_wantPages()
{
    if (!mDrawer)
        return;
    QList<PdfPageDrawer::Request> wanted;
    const auto want = [&](int page) {
        if (page < 0 || page >= mPageRects.size() || mPageRects.at(page).isNull() || isPageDrawn(quint32(page + 1)))
            return;
        const QSize size = p_drawingSize(page);
        if (!size.isEmpty())
            wanted.append({quint32(page + 1), size});
    };
    const QList<quint32> inView = pagesInView();
    for (quint32 page : inView)
        want(int(page) - 1);
    if (!inView.isEmpty()) {
        // inView counts from 1 and want() from 0: with pages 3 and 4 in view, these two calls pass
        // 4 and 1, which are pages 5 and 2.
        want(int(inView.last()));                    // the page after, from 0
        want(int(inView.first()) - 2);               // the page before
    }
    mDrawer->want(PdfPageDrawer::Page, wanted);
}

void ZNTPDFView::p_drawn(int kind, quint32 index, QSize size, const QImage& picture)
{
    if (kind != PdfPageDrawer::Page)
        return;
    const int page = int(index) - 1;
    // A drawing made for a size the page no longer has, as after a zoom, is dropped here.
    if (!picture.isNull() && page >= 0 && page < mPageRects.size() && size == p_drawingSize(page)) {
        mImages.insert(page, new QImage(picture), qsizetype(picture.sizeInBytes()));
        const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
        viewport()->update(mPageRects.at(page).translated(-offset).toAlignedRect());
        Q_EMIT pageDrawn(index);
    }
    // Asked again whatever arrived: a dropped page is then wanted at its present size, and the
    // neighbours are wanted even when nothing in view is missing.
    p_wantPages();
}

// The drawer exists exactly while workers are in use, and the other methods test for it as their
// switch. Turning workers off deletes it, so a pointer got earlier from pageDrawer() must not be
// used afterwards.
void ZNTPDFView::setDrawsOnWorkers(bool on)
{
    if (on == drawsOnWorkers())
        return;
    mImages.clear();
    if (on) {
        mDrawer = new PdfPageDrawer(this);
        // A new drawer gets the present smoothing and document here; later changes reach it
        // through setAliasing() and setDocument().
        mDrawer->setAntialiased(mAntialiasing);
        mDrawer->setDocument(mDocument);
        connect(mDrawer, &PdfPageDrawer::drawn, this,
                [this](int kind, quint32 index, QSize size, const QImage& picture) { p_drawn(kind, index, size, picture); });
    } else {
        delete mDrawer;
        mDrawer = nullptr;
    }
    viewport()->update();
}

void ZNTPDFView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), mBackground);
    if (!mDocument)
        return;
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF visible(offset, viewport()->size());
    bool missing = false;
    for (int page = 0; page < mPageRects.size(); ++page) {
        const QRectF rect = mPageRects.at(page);
        if (rect.isNull() || !rect.intersects(visible))
            continue;
        const QRectF target = rect.translated(-offset);
        painter.fillRect(target, Qt::white);
        const QImage image = p_pageImage(page);
        if (!image.isNull())
            painter.drawImage(target, image);
        if (mDrawer) {
            // Until the page is drawn at this size, its frame shows where it stands.
            if (!isPageDrawn(quint32(page + 1))) {
                missing = true;
                painter.setPen(kPageFrame);
                // The pen would draw one pixel beyond the right and bottom edges; the smaller
                // rectangle keeps the frame on the page.
                painter.drawRect(target.adjusted(0, 0, -1, -1));
            }
        }
    }
    // Asked once after the loop, as p_wantPages() gathers the pages in view itself.
    if (missing)
        p_wantPages();
}

// Starts from the scale in use, so zooming out of a fitted view continues from the fitted size.
// Two calls take 1.0 to 1.414 and then 2.0.
void ZNTPDFView::zoomIn()
{
    setScaleFactor(scaleFactor() * kZoomStep);
}

void ZNTPDFView::zoomOut()
{
    setScaleFactor(scaleFactor() / kZoomStep);
}

// The page moves are judged by spread: when pages 3 and 4 form the last one, nextPage is refused
// from either. With no page shown, spread is -1 and all four are refused.
bool ZNTPDFView::canGo(qint64 action) const
{
    const int spread = mCurrent < 0 ? -1 : p_spreadOf(mCurrent);
    const int last = int(p_spreads().size()) - 1;
    switch (action) {
    case back: return !mBack.isEmpty();
    case forward: return !mForward.isEmpty();
    case firstPage:
    case previousPage: return spread > 0;
    case lastPage:
    case nextPage: return spread >= 0 && spread < last;
    default: return false;
    }
}

void ZNTPDFView::goToPage(qint64 action)
{
    // Past this check the list to be used is not empty and the neighbouring spread exists, so the
    // cases below need no tests of their own.
    if (!canGo(action))
        return;
    const QList<QList<int>> spreads = p_spreads();
    const int spread = p_spreadOf(mCurrent);
    switch (action) {
    // Back and forward pass pages between the two lists and use p_scrollToPoint(), because
    // p_moveTo() would empty the forward list. At 5 with {2} behind, back shows 2 and puts 5 in
    // the forward list.
    case back:
        mForward.append(mCurrent);
        p_scrollToPoint(mBack.takeLast(), QPointF(0, 0));
        break;
    case forward:
        mBack.append(mCurrent);
        p_scrollToPoint(mForward.takeLast(), QPointF(0, 0));
        break;
    case firstPage: p_moveTo(0, true); break;
    case lastPage: p_moveTo(spreads.last().first(), true); break;
    case nextPage: p_moveTo(spreads.at(spread + 1).first(), true); break;
    case previousPage: p_moveTo(spreads.at(spread - 1).first(), true); break;
    default: return;
    }
    Q_EMIT PageChanged(pageIndex());
}

quint32 ZNTPDFView::pageCount() const
{
    return mDocument ? mDocument->pageCount() : 0;
}

void ZNTPDFView::print(bool autoRotate)
{
    if (!mDocument)
        return;
    if (PrintModule::Printing* printing = PrintModule::Front::loaded())
        printing->askAndPrint(this, [this, autoRotate](QPagedPaintDevice& printer) {
            return printTo(printer, autoRotate);
        });
}

bool ZNTPDFView::printTo(QPagedPaintDevice& printer, bool autoRotate)
{
    const quint32 count = pageCount();
    if (count == 0)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // A printer's logical resolution is the one it prints at (QPrinter::resolution()).
    const int resolution = printer.logicalDpiX();
    const double dpi = std::min(double(resolution), kPrintDpiLimit);
    for (quint32 position = 1; position <= count; ++position) {
        // begin() has already opened the first sheet, so only later pages need a new one.
        if (position > 1 && !printer.newPage())
            return false;
        const QImage image = mDocument->renderPageAtResolution(position, dpi, true);
        const QRectF paper = printer.pageLayout().paintRectPixels(resolution);
        painter.save();
        QSizeF size = image.size();
        // Turns only when page and paper differ in orientation; a square counts as upright.
        const bool turn = autoRotate && (size.width() > size.height()) != (paper.width() > paper.height());
        if (turn) {
            // The origin moves to the top right corner and the axes turn clockwise. An 800 by 400
            // image on 600 by 800 paper gets room of 800 by 600, keeps its size and covers x from
            // 200 to 600 over the full height.
            painter.translate(paper.width(), 0);
            painter.rotate(90);
            size.transpose();
        }
        const QSizeF room = turn ? paper.size().transposed() : paper.size();
        const QSizeF fitted = QSizeF(image.size()).scaled(room, Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF(0, 0), fitted), image);
        painter.restore();
    }
    return painter.end();
}

FolderItem ZNTPDFView::file() const
{
    return mDocument ? mDocument->file() : FolderItem();
}

std::shared_ptr<ZNTPDFPage> ZNTPDFView::currentPage() const
{
    if (!mDocument || mCurrent < 0)
        return std::make_shared<ZNTPDFPage>();
    return mDocument->page(quint32(mCurrent + 1));
}

// Moves only for a destination with this document's engine whose page is found there. Otherwise
// the view stays and PageChanged still goes out with the present page; a null destination sends
// nothing.
void ZNTPDFView::goToDestination(const std::shared_ptr<ZNTPDFDestination>& destination)
{
    if (!destination)
        return;
    if (mDocument && destination->engine() == mDocument->engine()) {
        const int page = mDocument->engine()->positionOfPage(destination->pageId());
        if (page >= 0) {
            if (mCurrent >= 0 && page != mCurrent) {
                mBack.append(mCurrent);
                mForward.clear();
            }
            const PdfPageGeometry geometry = mDocument->engine()->geometry(destination->pageId());
            p_scrollToPoint(page, geometry.toDisplay(destination->point()));
        }
    }
    Q_EMIT PageChanged(pageIndex());
}

// Reverses p_scrollToPoint(): scroll value 1000, gap 8, page top 808 and scale 2 give y = (1000 +
// 8 - 808) / 2 = 100.
std::shared_ptr<ZNTPDFDestination> ZNTPDFView::currentDestination() const
{
    if (!mDocument || mCurrent < 0)
        return std::make_shared<ZNTPDFDestination>();
    const quint64 id = mDocument->engine()->pageIdAt(mCurrent);
    const QRectF rect = mPageRects.value(mCurrent);
    QPointF onPage((horizontalScrollBar()->value() + p_gap() - rect.left()) / mShownScale,
                   (verticalScrollBar()->value() + p_gap() - rect.top()) / mShownScale);
    // The window's corner can lie in a margin or beside the page, so the point is held to the page
    // before it is converted.
    onPage.rx() = std::clamp(onPage.x(), 0.0, mPageSizes.value(mCurrent).width());
    onPage.ry() = std::clamp(onPage.y(), 0.0, mPageSizes.value(mCurrent).height());
    const QPointF point = mDocument->engine()->geometry(id).toUser(onPage);
    return std::make_shared<ZNTPDFDestination>(mDocument->engine(), id, point);
}

void ZNTPDFView::setAutoScales(bool on)
{
    if (mAutoScales == on)
        return;
    mAutoScales = on;
    mImages.clear();
    p_scrollToPoint(std::max(mCurrent, 0), QPointF(0, 0));
}

void ZNTPDFView::setDisplayMode(qint64 mode)
{
    mDisplayMode = mode >= singlePage && mode <= twoPagesContinuous ? mode : singlePage;
    p_scrollToPoint(std::max(mCurrent, 0), QPointF(0, 0));
}

void ZNTPDFView::setPageBreaks(bool on)
{
    mPageBreaks = on;
    p_scrollToPoint(std::max(mCurrent, 0), QPointF(0, 0));
}

void ZNTPDFView::setAliasing(bool on)
{
    if (mAntialiasing == on)
        return;
    mAntialiasing = on;
    if (mDrawer)
        mDrawer->setAntialiased(on);
    invalidate(true);
}

double ZNTPDFView::scaleFactor() const
{
    return mAutoScales ? mShownScale : mScale;
}

void ZNTPDFView::setScaleFactor(double scale)
{
    // 0.05 becomes 0.1 and 50 becomes 20. Even an unchanged value ends fitting and returns to the
    // top of the current page.
    mScale = std::clamp(scale, kMinScale, kMaxScale);
    mAutoScales = false;
    mImages.clear();
    p_scrollToPoint(std::max(mCurrent, 0), QPointF(0, 0));
}

void ZNTPDFView::setDisplayAsBook(bool on)
{
    mDisplayAsBook = on;
    p_scrollToPoint(std::max(mCurrent, 0), QPointF(0, 0));
}

void ZNTPDFView::setBackGroundColor(const QColor& colour)
{
    mBackground = colour;
    viewport()->update();
}

quint32 ZNTPDFView::pageIndex() const
{
    return mDocument && mCurrent >= 0 ? quint32(mCurrent + 1) : 0;
}

void ZNTPDFView::setPageIndex(quint32 index)
{
    if (index == pageIndex() || index == 0 || index > pageCount())
        return;
    // With pages 3 and 4 side by side, asking for 4 makes p_moveTo() set mCurrent to 2, the
    // spread's first position; it is then raised to 3, so that pageIndex() answers 4.
    p_moveTo(int(index) - 1, true);
    // The page asked for, though a spread shows it under its first page.
    mCurrent = int(index) - 1;
    Q_EMIT PageChanged(index);
}

void ZNTPDFView::setDocument(const std::shared_ptr<ZNTPDFDocument>& document)
{
    // The history and mCurrent hold bare positions, which would point at other pages in a new
    // document, so they go before anything is laid out.
    mImages.clear();
    mBack.clear();
    mForward.clear();
    mPageSizes.clear();
    mCurrent = -1;
    if (mDrawer)
        mDrawer->setDocument(document);
    if (!document || !document->isValid()) {
        mDocument.reset();
        p_layout();
        invalidate(true);
        return;
    }
    mDocument = document;
    const std::shared_ptr<PdfEngine>& engine = mDocument->engine();
    // All sizes are gathered before the first layout, since each spread's place depends on the
    // heights above it.
    for (int i = 0; i < engine->pageCount(); ++i)
        mPageSizes.append(engine->displaySize(engine->pageIdAt(i)));
    if (!mPageSizes.isEmpty())
        p_scrollToPoint(0, QPointF(0, 0));
    else
        p_layout();
    Q_EMIT PageChanged(pageIndex());
}

} // namespace ZNTPDFLib
