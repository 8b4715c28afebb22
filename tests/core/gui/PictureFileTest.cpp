/*
 * Compares pictures read by zntPictureFromFile with what QImage reads from the same path, and
 * watches which image-format plugins the reading brings into the process. The plugins are found in
 * the process's memory map, so that part depends on Linux's /proc. A plugin loaded earlier would
 * spoil such a check, so the two plugin tests work in a child process that starts afresh and tells
 * its result by exit code, 0 for success.
 */
#include "core/gui/PictureFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

using ZNTCoreLib::zntPictureFromFile;

namespace {

// The literals are joined at compile time, so the build has to define FV_SOURCE_DIR as a quoted
// string.
const QString kResources = QStringLiteral(FV_SOURCE_DIR "/resources/");

// The image-format plugins this process has loaded ("libqtiff.so", ...).
QStringList loadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList plugins;
    // An unreadable map looks the same as no plugins. Both plugin tests later require a plugin in
    // the list, so they fail in that case instead of passing by accident.
    if (!maps.open(QIODevice::ReadOnly))
        return plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        if (at < 0)
            continue;
        // "/imageformats/" is 14 characters long, so the name starts right after it:
        // ".../imageformats/libqtiff.so" gives "libqtiff.so".
        const QString name = QString::fromLocal8Bit(line.mid(at + 14));
        // A library is usually mapped in several pieces, each with its own line, and must count
        // once for the size check to mean one plugin.
        if (!plugins.contains(name))
            plugins.append(name);
    }
    return plugins;
}

bool hasImagePluginsInstalled()
{
    for (const QString& folder : QCoreApplication::libraryPaths())
        if (!QDir(folder + QStringLiteral("/imageformats")).entryList({QStringLiteral("*.so")}, QDir::Files).isEmpty())
            return true;
    return false;
}

// Keeps the bytes and changes only the name, which sets suffix against content. QFile::copy does
// not overwrite, so each row needs a name of its own.
QString copied(const QTemporaryDir& dir, const QString& from, const QString& name)
{
    const QString to = dir.filePath(name);
    QFile::copy(from, to);
    return to;
}

} // namespace

// Whatever the file, the picture is the one Qt's own reading of the file
// gives: the suffix only chooses the road.
TEST(PictureFromFile, GivesThePictureQtFinds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile text(dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture here");
    // Closing writes the buffered text out before the rows read the file by its path.
    text.close();
    const QString png = kResources + QStringLiteral("dropbox.png");
    const QString tiff = kResources + QStringLiteral("add.tiff");
    struct Row { const char* why; QString path; bool picture; };
    const Row rows[] = {
        {"a PNG", png, true},
        {"a TIFF", tiff, true},
        {"a JPEG", kResources + QStringLiteral("bookFormBck.jpg"), true},
        {"a PNG named as a TIFF", copied(dir, png, QStringLiteral("named.tiff")), true},
        {"a TIFF named as a PNG", copied(dir, tiff, QStringLiteral("named.png")), true},
        {"a suffix in capitals", copied(dir, png, QStringLiteral("upper.PNG")), true},
        {"no suffix", copied(dir, png, QStringLiteral("bare")), true},
        {"a suffix of no format", copied(dir, png, QStringLiteral("odd.xyz")), true},
        {"text named as a PNG", text.fileName(), false},
        {"a missing file", dir.filePath(QStringLiteral("missing.png")), false},
        {"no path", QString(), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const QImage read = zntPictureFromFile(r.path);
        const QImage expected(r.path);
        // Two null images compare equal, so without this check a row where both readings failed
        // would pass.
        EXPECT_EQ(read.isNull(), !r.picture);
        EXPECT_EQ(read.format(), expected.format());
        EXPECT_EQ(read.size(), expected.size());
        EXPECT_TRUE(read == expected);
    }
}

// In a process of its own (nothing read before): a PNG loads no
// image-format plugin, a TIFF only the TIFF one.
TEST(PictureFromFile, LoadsOnlyThePluginOfItsFormat)
{
    if (!hasImagePluginsInstalled())
        GTEST_SKIP() << "Qt has no image-format plugins installed";
    // In this style the child runs the test binary anew up to the statement below. A plain fork
    // would inherit the plugins that earlier tests had loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit codes name the step that failed: 3 a plugin was there at the start, 4 a picture could
    // not be read, 1 the PNG loaded a plugin, 2 the TIFF left something other than the one TIFF
    // plugin.
    EXPECT_EXIT(
        {
            if (!loadedImagePlugins().isEmpty())
                std::exit(3);
            if (zntPictureFromFile(kResources + QStringLiteral("dropbox.png")).isNull())
                std::exit(4);
            if (!loadedImagePlugins().isEmpty())
                std::exit(1);
            if (zntPictureFromFile(kResources + QStringLiteral("add.tiff")).isNull())
                std::exit(4);
            const QStringList plugins = loadedImagePlugins();
            std::exit(plugins.size() == 1 && plugins.first().contains(QLatin1String("qtiff")) ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// In a process of its own: the plugins are loaded once the future is ready,
// and a picture read after them is the same.
TEST(PictureFromFile, PluginsLoadedAheadOnAWorker)
{
    if (!hasImagePluginsInstalled())
        GTEST_SKIP() << "Qt has no image-format plugins installed";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Here 3 again means a plugin was there at the start, 1 that none was loaded when the future
    // became ready, and 2 that the TIFF differs from Qt's reading or that Qt could not read it.
    EXPECT_EXIT(
        {
            if (!loadedImagePlugins().isEmpty())
                std::exit(3);
            ZNTCoreLib::zntLoadPictureFormatsAhead().wait();
            const QStringList plugins = loadedImagePlugins();
            if (plugins.isEmpty())
                std::exit(1);
            const QString tiff = kResources + QStringLiteral("add.tiff");
            std::exit(zntPictureFromFile(tiff) == QImage(tiff) && !QImage(tiff).isNull() ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}
