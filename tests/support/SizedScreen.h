#pragma once
// Tests of how windows fit the screen run at given screen sizes: the test
// runs itself again in a child of this program whose offscreen screen has
// that size (the offscreen platform reads its screens from a file named on
// QT_QPA_PLATFORM). The test's body then reads:
//
//   if (!SizedScreen::inChild()) {
//       SizedScreen::runEach({{1280, 720}, {1920, 1080}});
//       return;
//   }
//   ... checks against QGuiApplication::primaryScreen()->availableGeometry()

#include "core/ToolRunner.h"
#include "support/OffscreenScreens.h"
#include "ui/controls/ScreenFit.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace SizedScreen {

inline const char* kChildVariable = "FV_SIZED_SCREEN_CHILD";

// Whether this process is the child that runs the checks.
inline bool inChild()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

// Runs the current test in a child on a screen of each size; each run must pass.
inline void runEach(std::initializer_list<QSize> sizes)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromLatin1(test->test_suite_name()) + u'.' + QString::fromLatin1(test->name());
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << "screen " << size.width() << "x" << size.height());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString config = folder.filePath(QStringLiteral("screens.json"));
        ASSERT_TRUE(OffscreenScreens::writeConfig(config, size));
        ToolRequest request;
        request.tool = QCoreApplication::applicationFilePath();
        request.arguments = {QStringLiteral("--gtest_filter=") + name};
        request.environment = {{QString::fromLatin1(kChildVariable), QStringLiteral("1")},
                               {QStringLiteral("QT_QPA_PLATFORM"), QString::fromLocal8Bit(OffscreenScreens::platformFor(config))}};
        request.timeoutMs = 120'000;
        const ToolResult result = ToolRunner().run(request);
        const QByteArray output = result.standardOutput + result.standardError;
        EXPECT_TRUE(result.succeeded()) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

// The screen the child was given (its whole geometry; checks use the available area).
inline QRect screen()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

// window's frame as drawn: the window system's once it has said (or the
// window manager's a test stands in), else the allowance the windows keep
// room for (offscreen windows may have none).
inline QRect drawnFrame(const QWidget* window)
{
    return ScreenFit::frameOf(window);
}

// A window manager whose frame has a 20-pixel title bar and thin borders
// stands in while this lives: windows are placed by frames of these margins.
struct TitledFrames {
    const QMargins margins{1, 20, 1, 5};
    TitledFrames() { ScreenFit::testOnlySetFrameMargins(margins); }
    ~TitledFrames() { ScreenFit::testOnlySetFrameMargins(std::nullopt); }
    TitledFrames(const TitledFrames&) = delete;
    TitledFrames& operator=(const TitledFrames&) = delete;
};

} // namespace SizedScreen
