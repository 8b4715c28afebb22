#pragma once
// ZNTEBookViewer: the small controller in front of one renderer. It hands
// the book to the renderer and turns the reader's commands (first, last,
// next, previous page; show or hide the table of contents) into renderer
// calls. It holds no page of its own: the renderer keeps the book and the
// page shown, and decides what a page outside the book means.
//
// Without a renderer (isValid() false) the getters answer none, 0 or false
// and everything else does nothing. The viewer does not own the renderer
// (a reader pane, owned by its window); the renderer must outlive it.
// Interface thread only; nothing here fails or reports.

#include "core/ZNTObject.h"

#include <memory>

namespace ZNTEBookLib {

class ZNTEBook;
class ZNTEBookRenderer;

class ZNTEBookViewer : public ZNTCoreLib::ZNTObject {
public:
    explicit ZNTEBookViewer(ZNTEBookRenderer* renderer = nullptr);

    bool isValid() const override { return mRenderer != nullptr; }
    // Lets the renderer drop its book.
    void defaultStatus() override;

    std::shared_ptr<ZNTEBook> book() const;
    void setBook(const std::shared_ptr<ZNTEBook>& book);

    quint32 currentPage() const;              // the renderer's page; 0 without a renderer
    virtual void setCurrentPage(quint32 page);
    void firstPage();
    // The book's page count (its low 32 bits); nothing without a book.
    void lastPage();
    void nextPage();                          // wraps past 4294967295 to 0, as unsigned arithmetic does
    // One page back; at page 0 it asks for page 0 again, never 4294967295.
    void previousPage();

    bool hasTOC() const;
    void showTOC(bool show);

private:
    ZNTEBookRenderer* const mRenderer;
};

} // namespace ZNTEBookLib
