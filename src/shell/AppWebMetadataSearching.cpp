/*
 * Makes a new view or timer on each call; the timer belongs to the caller, the view gets no parent
 * here.
 */
#include "shell/AppWebMetadataSearching.h"

#include "ui/forms/InsertIdentifiersView.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"

QWidget* AppWebMetadataSearching::newIdentifiersView(IdentifierKind kind, const AppDatabaseRef& library)
{
    return new InsertIdentifiersView(kind, library);
}

std::unique_ptr<RemoteMDSearchTimer> AppWebMetadataSearching::newSearchTimer()
{
    return std::make_unique<AppRemoteMDSearchTimer>();
}
