/*
 * Drives a reader pane in which a PDF view, an outline and a thumbnail strip are kept in step
 * through callbacks. Setting a book starts a worker that opens the document; the result comes back
 * to pp_opened, which hands it to the view, picks the list and turns to page 1. Drawing goes
 * through the view's page drawer: pp_wantThumbnails states what is needed now, pp_drawn takes each
 * picture and states the needs again. The strip counts rows from 0 and the view counts pages from
 * 1, so calls between them shift by one. A ticket number ties each opening to the book it was
 * started for.
 */
#include "ui/reader/PDFBookViewer.h"

#include "core/Pair.h"
#include "core/WorkerCall.h"
#include "ebook/formats/ZNTEBookPDF.h"
#include "ebook/pdf/PdfEngine.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFPage.h"
#include "ebook/pdf/view/PdfPageDrawer.h"
#include "ebook/pdf/view/ZNTPDFOutlineView.h"
#include "ebook/pdf/view/ZNTPDFView.h"
#include "services/AppImageExport.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/reader/PageThumbStrip.h"
#include "ui/shared/AppMenuResources.h"

using ZNTEBookLib::ZNTEBook;
using ZNTPDFLib::PdfPageDrawer;
using Locks = ZNTControlLocks::Locks;

namespace {

constexpr QRect kPdfOutlineDesigned(-145, 20, 100, 100);
constexpr QRect kPdfStripDesigned(-438, 70, 184, 494);
const QColor kViewBackground(0xDD, 0xDD, 0xDD);
const QColor kListColour(0xDA, 0xDF, 0xE7);

// Sets a control's bounds; a rectangle without width or height leaves it be.
void setControlBounds(QWidget* control, const QRect& bounds)
{
    if (control && bounds.width() > 0 && bounds.height() > 0)
        control->setGeometry(bounds);
}

} // namespace

PDFBookViewer::PDFBookViewer(QWidget* parent) : ReaderPane(parent)
{
    resize(kDesignedSize);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);

    mPDFDisplay = new ZNTPDFLib::ZNTPDFView(this);
    mPDFDisplay->setObjectName(QStringLiteral("PDFDisplay"));
    mPDFDisplay->setGeometry(QRect(QPoint(0, 0), kDesignedSize));
    mPDFDisplay->setFrameShape(QFrame::NoFrame);
    mPDFDisplay->setDrawsOnWorkers(true);
    mPDFDisplay->setDisplayMode(ZNTPDFLib::ZNTPDFView::singlePageContinuous);
    mPDFDisplay->setAutoScales(true);
    mPDFDisplay->setPageBreaks(true);
    mPDFDisplay->setBackGroundColor(kViewBackground);
    connect(mPDFDisplay, &ZNTPDFLib::ZNTPDFView::PageChanged, this, [this](quint32 page) { PDFDisplay_PageChanged(page); });

    mBookTOC = new ZNTPDFLib::ZNTPDFOutlineView(this);
    mBookTOC->setObjectName(QStringLiteral("BookTOC"));
    mBookTOC->setGeometry(kPdfOutlineDesigned);
    mBookTOC->hide();

    // The true trait gives the page number room of its own, so the thumbnail box is lower by the
    // font's height.
    mThumbsList = new PageThumbStrip(PageThumbStrip::Traits{true}, this);
    mThumbsList->setGeometry(kPdfStripDesigned);
    mThumbsList->hide();
    mThumbsList->changeHandler = [this](int row) { ThumbsList_Change(row); };
    mThumbsList->thumbnailsWantedHandler = [this] { pp_wantThumbnails(); };
    mThumbsList->constructMenuHandler = [this](const MenuItemRef& base) { return ThumbsList_ConstructContextualMenu(base); };
    mThumbsList->menuActionHandler = [this](const MenuItem& chosen) { return ThumbsList_ContextualMenuAction(chosen); };

    // With the pane as context object the lambda runs on the pane's thread and the connection ends
    // with the pane. The drawn size is not used.
    connect(mPDFDisplay->pageDrawer(), &PdfPageDrawer::drawn, this,
            [this](int kind, quint32 page, QSize, const QImage& picture) { pp_drawn(kind, page, picture); });

    ZNTControlLocks* locks = ZNTControlLocks::of(this);
    locks->setLocks(mPDFDisplay, Locks(ZNTControlLocks::left | ZNTControlLocks::top | ZNTControlLocks::right
                                       | ZNTControlLocks::bottom));
    const Locks leftColumn(ZNTControlLocks::left | ZNTControlLocks::top | ZNTControlLocks::bottom);
    locks->setLocks(mBookTOC, leftColumn);
    locks->setLocks(mThumbsList, leftColumn);
}

PDFBookViewer::~PDFBookViewer() = default;

bool PDFBookViewer::canRenderBook(const std::shared_ptr<ZNTEBook>& book) const
{
    return std::dynamic_pointer_cast<ZNTEBookLib::ZNTEBookPDF>(book) != nullptr;
}

void PDFBookViewer::setBook(const std::shared_ptr<ZNTEBook>& book)
{
    // A null book passes this test because it is the request to clear; a book of another class
    // leaves the current one untouched.
    if (book && !canRenderBook(book))
        return;
    mBook = book;
    // Dropping the pending export means that a picture still being drawn for the old book finds no
    // export in pp_drawn and is not saved under the new title.
    mExport.reset();
    mOpened = false;
    // Raised for a null book too, so an opening still under way for the previous book cannot fill
    // the emptied view.
    ++mTicket;
    if (!book) {
        mSource = FolderItem();
        mPDFDisplay->setDocument(nullptr);
        return;
    }
    mPageCount = book->numberOfPages();
    mTitle = book->title();
    const auto consumer = book->archiveConsumer();
    // Kept after the opening as well, since the one-page PDF export reads the file again from it.
    mSource = consumer ? consumer->source() : FolderItem();
    // A record loaded for reading opened the file already; else it is
    // opened here. Its outline and page sizes are read on a worker.
    std::shared_ptr<ZNTPDFLib::ZNTPDFDocument> opened;
    if (const auto pdf = std::dynamic_pointer_cast<ZNTEBookLib::ZNTEBookPDF>(book))
        opened = pdf->takeOpenedDocument();
    // The worker part captures the source and the opened document but not the pane, so no widget
    // is touched off the event loop. The last lambda is the one that works on the pane.
    runOnWorker(
        this,
        [source = mSource, opened] {
            auto document = opened ? opened : std::make_shared<ZNTPDFLib::ZNTPDFDocument>(source);
            const bool outlined = document->outlineRoot() != nullptr;
            // The pages' sizes, which the view lays out, are read here too.
            if (const auto& engine = document->engine())
                for (int page = 0; page < engine->pageCount(); ++page)
                    engine->displaySize(engine->pageIdAt(page));
            return std::pair(document, outlined);
        },
        [this, ticket = mTicket](const std::pair<std::shared_ptr<ZNTPDFLib::ZNTPDFDocument>, bool>& opened) {
            // With book A opened under ticket 1 and book B set before A is ready, mTicket is 2
            // when A's result arrives; 1 differs from 2 and the result is dropped.
            if (ticket == mTicket)
                pp_opened(opened.first, opened.second);
        });
}

void PDFBookViewer::pp_opened(const std::shared_ptr<ZNTPDFLib::ZNTPDFDocument>& document, bool outlined)
{
    // The document goes in before showTOC and renderPage, which both work on the view's current
    // page.
    mPDFDisplay->setDocument(document);
    // The attached view is the mark by which pp_activeTOCViewer chooses the outline over the
    // strip, so it must be set before showTOC below.
    if (outlined) {
        mBookTOC->setAttachedView(mPDFDisplay);
        mBookTOC->setBackGroundColor(kListColour);
    }
    showTOC(false);
    renderPage(1);
    // Set before the handler runs, so a handler that asks isOpened gets true.
    mOpened = true;
    if (openedHandler)
        openedHandler();
}

// ---- The lists

QWidget* PDFBookViewer::pp_activeTOCViewer()
{
    if (mBookTOC->attachedView()) {
        mThumbsList->hide();
        return mBookTOC;
    }
    mThumbsList->show();
    // Rows are added just when the strip is empty. The record's 64-bit count is clamped to the int
    // the model takes: -1 gives 0 rows.
    if (mThumbsList->rowCount() == 0 && mBook)
        mThumbsList->setRowCount(int(qBound<qint64>(qint64(0), mPageCount, qint64(INT_MAX))));
    return mThumbsList;
}

// Lays out the active list and the view, then settles which is visible. For a pane 426 wide with
// an outline, the list gets int(106.5) = 106 and the view starts at 107 with 426 - 106 - 1 = 319.
void PDFBookViewer::showTOC(bool show)
{
    const int w = width();
    const int h = height();
    QWidget* list = pp_activeTOCViewer();
    if (show) {
        if (list == mBookTOC) {
            setControlBounds(mBookTOC, QRect(0, 0, int(w * 0.25), h));
        } else {
            setControlBounds(mThumbsList, QRect(0, 0, int(mThumbsList->defaultRowHeight() * 0.6666666666666666 + 20), h));
            // If the view reports page 0, the row is -1, which selectRow ignores.
            mThumbsList->selectRow(int(mPDFDisplay->pageIndex()) - 1);
        }
        const int listWidth = list->width();
        // In a pane no wider than the list the computed width is negative or zero, and
        // setControlBounds then keeps the view's previous bounds.
        setControlBounds(mPDFDisplay, QRect(listWidth + 1, 0, w - listWidth - 1, h));
    } else {
        setControlBounds(mPDFDisplay, QRect(0, 0, w, h));
    }
    list->setVisible(show);
    list->update();
    // Must follow setVisible, because the requests depend on whether the strip is visible; once it
    // is hidden, an empty thumbnail list goes to the drawer.
    pp_wantThumbnails();
}

// ---- Pages

bool PDFBookViewer::renderPage(qint64 page)
{
    // The range is tested before the cast: 4294967296 would otherwise wrap to page 0.
    if (page >= 1 && page <= qint64(UINT_MAX))
        mPDFDisplay->setPageIndex(quint32(page));
    // Page 0 or less becomes row -1 and changes no selection. If the row is new, the strip's
    // change handler calls back into renderPage, where the same row is selected again without a
    // further change.
    if (mThumbsList->isVisible())
        mThumbsList->selectRow(int(qBound<qint64>(qint64(-1), page - 1, qint64(INT_MAX))));
    return true;
}

quint32 PDFBookViewer::renderedPageNumber() const
{
    return mPDFDisplay->pageIndex();
}

void PDFBookViewer::PDFDisplay_PageChanged(quint32 page)
{
    if (mThumbsList->isVisible())
        mThumbsList->selectRow(int(page) - 1);
}

void PDFBookViewer::ThumbsList_Change(int row)
{
    if (row != -1)
        renderPage(row + 1);
}

// ---- Thumbnails and exported pictures, drawn on the view's workers

void PDFBookViewer::pp_wantThumbnails()
{
    PdfPageDrawer* drawer = mPDFDisplay->pageDrawer();
    QList<PdfPageDrawer::Request> thumbnails;
    if (mThumbsList->isVisible()) {
        for (const PageThumbStrip::Wanted& wanted : mThumbsList->wantedThumbnails()) {
            // The wanted list dates from the strip's last paint, so rows settled since then may
            // still be in it.
            if (mThumbsList->hasThumbnail(wanted.row) || mThumbsList->thumbnailFailed(wanted.row))
                continue;
            // Rows start at 0, so in a ten-page document row 9 passes and row 10 is given up.
            // Marking it failed stops the strip from asking for it at each paint.
            if (!mPDFDisplay->document() || quint32(wanted.row) >= mPDFDisplay->pageCount())
                mThumbsList->setThumbnailFailed(wanted.row);   // a page the document does not have
            else
                thumbnails.append({quint32(wanted.row + 1), wanted.box});
        }
    }
    drawer->want(PdfPageDrawer::Thumbnail, thumbnails);
    QList<PdfPageDrawer::Request> natural;
    if (mExport)
        natural.append({mExport->page, QSize()});
    // Passed even when empty, so that the drawer is also told when no export is waiting.
    drawer->want(PdfPageDrawer::Natural, natural);
}

void PDFBookViewer::pp_drawn(int kind, quint32 page, const QImage& picture)
{
    const int row = int(page) - 1;
    if (kind == PdfPageDrawer::Thumbnail) {
        if (picture.isNull())
            mThumbsList->setThumbnailFailed(row);
        else
            mThumbsList->setThumbnail(row, picture);
        // The row just settled is now filtered out, and the drawer gets the list of those that
        // remain.
        pp_wantThumbnails();
        if (thumbnailHandler)
            thumbnailHandler(row);
    } else if (kind == PdfPageDrawer::Natural && mExport && mExport->page == page) {
        // The copy keeps the format for the saving below. The reset has to come before
        // pp_wantThumbnails, which would otherwise request the same page again.
        const Export asked = *mExport;
        mExport.reset();
        pp_wantThumbnails();
        // A page that could not be drawn saves nothing, yet exportedHandler still runs, so a
        // waiting caller learns that the export ended.
        if (!picture.isNull()) {
            const QString name = mTitle + QStringLiteral("pag_") + QString::number(page);
            AppImageExport::bookImageExport(Pair(picture, name).toVariant(), asked.format, window());
        }
        if (exportedHandler)
            exportedHandler();
    }
}

// ---- Settings

QColor PDFBookViewer::backgroundColor() const
{
    return mPDFDisplay->backGroundColor();
}

void PDFBookViewer::setBackgroundColor(const QColor& color)
{
    mPDFDisplay->setBackGroundColor(color);
}

void PDFBookViewer::setRenderMode(qint64 mode)
{
    // Setting the current mode again, or one outside 0, 1 and 2, neither stores nor redraws.
    if (mode == mRenderMode || !renderModes().contains(mode))
        return;
    mRenderMode = mode;
    mPDFDisplay->viewport()->update();
}

// ---- Exporting a page

bool PDFBookViewer::ThumbsList_ConstructContextualMenu(const MenuItemRef& base)
{
    // The false answer keeps the strip from popping up a menu, since every entry needs a selected
    // page.
    if (mThumbsList->selectedRow() < 0 || !base)
        return false;
    base->append(AppMenuResources::menuExportPicture(QString(), true));
    return true;
}

bool PDFBookViewer::ThumbsList_ContextualMenuAction(const MenuItem& chosen)
{
    const PageThumbStrip::ExportChoice choice = mThumbsList->exportChoice(chosen);
    if (choice.row < 0)
        return choice.handled;
    const QString format = choice.format;
    // The title and the number are joined without a space: "Atlas" and row 11 give "Atlaspag_12".
    const QString name = mTitle + QStringLiteral("pag_") + QString::number(choice.row + 1);
    if (format.compare(QLatin1String("PDF"), Qt::CaseInsensitive) == 0) {
        // The page the view shows, made a document of its own on a worker
        // (from the file, which the view's document reads).
        const quint32 shown = mPDFDisplay->pageIndex();
        // Page 0 means there is no page to export; the entry counts as handled, and
        // exportedHandler is not called.
        if (shown == 0)
            return true;
        // Source, page and name are captured by value, so setting another book meanwhile does not
        // change what is exported or how it is named.
        runOnWorker(
            this,
            [source = mSource, shown] {
                const ZNTPDFLib::ZNTPDFDocument document(source);
                const auto page = document.page(shown);
                // A null result stands for a page that could not be had; the callback then skips
                // the export but still reports its end.
                return page && page->isValid() ? page->toPDFDocument() : nullptr;
            },
            [this, name](const std::shared_ptr<ZNTPDFLib::ZNTPDFDocument>& onePage) {
                if (onePage)
                    AppImageExport::bookImageExport(Pair(objectVariant(onePage), name).toVariant(), QStringLiteral("PDF"),
                                                    window());
                if (exportedHandler)
                    exportedHandler();
            });
        return true;
    }
    // The page at one pixel per point, drawn on a worker; the dialog follows.
    mExport = Export{quint32(choice.row + 1), format};
    pp_wantThumbnails();
    return true;
}
