#pragma once
// AppWebMetadataSearching: the application's WebMetadataSearching, which the
// shell installs: the identifier entry view of the forms area. There is no
// web search yet: newSearchTimer answers none, and the library window says
// that searching is not available.
// Event-loop thread only.

#include "ui/shared/WebMetadataSearching.h"

class AppWebMetadataSearching : public WebMetadataSearching {
public:
    QWidget* newIdentifiersView(qint64 kind, const AppDatabaseRef& library) override;
    std::unique_ptr<RemoteMDSearchTimer> newSearchTimer() override;
};
