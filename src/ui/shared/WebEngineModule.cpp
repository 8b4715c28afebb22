#include "ui/shared/WebEngineModule.h"

#include "core/ErrorReport.h"
#include "core/LoadedModule.h"
#include "core/WorkerCall.h"

#include <QFileInfo>
#include <QLibrary>
#include <QTimer>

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
    return LoadedModule::searchFolders();
}

Engine* loadFrom(const QStringList& folders, QString* error)
{
    return LoadedModule::make<Engine>(folders, kModuleName, kEntryName, kInterfaceVersion,
                                      QStringLiteral("web engine"), error);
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
        if (QFileInfo::exists(LoadedModule::fileIn(folder, kModuleName))) {
            file = LoadedModule::fileIn(folder, kModuleName);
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
