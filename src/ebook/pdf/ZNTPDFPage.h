#pragma once
// ZNTPDFPage: one page of an open PDF document. Pages are handed out by the
// document (page), a selection (pages), a destination (page) and the view
// (currentPage); the wrapper follows its page through inserts, removes and
// exchanges, and is invalid once the page has left its document.
//
// Rectangles are in the page's PDF space (points, origin and y axis as the
// file has them): x and y of the lower left corner, width, height.
// Character positions count from 0. An invalid page answers neutrally:
// empty text, empty runs, 0, -1, an empty rectangle, none; its setters do
// nothing. Threads: those of its document.

#include "core/StyleRun.h"
#include "core/ZNTObject.h"

#include <QPointF>
#include <QRectF>
#include <memory>

namespace ZNTPDFLib {

class PdfEngine;
class ZNTPDFDocument;

class ZNTPDFPage : public ZNTCoreLib::ZNTObject {
public:
    // The page boxes; 0, the media box, is what callers size drawings by.
    enum PDFBoxTypes { mediaBox = 0, cropBox = 1, bleedBox = 2, trimBox = 3, artBox = 4 };

    ZNTPDFPage();                                       // invalid
    ZNTPDFPage(std::shared_ptr<PdfEngine> engine, quint64 pageId);

    bool isValid() const override;

    std::shared_ptr<ZNTPDFDocument> ownerDocument() const; // none when invalid
    QString label() const;
    QString text() const;
    StyledText textStyled() const;
    quint32 charactersCount() const;
    qint64 charIndexAtXY(const QPointF& point) const;   // -1 where no character is
    QRectF charBoundsAtIndex(qint64 position) const;
    QRectF bounds(PDFBoxTypes box) const;               // a missing box falls back as the format says
    void setBounds(PDFBoxTypes box, const QRectF& rect);
    // A separate one-page document from this page, with its resources and
    // annotations; none when invalid.
    std::shared_ptr<ZNTPDFDocument> toPDFDocument() const;
    QString textForRect(const QRectF& rect) const;
    StyledText textStyledForRect(const QRectF& rect) const;

    qint64 rotation() const;                            // degrees, as the page stores it
    // 0, ±90, ±180, ±270 are kept as given; any other value is ignored.
    void setRotation(qint64 degrees);
    bool annotationsVisible() const;                    // drawn with the page; true by default
    void setAnnotationsVisible(bool visible);

    // For the other PDF wrappers.
    const std::shared_ptr<PdfEngine>& engine() const { return mEngine; }
    quint64 pageId() const { return mPageId; }

protected:
    bool p_checkForEquality(const ZNTObject& other) const override; // the same page of the same document

private:
    std::shared_ptr<PdfEngine> mEngine;
    quint64 mPageId = 0;
};

} // namespace ZNTPDFLib
