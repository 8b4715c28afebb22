#include "model/book/AppModelEnvironment.h"

#include "app/base/ZNTBundledApp.h"

#include <QMutex>

namespace {

QMutex gMutex;
std::shared_ptr<const AppModelEnvironment> gInstalled; // guarded by gMutex

} // namespace

std::shared_ptr<const AppModelEnvironment> AppModelEnvironment::shared()
{
    QMutexLocker lock(&gMutex);
    if (!gInstalled)
        gInstalled = std::make_shared<const AppModelEnvironment>();
    return gInstalled;
}

void AppModelEnvironment::install(const std::shared_ptr<const AppModelEnvironment>& environment)
{
    QMutexLocker lock(&gMutex);
    gInstalled = environment;
}

const AppLists& AppModelEnvironment::lists() const
{
    static const AppLists lists;                     // read once, on first use
    return lists;
}

const AppLocalizedLists& AppModelEnvironment::localizedLists() const
{
    static const AppLocalizedLists lists;
    return lists;
}

FolderItem AppModelEnvironment::documentsFolder() const
{
    const ZNTApplicationLib::ZNTBundledApp& app = ZNTApplicationLib::ZNTBundledApp::shared();
    return app.userDocumentsFolder().child(app.bundleName() + QStringLiteral(" Library"));
}
