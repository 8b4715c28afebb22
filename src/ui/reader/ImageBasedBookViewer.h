#pragma once
// ImageBasedBookViewer: the reader pane of books whose pages are pictures
// (comic archives, DjVu books; PDF records too, as page pictures). One page
// shows at a time in one of three render modes, in the drawing area: the
// whole pane, or, while the thumbnail strip ("ThumbsList", its table of
// contents) shows at its left, the part from the strip's right edge + 1.
//   0  the picture at its own size at the area's top-left; the rest cut off
//   1  stretched over the whole area, proportions not kept
//   2  fitted into the area, proportions kept, centred (the default)
// Page n is the record's image(n); renderPage takes 1..numberOfImages, and
// answers false (changing nothing) for others and for the page shown.
//
// Nothing is read or decoded on the interface thread. The record belongs to
// the pane's workers once it is set (one of them at a time uses it; the
// counts and the title are read before): pages are extracted and decoded
// there (WantedWork), the page shown first (at once, even while thumbnails
// keep every worker), then, once it is in, its neighbours, then the strip's
// thumbnails, each at the size it is shown at: mode 2 decodes a page fitted
// into the area (once per page and area size; a DjVu page is drawn at that
// size), modes 0 and 1 whole, a thumbnail at the strip's box. A hidden pane
// decodes no page, and a shown one waits for the events queued when it
// showed or was resized: its window places itself then. Only the page shown and its two
// neighbours stay decoded; a page not decoded yet shows the background and
// appears when it arrives. A page whose picture cannot be had shows the
// background (its thumbnail the bare cell) and is not asked for again while
// the pane lives.
//
// The strip's context menu (a row selected, its thumbnail made) exports the
// row's whole page: "Export" > PNG, JPEG, TIFF, BMP, named "<title>pag_<n>"
// (AppImageExport::bookImageExport, once the page is decoded).
// Event-loop thread only.

#include "ui/reader/ReaderPane.h"
#include "ui/shared/MenuItem.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class PageThumbStrip;
class WantedWork;

class ImageBasedBookViewer : public ReaderPane {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultRenderMode = 2;

    explicit ImageBasedBookViewer(QWidget* parent = nullptr);
    ~ImageBasedBookViewer() override;

    // ---- The renderer contract
    // A comic, DjVu or PDF record.
    bool canRenderBook(const std::shared_ptr<ZNTEBookLib::ZNTEBook>& book) const override;
    std::shared_ptr<ZNTEBookLib::ZNTEBook> book() const override { return mBook; }
    // Empties the strip; a record of another class then changes nothing
    // more. A book: one row per page, page 1 shown. None: the background.
    void setBook(const std::shared_ptr<ZNTEBookLib::ZNTEBook>& book) override;
    bool renderPage(qint64 page) override;
    QColor backgroundColor() const override;
    void setBackgroundColor(const QColor& color) override;
    qint64 renderMode() const override { return mRenderMode; }
    void setRenderMode(qint64 mode) override;        // one of renderModes and not the current one
    QList<qint64> renderModes() const override { return {0, 1, 2}; }
    bool canDisplayTOC() const override { return true; }
    void showTOC(bool show) override;
    quint32 renderedPageNumber() const override { return quint32(mCurIndex); }

    // ---- What the pane shows
    PageThumbStrip* ThumbsList() const { return mThumbsList; }
    QRect drawingArea() const;
    // The page shown is decoded as the mode and the area want it (it is drawn).
    bool isPageReady() const;
    bool isPageFailed(qint64 page) const { return mFailedPages.contains(page); }
    // Pages decoded now (the one shown and its neighbours at most).
    QList<qint64> decodedPages() const { return mDecoded.keys(); }
    bool isWorking() const;

    // ---- The strip's context menu
    bool ThumbsList_ConstructContextualMenu(const MenuItemRef& base);
    bool ThumbsList_ContextualMenuAction(const MenuItem& chosen);

    // Raised on the event loop: after a paint that drew the page shown for
    // the first time, and when a thumbnail arrived (benchmarks, tests).
    std::function<void(qint64 page)> pageDrawnHandler;
    std::function<void(int row)> thumbnailHandler;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void ThumbsList_Change(int row);

private:
    enum JobKind : int { kPageJob = 0, kThumbJob = 1, kExportJob = 2 };
    struct Decoded {
        QImage picture;
        QSize natural;
        QSize box;                                   // what it was fitted to; invalid: whole
    };
    struct Export {
        qint64 page = 0;
        QString format;
    };

    QSize pp_pageBox() const;                        // the mode's decoding box; invalid: whole
    void pp_want();
    void pp_wantSoon();                              // pp_want once the events queued now are done
    void pp_pageArrived(qint64 page, const QSize& box, const QImage& picture, const QSize& natural);
    void pp_thumbnailArrived(qint64 page, const QImage& picture);
    void pp_exportArrived(qint64 page, const QImage& picture);

    std::shared_ptr<ZNTEBookLib::ZNTEBook> mBook;
    qint64 mCurIndex = 0;
    qint64 mRenderMode = kDefaultRenderMode;
    qint64 mPageCount = 0;                           // the book's, read when it was set
    qint64 mImageCount = 0;
    QString mTitle;
    quint64 mTicket = 0;                             // the book's generation

    PageThumbStrip* mThumbsList = nullptr;
    QPointer<WantedWork> mWork;                      // the book's workers; a new book, new ones
    QHash<qint64, Decoded> mDecoded;
    QSet<qint64> mFailedPages;
    std::optional<Export> mExport;
    qint64 mDrawnPage = 0;                           // the last page pageDrawnHandler was told of
    bool mWantPosted = false;
};
