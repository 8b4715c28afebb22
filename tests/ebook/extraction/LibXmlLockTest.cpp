// libxml2's process-wide state is freed at the end of a MOBI book's parse
// and of a xar archive's reading: both wait for the one lock that every
// user of libxml2 holds, while the other containers never wait for it, nor
// does a MOBI or Kindle book unpacked for a catalogue (its text not parsed).
#include "ebook/extraction/AppBookExtractor.h"
#include "ebook/extraction/LibXmlLock.h"

#include "ArchiveFixtures.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

// Whether done() comes true within the time (polled).
bool comesTrue(const std::function<bool()>& done, std::chrono::milliseconds within)
{
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST(LibXmlLock, OnlyTheUsersOfLibxmlWaitForIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<FixtureEntry> pages = {{QStringLiteral("1.jpg"), "jpeg bytes"}, {QStringLiteral("2.jpg"), "more"}};
    const auto archive = [&](const QString& name, const char* format) {
        EXPECT_TRUE(ArchiveFixtures::writeWithLibarchive(dir.filePath(name), format, pages)) << name.toStdString();
        return dir.filePath(name);
    };
    const auto lists = [](const QString& path) { return AppBookExtractor(FolderItem(path)).list().size() == 2; };
    const auto unpacks = [&dir](const QString& path) {
        const FolderItem out(dir.filePath(QFileInfo(path).fileName() + QStringLiteral("-out")));
        return AppBookExtractor(FolderItem(path)).extractAll(out) == out;
    };
    // What a catalogue reads of it: its header and pictures, not its text.
    const auto unpacksForCatalogue = [&dir](const QString& path) {
        const FolderItem out(dir.filePath(QFileInfo(path).fileName() + QStringLiteral("-catalogue")));
        AppBookExtractor extractor{FolderItem(path)};
        extractor.setCatalogueOnly(true);
        return extractor.extractAll(out) == out;
    };

    struct Row {
        const char* why;
        QString path;
        std::function<bool(const QString&)> read;
        bool waits;
    };
    const Row rows[] = {
        {"a MOBI book", writeFile(dir.filePath(QStringLiteral("Night.mobi")),
                                  ArchiveFixtures::mobi(QStringLiteral("Night"), "<html><body>Text</body></html>", {})),
         unpacks, true},
        {"a MOBI book for a catalogue", dir.filePath(QStringLiteral("Night.mobi")), unpacksForCatalogue, false},
        {"a Kindle book for a catalogue",
         writeFile(dir.filePath(QStringLiteral("Night.azw3")),
                   ArchiveFixtures::mobi(QStringLiteral("Night"), "<html><body>Text</body></html>", {})),
         unpacksForCatalogue, false},
        {"a comic in a xar archive", archive(QStringLiteral("xar.cbt"), "xar"), lists, true},
        {"a comic in a tar archive", archive(QStringLiteral("tar.cbt"), "tar"), lists, false},
        {"a comic in a 7z archive", archive(QStringLiteral("7z.cb7"), "7z"), lists, false},
        {"a comic in a zip archive", archive(QStringLiteral("zip.cbz"), "zip"), lists, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        std::optional<QMutexLocker<QMutex>> held(LibXmlLock::hold()); // another user of libxml2 at work
        std::atomic<bool> done{false};
        bool read = false;
        std::thread reader([&] {
            read = r.read(r.path);
            done = true;
        });
        if (r.waits) {
            EXPECT_FALSE(comesTrue([&] { return done.load(); }, std::chrono::milliseconds(500)))
                << "read while another user of libxml2 was at work";
            held.reset();
        } else {
            EXPECT_TRUE(comesTrue([&] { return done.load(); }, std::chrono::seconds(60)))
                << "waited for the lock of libxml2, which it does not use";
            held.reset();
        }
        reader.join();
        EXPECT_TRUE(read);
    }
}
