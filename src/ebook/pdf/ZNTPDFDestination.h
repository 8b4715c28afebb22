#pragma once
// ZNTPDFDestination: a place in a PDF document, a page and a point on it
// (page space). Outline entries lead to one; the view reports the place it
// shows as one. The point is kept in single precision, as places in
// documents are. An invalid destination has no page and the point (0, 0).
// Threads: those of its document.

#include "core/ZNTObject.h"

#include <QPointF>
#include <memory>

namespace ZNTPDFLib {

class PdfEngine;
class ZNTPDFPage;

class ZNTPDFDestination : public ZNTCoreLib::ZNTObject {
public:
    ZNTPDFDestination();                                // invalid
    // Invalid for no or an invalid page.
    ZNTPDFDestination(const std::shared_ptr<ZNTPDFPage>& page, const QPointF& point);
    ZNTPDFDestination(std::shared_ptr<PdfEngine> engine, quint64 pageId, const QPointF& point);

    bool isValid() const override { return mValid; }

    // None when invalid; an invalid page when the page has left its document.
    std::shared_ptr<ZNTPDFPage> page() const;
    QPointF point() const { return mPoint; }

    // For the other PDF wrappers.
    const std::shared_ptr<PdfEngine>& engine() const { return mEngine; }
    quint64 pageId() const { return mPageId; }

protected:
    bool p_checkForEquality(const ZNTObject& other) const override;

private:
    bool mValid = false;
    std::shared_ptr<PdfEngine> mEngine;
    quint64 mPageId = 0;
    QPointF mPoint;
};

} // namespace ZNTPDFLib
