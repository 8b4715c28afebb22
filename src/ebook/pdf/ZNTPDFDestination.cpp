/*
 * Keeps a place as an engine, a page id and a point, and builds a page wrapper only when asked for
 * one. Both filling constructors narrow the point, so places from either can be compared.
 */
#include "ebook/pdf/ZNTPDFDestination.h"

#include "ebook/pdf/PdfEngine.h"
#include "ebook/pdf/ZNTPDFPage.h"

namespace ZNTPDFLib {

namespace {

// Places are single-precision points. Through volatile stores: g++ 12 has
// been seen to drop a plain double-float-double round trip here.
QPointF narrowed(const QPointF& point)
{
    volatile float x = float(point.x());
    volatile float y = float(point.y());
    return QPointF(double(x), double(y));
}

} // namespace

ZNTPDFDestination::ZNTPDFDestination() = default;

ZNTPDFDestination::ZNTPDFDestination(const std::shared_ptr<ZNTPDFPage>& page, const QPointF& point)
{
    if (!page || !page->isValid())
        return;
    mValid = true;
    mEngine = page->engine();
    mPageId = page->pageId();
    mPoint = narrowed(point);
}

// Checks nothing: the result is valid even with no engine, so callers answer for the engine and id
// they pass.
ZNTPDFDestination::ZNTPDFDestination(std::shared_ptr<PdfEngine> engine, quint64 pageId, const QPointF& point)
    : mValid(true), mEngine(std::move(engine)), mPageId(pageId), mPoint(narrowed(point))
{
}

std::shared_ptr<ZNTPDFPage> ZNTPDFDestination::page() const
{
    if (!mValid)
        return nullptr;
    return std::make_shared<ZNTPDFPage>(mEngine, mPageId);
}

// Invalid destinations equal one another, since all their fields keep the same defaults.
bool ZNTPDFDestination::p_checkForEquality(const ZNTObject& other) const
{
    const auto* destination = dynamic_cast<const ZNTPDFDestination*>(&other);
    return destination && destination->mEngine == mEngine && destination->mPageId == mPageId
        && destination->mPoint == mPoint;
}

} // namespace ZNTPDFLib
