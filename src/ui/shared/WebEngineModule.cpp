#include "ui/shared/WebEngineModule.h"

#include "core/ErrorReport.h"
#include "core/LoadedModule.h"
#include "core/WorkerCall.h"
#include "ui/shared/WebEngineProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QThread>
#include <QFileInfo>
#include <QLibrary>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <utility>
#include <xcb/xcb.h>

// Qt's setter of the drawing context that contexts made with
// Qt::AA_ShareOpenGLContexts share (exported by Qt Gui, declared in its
// private headers only); the module's entry calls it too.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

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

// The callers of loadAhead() while its libraries load: each is called once
// the one load is done (event-loop thread).
struct Waiter {
    QPointer<QObject> context;
    std::function<void(Engine* engine)> then;
};
struct LoadingAhead {
    bool loading = false;
    QList<Waiter> waiters;
};

LoadingAhead& loadingAhead()
{
    static LoadingAhead state;
    return state;
}

// The drawing context the loading worker made for the engine, until the
// interface thread takes it. The lock is held while the worker makes it:
// the system's OpenGL is set up by the first context made, on one thread
// at a time, and an engine() called meanwhile (a browser page's) waits for
// it rather than making a second one beside it.
struct MadeContext {
    std::mutex lock;
    QOpenGLContext* context = nullptr;
    bool software = false;                           // its renderer draws with the processor
};

MadeContext& madeContext()
{
    static MadeContext made;
    return made;
}

// Whether the X display this process draws on lets OpenGL draw with a
// graphics processor: it offers direct rendering (DRI3, DRI2) or NVIDIA's
// own; a display without (a virtual one, a remote one) draws OpenGL with
// the processor. True where it is not known. The X library's functions are
// those Qt's X platform loaded (the program does not link them).
bool displayDrawsWithGraphicsProcessor()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    using Query = xcb_query_extension_cookie_t (*)(xcb_connection_t*, uint16_t, const char*);
    using Reply = xcb_query_extension_reply_t* (*)(xcb_connection_t*, xcb_query_extension_cookie_t,
                                                   xcb_generic_error_t**);
    // Loaded by the platform for its own use (not for the whole process's).
    void* const library = connection ? ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD) : nullptr;
    const auto query = library ? reinterpret_cast<Query>(::dlsym(library, "xcb_query_extension")) : nullptr;
    const auto reply = library ? reinterpret_cast<Reply>(::dlsym(library, "xcb_query_extension_reply")) : nullptr;
    if (!query || !reply) {
        if (library)
            ::dlclose(library);
        return true;
    }
    const char* const extensions[] = {"DRI3", "DRI2", "NV-GLX"};
    xcb_query_extension_cookie_t asked[std::size(extensions)];
    for (size_t i = 0; i < std::size(extensions); ++i)       // one round trip for all
        asked[i] = query(connection, uint16_t(std::strlen(extensions[i])), extensions[i]);
    bool offered = false;
    for (const xcb_query_extension_cookie_t& cookie : asked) {
        xcb_query_extension_reply_t* answer = reply(connection, cookie, nullptr);
        offered = offered || (answer && answer->present);
        std::free(answer);
    }
    ::dlclose(library);                                  // the platform's stays
    return offered;
}

// The worker's context becomes the one the engine shares (interface thread).
void takeMadeContext()
{
    MadeContext& made = madeContext();
    const std::lock_guard<std::mutex> held(made.lock);
    QOpenGLContext* context = std::exchange(made.context, nullptr);
    // A system whose OpenGL draws with the processor (a virtual display, no
    // graphics driver): the engine's views and pages draw without it (on
    // such a display 50 MB less, and no software OpenGL drawing every frame
    // on the interface thread). Before the engine starts only.
    if (context && std::exchange(made.software, false) && !moduleState().tried)
        WebEngineProcess::drawInSoftware();
    if (context && !QOpenGLContext::globalShareContext()) {
        context->setParent(QCoreApplication::instance());
        qt_gl_set_global_share_context(context);
    } else {
        delete context;
    }
}

// The engine's Qt libraries the module needs, each after those it needs
// itself, as file names in the folder of the Qt the program runs with.
constexpr const char* kEngineLibraries[] = {
    "libQt6Network.so.6",      "libQt6Qml.so.6",          "libQt6QmlModels.so.6",
    "libQt6OpenGL.so.6",       "libQt6Quick.so.6",        "libQt6QuickWidgets.so.6",
    "libQt6PrintSupport.so.6", "libQt6WebChannel.so.6",   "libQt6Positioning.so.6",
    "libQt6WebEngineCore.so.6", "libQt6WebEngineWidgets.so.6",
};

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
    takeMadeContext();
    state.engine = loadFrom(searchFolders(), &state.error);
    return state.engine;
}

QStringList engineLibraries()
{
    // The folder of the Qt Core this process runs: its other libraries are
    // beside it, and no other copy of Qt is ever loaded.
    Dl_info core{};
    if (!::dladdr(reinterpret_cast<const void*>(&qVersion), &core) || !core.dli_fname)
        return {};
    const QDir folder = QFileInfo(QFile::decodeName(core.dli_fname)).absoluteDir();
    QStringList files;
    for (const char* name : kEngineLibraries)
        if (QFileInfo::exists(folder.filePath(QLatin1String(name))))
            files << folder.filePath(QLatin1String(name));
    return files;
}

void loadAhead(QObject* context, std::function<void(Engine* engine)> then)
{
    if (moduleState().tried) {
        QTimer::singleShot(0, context, [then] { then(engine()); });
        return;
    }
    // One load for every caller: a second worker would only wait for the
    // first's, and the thread started for it would hold the event loop
    // until the first's end (a thread's start waits for the loader).
    LoadingAhead& ahead = loadingAhead();
    ahead.waiters.append({QPointer<QObject>(context), std::move(then)});
    if (std::exchange(ahead.loading, true))
        return;
    QString file;
    for (const QString& folder : searchFolders()) {
        if (QFileInfo::exists(LoadedModule::fileIn(folder, kModuleName))) {
            file = LoadedModule::fileIn(folder, kModuleName);
            break;
        }
    }
    // The engine's libraries one by one, then the module: the loader holds
    // its lock for one library at a time (the engine's own, the largest,
    // 10-15 ms of a processor; all of them 25 ms), not for all at once, so
    // that a thread started meanwhile waits less. They stay loaded once
    // loaded: engine() then finds them so. What fails here fails again
    // there, which says why; without the module nothing is loaded.
    askSharedContexts();
    const QStringList files = file.isEmpty() ? QStringList() : engineLibraries() << file;
    // The drawing context the engine shares with its views is made there
    // too, on an X display: the first drawing context of the process sets
    // up the system's OpenGL (its driver loaded and started: 50 ms of a
    // processor with a software renderer), which the module's entry did
    // on the interface thread. Nothing else of the program draws with
    // OpenGL, so nothing on the interface thread sets it up meanwhile. The
    // context goes to the interface thread, where the engine uses it.
    // On a display that would draw OpenGL with the processor the engine
    // draws without it from the start, and OpenGL is never set up (the
    // system's software OpenGL and its compiler: 50 MB, and 50 ms of a
    // processor on the thread that sets it up); the module's entry makes
    // no context either then. Nothing of the program has drawn with OpenGL
    // before the engine.
    const bool onX = !files.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb");
    if (onX && !moduleState().tried && !QOpenGLContext::globalShareContext() && !displayDrawsWithGraphicsProcessor())
        WebEngineProcess::drawWithoutOpenGL();
    const bool makeContext = onX && !QOpenGLContext::globalShareContext()
                             && qgetenv("QT_QUICK_BACKEND") != QByteArrayLiteral("software");
    QThread* const interfaceThread = QCoreApplication::instance()->thread();
    runOnWorker(
        QCoreApplication::instance(),
        [files, makeContext, interfaceThread] {
            for (const QString& each : files)
                (void)QLibrary(each).load();
            if (!makeContext)
                return true;
            MadeContext& made = madeContext();
            const std::lock_guard<std::mutex> held(made.lock);
            if (QOpenGLContext::globalShareContext())
                return true;                         // the engine came first and made its own
            auto* shared = new QOpenGLContext;
            shared->setFormat(QSurfaceFormat::defaultFormat());
            if (shared->create()) {
                // What draws: its renderer's name, read on a surface of the
                // context's own (a buffer of the display's, made here).
                QOffscreenSurface surface;
                surface.setFormat(shared->format());
                surface.create();
                if (surface.isValid() && shared->makeCurrent(&surface)) {
                    made.software = WebEngineProcess::isSoftwareRenderer(
                        reinterpret_cast<const char*>(shared->functions()->glGetString(GL_RENDERER)));
                    shared->doneCurrent();
                }
            }
            // Its group is made with it, here; none when it could not be made.
            if (QOpenGLContextGroup* group = shared->shareGroup())
                group->moveToThread(interfaceThread);
            shared->moveToThread(interfaceThread);
            made.context = shared;
            return true;
        },
        [](bool) {
            takeMadeContext();
            LoadingAhead& done = loadingAhead();
            done.loading = false;
            const QList<Waiter> waiters = std::exchange(done.waiters, {});
            Engine* loaded = engine();
            for (const Waiter& waiter : waiters)
                if (waiter.context)
                    waiter.then(loaded);
        });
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
