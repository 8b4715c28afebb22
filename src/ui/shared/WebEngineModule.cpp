#include "ui/shared/WebEngineModule.h"

#include "core/ErrorReport.h"
#include "core/WorkerCall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>

#ifndef FV_MODULE_INSTALLED_FOLDER
#define FV_MODULE_INSTALLED_FOLDER "../lib/folvane"
#endif

namespace WebEngineModule {

namespace {

struct Loaded {
    bool tried = false;
    Engine* engine = nullptr;
    QString error;
};

Loaded& moduleState()
{
    static Loaded state;
    return state;
}

} // namespace

QStringList searchFolders()
{
    const QString programs = QCoreApplication::applicationDirPath();
    return {programs, QDir::cleanPath(programs + QLatin1Char('/') + QLatin1String(FV_MODULE_INSTALLED_FOLDER))};
}

namespace {

QString moduleFileIn(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("lib%1.so").arg(kModuleName));
}

} // namespace

Engine* loadFrom(const QStringList& folders, QString* error)
{
    QStringList tried;
    for (const QString& folder : folders) {
        const QString file = moduleFileIn(folder);
        if (!QFileInfo::exists(file)) {
            tried << QDir::toNativeSeparators(folder);
            continue;
        }
        QLibrary module(file);
        // The engine stays for the process's life.
        if (!module.load()) {
            if (error)
                *error = QStringLiteral("The web engine module %1 could not be loaded: %2")
                             .arg(QDir::toNativeSeparators(file), module.errorString());
            return nullptr;
        }
        using Entry = Engine* (*)();
        const auto entry = reinterpret_cast<Entry>(module.resolve(kEntryName));
        Engine* made = entry ? entry() : nullptr;
        if (!made || made->interfaceVersion() != kInterfaceVersion) {
            if (error)
                *error = QStringLiteral("%1 is not the web engine module of this program.")
                             .arg(QDir::toNativeSeparators(file));
            return nullptr;
        }
        return made;
    }
    if (error)
        *error = QStringLiteral("The web engine module (lib%1.so) is missing; it was looked for in %2.")
                     .arg(kModuleName, tried.join(QLatin1String(", ")));
    return nullptr;
}

Engine* engine()
{
    Loaded& state = moduleState();
    if (std::exchange(state.tried, true))
        return state.engine;
    state.engine = loadFrom(searchFolders(), &state.error);
    return state.engine;
}

void loadAhead(QObject* context, std::function<void(Engine* engine)> then)
{
    if (moduleState().tried) {
        QTimer::singleShot(0, context, [then] { then(engine()); });
        return;
    }
    QString file;
    for (const QString& folder : searchFolders()) {
        if (QFileInfo::exists(moduleFileIn(folder))) {
            file = moduleFileIn(folder);
            break;
        }
    }
    // The libraries stay loaded once loaded: engine() then finds them so.
    // What fails here fails again there, which says why.
    runOnWorker(
        context, [file] { return !file.isEmpty() && QLibrary(file).load(); },
        [then](bool) { then(engine()); });
}

Engine* engineIfLoaded()
{
    return moduleState().engine;
}

QString loadError()
{
    return moduleState().error;
}

void reportMissing(const QString& sender)
{
    reportError(ErrorReport{0, QStringLiteral("Web pages cannot be shown."), sender, loadError(), QString()});
}

} // namespace WebEngineModule
