// Requests beside the writing of a large genre's pages. A library of
// 100,000 and then one of 250,000 generated books (made with one SQL
// statement each; no covers of their own), all but 20 in the genre
// "Large", the default genre, the rest in "Small" (one of them with a book
// file), is shared. As soon as the default genre's first page is written,
// while the worker writes the rest of it, side requests go out at once,
// each on a connection of its own: the first page of the other genre,
// eight "/robots.txt", the index page, the default cover, the style sheet
// the 500th page of the large genre and its last page (not written yet),
// and the page after its last; once the other genre's page has come, the
// book file it links to. Then how long the large genre took to be written
// whole. Each request comes from an address of the loopback of its own.
// The last page waits while every page before it is written: run under
// `ulimit -s 512` too, which gives every thread (the pages worker's, which
// answers it) a stack of 512 KB.
//
// Usage: websharing_pages_bench [books...]        (default 100000 250000)
// Goal: every side request answered, none with 503; each within 1 s but the
// 500th and the last page, which come when they are written; the page past
// the end 404 within 1 s.
#include "BenchSupport.h"
#include "SharedBookFile.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "websharing/AppWebServerSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kSmallBooks = 20;
constexpr int kLaterPage = 500;

struct Answer {
    int status = 0;                    // 0: none
    double ms = 0;
    QByteArray body;
};

// One GET on a new connection, waiting up to fifteen minutes; each from an
// address of the loopback of its own, as visitors of their own machines
// (one address is served six connections at a time).
Answer fetch(quint16 port, const QByteArray& path)
{
    static std::atomic<int> visitors{0};
    const int visitor = visitors++;
    QElapsedTimer clock;
    clock.start();
    Answer answer;
    QTcpSocket socket;
    socket.bind(QHostAddress(QStringLiteral("127.0.%1.%2").arg(8 + visitor / 250).arg(1 + visitor % 250)), 0,
                QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10'000))
        return answer;
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    while (socket.waitForReadyRead(900'000))
        reply += socket.readAll();
    reply += socket.readAll();
    answer.ms = clock.nsecsElapsed() / 1e6;
    answer.status = reply.mid(9, 3).toInt();
    answer.body = reply.mid(reply.indexOf("\r\n\r\n") + 4);
    return answer;
}

// The library: `books` rows made by SQL, then one book with a file through the library.
bool makeLibrary(AppDatabase& library, const QString& folder, int books)
{
    const auto connection = library.connection().sqlite();
    if (!connection)
        return false;
    const bool rows = connection->execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO resource (uid, title, sort, type, genre, language, pubblicationDate, rating, "
                       "status, pictureID) SELECT 'bench-' || i, 'Book ' || printf('%07d', i), "
                       "'book ' || printf('%07d', i), 'book', CASE WHEN i <= ? THEN 'Large' ELSE 'Small' END, "
                       "'en', '2001-01-01', 3, 0, 0 FROM n"),
        {books - 1, books - kSmallBooks});
    if (!rows)
        return false;
    return addSharedBookFile(library, folder, QStringLiteral("Books/Tides/Tides.epub"), QStringLiteral("Tides"),
                             QStringLiteral("Small"), 200'000)
        != 0;
}

QByteArray genreLink(const QByteArray& genre)
{
    return "/%7Bgnr:" + genre + "%7D";
}

void report(const char* what, const Answer& answer, double* worst, bool* refused)
{
    std::printf("  %-40s %3d in %8.1f ms\n", what, answer.status, answer.ms);
    *worst = std::max(*worst, answer.ms);
    *refused = *refused || answer.status != 200;
}

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QGuiApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {100'000, 250'000};

    bool allMet = true;
    for (const int books : sizes) {
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/Library");
        QDir().mkpath(folder);
        auto library = std::make_shared<AppDatabase>();
        QElapsedTimer made;
        made.start();
        if (!library->connect(AppDatabase::libraryConnector(FolderItem(folder))) || !makeLibrary(*library, folder, books)) {
            std::fprintf(stderr, "websharing_pages_bench: the library of %d books cannot be made\n", books);
            return 1;
        }
        std::printf("library of %u books made in %.1f s (not measured)\n", library->countBooks(), made.elapsed() / 1000.0);

        WebSharingSettings settings;
        settings.preferencesFolder = root.path() + QStringLiteral("/prefs");
        settings.port = 0;
        AppWebServerSession session(library, settings);
        QElapsedTimer sharing;
        sharing.start();
        bool listening = false;
        session.setStatusHandler([&] {
            listening = session.isRunning();
            app.quit();
        });
        if (!session.startSession()) {
            std::fprintf(stderr, "websharing_pages_bench: %s\n", qPrintable(session.errorMessage()));
            return 1;
        }
        app.exec();                                  // until listening starts (or fails)
        if (!listening) {
            std::fprintf(stderr, "websharing_pages_bench: %s\n", qPrintable(session.errorMessage()));
            return 1;
        }
        const quint16 port = session.port();
        AppDBWebPagesCreator* creator = session.testOnlyCreator();

        // Measured on threads of their own, while this one runs the session.
        double worst = 0;
        bool refused = false;
        Answer later;
        Answer last;
        Answer past;
        const int lastOfLarge = (books - kSmallBooks + 9) / 10;
        double whole = 0;
        std::thread measure([&] {
            creator->waitUntilPrepared(600'000);
            std::printf("%d books: the default genre's first page written %.1f ms after the start\n", books,
                        sharing.nsecsElapsed() / 1e6);
            struct Side {
                const char* what;
                QByteArray path;
                Answer answer;
            };
            std::vector<Side> sides = {{"the other genre's first page", genreLink("Small"), {}},
                                       {"the index page", "/", {}},
                                       {"the default cover", "/nocover.jpg", {}},
                                       {"the style sheet", "/webpage.css", {}}};
            for (int i = 0; i < 8; ++i)
                sides.push_back({"/robots.txt", "/robots.txt", {}});
            std::vector<std::thread> threads;
            std::thread laterPage([&] { later = fetch(port, "/Large/page_" + QByteArray::number(kLaterPage) + ".html"); });
            std::thread lastPage([&] { last = fetch(port, "/Large/page_" + QByteArray::number(lastOfLarge) + ".html"); });
            std::thread pastPage([&] { past = fetch(port, "/Large/page_" + QByteArray::number(lastOfLarge + 1) + ".html"); });
            for (Side& side : sides)
                threads.emplace_back([&side, port] { side.answer = fetch(port, side.path); });
            for (std::thread& thread : threads)
                thread.join();
            for (const Side& side : sides)
                report(side.what, side.answer, &worst, &refused);
            // The book file that a page of the other genre links to.
            const QRegularExpression link(QStringLiteral("href=[\"'](/book/[^\"']+)[\"']"));
            QRegularExpressionMatch found;
            for (int n = 1; n <= 3 && !found.hasMatch(); ++n)
                found = link.match(QString::fromUtf8(fetch(port, "/Small/page_" + QByteArray::number(n) + ".html").body));
            const Answer file = found.hasMatch() ? fetch(port, found.captured(1).toUtf8()) : Answer();
            report("the book file of the other genre", file, &worst, &refused);
            pastPage.join();
            std::printf("  %-40s %3d in %8.1f ms\n", "the page after the large genre's last", past.status, past.ms);
            laterPage.join();
            std::printf("  %-40s %3d in %8.1f ms (when it is written)\n", "the large genre's 500th page", later.status,
                        later.ms);
            lastPage.join();
            std::printf("  %-40s %3d in %8.1f ms (when it is written)\n", "the large genre's last page", last.status,
                        last.ms);
            QElapsedTimer wait;
            wait.start();
            while (creator->booksWritten() < books && wait.elapsed() < 900'000)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            whole = sharing.nsecsElapsed() / 1e9;
            std::printf("  the large genre written whole %.1f s after the start (%lld books, %lld pages)\n", whole,
                        static_cast<long long>(creator->booksWritten()), static_cast<long long>(creator->pagesWritten()));
            QMetaObject::invokeMethod(&app, [&app] { app.quit(); }, Qt::QueuedConnection);
        });
        app.exec();
        measure.join();
        session.tearDown();
        const bool met = !refused && later.status == 200 && last.status == 200 && worst < 1000;
        const bool pastMet = past.status == 404 && past.ms < 1000;
        allMet = allMet && met && pastMet;
        std::printf("goal side requests at %d books: %s (worst %.1f ms, goal under 1000 ms; %s)\n", books,
                    met ? "met" : "NOT MET", worst,
                    refused || later.status != 200 || last.status != 200 ? "SOME REFUSED" : "all 200");
        std::printf("goal the page past the end at %d books: %s (%d in %.1f ms, goal 404 under 1000 ms)\n", books,
                    pastMet ? "met" : "NOT MET", past.status, past.ms);
    }
    AppDBWebPagesCreator::waitForRemovals();
    return allMet ? 0 : 1;
}
