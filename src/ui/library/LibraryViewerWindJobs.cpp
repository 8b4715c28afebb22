// LibraryViewerWind: the pieces that run the window's book jobs and its
// look-ups, and the selected books it hands them, in selection order.
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/LibraryBookIDList.h"

#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/library/BookListAccess.h"
#include "ui/library/LibraryBookJobs.h"
#include "ui/library/LibraryLookups.h"

#include <utility>

QList<qint64> LibraryViewerWind::selectedBookIDs() const
{
    QList<qint64> ids;
    if (!mCurBooksContainer)
        return ids;
    // Rows of ids answer theirs without their books.
    if (auto* rows = dynamic_cast<LibraryBookIDList*>(mCurBooksContainer->rows())) {
        for (const qint64 row : mCurBooksContainer->rowsSelected())
            if (const qint64 id = rows->idAt(row); id > 0)
                ids.append(id);
        return ids;
    }
    for (const AppBookRef& book : BookListAccess::books(mCurBooksContainer->itemsSelected())) {
        const qint64 id = BookListAccess::identity(*book).id;
        if (id > 0)
            ids.append(id);
    }
    return ids;
}

void LibraryViewerWind::testOnlySetBookJobs(LibraryBookJobs* jobs)
{
    if (!jobs)
        return;
    jobs->setParent(this);
    jobs->setLibrary(mLibraryDB, mReaders.get());
    mJobs.reset(jobs);
}

void LibraryViewerWind::testOnlySetLookups(LibraryLookups* lookups)
{
    if (!lookups)
        return;
    lookups->setParent(this);
    lookups->setLibrary(mLibraryDB, mReaders.get());
    mLookups.reset(lookups);
}
