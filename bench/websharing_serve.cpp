// A generated library of 10,000 books in 20 genres (default covers), shared
// over HTTP on 127.0.0.1 until stopped, for bench/websharing_bench.sh:
//
//   websharing_serve LIBRARY_FOLDER PORT [IO_THREADS]
//
// It makes the library (when the folder holds none), starts sharing, and
// measures through HTTP how long a genre's first page takes on an idle
// worker and how fast the worker writes the pages of every genre. Then it
// prints "READY <web folder> <genre folder> <cover path in the web folder>"
// and serves on.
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
#include <cstdio>
#include <thread>

namespace {

constexpr int kBooks = 10'000;
constexpr int kGenres = 20;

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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("FOLVANE_RESOURCES"))
        qputenv("FOLVANE_RESOURCES", FV_SOURCE_RESOURCES);
    // Covers are drawn with fonts, and no display is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool portOk = false;
    const uint port = args.value(2).toUInt(&portOk);
    if (args.size() < 3 || !portOk || port > 65535) {
        QTextStream(stderr) << "usage: websharing_serve LIBRARY_FOLDER PORT [IO_THREADS]\n";
        return 2;
    }
    const QString folder = args.at(1);
    QDir().mkpath(folder);
    auto library = std::make_shared<AppDatabase>();
    if (!library->connect(AppDatabase::libraryConnector(FolderItem(folder)))) {
        QTextStream(stderr) << "websharing_serve: the library cannot be opened\n";
        return 1;
    }
    if (library->countBooks() == 0) {
        const LibraryGenerator generator;
        for (int first = 0; first < kBooks; first += 1000) {
            QList<AppBookRef> batch = generator.books(first, 1000);
            for (int i = 0; i < batch.size(); ++i)
                batch[i]->book()->setCategory(genreName((first + i) % kGenres));
            library->updateBooks(batch);
        }
    }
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
        creator->waitUntilPrepared(120'000);
        // The first genre is built by the start; wait until it is whole.
        const qint64 perGenre = kBooks / kGenres;
        while (creator->booksWritten() < perGenre)
            QThread::msleep(5);
        QElapsedTimer first;
        first.start();
        const int status = fetch(quint16(port), "/%7Bgnr:" + QUrl::toPercentEncoding(genreName(1)) + "%7D");
        const double firstMs = first.nsecsElapsed() / 1e6;
        for (int g = 2; g < kGenres; ++g)
            fetch(quint16(port), "/%7Bgnr:" + QUrl::toPercentEncoding(genreName(g)) + "%7D");
        while (creator->booksWritten() < kBooks)
            QThread::msleep(5);
        const double seconds = generation.nsecsElapsed() / 1e9;
        std::printf("first page of a genre (idle worker, %d books): %.1f ms (status %d)\n", int(perGenre), firstMs,
                    status);
        std::printf("generation: %lld books, %lld pages in %.2f s = %.0f books/s\n",
                    static_cast<long long>(creator->booksWritten()), static_cast<long long>(creator->pagesWritten()),
                    seconds, creator->booksWritten() / seconds);
        std::printf("goal first page: %s (%.1f ms, goal at most 300 ms)\n", firstMs <= 300 ? "met" : "NOT MET", firstMs);
        std::printf("goal generation: %s (%.0f books/s, goal at least 400)\n",
                    creator->booksWritten() / seconds >= 400 ? "met" : "NOT MET", creator->booksWritten() / seconds);
        // A cover of the first genre, for the cover runs.
        const QString genreFolder = QStringLiteral("Genre_00");
        const QStringList covers =
            QDir(session.webFolder().path() + QLatin1Char('/') + genreFolder).entryList({QStringLiteral("*.jpg")});
        // Generated books have no picture: they share the default cover.
        const QString cover = covers.isEmpty() ? QStringLiteral("nocover.jpg") : genreFolder + QLatin1Char('/') + covers.first();
        std::printf("READY %s %s %s\n", qPrintable(session.webFolder().path()), qPrintable(genreFolder),
                    qPrintable(cover));
        std::fflush(stdout);
    });
    const int code = app.exec();
    measure.join();
    return code;
}
