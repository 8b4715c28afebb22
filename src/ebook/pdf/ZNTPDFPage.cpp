/*
 * Answers questions about one page by passing a stored page id to the shared PdfEngine; no text,
 * box or rotation is kept here. The methods first ask isValid(), which looks the id up in the
 * engine, so a page that has left its document gives the neutral answer. Text inside a rectangle
 * goes through a temporary ZNTPDFSelection, while whole-page text comes straight from the engine.
 * The box and rotation setters record Status::Locked when the engine refuses the change.
 */
#include "ebook/pdf/ZNTPDFPage.h"

#include "ebook/pdf/PdfEngine.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFSelection.h"

namespace ZNTPDFLib {

ZNTPDFPage::ZNTPDFPage() = default;

ZNTPDFPage::ZNTPDFPage(std::shared_ptr<PdfEngine> engine, quint64 pageId)
    : mEngine(std::move(engine)), mPageId(pageId)
{
}

bool ZNTPDFPage::isValid() const
{
    return mEngine && mEngine->hasPage(mPageId);
}

bool ZNTPDFPage::p_checkForEquality(const ZNTObject& other) const
{
    const auto* page = dynamic_cast<const ZNTPDFPage*>(&other);
    // Engines are compared by pointer, so pages of two separate openings of one file differ. Two
    // default-made pages are equal.
    return page && page->mEngine == mEngine && page->mPageId == mPageId;
}

std::shared_ptr<ZNTPDFDocument> ZNTPDFPage::ownerDocument() const
{
    // The new wrapper shares this page's engine, so it is another handle on the same open document
    // and no copy.
    return isValid() ? std::make_shared<ZNTPDFDocument>(mEngine) : nullptr;
}

QString ZNTPDFPage::label() const
{
    return isValid() ? mEngine->pageLabel(mPageId) : QString();
}

QString ZNTPDFPage::text() const
{
    return isValid() ? mEngine->pageText(mPageId).text() : QString();
}

StyledText ZNTPDFPage::textStyled() const
{
    return isValid() ? mEngine->styledText(mPageId, mEngine->charactersIn(mPageId, std::nullopt)) : StyledText();
}

quint32 ZNTPDFPage::charactersCount() const
{
    return isValid() ? quint32(mEngine->pageText(mPageId).characters.size()) : 0;
}

qint64 ZNTPDFPage::charIndexAtXY(const QPointF& point) const
{
    if (!isValid())
        return -1;
    const QList<QRectF>& rects = mEngine->pageText(mPageId).rects;
    // The first match in text order wins. QRectF::contains counts the edges, so a point on the
    // border shared by characters 4 and 5 gives 4.
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(point))
            return i;
    }
    return -1;
}

QRectF ZNTPDFPage::charBoundsAtIndex(qint64 position) const
{
    if (!isValid())
        return {};
    const QList<QRectF>& rects = mEngine->pageText(mPageId).rects;
    return position >= 0 && position < rects.size() ? rects.at(position) : QRectF();
}

QRectF ZNTPDFPage::bounds(PDFBoxTypes box) const
{
    // The cast carries the number over unchanged, so PDFBoxTypes and PdfEngine::Box must keep the
    // same numbering.
    return isValid() ? mEngine->pageBox(mPageId, PdfEngine::Box(box)) : QRectF();
}

void ZNTPDFPage::setBounds(PDFBoxTypes box, const QRectF& rect)
{
    if (isValid() && !mEngine->setPageBox(mPageId, PdfEngine::Box(box), rect))
        setError(ZNTPDFDocument::Status::Locked);
}

std::shared_ptr<ZNTPDFDocument> ZNTPDFPage::toPDFDocument() const
{
    if (!isValid())
        return nullptr;
    const std::optional<QByteArray> bytes = mEngine->onePageDocument(mPageId);
    return bytes ? std::make_shared<ZNTPDFDocument>(*bytes) : nullptr;
}

QString ZNTPDFPage::textForRect(const QRectF& rect) const
{
    return isValid() ? ZNTPDFSelection(*this, rect).text() : QString();
}

StyledText ZNTPDFPage::textStyledForRect(const QRectF& rect) const
{
    return isValid() ? ZNTPDFSelection(*this, rect).textStyled() : StyledText();
}

qint64 ZNTPDFPage::rotation() const
{
    return isValid() ? mEngine->pageRotation(mPageId) : 0;
}

void ZNTPDFPage::setRotation(qint64 degrees)
{
    static const qint64 kAccepted[] = {0, 90, -90, 180, -180, 270, -270};
    // 45 or 450 leaves the page as it was and sets no error; -90 goes on as -90, not as 270.
    if (!isValid() || std::find(std::begin(kAccepted), std::end(kAccepted), degrees) == std::end(kAccepted))
        return;
    if (!mEngine->setPageRotation(mPageId, int(degrees)))
        setError(ZNTPDFDocument::Status::Locked);
}

bool ZNTPDFPage::annotationsVisible() const
{
    return isValid() && mEngine->annotationsVisible(mPageId);
}

void ZNTPDFPage::setAnnotationsVisible(bool visible)
{
    if (isValid())
        mEngine->setAnnotationsVisible(mPageId, visible);
}

} // namespace ZNTPDFLib
