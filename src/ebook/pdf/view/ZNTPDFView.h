#pragma once
// ZNTPDFView: shows a PDF document in a window: pages one at a time or in a
// continuous column, alone or two side by side (optionally as a book, the
// first page alone on the right), scaled to fit or by a factor, with or
// without breaks between pages, on a background colour. Pages are drawn by
// poppler on the event-loop thread and kept while they stay in use; or, once
// setDrawsOnWorkers(true), on workers (PdfPageDrawer): a page shows white in
// its frame until its drawing arrives, the pages in view are wanted first,
// then the one after and the one before, and drawn pages are kept within a
// byte bound (96 MB), those least lately drawn going first.
//
// Page positions count from 1; 0 means no page. PageChanged tells the owner
// the page shown after one of four program moves (goToPage, goToDestination,
// setDocument with a valid document, setPageIndex when it moved), never
// after the user's scrolling, zooming or a display setting. Back and forward
// go through the places left by those moves.
//
// Everything set before the view is shown is kept. Event-loop thread only.

#include "core/FolderItem.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <memory>

class QPagedPaintDevice;

namespace ZNTPDFLib {

class PdfPageDrawer;
class ZNTPDFDestination;
class ZNTPDFDocument;
class ZNTPDFPage;

class ZNTPDFView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum PDFNavigationAction : qint64 { back = 0, forward = 1, firstPage = 2, lastPage = 3, nextPage = 4, previousPage = 5 };
    enum PDFDisplayMode : qint64 { singlePage = 0, singlePageContinuous = 1, twoPages = 2, twoPagesContinuous = 3 };

    explicit ZNTPDFView(QWidget* parent = nullptr);
    ~ZNTPDFView() override;

    bool isValid() const { return true; }               // the view exists as long as the widget
    void invalidate(bool eraseBackground);              // redraws; the pages drawn so far go
    void zoomIn();
    void zoomOut();
    bool canGo(qint64 action) const;                    // false for values outside the actions
    void goToPage(qint64 action);
    quint32 pageCount() const;
    // Asks for a printer and prints the document; nothing without one (or
    // without the print module, PrintModule.h, which is reported once).
    void print(bool autoRotate);
    // Prints every page on printer (a printer, a PDF writer), each fitted to
    // the paper at the printer's resolution; turned to fit when autoRotate
    // is set. False when nothing could be printed.
    bool printTo(QPagedPaintDevice& printer, bool autoRotate);
    FolderItem file() const;                            // none without a document or a file
    std::shared_ptr<ZNTPDFPage> currentPage() const;    // never none: invalid when no page shows
    void goToDestination(const std::shared_ptr<ZNTPDFDestination>& destination);
    std::shared_ptr<ZNTPDFDestination> currentDestination() const; // never none

    bool autoScales() const { return mAutoScales; }
    void setAutoScales(bool on);
    qint64 displayMode() const { return mDisplayMode; }
    void setDisplayMode(qint64 mode);                   // other values show single pages
    bool pageBreaks() const { return mPageBreaks; }
    void setPageBreaks(bool on);
    bool aliasing() const { return mAntialiasing; }     // whether pages are drawn smoothed
    void setAliasing(bool on);
    double scaleFactor() const;                         // pixels per point now
    void setScaleFactor(double scale);                  // turns autoScales off
    bool displayAsBook() const { return mDisplayAsBook; }
    void setDisplayAsBook(bool on);
    // Kept and read back; small type is drawn as it is.
    double greekingThreshold() const { return mGreekingThreshold; }
    void setGreekingThreshold(double size) { mGreekingThreshold = size; }
    QColor backGroundColor() const { return mBackground; }
    void setBackGroundColor(const QColor& colour);
    quint32 pageIndex() const;
    void setPageIndex(quint32 index);
    std::shared_ptr<ZNTPDFDocument> document() const { return mDocument; }
    // A valid document is shown from its first page; none or an invalid one empties the view.
    void setDocument(const std::shared_ptr<ZNTPDFDocument>& document);

    bool drawsOnWorkers() const { return mDrawer != nullptr; }
    void setDrawsOnWorkers(bool on);
    // The workers' drawer (others may ask it for thumbnails); none unless on workers.
    PdfPageDrawer* pageDrawer() const { return mDrawer; }
    // Whether the page (from 1) is drawn at the size it is shown at now.
    bool isPageDrawn(quint32 index) const;
    // The pages (from 1) that stand in the viewport now.
    QList<quint32> pagesInView() const;
    // Where the page (from 1) stands in the viewport now; empty when it is not laid out.
    QRectF pageRectInViewport(quint32 index) const;

Q_SIGNALS:
    void PageChanged(quint32 index);
    // A page (from 1) drawn on a worker has arrived and is shown (on workers only).
    void pageDrawn(quint32 index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    bool p_continuous() const;
    QList<QList<int>> p_spreads() const;                // page positions from 0, per spread
    int p_spreadOf(int page) const;
    double p_gap() const { return mPageBreaks ? 8.0 : 0.0; }
    void p_layout();                                    // page rectangles and scroll ranges
    void p_moveTo(int page, bool remember);             // shows the page at the top
    void p_scrollToPoint(int page, QPointF displayPoint);
    QImage p_pageImage(int page);
    QSize p_drawingSize(int page) const;                // pixels of the page as laid out now
    void p_wantPages();                                 // the pages in view and beside it, from the workers
    void p_drawn(int kind, quint32 index, QSize size, const QImage& picture);

    std::shared_ptr<ZNTPDFDocument> mDocument;
    QList<QSizeF> mPageSizes;                           // display size of each page, in points
    QList<QRectF> mPageRects;                           // in content pixels; empty when not shown
    QSizeF mContentSize;
    double mScale = 1.0;                                // set by the owner or zoom
    double mShownScale = 1.0;                           // in use: mScale, or the fitting one
    bool mAutoScales = false;
    qint64 mDisplayMode = singlePageContinuous;
    bool mPageBreaks = true;
    bool mAntialiasing = true;
    bool mDisplayAsBook = false;
    double mGreekingThreshold = 3.0;
    QColor mBackground = QColor(128, 128, 128);
    int mCurrent = -1;                                  // the page shown, from 0; -1 for none
    bool mMoving = false;                               // a program move scrolls: keep mCurrent
    QList<int> mBack;
    QList<int> mForward;
    QCache<int, QImage> mImages;                        // drawn pages at mShownScale
    PdfPageDrawer* mDrawer = nullptr;                   // set: pages drawn on workers
};

} // namespace ZNTPDFLib
