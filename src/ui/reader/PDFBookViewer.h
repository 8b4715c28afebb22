#pragma once
// PDFBookViewer: the reader pane of PDF books (ZNTEBookPDF records). The
// document shows in a PDF view ("PDFDisplay": one page wide, continuous,
// scaled to the width, breaks between pages, on DDDDDD), its pages drawn on
// workers; beside it, at the left, the pane's table of contents: the
// document's outline ("BookTOC", on DADFE7) when it has one, else the page
// thumbnail strip ("ThumbsList"). Only that one, the active list, is ever
// shown; the strip gets its rows (one per page of the record's count) the
// first time it is taken as the active list, which setting a book without
// an outline does.
//
// Designed 426 x 584: the view over the whole pane, locked to its four
// edges; the outline at -145, 20 (100 x 100) and the strip at -438, 70
// (184 x 494), both hidden, locked to the left, top and bottom. Shown
// (showTOC), the active list stands at 0, 0, the pane's height, trunc(W x
// 0.25) wide (the outline) or trunc(256 x 2/3 + 20) = 190 (the strip, its
// row of the current page selected), and the view takes the rest from the
// list's right edge + 1; hidden, the view takes the whole pane.
//
// The document the record opened when it was loaded for reading is taken
// over (ZNTEBookPDF::takeOpenedDocument); else the file is opened on a
// worker, where the outline and the page sizes are read too.
//
// Pages: renderPage(n) moves the view to n (nothing for a page outside the
// document or the one shown) and, while the strip shows, selects row n - 1;
// it always answers true. The view's own program moves (PageChanged) move
// the strip's selection while it shows; the reader's scrolling does not.
// Choosing a row turns to its page; the round trip ends at the view, which
// ignores its current page.
//
// Thumbnails are drawn by the view's workers at the strip's box (the row
// height less the label's and 20), never through the record's page
// pictures; a page that cannot be drawn (a missing file) leaves its cell
// bare. The strip's context menu (a row selected) exports: "PDF" the page
// the view shows as a one-page document, or the row's page as a PNG, JPEG,
// TIFF or BMP picture at one pixel per point (drawn on a worker), named
// "<title>pag_<row + 1>" (AppImageExport::bookImageExport).
// Event-loop thread only.

#include "core/FolderItem.h"
#include "ui/reader/ReaderPane.h"
#include "ui/shared/MenuItem.h"

#include <functional>
#include <memory>
#include <optional>

class PageThumbStrip;

namespace ZNTPDFLib {
class ZNTPDFDocument;
class ZNTPDFOutlineView;
class ZNTPDFView;
}

class PDFBookViewer : public ReaderPane {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultRenderMode = 2;
    static constexpr QSize kDesignedSize{426, 584};

    explicit PDFBookViewer(QWidget* parent = nullptr);
    ~PDFBookViewer() override;

    // ---- The renderer contract
    bool canRenderBook(const std::shared_ptr<ZNTEBookLib::ZNTEBook>& book) const override; // a ZNTEBookPDF
    std::shared_ptr<ZNTEBookLib::ZNTEBook> book() const override { return mBook; }
    // Another class changes nothing; none empties the view (the lists stay).
    // The file is opened on a worker: the view, the outline and the strip's
    // rows follow when it is (isOpened, openedHandler).
    void setBook(const std::shared_ptr<ZNTEBookLib::ZNTEBook>& book) override;
    bool renderPage(qint64 page) override;
    QColor backgroundColor() const override;
    void setBackgroundColor(const QColor& color) override;
    qint64 renderMode() const override { return mRenderMode; }
    void setRenderMode(qint64 mode) override;        // stored and redrawn; the view's settings stay
    QList<qint64> renderModes() const override { return {0, 1, 2}; }
    bool canDisplayTOC() const override { return true; }
    void showTOC(bool show) override;
    quint32 renderedPageNumber() const override;

    // ---- The controls
    ZNTPDFLib::ZNTPDFView* PDFDisplay() const { return mPDFDisplay; }
    ZNTPDFLib::ZNTPDFOutlineView* BookTOC() const { return mBookTOC; }
    PageThumbStrip* ThumbsList() const { return mThumbsList; }

    // ---- The strip's context menu
    bool ThumbsList_ConstructContextualMenu(const MenuItemRef& base);
    bool ThumbsList_ContextualMenuAction(const MenuItem& chosen);

    bool isOpened() const { return mOpened; }
    // Raised when the book's document was opened and shown, when a
    // thumbnail arrived, and when an export ended (tests, benchmarks).
    std::function<void()> openedHandler;
    std::function<void(int row)> thumbnailHandler;
    std::function<void()> exportedHandler;

protected:
    void PDFDisplay_PageChanged(quint32 page);
    void ThumbsList_Change(int row);

private:
    struct Export {
        quint32 page = 0;
        QString format;
    };
    void pp_opened(const std::shared_ptr<ZNTPDFLib::ZNTPDFDocument>& document, bool outlined);
    QWidget* pp_activeTOCViewer();
    void pp_wantThumbnails();
    void pp_drawn(int kind, quint32 page, const QImage& picture);

    std::shared_ptr<ZNTEBookLib::ZNTEBook> mBook;
    qint64 mRenderMode = kDefaultRenderMode;
    qint64 mPageCount = 0;                           // the record's, read when it was set
    QString mTitle;
    FolderItem mSource;                              // the book's file
    quint64 mTicket = 0;                             // the book's generation
    bool mOpened = false;
    ZNTPDFLib::ZNTPDFView* mPDFDisplay = nullptr;
    ZNTPDFLib::ZNTPDFOutlineView* mBookTOC = nullptr;
    PageThumbStrip* mThumbsList = nullptr;
    std::optional<Export> mExport;
};
