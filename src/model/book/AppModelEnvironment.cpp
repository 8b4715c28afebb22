#include "model/book/AppModelEnvironment.h"

#include "app/base/ZNTBundledApp.h"

#include <QMutex>
#include <map>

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
    // The lists of the interface language, read once per language: a test
    // that changes the language (testOnlySetPreferredLanguages) gets the new
    // language's lists, and lists handed out before stay valid.
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<const AppLocalizedLists>> byLanguage; // guarded by mutex
    const QString language = ZNTApplicationLib::ZNTBundledApp::shared().preferredLanguages().value(0);
    QMutexLocker lock(&mutex);
    std::unique_ptr<const AppLocalizedLists>& lists = byLanguage[language];
    if (!lists)
        lists = std::make_unique<const AppLocalizedLists>(language);
    return *lists;
}

FolderItem AppModelEnvironment::documentsFolder() const
{
    const ZNTApplicationLib::ZNTBundledApp& app = ZNTApplicationLib::ZNTBundledApp::shared();
    return app.userDocumentsFolder().child(app.bundleName() + QStringLiteral(" Library"));
}
