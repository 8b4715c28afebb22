// Slow readers of a large book against a server, for
// bench/websharing_flood_bench.sh, which runs the flood against the shared
// library's server and against nginx serving the same file:
//
//   websharing_flood serve FOLDER [--book-mb N]  shares a library made in FOLDER
//                                                (a few books and one of N MB,
//                                                default 64) with the server's
//                                                own limits, prints "READY <port>
//                                                <path of the book>" and serves
//                                                until stopped
//   websharing_flood peer PORT PATH [options]    floods the server on
//                                                127.0.0.1:PORT for the file at PATH
//
// The flood: --addresses (45) addresses of 127.6.x.y with --per-address (6)
// connections each, every one asking for the book and then reading
// --bytes (8192) every --every-ms (5000), with a small receive buffer (a
// connection the server closes is made again). Once the flood holds its
// connections (or after a minute), a visitor from a fresh address of
// 127.7.x.y asks for "/" --visits (30) times, one after another, each
// given 5 s; meanwhile a reader from 127.8.0.1 takes the book a byte a
// second, for up to --trickle-s (150) s.
// Prints the heads the flood was answered, the visits served with their
// median and worst time, how many of the flood's connections the server
// closed, and when the byte-a-second reader was ended.
#include "BenchSupport.h"
#include "SharedBookFile.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "http/ServerHarness.h"
#include "websharing/AppWebServerSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <future>
#include <thread>

namespace {

struct Options {
    int addresses = 45;
    int perAddress = 6;
    qint64 bytes = 8192;
    int everyMs = 5000;
    int visits = 30;
    int trickleSeconds = 150;
    qint64 bookMB = 64;
};

Options optionsOf(int argc, char** argv)
{
    Options options;
    options.addresses = benchOption(argc, argv, "--addresses", QString::number(options.addresses)).toInt();
    options.perAddress = benchOption(argc, argv, "--per-address", QString::number(options.perAddress)).toInt();
    options.bytes = benchOption(argc, argv, "--bytes", QString::number(options.bytes)).toLongLong();
    options.everyMs = benchOption(argc, argv, "--every-ms", QString::number(options.everyMs)).toInt();
    options.visits = benchOption(argc, argv, "--visits", QString::number(options.visits)).toInt();
    options.trickleSeconds = benchOption(argc, argv, "--trickle-s", QString::number(options.trickleSeconds)).toInt();
    options.bookMB = benchOption(argc, argv, "--book-mb", QString::number(options.bookMB)).toLongLong();
    return options;
}

QHostAddress addressOf(int network, int n)
{
    return QHostAddress(QStringLiteral("127.%1.%2.%3").arg(network).arg(n / 250).arg(1 + n % 250));
}

// The flood, the visits and the trickling reader against port; the figures printed.
void flood(quint16 port, const QByteArray& path, qint64 bodyBytes, const Options& options)
{
    QList<QHostAddress> addresses;
    for (int a = 0; a < options.addresses; ++a)
        addresses.append(addressOf(6, a));
    const int connections = options.addresses * options.perAddress;
    ClientFlood flood(port, addresses, options.perAddress, ClientFlood::Kind::SlowReaders, path,
                      ReadingPace{.bytes = options.bytes, .everyMs = options.everyMs});
    QElapsedTimer clock;
    clock.start();
    flood.waitUntilAnswered(connections, 60'000);
    std::printf("flood: %d addresses x %d connections reading %lld bytes every %d ms; %d heads answered in %.1f s\n",
                options.addresses, options.perAddress, static_cast<long long>(options.bytes), options.everyMs,
                flood.answered(), clock.nsecsElapsed() / 1e9);
    // A byte a second, beside the visits.
    auto trickle = std::async(std::launch::async, [&] {
        return readAtPace(port, path, ReadingPace{.first = 0, .bytes = 1, .everyMs = 1000}, bodyBytes,
                          options.trickleSeconds * 1000, addressOf(8, 0));
    });
    QList<double> times;
    int served = 0;
    for (int visit = 0; visit < options.visits; ++visit) {
        QElapsedTimer one;
        one.start();
        RawClient visitor(port, false, addressOf(7, visit));
        const auto reply = visitor.connected() ? visitor.exchange(get("/")) : std::nullopt;
        times.append(one.nsecsElapsed() / 1e6);
        served += reply && reply->status == 200;
    }
    std::sort(times.begin(), times.end());
    std::printf("visitor from a fresh address: served %d of %d (median %.1f ms, worst %.1f ms)\n", served,
                options.visits, times.isEmpty() ? 0.0 : medianOf(times), times.isEmpty() ? 0.0 : times.last());
    std::printf("flood connections closed by the server meanwhile: %d\n", flood.closedByServer());
    const PacedReading reading = trickle.get();
    if (reading.reset || (reading.ended && reading.taken < bodyBytes))
        std::printf("a reader taking a byte a second: ended by the server after %.1f s (%lld bytes taken)\n",
                    reading.afterMs / 1000.0, static_cast<long long>(reading.taken));
    else
        std::printf("a reader taking a byte a second: still served after %.1f s (%lld bytes taken)\n",
                    reading.afterMs / 1000.0, static_cast<long long>(reading.taken));
    std::printf("goal visitor: %s (%d of %d served)\n", served == options.visits ? "met" : "NOT MET", served,
                options.visits);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = optionsOf(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const qint64 bodyBytes = options.bookMB << 20;
    if (mode == QLatin1String("peer") && argc > 3) {
        QCoreApplication app(argc, argv);
        flood(quint16(std::atoi(argv[2])), argv[3], bodyBytes, options);
        return 0;
    }
    if (mode != QLatin1String("serve") || argc < 3) {
        std::fprintf(stderr, "usage: websharing_flood serve FOLDER [--book-mb N] | peer PORT PATH [options]\n");
        return 2;
    }
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/Library");
    QDir().mkpath(folder);
    auto library = std::make_shared<AppDatabase>();
    if (!library->connect(AppDatabase::libraryConnector(FolderItem(folder)))) {
        std::fprintf(stderr, "websharing_flood: the library cannot be made\n");
        return 1;
    }
    addSharedBookFile(*library, folder, QStringLiteral("Books/Tides/Tides.epub"), QStringLiteral("Tides"),
                      QStringLiteral("Small"), 200'000);
    const qint64 id = addSharedBookFile(*library, folder, QStringLiteral("Books/Atlas/Atlas.epub"),
                                        QStringLiteral("Atlas"), QStringLiteral("Atlas"), bodyBytes);
    if (id == 0) {
        std::fprintf(stderr, "websharing_flood: the book cannot be made\n");
        return 1;
    }
    WebSharingSettings settings;
    settings.preferencesFolder = folder + QStringLiteral("/prefs");
    settings.port = 0;
    AppWebServerSession session(library, settings);
    session.setStatusHandler([&] {
        if (!session.isRunning()) {
            std::fprintf(stderr, "websharing_flood: %s\n", qPrintable(session.errorMessage()));
            app.exit(1);
            return;
        }
        // The page that publishes the book, before it is asked for.
        const quint16 port = session.port();
        std::thread([port, id] {
            RawClient(port).exchange(get("/%7Bgnr:Atlas%7D"));
            std::printf("READY %u /book/%lld/0/Atlas.epub\n", port, static_cast<long long>(id));
            std::fflush(stdout);
        }).detach();
    });
    if (!session.startSession()) {
        std::fprintf(stderr, "websharing_flood: %s\n", qPrintable(session.errorMessage()));
        return 1;
    }
    return app.exec();
}
