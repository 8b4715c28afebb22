#pragma once
// A stand-in for the application's web metadata searching (the import
// pane's web look-up tests): its search timers ask recording adapters, of
// which the Google Books listing finds `found` records; while `held`, every
// adapter waits until its search is stopped. Installed for its life.

#include "websearch/RemoteSearchTestSupport.h"

#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/WebMetadataSearching.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class RecordedSearching : public WebMetadataSearching {
public:
    RecordedSearching() : mReplaced(install(this)) {}
    ~RecordedSearching() override
    {
        held = false;
        install(mReplaced);
    }
    QWidget* newIdentifiersView(IdentifierKind, const AppDatabaseRef&) override { return nullptr; }
    std::unique_ptr<RemoteMDSearchTimer> newSearchTimer() override
    {
        if (makeSearch)
            return std::make_unique<AppRemoteMDSearchTimer>(makeSearch());
        auto search = std::make_unique<AppRemoteMDSearch>();
        recorders.push_back(std::make_unique<RemoteSearchTest::Recorder>([this](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
            while (held.load() && !work.stopRequested())
                QThread::msleep(1);
            if (work.stopRequested() || adapter != RemoteSearchAdapter::listItemsByGoogleBooks)
                return;
            for (int i = 0; i < found.load(); ++i)
                work.records.append(RemoteSearchTest::markerRecord(QStringLiteral("found %1").arg(i)));
        }));
        search->setAdapters(recorders.back()->adaptersFor(*search));
        return std::make_unique<AppRemoteMDSearchTimer>(std::move(search));
    }
    std::function<std::unique_ptr<AppRemoteMDSearch>()> makeSearch; // set: this search, with its own adapters
    std::atomic<int> found{3};
    std::atomic<bool> held{false};
    std::vector<std::unique_ptr<RemoteSearchTest::Recorder>> recorders;

private:
    WebMetadataSearching* mReplaced;
};
