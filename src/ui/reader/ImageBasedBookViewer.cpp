#include "ui/reader/ImageBasedBookViewer.h"

#include "core/Pair.h"
#include "core/WantedWork.h"
#include "core/gui/PictureDecoding.h"
#include "core/gui/PictureUtilities.h"
#include "ebook/formats/ZNTEBookComic.h"
#include "ebook/formats/ZNTEBookDejaVu.h"
#include "ebook/formats/ZNTEBookPDF.h"
#include "services/AppImageExport.h"
#include "ui/reader/PageThumbStrip.h"
#include "ui/shared/AppMenuResources.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPainter>
#include <QPaintEvent>

using ZNTEBookLib::ZNTEBook;

namespace {

constexpr QRect kImageStripDesigned(-404, -18, 281, 494);
// The page shown is decoded first; the others are read ahead beside it.
constexpr int kWorkers = 3;
const QEvent::Type kWantEvent = QEvent::Type(QEvent::registerEventType());

// The record, used by one worker at a time.
struct RecordAccess {
    QMutex mutex;
    std::shared_ptr<ZNTEBook> record;
};

} // namespace

ImageBasedBookViewer::ImageBasedBookViewer(QWidget* parent) : ReaderPane(parent)
{
    setAutoFillBackground(true);                     // the pane paints its own background
    mThumbsList = new PageThumbStrip(PageThumbStrip::Traits{}, this);
    mThumbsList->setGeometry(kImageStripDesigned);
    mThumbsList->hide();
    mThumbsList->changeHandler = [this](int row) { ThumbsList_Change(row); };
    mThumbsList->thumbnailsWantedHandler = [this] { pp_want(); };
    mThumbsList->constructMenuHandler = [this](const MenuItemRef& base) { return ThumbsList_ConstructContextualMenu(base); };
    mThumbsList->menuActionHandler = [this](const MenuItem& chosen) { return ThumbsList_ContextualMenuAction(chosen); };
}

ImageBasedBookViewer::~ImageBasedBookViewer() = default;

bool ImageBasedBookViewer::canRenderBook(const std::shared_ptr<ZNTEBook>& book) const
{
    return std::dynamic_pointer_cast<ZNTEBookLib::ZNTEBookComic>(book)
           || std::dynamic_pointer_cast<ZNTEBookLib::ZNTEBookDejaVu>(book)
           || std::dynamic_pointer_cast<ZNTEBookLib::ZNTEBookPDF>(book);
}

void ImageBasedBookViewer::setBook(const std::shared_ptr<ZNTEBook>& book)
{
    mThumbsList->setRowCount(0);
    if (book && !canRenderBook(book))
        return;
    mBook = book;
    // What the workers did for the book before goes with them.
    delete mWork.data();
    mDecoded.clear();
    mFailedPages.clear();
    mExport.reset();
    mDrawnPage = 0;
    ++mTicket;
    if (!book) {
        mPageCount = mImageCount = 0;
        repaint();
        return;
    }
    mCurIndex = 0;
    mPageCount = book->numberOfPages();
    mImageCount = book->numberOfImages();
    mTitle = book->title();
    auto access = std::make_shared<RecordAccess>();
    access->record = book;
    mWork = new WantedWork(kWorkers, [access, pane = this](const WantedWork::Job& job) -> WantedWork::Delivery {
        std::optional<QByteArray> bytes;
        {
            // A page or a thumbnail as it is shown: a DjVu page is drawn at that size.
            QMutexLocker lock(&access->mutex);
            bytes = job.kind == kExportJob ? access->record->image(job.index)
                                           : access->record->imageFitted(job.index, job.size);
        }
        const ZNTCoreLib::DecodedPicture decoded =
            bytes ? ZNTCoreLib::zntPictureDecoded(*bytes, job.size) : ZNTCoreLib::DecodedPicture{};
        return [pane, job, decoded] {
            switch (job.kind) {
            case kPageJob: pane->pp_pageArrived(job.index, job.size, decoded.picture, decoded.natural); break;
            case kThumbJob: pane->pp_thumbnailArrived(job.index, decoded.picture); break;
            case kExportJob: pane->pp_exportArrived(job.index, decoded.picture); break;
            default: break;
            }
        };
    }, this);
    mThumbsList->setRowCount(int(qBound<qint64>(qint64(0), mPageCount, qint64(INT_MAX))));
    renderPage(1);
}

// ---- Pages

bool ImageBasedBookViewer::renderPage(qint64 page)
{
    if (!mBook || page == mCurIndex || page < 1 || page > mImageCount)
        return false;
    mCurIndex = page;
    // The strip's own change then finds the page current and does nothing.
    mThumbsList->selectRow(int(page - 1));
    update();
    pp_want();
    return true;
}

void ImageBasedBookViewer::ThumbsList_Change(int row)
{
    if (row != -1)
        renderPage(row + 1);
}

QRect ImageBasedBookViewer::drawingArea() const
{
    if (mThumbsList->isHidden())
        return rect();
    const int left = mThumbsList->x() + mThumbsList->width() + 1;
    return QRect(left, 0, width() - left, height());
}

QSize ImageBasedBookViewer::pp_pageBox() const
{
    return mRenderMode == 2 ? drawingArea().size() : QSize();
}

bool ImageBasedBookViewer::isPageReady() const
{
    const auto shown = mDecoded.constFind(mCurIndex);
    return shown != mDecoded.cend() && shown->box == pp_pageBox();
}

bool ImageBasedBookViewer::isWorking() const
{
    return mWork && !mWork->isIdle();
}

void ImageBasedBookViewer::pp_want()
{
    if (!mWork)
        return;
    QList<WantedWork::Job> jobs;
    const QSize box = pp_pageBox();
    // A hidden pane decodes no page: its size is not final before it shows.
    const bool drawable = isVisible() && (!box.isValid() || !box.isEmpty());
    const auto wantPage = [&](qint64 page) {
        if (!drawable || page < 1 || page > mImageCount || mFailedPages.contains(page))
            return;
        const auto decoded = mDecoded.constFind(page);
        if (decoded == mDecoded.cend() || decoded->box != box)
            jobs.append({kPageJob, page, box, mTicket});
    };
    wantPage(mCurIndex);
    // The page looked at starts at once, whatever else the workers do; its
    // neighbours wait for it, since the record serves one job at a time
    // (a DjVu page is drawn by ddjvu while the job holds it).
    const int urgent = int(jobs.size());
    if (mExport)
        jobs.append({kExportJob, mExport->page, QSize(), mTicket});
    if (urgent == 0) {
        wantPage(mCurIndex + 1);
        wantPage(mCurIndex - 1);
    }
    if (mThumbsList->isVisible()) {
        for (const PageThumbStrip::Wanted& wanted : mThumbsList->wantedThumbnails()) {
            const qint64 page = wanted.row + 1;
            if (mThumbsList->hasThumbnail(wanted.row) || mThumbsList->thumbnailFailed(wanted.row))
                continue;
            if (page > mImageCount || mFailedPages.contains(page))
                mThumbsList->setThumbnailFailed(wanted.row);
            else
                jobs.append({kThumbJob, page, wanted.box, mTicket});
        }
    }
    // Of the decoded pages, the one shown and its neighbours stay.
    for (auto it = mDecoded.begin(); it != mDecoded.end();) {
        if (qAbs(it.key() - mCurIndex) > 1)
            it = mDecoded.erase(it);
        else
            ++it;
    }
    mWork->want(jobs, urgent);
}

void ImageBasedBookViewer::pp_wantSoon()
{
    // A window that shows places itself and then corrects its size; a page
    // decoded for each size would keep a worker from the last one. Before
    // the paints queued now: the page decodes while the window paints.
    if (std::exchange(mWantPosted, true))
        return;
    QCoreApplication::postEvent(this, new QEvent(kWantEvent), Qt::HighEventPriority);
}

bool ImageBasedBookViewer::event(QEvent* event)
{
    if (event->type() != kWantEvent)
        return ReaderPane::event(event);
    mWantPosted = false;
    pp_want();
    return true;
}

void ImageBasedBookViewer::pp_pageArrived(qint64 page, const QSize& box, const QImage& picture, const QSize& natural)
{
    if (picture.isNull()) {
        // Not asked for again while the pane lives.
        mFailedPages.insert(page);
        mDecoded.remove(page);
        const int row = int(page - 1);
        if (!mThumbsList->hasThumbnail(row))
            mThumbsList->setThumbnailFailed(row);
    } else if (qAbs(page - mCurIndex) <= 1) {
        mDecoded.insert(page, Decoded{picture, natural, box});
    }
    if (page == mCurIndex)
        update();
    pp_want();
}

void ImageBasedBookViewer::pp_thumbnailArrived(qint64 page, const QImage& picture)
{
    const int row = int(page - 1);
    if (picture.isNull())
        mThumbsList->setThumbnailFailed(row);
    else
        mThumbsList->setThumbnail(row, picture);
    if (thumbnailHandler)
        thumbnailHandler(row);
}

// ---- Drawing

void ImageBasedBookViewer::paintEvent(QPaintEvent* event)
{
    ReaderPane::paintEvent(event);                   // the background, filled already
    if (!mBook)
        return;
    const QRect area = drawingArea();
    const auto shown = mDecoded.constFind(mCurIndex);
    if (area.isEmpty() || shown == mDecoded.cend())
        return;
    const Decoded& page = *shown;
    QPainter painter(this);
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    const bool whole = !page.box.isValid();
    switch (mRenderMode) {
    case 0:
        if (!whole)
            return;                                  // a fitted copy is no page at its own size
        painter.drawImage(QPoint(0, 0), page.picture);
        break;
    case 1:
        if (!whole)
            return;
        painter.drawImage(QRect(QPoint(0, 0), area.size()), page.picture);
        break;
    default: {
        // The copy made for this area stands in its middle as it is; one of
        // another size is drawn fitted until this area's comes.
        const QSize made = page.box == area.size() ? page.picture.size() : QSize();
        const QRect fitted = made.isValid()
                                 ? QRect(QPoint((area.width() - made.width()) / 2, (area.height() - made.height()) / 2), made)
                                 : ZNTCoreLib::zntRectInRect(QRect(QPoint(0, 0), page.natural), QRect(QPoint(0, 0), area.size()));
        if (fitted.isEmpty())
            return;
        if (page.picture.size() == fitted.size())
            painter.drawImage(fitted.topLeft(), page.picture);
        else
            painter.drawImage(fitted, page.picture);
        break;
    }
    }
    if (isPageReady() && mDrawnPage != mCurIndex) {
        mDrawnPage = mCurIndex;
        if (pageDrawnHandler)
            pageDrawnHandler(mCurIndex);
    }
}

void ImageBasedBookViewer::resizeEvent(QResizeEvent* event)
{
    ReaderPane::resizeEvent(event);
    pp_wantSoon();
}

void ImageBasedBookViewer::showEvent(QShowEvent* event)
{
    ReaderPane::showEvent(event);
    pp_wantSoon();
}

// ---- Settings

QColor ImageBasedBookViewer::backgroundColor() const
{
    return palette().color(QPalette::Window);
}

void ImageBasedBookViewer::setBackgroundColor(const QColor& color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, color);
    setPalette(colours);
}

void ImageBasedBookViewer::setRenderMode(qint64 mode)
{
    if (mode == mRenderMode || !renderModes().contains(mode))
        return;
    mRenderMode = mode;
    update();
    pp_want();
}

void ImageBasedBookViewer::showTOC(bool show)
{
    if (show) {
        const int listWidth = int(mThumbsList->defaultRowHeight() * 2.0 / 3.0 + 20);
        mThumbsList->setGeometry(0, 0, listWidth, height());
    }
    mThumbsList->setVisible(show);
    mThumbsList->update();
    update();
    pp_want();
}

// ---- Exporting a page

bool ImageBasedBookViewer::ThumbsList_ConstructContextualMenu(const MenuItemRef& base)
{
    const int row = mThumbsList->selectedRow();
    if (row < 0 || !mThumbsList->hasThumbnail(row) || !base)
        return false;
    base->append(AppMenuResources::menuExportPicture(QString(), false));
    return true;
}

bool ImageBasedBookViewer::ThumbsList_ContextualMenuAction(const MenuItem& chosen)
{
    const PageThumbStrip::ExportChoice choice = mThumbsList->exportChoice(chosen);
    if (choice.row < 0 || !mWork)
        return choice.handled;
    // The whole page is read and decoded on a worker; the dialog follows.
    mExport = Export{choice.row + 1, choice.format};
    pp_want();
    return true;
}

void ImageBasedBookViewer::pp_exportArrived(qint64 page, const QImage& picture)
{
    if (!mExport || mExport->page != page)
        return;
    const Export asked = *mExport;
    mExport.reset();
    pp_want();
    if (picture.isNull())
        return;
    const QString name = mTitle + QStringLiteral("pag_") + QString::number(asked.page);
    AppImageExport::bookImageExport(Pair(picture, name).toVariant(), asked.format, window());
}
