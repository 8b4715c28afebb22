// The check that the window tests run under (support/InterfaceFileCheck.h):
// the event-loop thread may not write a file, nor ask the disk about a
// library, while it handles an event.
#include "core/FileAccessWatch.h"
#include "core/SettingsWriter.h"
#include "database/records/AppDatabaseSettings.h"
#include "library/AppDatabase.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A folder that holds a library file, with its settings.
struct PlantedLibrary {
    PlantedLibrary()
    {
        writeFile(dir.path() + u'/' + QString(AppDatabase::kDatabaseFileName), QByteArray());
        settings = std::make_shared<AppDatabaseSettings>(FolderItem(dir.path() + QStringLiteral("/info.plist")));
        settings->setCustomName(QStringLiteral("Planted"));
    }
    QTemporaryDir dir;
    std::shared_ptr<AppDatabaseSettings> settings;
};

// What the check reported while action ran in an event handler (or, when
// inEvent is false, straight from the test body).
QStringList reportsOf(const std::function<void()>& action, bool inEvent = true)
{
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        if (inEvent) {
            bool ran = false;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&] { action(); ran = true; }, Qt::QueuedConnection);
            spinUntil([&] { return ran; });
        } else {
            action();
        }
        SettingsWriter::waitForPending();
        QCoreApplication::processEvents();
    }
    QStringList reports;
    for (int i = 0; i < results.size(); ++i)
        reports.append(QString::fromUtf8(results.GetTestPartResult(i).message()));
    return reports;
}

} // namespace

TEST(InterfaceFileCheck, CatchesTheInterfaceThreadTouchingFilesInAnEventHandler)
{
    struct Row {
        const char* why;
        std::function<void(PlantedLibrary&)> action;
        bool inEvent;
        const char* caught;                          // a part of the report; nullptr: nothing reported
    };
    const Row rows[] = {
        {"a synchronous settings write", [](PlantedLibrary& l) { l.settings->write(); }, true, "wrote "},
        {"the same write in the background",
         [](PlantedLibrary& l) { AppDatabaseSettings::writeInBackground(l.settings, nullptr); }, true, nullptr},
        {"a question about the library's folder",
         [](PlantedLibrary& l) { FolderItem(l.dir.path() + QStringLiteral("/Books")).exists(); }, true,
         "asked the disk about "},
        {"a question about a folder of no library", [](PlantedLibrary&) { FolderItem(QDir::tempPath()).exists(); },
         true, nullptr},
        {"the test's own write, between events", [](PlantedLibrary& l) { l.settings->write(); }, false, nullptr},
        {"a write the code allows itself",
         [](PlantedLibrary& l) {
             const FileAccessWatch::Allowance allowed;
             l.settings->write();
         },
         true, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        PlantedLibrary library;
        const QStringList reports = reportsOf([&] { r.action(library); }, r.inEvent);
        if (!r.caught) {
            EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
            continue;
        }
        const QStringList named = reports.filter(QString::fromUtf8(r.caught));
        ASSERT_FALSE(named.isEmpty()) << reports.join(u'\n').toStdString();
        EXPECT_TRUE(named.first().contains(library.dir.path())) << named.first().toStdString();
        EXPECT_TRUE(named.first().contains(QStringLiteral("MetaCall"))) << named.first().toStdString();
    }
}
