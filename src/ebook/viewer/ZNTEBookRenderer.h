#pragma once
// ZNTEBookRenderer: what a view that shows one kind of book (text, page
// pictures, HTML chapters, PDF pages) offers to the viewer controller. An
// interface without data; the reader panes implement it.
//
// Page numbers count from 1. What a renderer does with a page outside its
// book is its own business: the picture and HTML renderers answer false and
// change nothing for a number below 1, past their last page, or the page
// already shown. Called on the interface thread only.

#include <QColor>
#include <QList>
#include <memory>

namespace ZNTEBookLib {

class ZNTEBook;

class ZNTEBookRenderer {
public:
    virtual ~ZNTEBookRenderer() = default;

    virtual bool canRenderBook(const std::shared_ptr<ZNTEBook>& book) const = 0;
    virtual std::shared_ptr<ZNTEBook> book() const = 0;            // none when no book is shown
    virtual void setBook(const std::shared_ptr<ZNTEBook>& book) = 0; // none removes the book
    virtual bool renderPage(qint64 page) = 0;                       // true when it moved there
    virtual QColor backgroundColor() const = 0;
    virtual void setBackgroundColor(const QColor& color) = 0;
    virtual qint64 renderMode() const = 0;
    virtual void setRenderMode(qint64 mode) = 0;
    virtual QList<qint64> renderModes() const = 0;
    virtual bool canDisplayTOC() const = 0;
    virtual void showTOC(bool show) = 0;
    virtual quint32 renderedPageNumber() const = 0;                 // the page shown
};

} // namespace ZNTEBookLib
