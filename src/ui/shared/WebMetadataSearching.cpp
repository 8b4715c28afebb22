/*
 * Holds the one pointer through which the web metadata search is reached, and turns a finished
 * search's unreachable reason into an alert.
 */
#include "ui/shared/WebMetadataSearching.h"

#include "base/ZNTBundledApp.h"

namespace {
WebMetadataSearching* gSearching = nullptr;
}

WebMetadataSearching* WebMetadataSearching::instance()
{
    return gSearching;
}

WebMetadataSearching* WebMetadataSearching::install(WebMetadataSearching* searching)
{
    WebMetadataSearching* replaced = gSearching;
    // Ownership does not move: the replaced object is handed back undeleted, so the caller can
    // reinstate or delete it.
    gSearching = searching;
    return replaced;
}

bool alertNoServiceReached(const RemoteMDSearchTimer& timer, QObject* window)
{
    const QString reason = timer.unreachableReason();
    if (reason.isEmpty())
        return false;
    ZNTApplicationLib::ZNTBundledApp::shared().localizedDialogAlert(QStringLiteral("The services could not be reached."), reason,
                                                                   QString(), window);
    return true;
}
