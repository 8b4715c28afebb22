#pragma once
// What the import benchmarks share: the generated EPUB books (bench/
// make_epubs.py, each with a 600 x 900 JPEG cover) and the floor of their
// import (a plain copy of the files, the decoding of their covers).
// Header-only; needs FV_BENCH_SOURCE_DIR and the tool runner.
#include "BenchCovers.h"
#include "BenchSupport.h"
#include "ebook/extraction/ZipFile.h"
#include "library/AppDatabaseCovers.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <future>
#include <optional>
#include <vector>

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

// The floor of an import of the books below sources: the seconds a plain
// "cp -r" of them into a new folder below scratch takes (none when it
// failed), the seconds decoding their covers (OEBPS/cover.jpg of each EPUB,
// read from the file) takes on one thread and on threads threads, and the
// seconds making their stored covers (decoded at the stored size, drawn,
// encoded: what the import does with each) take on threads threads.
struct ImportFloor {
    std::optional<double> copySeconds;
    double decodeSeconds = 0;
    double decodeParallelSeconds = 0;
    double storedParallelSeconds = 0;
    int threads = 1;
    int covers = 0;
};

inline ImportFloor measureImportFloor(const QString& sources, const QString& scratch, int threads)
{
    ImportFloor floor;
    floor.threads = qMax(1, threads);
    const QString copy = scratch + QStringLiteral("/plain-copy");
    QDir(copy).removeRecursively();
    QElapsedTimer clock;
    clock.start();
    if (runPeerTool(QStringLiteral("cp"), {QStringLiteral("-r"), sources, copy}, 600'000))
        floor.copySeconds = clock.elapsed() / 1000.0;
    QDir(copy).removeRecursively();

    QStringList books;
    QDirIterator it(sources, {QStringLiteral("*.epub")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        books.append(it.next());
    // One slice of the books: every step-th from first; answers the covers
    // decoded whole, or made into stored covers with stored.
    const auto decode = [&books](qsizetype first, qsizetype step, bool stored = false) {
        int decoded = 0;
        for (qsizetype i = first; i < books.size(); i += step) {
            ZipFile zip(books.at(i), nullptr);
            const ZipDirectory::Match match = zip.index() ? zip.index()->find(QStringLiteral("OEBPS/cover.jpg"))
                                                          : ZipDirectory::Match();
            const std::optional<qint64> offset = match.entry ? zip.dataOffset(*match.entry) : std::nullopt;
            QByteArray bytes;
            if (!offset || zip.readData(*match.entry, *offset, [&bytes](const char* data, qint64 size, qint64) {
                    bytes.append(data, size);
                    return true;
                }) != ZipFile::Result::Read)
                continue;
            if (stored ? AppDatabaseCovers::storedCoverFor(bytes).has_value() : !QImage::fromData(bytes).isNull())
                ++decoded;
        }
        return decoded;
    };
    clock.restart();
    floor.covers = decode(0, 1);
    floor.decodeSeconds = clock.elapsed() / 1000.0;
    clock.restart();
    std::vector<std::future<int>> slices;
    for (int t = 0; t < floor.threads; ++t)
        slices.push_back(std::async(std::launch::async, decode, t, floor.threads));
    for (std::future<int>& slice : slices)
        slice.get();
    floor.decodeParallelSeconds = clock.elapsed() / 1000.0;
    clock.restart();
    slices.clear();
    for (int t = 0; t < floor.threads; ++t)
        slices.push_back(std::async(std::launch::async, decode, t, floor.threads, true));
    for (std::future<int>& slice : slices)
        slice.get();
    floor.storedParallelSeconds = clock.elapsed() / 1000.0;
    return floor;
}

// The floor printed beside an import of books books that took seconds.
inline void printImportFloor(const ImportFloor& floor, int books, double seconds)
{
    if (floor.copySeconds)
        std::printf("  floor: cp -r of the same files %.2f s (%.0f books/s; the import takes %.1fx)\n",
                    *floor.copySeconds, books / std::max(*floor.copySeconds, 1e-9),
                    seconds / std::max(*floor.copySeconds, 1e-9));
    else
        std::printf("  floor: cp -r of the same files did not run\n");
    std::printf("  floor: decoding their %d covers %.2f s on one thread, %.2f s on %d threads (%.0f books/s)\n",
                floor.covers, floor.decodeSeconds, floor.decodeParallelSeconds, floor.threads,
                books / std::max(floor.decodeParallelSeconds, 1e-9));
    std::printf("  floor: making their stored covers (decoded at the stored size, drawn, encoded) %.2f s on %d threads "
                "(%.0f books/s)\n",
                floor.storedParallelSeconds, floor.threads, books / std::max(floor.storedParallelSeconds, 1e-9));
}

// The peer import of the same files: "calibredb add -r" of the folder into
// a new library folder below scratch (its settings and its temporary files
// in folders there too, so the run leaves nothing in the home folder or the
// shared temporary folder, and works on the same storage as ours), timed from the start of the
// tool to its end. The seconds it took and the books its library then holds;
// none, with the reason printed, when the tool is missing or failed.
struct PeerImport {
    double seconds = 0;
    int books = -1;                                  // -1: not counted
};

inline std::optional<PeerImport> measurePeerImport(const QString& sources, const QString& scratch)
{
    const QString tool = QStringLiteral("calibredb");
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        std::printf("  peer: calibredb add not run: calibredb is not installed\n");
        return std::nullopt;
    }
    const QString library = scratch + QStringLiteral("/peer-library");
    const QString settings = scratch + QStringLiteral("/peer-settings");
    const QString temporary = scratch + QStringLiteral("/peer-tmp");
    QDir(library).removeRecursively();
    QDir().mkpath(library);
    QDir().mkpath(settings);
    QDir().mkpath(temporary);
    const auto cleanUp = qScopeGuard([&] {
        QDir(library).removeRecursively();
        QDir(settings).removeRecursively();
        QDir(temporary).removeRecursively();
    });
    ToolRequest request;
    request.tool = tool;
    request.environment.insert(QStringLiteral("CALIBRE_CONFIG_DIRECTORY"), settings);
    request.environment.insert(QStringLiteral("TMPDIR"), temporary);
    request.timeoutMs = 1'800'000;
    request.arguments = {QStringLiteral("add"), QStringLiteral("--with-library"), library, QStringLiteral("-r"), sources};
    QElapsedTimer clock;
    clock.start();
    const ToolResult added = ToolRunner().run(request);
    PeerImport peer;
    peer.seconds = clock.elapsed() / 1000.0;
    if (!added.succeeded()) {
        std::printf("  peer: calibredb add failed: %s %s\n", qPrintable(added.errorText),
                    added.standardError.right(300).constData());
        return std::nullopt;
    }
    // What its library holds: one id a line.
    request.arguments = {QStringLiteral("list"), QStringLiteral("--with-library"), library, QStringLiteral("-f"),
                         QStringLiteral("id"), QStringLiteral("--for-machine")};
    request.timeoutMs = 600'000;
    const ToolResult listed = ToolRunner().run(request);
    if (listed.succeeded())
        peer.books = int(listed.standardOutput.count("\"id\""));
    return peer;
}

// The peer's books/s beside ours, and our speed as a multiple of its.
inline double printPeerImport(const std::optional<PeerImport>& peer, int books, double ourSeconds)
{
    if (!peer)
        return 0;
    const double peerRate = books / std::max(peer->seconds, 1e-9);
    const double ratio = peer->seconds / std::max(ourSeconds, 1e-9);
    std::printf("  peer: calibredb add -r of the same files %.2f s (%.0f books/s, %d books in its library); "
                "the import is %.1fx as fast\n",
                peer->seconds, peerRate, peer->books, ratio);
    return ratio;
}
