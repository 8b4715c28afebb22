#pragma once
// ZNTPDFSelection: a run of text of a PDF document, over one page or many:
// the whole document, the text inside a rectangle of a page, or one line of
// another selection. It tells its text, styled runs, pages, bounds on a page
// and lines, and keeps a highlight colour.
//
// Copies of a selection's colour are shared by the wrappers over one
// selection (a set colour is seen by all); pages and lines are new wrappers
// that live on their own. An invalid selection answers neutrally: empty
// text, empty runs, an empty rectangle, empty lists, transparent black; its
// colour setter does nothing. Threads: those of its document.

#include "core/StyleRun.h"
#include "core/ZNTObject.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <memory>

namespace ZNTPDFLib {

class PdfEngine;
class ZNTPDFDocument;
class ZNTPDFPage;

class ZNTPDFSelection : public ZNTCoreLib::ZNTObject {
public:
    ZNTPDFSelection();                                  // invalid
    // All text of the document; invalid for no or an invalid document.
    explicit ZNTPDFSelection(const std::shared_ptr<ZNTPDFDocument>& document);
    // The text inside rect (page space); invalid when the rectangle holds none.
    ZNTPDFSelection(const ZNTPDFPage& page, const QRectF& rect);

    bool isValid() const override;

    QString text() const;                               // pages' parts joined by a line ending
    StyledText textStyled() const;
    QList<std::shared_ptr<ZNTPDFPage>> pages() const;   // pages that hold some of its text, in order
    QRectF boundsForPage(const std::shared_ptr<ZNTPDFPage>& page) const;
    QList<std::shared_ptr<ZNTPDFSelection>> splitByLine() const;
    QColor selectionColor() const;
    void setSelectionColor(const QColor& color);

protected:
    bool p_checkForEquality(const ZNTObject& other) const override; // the same selection

private:
    struct Part {
        quint64 pageId = 0;
        QList<bool> taken;                              // per character of the page
    };
    struct Data {
        std::shared_ptr<PdfEngine> engine;
        QList<Part> parts;
        QColor color = QColor(0, 0, 0, 0);
    };
    explicit ZNTPDFSelection(std::shared_ptr<Data> data) : mData(std::move(data)) {}
    static bool p_holdsText(const Part& part);

    std::shared_ptr<Data> mData;
};

} // namespace ZNTPDFLib
