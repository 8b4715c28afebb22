#pragma once
// AppWebMetadataSearching: the application's WebMetadataSearching, which the
// shell installs: the identifier entry view of the forms area, and search
// timers over the application's web-service sessions.
// Event-loop thread only.

#include "ui/shared/WebMetadataSearching.h"

class AppWebMetadataSearching : public WebMetadataSearching {
public:
    QWidget* newIdentifiersView(IdentifierKind kind, const AppDatabaseRef& library) override;
    std::unique_ptr<RemoteMDSearchTimer> newSearchTimer() override;
};
