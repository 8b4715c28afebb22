// LibraryViewerWind: the start placard. While the library holds no book a
// placard covers the books view in front, following its size, and the
// library search field and the size slider are disabled. The placard takes
// no drops: a file or a book dropped on it reaches the view under it. It
// outlives the window's sweeps of its floating views and moves with a
// change of view.
#include "ui/library/LibraryViewerWind.h"

#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/library/NewLibraryStartView.h"

#include <QSlider>

void LibraryViewerWind::pp_handleDropViewDisplay()
{
    auto* container = dynamic_cast<QWidget*>(mCurBooksContainer);
    if (!container)
        return;
    const bool books = mTotalBooksCount > 0;
    QWidget* placard = mFloatingViews.active(startPlacard);
    if (!books && (!placard || placard->parentWidget() != container)) {
        // A new placard, or the one of the view that was in front before.
        if (placard) {
            ZNTControlLocks::of(placard->parentWidget())->remove(placard);
            placard->setParent(container);
        } else {
            placard = new NewLibraryStartView(container);
            placard->setAcceptDrops(false);
            mFloatingViews.handle(placard, false);
        }
        placard->setGeometry(0, 0, mCurBooksContainer->frame().width(), mCurBooksContainer->frame().height());
        ZNTControlLocks::of(container)->setLocks(placard, ZNTControlLocks::left | ZNTControlLocks::top
                                                              | ZNTControlLocks::right | ZNTControlLocks::bottom);
        placard->show();
        placard->raise();
    } else if (books && placard) {
        mFloatingViews.handle(placard, true);
    }
    mZNTSearchLibrary->setEnabled(books);
    mSliderSize->setEnabled(books);
}
