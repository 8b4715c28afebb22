// LibraryViewerWind: the pieces that run the window's book jobs and its
// look-ups.
#include "ui/library/LibraryViewerWind.h"

#include "ui/library/LibraryBookJobs.h"
#include "ui/library/LibraryLookups.h"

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
