// Folvane, the desktop application.
#include "core/ProcessLimits.h"
#include "core/ProcessMemory.h"
#include "core/gui/FontsAhead.h"
#include "platform/gui/ZNTApplicationStyle.h"
#include "shell/App.h"
#include "shell/ApplicationServices.h"
#include "shell/SingleInstance.h"
#include "ui/reader/BookWebEngine.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/WebEngineModule.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    // Before any thread: pages of comics and PDFs are large buffers made and
    // dropped on workers; each must go back to the system when dropped.
    ZNTCoreLib::zntReturnLargeBlocksToSystem();
    // Desktops start programs with a soft limit of 1,024 open descriptors:
    // the shared library's clients and the files they download need more.
    ZNTCoreLib::zntRaiseDescriptorLimit();
    // The web engine's switches (as root, no sandbox) before the application
    // object; the engine itself is a module loaded on first use.
    BookWebEngine::prepareProcess();
    // The first window's first text reads the font configuration; a worker
    // reads it meanwhile (after the switches above: it reads the environment).
    ZNTCoreLib::zntReadFontConfigurationAhead();
    QApplication qapp(argc, argv);
    // The web engine's shared drawing context is asked for now, after the
    // application object (made with it, the context would load the system's
    // OpenGL before the first window) and before its loop runs; the engine's
    // module makes it when it loads.
    WebEngineModule::askSharedContexts();
    QApplication::setApplicationName(QStringLiteral("Folvane"));
    QApplication::setApplicationVersion(QStringLiteral(FOLVANE_VERSION));
    // The style's menu bar arrow read by name: building the first window's
    // menu bar loads no image-format plugin (they load once it is painted).
    ZNTApplicationStyle::install();

    QStringList files;
    for (const QString& argument : QApplication::arguments().mid(1))
        files.append(QFileInfo(argument).absoluteFilePath());

    // The application object first: it is the shared ZNTBundledApp that the
    // services and every later part ask.
    App app;
    app.setStartupClock(clock);
    app.setEarlyWebEngineStart(true);

    // A second start hands its files to the running one and leaves.
    SingleInstance instance(app.preferencesFolder().path());
    switch (instance.claim(files)) {
    case SingleInstance::Claim::Running:
        // Later starts reach this one once its first window is painted
        // (they wait for it): the socket is kept off the way to that window.
        app.afterFirstWindowPainted([&instance] { instance.listen(); });
        break;
    case SingleInstance::Claim::HandedOver:
        return 0;
    case SingleInstance::Claim::Unanswered:
        fprintf(stderr, "Folvane is already starting (it holds %s) but does not answer; try again later.\n",
                qPrintable(instance.lockPath()));
        return 1;
    }

    // Every service of the lower layers, in one documented order, before any
    // other thread runs; put back before the application object goes.
    const auto services = installApplicationServices(app);
    // The one menu bar, then the application's handlers of its entries, then
    // the open event.
    MainMenuBar::shared();
    app.bindMenuHandlers();
    app.Event_Open();

    // Files handed over come after the start-up, as documents to open.
    const auto openAll = [&app](const QStringList& paths) {
        for (const QString& path : paths)
            runGuarded(path, [&] { app.Event_OpenDocument(FolderItem(path)); });
    };
    QTimer::singleShot(0, &app, [openAll, files] { openAll(files); });
    QObject::connect(&instance, &SingleInstance::filesReceived, &app, openAll);
    QObject::connect(&qapp, &QCoreApplication::aboutToQuit, &app, [&app] { app.Event_Close(); });
    return qapp.exec();
}
