// BookContributorView: the options menu and the web searches.
//
// Not written yet: the options menu, the immediate searches, the background
// searches and the author look-ups. Until they are, the options button
// shows no menu and every entry point here does nothing (a finished search
// only closes the popover).
#include "ui/forms/BookContributorView.h"

#include "ui/forms/FormOptionalViews.h"

void BookContributorView::ZNTButtonOptions_Open()
{
    // To come: the button's picture, its style and its nine entries.
}

void BookContributorView::ZNTButtonOptions_Action(QAction*)
{
    // To come: the dispatch by tag ("export" and "import" call
    // pp_chooseAndExport() and pp_chooseAndImport()).
}

void BookContributorView::p_searchOnCloud(const QVariant&)
{
    // To come.
}

void BookContributorView::pp_webSearch(qint64)
{
    // To come: the search runs on mSearchCopy, through searchTimer().
}

void BookContributorView::p_webSearchCompleted(qint64)
{
    pp_cleanupOptionalViews();
}

void BookContributorView::pp_searchCloudLibraryThing()
{
    // To come.
}

void BookContributorView::pp_searchCloudGoodReads()
{
    // To come.
}
