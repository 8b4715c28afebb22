/*
 * Wraps a shared PdfEngine, which holds the open document and does the work. Each method first
 * deals with a missing engine, then turns positions counted from 1 into the engine's, which count
 * from 0. Edits the engine refuses become the Locked status, while positions outside the document
 * raise an exception. Opening replaces only this wrapper's engine; other wrappers keep the one
 * they share.
 */
#include "ebook/pdf/ZNTPDFDocument.h"

#include "core/FileUtilities.h"
#include "core/ZNTException.h"
#include "ebook/pdf/PdfEngine.h"
#include "ebook/pdf/ZNTPDFOutline.h"
#include "ebook/pdf/ZNTPDFPage.h"

#include <QPainter>

namespace ZNTPDFLib {

ZNTPDFDocument::ZNTPDFDocument() = default;

ZNTPDFDocument::ZNTPDFDocument(const FolderItem& file)
{
    deserialize(file);
}

ZNTPDFDocument::ZNTPDFDocument(const QByteArray& data) : mEngine(PdfEngine::openBytes(data)) {}

ZNTPDFDocument::ZNTPDFDocument(const QImage&) {}

ZNTPDFDocument::ZNTPDFDocument(std::shared_ptr<PdfEngine> engine) : mEngine(std::move(engine)) {}

bool ZNTPDFDocument::isValid() const
{
    return mEngine != nullptr;
}

bool ZNTPDFDocument::p_checkForEquality(const ZNTObject& other) const
{
    const auto* document = dynamic_cast<const ZNTPDFDocument*>(&other);
    // Compares the engine, not the content: the same file opened twice gives unequal wrappers if
    // each has its own engine, while two invalid wrappers are equal.
    return document && document->mEngine == mEngine;
}

void ZNTPDFDocument::deserialize(const FolderItem& file)
{
    // Let go before the checks, so a failed open leaves the wrapper invalid and not still showing
    // the former document.
    mEngine.reset();
    if (file.isNull() || !file.exists() || file.isFolder()) {
        setError(Status::NoFile);
        return;
    }
    mEngine = PdfEngine::openFile(file.path());
}

void ZNTPDFDocument::serialize(const FolderItem& file)
{
    (void)writeToFile(file);
}

bool ZNTPDFDocument::writeToFile(const FolderItem& file)
{
    mWriteFailure.clear();
    // With no target file data() is not called, so no bytes are produced for nothing.
    const std::optional<QByteArray> bytes = file.isNull() ? std::nullopt : data();
    if (!bytes) {
        setError(Status::NothingToWrite);
        return false;
    }
    if (!ZNTCoreLib::zntSaveFile(file, *bytes, &mWriteFailure)) {
        setError(Status::NotWritten);
        return false;
    }
    // A successful write also clears the status an earlier refused edit or failed write left
    // behind.
    libraryError = 0;
    return true;
}

FolderItem ZNTPDFDocument::file() const
{
    return mEngine ? FolderItem(mEngine->filePath()) : FolderItem();
}

quint32 ZNTPDFDocument::pageCount() const
{
    return mEngine ? quint32(mEngine->pageCount()) : 0;
}

std::shared_ptr<ZNTPDFPage> ZNTPDFDocument::page(quint32 position) const
{
    if (!mEngine)
        return nullptr;
    // Position 0 and positions past the count name no page: an invalid one.
    return std::make_shared<ZNTPDFPage>(mEngine, mEngine->pageIdAt(int(position) - 1));
}

bool ZNTPDFDocument::locked() const
{
    return mEngine && mEngine->isLocked();
}

bool ZNTPDFDocument::encrypted() const
{
    return mEngine && mEngine->isEncrypted();
}

bool ZNTPDFDocument::unlock(const QString& password)
{
    return mEngine && mEngine->unlock(password);
}

bool ZNTPDFDocument::allowsCopying() const
{
    return mEngine && mEngine->allowsCopying();
}

bool ZNTPDFDocument::allowsPrinting() const
{
    return mEngine && mEngine->allowsPrinting();
}

QString ZNTPDFDocument::text() const
{
    if (!mEngine)
        return {};
    QStringList pages;
    for (int i = 0; i < mEngine->pageCount(); ++i)
        pages.append(mEngine->pageText(mEngine->pageIdAt(i)).text());
    return pages.join(QLatin1Char('\n'));
}

// The caller sets the upper end: with 3 pages insert() accepts 1 to 4, where 4 appends, and
// remove() accepts 1 to 3. In a document without pages every position given to remove() raises.
void ZNTPDFDocument::p_checkPosition(quint32 position, quint32 last) const
{
    if (position < 1 || position > last)
        throw ZNTCoreLib::ZNTException(-50, QStringLiteral("Invalid page index"), this);
}

// A missing or invalid page is ignored before the position is looked at, so it raises nothing even
// with a bad position. The page is named by its own engine and id, which lets it come from another
// document.
void ZNTPDFDocument::insert(quint32 position, const std::shared_ptr<ZNTPDFPage>& page)
{
    if (!mEngine || !page || !page->isValid())
        return;
    p_checkPosition(position, pageCount() + 1);
    if (!mEngine->insertPage(int(position) - 1, *page->engine(), page->pageId()))
        setError(Status::Locked);
}

void ZNTPDFDocument::remove(quint32 position)
{
    if (!mEngine)
        return;
    p_checkPosition(position, pageCount());
    if (!mEngine->removePage(int(position) - 1))
        setError(Status::Locked);
}

void ZNTPDFDocument::exchange(quint32 position1, quint32 position2)
{
    if (!mEngine)
        return;
    // Both positions are checked before anything moves, so a bad second one leaves the page order
    // as it was.
    p_checkPosition(position1, pageCount());
    p_checkPosition(position2, pageCount());
    if (!mEngine->exchangePages(int(position1) - 1, int(position2) - 1))
        setError(Status::Locked);
}

QString ZNTPDFDocument::version() const
{
    return mEngine ? mEngine->version() : QStringLiteral("0.0");
}

std::optional<QByteArray> ZNTPDFDocument::data() const
{
    return mEngine ? mEngine->currentBytes() : std::nullopt;
}

quint32 ZNTPDFDocument::indexOfPage(const std::shared_ptr<ZNTPDFPage>& page) const
{
    if (!mEngine || !page || page->engine() != mEngine)
        return 0;
    // The engine's position counts from 0; adding 1 gives the count used by page().
    return quint32(mEngine->positionOfPage(page->pageId()) + 1);
}

QImage ZNTPDFDocument::renderPage(quint32 position, const QSize& size) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // Id 0 stands for no page, which covers both a missing engine and a position the engine does
    // not know.
    const quint64 id = mEngine ? mEngine->pageIdAt(int(position) - 1) : 0;
    if (id == 0)
        return picture;
    picture.fill(Qt::white);
    // At 72 dpi one point is one pixel, and the page is drawn unscaled from the top left corner:
    // of a page 612 points wide, a picture 300 wide shows the left 300.
    const QImage page = mEngine->render(id, 72.0, true);
    QPainter painter(&picture);
    painter.drawImage(0, 0, page);
    return picture;
}

QImage ZNTPDFDocument::renderPageAtResolution(quint32 position, double dpi, bool antialias) const
{
    const quint64 id = mEngine ? mEngine->pageIdAt(int(position) - 1) : 0;
    // Unlike renderPage(), a bad position gives a null picture here, since no size is known to
    // fill.
    return id == 0 ? QImage() : mEngine->render(id, dpi, antialias);
}

std::shared_ptr<ZNTPDFOutline> ZNTPDFDocument::outlineRoot() const
{
    if (!mEngine)
        return nullptr;
    std::shared_ptr<PdfOutlineNode> root = mEngine->outlineRoot();
    return root ? std::make_shared<ZNTPDFOutline>(root) : nullptr;
}

Dictionary ZNTPDFDocument::metaInfo() const
{
    return mEngine ? mEngine->info() : Dictionary();
}

QString ZNTPDFDocument::xmpPacket() const
{
    return mEngine ? mEngine->xmpPacket() : QString();
}

void ZNTPDFDocument::setMetaInfo(const Dictionary& values)
{
    // A null dictionary changes nothing; it does not count as a request to remove the attributes.
    if (mEngine && !values.isNull() && !mEngine->setInfo(values))
        setError(Status::Locked);
}

} // namespace ZNTPDFLib
