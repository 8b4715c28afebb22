#pragma once
// What the import benchmarks share: the generated EPUB books (bench/
// make_epubs.py, each with a 600 x 900 JPEG cover) and calibre's
// "calibredb add -r" run on the same folder. Header-only; needs
// FV_BENCH_SOURCE_DIR and the tool runner.
#include "BenchCovers.h"
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

// Writes count EPUBs below folder with the generator script; false on failure.
inline bool generateBooks(const QString& folder, int count)
{
    QTemporaryDir scratch;
    const QString cover = scratch.filePath(QStringLiteral("cover.jpg"));
    QFile out(cover);
    if (!out.open(QIODevice::WriteOnly) || out.write(gradientCoverJpeg(QStringLiteral("A Generated Book"), 85)) <= 0)
        return false;
    out.close();
    return runPeerTool(QStringLiteral("python3"),
                       {QStringLiteral(FV_BENCH_SOURCE_DIR "/make_epubs.py"), folder, QString::number(count), cover},
                       600'000);
}

// The seconds "calibredb add -r sources" takes into a new calibre library in
// calibreLibrary; none when calibredb is missing or failed.
inline std::optional<double> timeCalibredbAdd(const QString& sources, const QString& calibreLibrary)
{
    QDir().mkpath(calibreLibrary);
    QElapsedTimer clock;
    clock.start();
    const bool ran = runPeerTool(QStringLiteral("calibredb"),
                                 {QStringLiteral("add"), QStringLiteral("-r"), sources, QStringLiteral("--library-path"),
                                  calibreLibrary},
                                 3'600'000, 64 * 1024 * 1024);
    if (!ran)
        return std::nullopt;
    return clock.elapsed() / 1000.0;
}
