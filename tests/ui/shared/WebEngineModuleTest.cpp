// The web engine's module as the windows find and load it: beside the
// program first, the same engine however it is reached, and a clear reason
// when it is missing or is no module of ours; the switches it draws with.
#include "support/TestSupport.h"
#include "ui/shared/WebEngineModule.h"
#include "ui/shared/WebEngineProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <utility>

using namespace WebEngineModule;

TEST(WebEngineModule, IsLookedForBesideTheProgramThenInTheInstalledFolder)
{
    const QStringList folders = searchFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders.first(), QCoreApplication::applicationDirPath());
    EXPECT_NE(folders.last(), folders.first());
    EXPECT_TRUE(QFileInfo::exists(QDir(folders.first()).filePath(QStringLiteral("lib%1.so").arg(kModuleName))))
        << "the build puts the module beside the programs";
}

TEST(WebEngineModule, ABrokenOrMissingModuleGivesItsReason)
{
    QTemporaryDir empty, bogus;
    ASSERT_TRUE(empty.isValid() && bogus.isValid());
    const QString fake = bogus.filePath(QStringLiteral("lib%1.so").arg(kModuleName));
    writeFile(fake, "not a library");
    expectModuleRefusals(loadFrom, {
        {"in no folder", {empty.path()}, {QStringLiteral("is missing"), QStringLiteral("lib%1.so").arg(kModuleName), empty.path()}},
        {"no folder at all", {}, {QStringLiteral("is missing")}},
        {"a file of its name that is no library", {empty.path(), bogus.path()}, {QStringLiteral("could not be loaded"), fake}},
    });
}

// The module is found past a folder without it; it is one engine whoever
// loads it, of this build's interface, and engine() keeps it.
TEST(WebEngineModule, TheModuleBesideTheProgramIsTheOneEngine)
{
    QTemporaryDir empty;
    QString error;
    Engine* found = loadFrom({empty.path(), QCoreApplication::applicationDirPath()}, &error);
    ASSERT_NE(found, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(found->interfaceVersion(), kInterfaceVersion);
    EXPECT_EQ(engine(), found);
    EXPECT_EQ(engineIfLoaded(), found);
    EXPECT_TRUE(loadError().isEmpty());
}

// Loaded ahead on a worker, the module gives the one engine, on the event
// loop after the call, and nothing to a context that went first; calls
// that come while it loads are each answered once, in the order they came.
TEST(WebEngineModule, LoadedAheadItIsTheOneEngineForTheContextsThatStay)
{
    bool calledForGone = false;
    {
        QObject gone;
        loadAhead(&gone, [&calledForGone](Engine*) { calledForGone = true; });
    }
    QObject context;
    Engine* delivered = nullptr;
    bool called = false;
    QStringList answered;
    loadAhead(&context, [&](Engine* made) {
        delivered = made;
        called = true;
        answered << QStringLiteral("first");
    });
    QObject later;
    Engine* deliveredLater = nullptr;
    loadAhead(&later, [&](Engine* made) {
        deliveredLater = made;
        answered << QStringLiteral("second");
    });
    EXPECT_FALSE(called) << "on the event loop, not before the call returns";
    ASSERT_TRUE(QTest::qWaitFor([&] { return called && deliveredLater; }, 60'000));
    ASSERT_NE(delivered, nullptr) << loadError().toStdString();
    EXPECT_EQ(delivered, engine());
    EXPECT_EQ(deliveredLater, delivered);
    EXPECT_EQ(delivered->interfaceVersion(), kInterfaceVersion);
    deliverQueued();                                 // the gone context's turn came before theirs
    EXPECT_FALSE(calledForGone);
    EXPECT_EQ(answered, QStringList({QStringLiteral("first"), QStringLiteral("second")})) << "each once, in turn";
    // The drawing context the engine shares with its views, wherever it
    // was made, is the interface thread's (the engine uses it there).
    if (QOpenGLContext* shared = QOpenGLContext::globalShareContext()) {
        EXPECT_EQ(shared->thread(), QCoreApplication::instance()->thread());
        if (shared->shareGroup())                   // none where no context could be made
            EXPECT_EQ(shared->shareGroup()->thread(), QCoreApplication::instance()->thread());
    }
}

// The engine's libraries loaded one by one ahead of the module are those
// of the Qt this process runs (no second copy of Qt is ever loaded), each
// after the libraries it needs, the engine's own among them.
TEST(WebEngineModule, TheEnginesLibrariesComeFromTheQtThatRunsEachAfterWhatItNeeds)
{
    // The folder the process's Qt Core was mapped from.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    QString coreFolder;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int at = line.indexOf('/');
        if (at >= 0 && line.contains("/libQt6Core.so")) {
            coreFolder = QFileInfo(QString::fromLocal8Bit(line.mid(at))).canonicalPath();
            break;
        }
    }
    ASSERT_FALSE(coreFolder.isEmpty());

    const QStringList files = engineLibraries();
    QStringList names;
    for (const QString& file : files) {
        EXPECT_EQ(QFileInfo(file).canonicalPath(), coreFolder) << file.toStdString();
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        names << QFileInfo(file).fileName();
    }
    const auto at = [&names](const char* name) { return names.indexOf(QLatin1String(name)); };
    ASSERT_GE(at("libQt6WebEngineCore.so.6"), 0) << names.join(QLatin1Char(' ')).toStdString();
    const std::pair<const char*, const char*> needs[] = {
        {"libQt6Qml.so.6", "libQt6Network.so.6"},
        {"libQt6Quick.so.6", "libQt6Qml.so.6"},
        {"libQt6QuickWidgets.so.6", "libQt6Quick.so.6"},
        {"libQt6WebEngineCore.so.6", "libQt6Quick.so.6"},
        {"libQt6WebEngineCore.so.6", "libQt6WebChannel.so.6"},
        {"libQt6WebEngineWidgets.so.6", "libQt6WebEngineCore.so.6"},
    };
    for (const auto& [library, needed] : needs)
        if (at(library) >= 0 && at(needed) >= 0)
            EXPECT_GT(at(library), at(needed)) << library << " after " << needed;
}

// The renderers that draw with the processor are told from those of a
// graphics processor by their names as OpenGL gives them.
TEST(WebEngineProcess, SoftwareRenderersAreToldFromGraphicsProcessors)
{
    struct Row {
        const char* renderer;
        bool software;
    };
    const Row rows[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Mesa)", false},
        {"", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(WebEngineProcess::isSoftwareRenderer(r.renderer), r.software) << r.renderer;
}

// Drawing in software: the engine's pages without a GPU and its views with
// Qt Quick's software renderer; without OpenGL, no OpenGL set up on the X
// display either; each once, keeping what the user gave.
TEST(WebEngineProcess, DrawingInSoftwareKeepsWhatTheUserGave)
{
    const char* const variables[] = {"QTWEBENGINE_CHROMIUM_FLAGS", "QT_QUICK_BACKEND", "QT_XCB_GL_INTEGRATION"};
    QList<QByteArray> before;
    for (const char* variable : variables)
        before << qgetenv(variable);
    const auto set = [](const char* variable, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(variable);
        else
            qputenv(variable, value);
    };
    struct Row {
        const char* name;
        bool withoutOpenGL;
        QByteArray flags, backend, integration;
        QByteArray wantedFlags, wantedBackend, wantedIntegration;
    };
    const Row rows[] = {
        {"nothing given", false, "", {}, {}, "--disable-gpu", "software", {}},
        {"switches of the user's", false, "--no-sandbox  --js-flags=--expose-gc", {}, {},
         "--no-sandbox --js-flags=--expose-gc --disable-gpu", "software", {}},
        {"the switch given already", false, "--disable-gpu --no-sandbox", {}, {}, "--disable-gpu --no-sandbox",
         "software", {}},
        {"a renderer of the user's", false, "", "rhi", {}, "--disable-gpu", "rhi", {}},
        {"without OpenGL, nothing given", true, "", {}, {}, "--disable-gpu", "software", "none"},
        {"without OpenGL, the user's OpenGL part", true, "", {}, "glx", "--disable-gpu", "software", "glx"},
    };
    for (const Row& r : rows) {
        set("QTWEBENGINE_CHROMIUM_FLAGS", r.flags);
        set("QT_QUICK_BACKEND", r.backend);
        set("QT_XCB_GL_INTEGRATION", r.integration);
        for (int twice = 0; twice < 2; ++twice) {
            if (r.withoutOpenGL)
                WebEngineProcess::drawWithoutOpenGL();
            else
                WebEngineProcess::drawInSoftware();
        }
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), r.wantedFlags) << r.name;
        EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), r.wantedBackend) << r.name;
        EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), r.wantedIntegration) << r.name;
    }
    for (size_t i = 0; i < std::size(variables); ++i)
        set(variables[i], before.at(int(i)));
}
