// A generated library shared over HTTP on 127.0.0.1 until stopped, for
// bench/websharing_bench.sh:
//
//   websharing_serve LIBRARY_FOLDER PORT [IO_THREADS] [--books N]
//
// Without --books it makes a library of 10,000 books in 20 genres (default
// covers) in the folder (when the folder holds none), starts sharing, and
// measures through HTTP how long a genre's first page takes on an idle
// worker and how fast the worker writes the pages of every genre.
// With --books N it shares the standard library of N books with a cover
// each from the benchmarks' cache (FOLVANE_BENCH_CACHE; made there once
// when missing), never changing it: the folder gets a link to its database
// and a copy of its settings, and the web folder goes there. It measures
// how long the default genre's first page takes (its order read) and the
// rate of the generation over its first kSampleBooks books, from the start
// and from the first page on, then waits until that genre is written whole.
// Then it prints "READY <web folder> <genre folder> <cover path in the web
// folder> <genre link path>" and serves on.
#include "GeneratedLibrary.h"
#include "LibraryGenerator.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "websharing/AppWebServerSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTcpSocket>
#include <QUrl>
#include <QTextStream>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

namespace {

constexpr int kBooks = 10'000;
constexpr int kGenres = 20;
// The books of a large library whose generation is timed.
constexpr qint64 kSampleBooks = 20'000;

QString genreName(int i)
{
    return QStringLiteral("Genre %1").arg(i, 2, 10, QLatin1Char('0'));
}

// One GET on a new connection; the status code, 0 on failure.
int fetch(quint16 port, const QByteArray& path)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return 0;
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    while (socket.waitForReadyRead(30'000))
        reply += socket.readAll();
    reply += socket.readAll();
    return reply.mid(9, 3).toInt();
}

QByteArray genreLink(const QString& genre)
{
    return "/%7Bgnr:" + QUrl::toPercentEncoding(genre) + "%7D";
}

// A folder that shares the cached library without changing it: a link to
// its database file and a copy of its settings. False when it cannot be made.
bool linkLibrary(const QString& cached, const QString& folder)
{
    QDir().mkpath(folder);
    const QString database = folder + u'/' + AppDatabase::kDatabaseFileName;
    if (!QFileInfo::exists(database)
        && !QFile::link(cached + u'/' + AppDatabase::kDatabaseFileName, database))
        return false;
    const QString settings = QStringLiteral("/info.plist");
    if (!QFileInfo::exists(folder + settings))
        QFile::copy(cached + settings, folder + settings);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("FOLVANE_RESOURCES"))
        qputenv("FOLVANE_RESOURCES", FV_SOURCE_RESOURCES);
    // Covers are drawn with fonts, and no display is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    int cachedBooks = 0;                             // --books: the cached standard library's size
    if (const qsizetype at = args.indexOf(QStringLiteral("--books")); at > 0) {
        cachedBooks = args.value(at + 1).toInt();
        args.remove(at, 2);
    }
    bool portOk = false;
    const uint port = args.value(2).toUInt(&portOk);
    if (args.size() < 3 || !portOk || port > 65535 || cachedBooks < 0) {
        QTextStream(stderr) << "usage: websharing_serve LIBRARY_FOLDER PORT [IO_THREADS] [--books N]\n";
        return 2;
    }
    const QString folder = args.at(1);
    QDir().mkpath(folder);
    if (cachedBooks > 0) {
        installPictureService(std::make_shared<QtPictureService>());
        QString cached;
        if (!openStandardLibrary("websharing_serve", cachedBooks, true, &cached) || !linkLibrary(cached, folder)) {
            QTextStream(stderr) << "websharing_serve: the library of " << cachedBooks << " books cannot be shared\n";
            return 1;
        }
    }
    auto library = std::make_shared<AppDatabase>();
    if (!library->connect(AppDatabase::libraryConnector(FolderItem(folder)))) {
        QTextStream(stderr) << "websharing_serve: the library cannot be opened\n";
        return 1;
    }
    if (cachedBooks == 0 && library->countBooks() == 0) {
        const LibraryGenerator generator;
        for (int first = 0; first < kBooks; first += 1000) {
            QList<AppBookRef> batch = generator.books(first, 1000);
            for (int i = 0; i < batch.size(); ++i)
                batch[i]->book()->setCategory(genreName((first + i) % kGenres));
            library->updateBooks(batch);
        }
    }
    // The settings are the folder's own (a copy for the cached library).
    library->dbSettings()->setCustomName(QStringLiteral("Bench"));
    library->dbSettings()->write();

    WebSharingSettings settings;
    settings.preferencesFolder = folder + QStringLiteral("/prefs");
    settings.port = quint16(port);
    AppWebServerSession session(library, settings);
    HTTP::ServerLimits limits;
    limits.ioThreads = args.value(3).toInt();
    limits.maxConnections = 4096;                    // wrk opens all its connections from one address
    limits.maxConnectionsPerAddress = 4096;
    session.testOnlySetLimits(limits);
    QElapsedTimer generation;
    generation.start();
    if (!session.startSession()) {
        QTextStream(stderr) << "websharing_serve: " << session.errorMessage() << "\n";
        return 1;
    }
    // Listening starts on the server's thread; a port it cannot bind is told here.
    session.setStatusHandler([&session, &app] {
        if (!session.isRunning()) {
            QTextStream(stderr) << "websharing_serve: " << session.errorMessage() << "\n";
            app.exit(1);
        }
    });
    AppDBWebPagesCreator* creator = session.testOnlyCreator();

    // Measured through HTTP on a thread of its own, while this one serves.
    std::thread measure([&] {
        QString genreFolder = QStringLiteral("Genre_00");
        QByteArray link = genreLink(genreName(3));
        if (cachedBooks > 0) {
            // The start writes the default genre's first page, then the
            // rest of that genre, which is what is timed here.
            const bool prepared = creator->waitUntilPrepared(600'000);
            const double firstMs = generation.nsecsElapsed() / 1e6;
            const qint64 firstBooks = creator->booksWritten();
            // The default genre's first page, from the worker once it has it.
            auto answered = std::make_shared<std::promise<AppDBWebPagesCreator::FirstPage>>();
            std::future<AppDBWebPagesCreator::FirstPage> answer = answered->get_future();
            creator->firstPageLater(std::nullopt, [answered](const AppDBWebPagesCreator::FirstPage& page) {
                answered->set_value(page);
            });
            const AppDBWebPagesCreator::FirstPage first =
                answer.wait_for(std::chrono::minutes(1)) == std::future_status::ready ? answer.get()
                                                                                    : AppDBWebPagesCreator::FirstPage{};
            const qint64 sample = std::min<qint64>(kSampleBooks, cachedBooks / 10);
            while (prepared && creator->booksWritten() < sample)
                QThread::msleep(5);
            const double seconds = generation.nsecsElapsed() / 1e9;
            const double overall = creator->booksWritten() / seconds;
            // The pages alone: from the first page on, the genre's order being read.
            const double rate = (creator->booksWritten() - firstBooks) / (seconds - firstMs / 1000);
            std::printf("first page of the default genre (%d books, %lld genres; the genre's order read): %.1f ms\n",
                        cachedBooks, static_cast<long long>(first.snapshot.genres.size()), firstMs);
            std::printf("generation: %lld books, %lld pages in %.2f s = %.0f books/s from the start, %.0f books/s "
                        "after the first page\n",
                        static_cast<long long>(creator->booksWritten()), static_cast<long long>(creator->pagesWritten()),
                        seconds, overall, rate);
            std::printf("goal generation: %s (%.0f books/s after the first page, goal at least 1000)\n",
                        rate >= 1000 ? "met" : "NOT MET", rate);
            const QString page = first.page;
            genreFolder = QUrl::fromPercentEncoding(page.left(page.indexOf(u'/')).toLatin1());
            link = genreLink(first.genre.value_or(QString(AppDBWebPagesCreator::kUncataloguedLabel)));
            // The rest of the genre is written before the servers are
            // measured: the worker would otherwise take the servers' cores
            // from ours alone.
            QElapsedTimer rest;
            rest.start();
            while (creator->isWriting(genreFolder) && rest.elapsed() < 3'600'000)
                QThread::msleep(20);
            std::printf("the default genre written whole (%lld books written) %.1f s later, before the runs\n",
                        static_cast<long long>(creator->booksWritten()), rest.nsecsElapsed() / 1e9);
        } else {
            creator->waitUntilPrepared(120'000);
            // The first genre is built by the start; wait until it is whole.
            const qint64 perGenre = kBooks / kGenres;
            while (creator->booksWritten() < perGenre)
                QThread::msleep(5);
            QElapsedTimer first;
            first.start();
            const int status = fetch(quint16(port), genreLink(genreName(1)));
            const double firstMs = first.nsecsElapsed() / 1e6;
            for (int g = 2; g < kGenres; ++g)
                fetch(quint16(port), genreLink(genreName(g)));
            while (creator->booksWritten() < kBooks)
                QThread::msleep(5);
            const double seconds = generation.nsecsElapsed() / 1e9;
            std::printf("first page of a genre (idle worker, %d books): %.1f ms (status %d)\n", int(perGenre), firstMs,
                        status);
            std::printf("generation: %lld books, %lld pages in %.2f s = %.0f books/s\n",
                        static_cast<long long>(creator->booksWritten()), static_cast<long long>(creator->pagesWritten()),
                        seconds, creator->booksWritten() / seconds);
            // A page that did not come (a status other than 200) is no first page, however soon it ended.
            std::printf("goal first page: %s (%.1f ms, status %d, goal at most 300 ms)\n",
                        status == 200 && firstMs <= 300 ? "met" : "NOT MET", firstMs, status);
            std::printf("goal generation: %s (%.0f books/s, goal at least 400)\n",
                        creator->booksWritten() / seconds >= 400 ? "met" : "NOT MET", creator->booksWritten() / seconds);
        }
        // A cover of the genre, for the cover runs.
        const QStringList covers =
            QDir(session.webFolder().path() + QLatin1Char('/') + genreFolder).entryList({QStringLiteral("*.jpg")});
        // Books without a picture share the default cover.
        const QString cover = covers.isEmpty() ? QStringLiteral("nocover.jpg") : genreFolder + QLatin1Char('/') + covers.first();
        std::printf("READY %s %s %s %s\n", qPrintable(session.webFolder().path()), qPrintable(genreFolder),
                    qPrintable(cover), link.constData());
        std::fflush(stdout);
    });
    const int code = app.exec();
    measure.join();
    return code;
}
