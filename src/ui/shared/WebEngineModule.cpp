#include "ui/shared/WebEngineModule.h"

#include "core/ErrorReport.h"
#include "core/LoadedModule.h"
#include "core/WorkerCall.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>
#include <cstdio>
#include <utility>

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

QtMessageHandler gPreviousHandler = nullptr;

// Qt's warning that the attribute belongs before the application object
// goes: here it is set after it on purpose (see askSharedContexts).
void withoutAttributeWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("must be set before QCoreApplication is created")))
        return;
    if (gPreviousHandler)
        gPreviousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

void askSharedContexts()
{
    // Set before the engine's libraries load: they look for it then, and
    // the module's entry makes the shared context the views draw with.
    // Set once; Qt warns that it belongs before the application object,
    // where it would make the context at once: that warning is dropped.
    if (QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
        return;
    gPreviousHandler = qInstallMessageHandler(withoutAttributeWarning);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(std::exchange(gPreviousHandler, nullptr));
}

QStringList searchFolders()
{
    return LoadedModule::searchFolders();
}

Engine* loadFrom(const QStringList& folders, QString* error)
{
    askSharedContexts();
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
    askSharedContexts();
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
