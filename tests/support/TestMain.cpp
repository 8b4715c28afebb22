// Entry point of every test program: an application object for the event
// loop (a widget one where the library under test has windows, a GUI one
// where it only draws), the services the program would install at start-up
// (installTestServices), then GoogleTest.
// The window, pane and shell tests watch the event-loop thread's file work
// (support/InterfaceFileCheck.h).
#include "support/TestServices.h"
#include "support/OffscreenScreens.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <utility>

#include <gtest/gtest.h>
#ifdef FV_TEST_BOOK_PAGES
#include "ui/reader/BookWebEngine.h"
#elif defined(FV_TEST_WEB_PAGES)
#include "ui/shared/WebEngineProcess.h"
#endif
#ifdef FV_TEST_GUI
#include <QApplication>
#ifdef FV_TEST_FILE_CHECK
#include "library/AppDatabase.h"
#include "support/InterfaceFileCheck.h"

class TestApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        const InterfaceFileCheck::EventScope handling(receiver, event);
        return QApplication::notify(receiver, event);
    }
};
#else
using TestApplication = QApplication;
#endif
#elif defined(FV_TEST_DRAWING)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    // Set here rather than through CTest, whose discovered tests take only
    // the first entry of an environment list.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A scaled run keeps the screen's logical size of an unscaled one (the
    // offscreen platform's 800x600): the windows' sizes and places are the
    // same, drawn with twice the pixels.
    QTemporaryDir screens;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && OffscreenScreens::scaleFactor() != 1.0 && screens.isValid()) {
        const QString config = screens.filePath(QStringLiteral("screens.json"));
        if (OffscreenScreens::writeConfig(config, QSize(800, 600)))
            qputenv("QT_QPA_PLATFORM", OffscreenScreens::platformFor(config));
    }
    if (qEnvironmentVariableIsEmpty("FOLVANE_RESOURCES"))
        qputenv("FOLVANE_RESOURCES", FV_SOURCE_DIR "/resources");
#ifdef FV_TEST_BOOK_PAGES
    // The web engine of book pages: its scheme and switches before the
    // application object.
    BookWebEngine::prepareProcess();
#elif defined(FV_TEST_WEB_PAGES)
    WebEngineProcess::prepare();
#endif
    TestApplication app(argc, argv);
    installTestServices();
    ::testing::InitGoogleTest(&argc, argv);
    // The programs work in a scratch folder of their own (one for all, kept:
    // a killed program leaves nothing behind): a path a test makes from a
    // temporary folder that could not be made (a full disk gives an empty
    // path) is then relative to it, never to the build folder.
    const QString scratch = QDir::tempPath() + QStringLiteral("/fvtest-cwd");
    if (!QDir().mkpath(scratch) || !QDir::setCurrent(scratch)) {
        std::fprintf(stderr, "The tests' scratch folder “%s” cannot be made: the tests need a writable temporary folder.\n",
                     qPrintable(scratch));
        return 2;
    }
    // The calibre tools the tests start (fixture makers, the converters)
    // keep their settings, caches and temporary files in folders of this
    // run, never in the user's, which the user's own calibre and another
    // test program would share. A test program that a test starts keeps
    // the folders of the one that started it.
    std::optional<QTemporaryDir> calibre;
    if (!qEnvironmentVariableIsSet("CALIBRE_CONFIG_DIRECTORY"))
        calibre.emplace(QDir::tempPath() + QStringLiteral("/fvtest-calibre-XXXXXX"));
    if (calibre && calibre->isValid()) {
        for (const auto& [name, folder] : {std::pair{"CALIBRE_CONFIG_DIRECTORY", "config"},
                                           std::pair{"CALIBRE_CACHE_DIRECTORY", "cache"},
                                           std::pair{"CALIBRE_TEMP_DIR", "tmp"}}) {
            const QString path = calibre->filePath(QString::fromLatin1(folder));
            if (QDir().mkpath(path))
                qputenv(name, QFile::encodeName(path));
        }
    }
#ifdef FV_TEST_FILE_CHECK
    InterfaceFileCheck::install(QString(AppDatabase::kDatabaseFileName));
#endif
    return RUN_ALL_TESTS();
}
