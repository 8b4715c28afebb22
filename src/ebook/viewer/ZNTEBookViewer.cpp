/*
 * Passes each command on to the renderer once isValid() has shown there is one. The paging
 * commands go through setCurrentPage(), which is virtual, so an override sees first, last, next
 * and previous too.
 */
#include "ebook/viewer/ZNTEBookViewer.h"

#include "ebook/record/ZNTEBook.h"
#include "ebook/viewer/ZNTEBookRenderer.h"

namespace ZNTEBookLib {

ZNTEBookViewer::ZNTEBookViewer(ZNTEBookRenderer* renderer) : mRenderer(renderer) {}

void ZNTEBookViewer::defaultStatus()
{
    if (isValid())
        mRenderer->setBook(nullptr);
}

std::shared_ptr<ZNTEBook> ZNTEBookViewer::book() const
{
    return isValid() ? mRenderer->book() : nullptr;
}

void ZNTEBookViewer::setBook(const std::shared_ptr<ZNTEBook>& book)
{
    if (isValid())
        mRenderer->setBook(book);
}

quint32 ZNTEBookViewer::currentPage() const
{
    return isValid() ? mRenderer->renderedPageNumber() : 0;
}

void ZNTEBookViewer::setCurrentPage(quint32 page)
{
    if (isValid())
        mRenderer->renderPage(qint64(page)); // the renderer decides; its answer is not needed here
}

void ZNTEBookViewer::firstPage()
{
    setCurrentPage(1);
}

void ZNTEBookViewer::lastPage()
{
    const std::shared_ptr<ZNTEBook> shown = book();
    if (!shown)
        return;
    // Counts above 32 bits keep the low half: 4294967298 pages ask for page 2.
    setCurrentPage(quint32(quint64(shown->numberOfPages()) & 0xFFFFFFFFu));
}

void ZNTEBookViewer::nextPage()
{
    // At page 0 this asks for page 1; past the end the renderer decides.
    setCurrentPage(currentPage() + 1);
}

void ZNTEBookViewer::previousPage()
{
    const quint32 page = currentPage();
    // The test comes before the subtraction because 0 - 1 would wrap in quint32.
    setCurrentPage(page == 0 ? 0 : page - 1);
}

bool ZNTEBookViewer::hasTOC() const
{
    return isValid() && mRenderer->canDisplayTOC();
}

void ZNTEBookViewer::showTOC(bool show)
{
    if (isValid())
        mRenderer->showTOC(show);
}

} // namespace ZNTEBookLib
