/*
 * Keeps one process-wide environment behind gMutex and answers the model's questions by forwarding
 * them to an application object. shared() makes the default on demand and hands out a shared
 * pointer, and install() swaps another in. The lists live in function statics, so they belong to
 * the process and not to one environment: replacing the environment neither reloads nor frees
 * them.
 */
#include "model/book/AppModelEnvironment.h"

#include "base/ZNTBundledApp.h"

#include <QMutex>
#include <map>

namespace {

QMutex gMutex;
std::shared_ptr<const AppModelEnvironment> gInstalled; // guarded by gMutex

} // namespace

std::shared_ptr<const AppModelEnvironment> AppModelEnvironment::shared()
{
    QMutexLocker lock(&gMutex);
    // Made under the lock, so that two threads asking first at the same moment get the same
    // object. This runs again after install() was given none.
    if (!gInstalled)
        gInstalled = std::make_shared<const AppModelEnvironment>();
    return gInstalled;
}

std::shared_ptr<const AppModelEnvironment> AppModelEnvironment::install(
    std::shared_ptr<const AppModelEnvironment> environment)
{
    QMutexLocker lock(&gMutex);
    // The replaced environment leaves through the return value, so its destructor does not run
    // while gMutex is held; one that called shared() there would wait on its own lock.
    std::swap(gInstalled, environment);
    return environment;
}

AppModelEnvironment::AppModelEnvironment(const ZNTApplicationLib::ZNTBundledApp& application)
    : mApplication(&application)
{
}

const ZNTApplicationLib::ZNTBundledApp& AppModelEnvironment::application() const
{
    return mApplication ? *mApplication : ZNTApplicationLib::ZNTBundledApp::shared();
}

QString AppModelEnvironment::bundleName() const
{
    return application().bundleName();
}

QString AppModelEnvironment::localizedString(const QString& key) const
{
    return application().localizedString(key);
}

FolderItem AppModelEnvironment::resource(const QString& name, const QString& type, const QString& subFolder) const
{
    return application().resource(name, type, subFolder);
}

QString AppModelEnvironment::bookFormStyles() const
{
    return application().textualResource(QStringLiteral("bookForm"), QStringLiteral("css"), QString());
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
    // Asked of the shared application object even when this environment stands over another one,
    // and before the lock is taken, so that the mutex covers the map alone.
    const QString language = ZNTApplicationLib::ZNTBundledApp::shared().preferredLanguages().value(0);
    QMutexLocker lock(&mutex);
    // operator[] adds an empty slot for a new language, filled just below. Entries are never
    // erased and each holds its lists in a heap object of their own, so a returned reference
    // survives later insertions.
    std::unique_ptr<const AppLocalizedLists>& lists = byLanguage[language];
    if (!lists)
        lists = std::make_unique<const AppLocalizedLists>(language);
    return *lists;
}

FolderItem AppModelEnvironment::documentsFolder() const
{
    const ZNTApplicationLib::ZNTBundledApp& app = application();
    // Named by the application object, not through the virtual bundleName(), so overriding that
    // one leaves the folder as it is. The name "Folvane" gives "Folvane Library".
    return app.userDocumentsFolder().child(app.bundleName() + QStringLiteral(" Library"));
}

QString environmentText(const QString& key)
{
    return AppModelEnvironment::shared()->localizedString(key);
}

QString environmentText(const char* key)
{
    return environmentText(QString::fromUtf8(key));
}
