// Web-search plugins and encyclopedia look-ups, as the forms start them:
//  - the shipped "googleSearch" plugin run 1,000 times a round (or as
//    many as the first argument says) (the file
//    found and read, the script compiled and run on its worker, its
//    address posted to a recording listener on the event loop), five
//    rounds back to back and five with 20 ms between runs, as a person's
//    searches come (goal: median per run under 5 ms);
//  - the longest gap of a 5 ms timer on the event-loop thread while an
//    asynchronous page look-up waits 3 s for a stand-in's answer (goal: at
//    most 50 ms), three rounds;
//  - how soon cancel() ends a look-up whose answer never comes: until
//    finished() and until its worker has gone (goal: under 100 ms), worst
//    of 20.
// A program that prints its figures and goals (not a Google Benchmark).
#include "BenchSupport.h"

#include "core/Pair.h"
#include "core/ZNTNotificationCenter.h"
#include "services/AppScriptWebSearch.h"
#include "services/AppWebSearch.h"
#include "services/AppWikipediaLookup.h"
#include "support/StandInServer.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <vector>

namespace {

class Recorder : public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    bool handleNotification(const QString&, const QVariant&, const QVariant& data) override
    {
        last = data.value<Pair>().left.toString();
        ++count;
        return true;
    }
    QString last;
    qint64 count = 0;
};

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double percentileOf(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(double(values.size()) * share))];
}

bool spin(const std::function<bool()>& done, int limitMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// idleMs: the pause before each run (a person's clicks are far apart: the
// worker has checked its engine after the run before); 0: back to back.
bool pluginRounds(int idleMs, int runsPerRound)
{
    ZNTCoreNotificationLib::ZNTNotificationCenter centre;
    Recorder recorder;
    centre.add(&recorder);
    const QStringList words{QStringLiteral("deep sea"), QStringLiteral("atlas")};
    std::vector<double> medians;
    for (int round = 1; round <= 5; ++round) {
        std::vector<double> runs;
        runs.reserve(size_t(runsPerRound));
        for (int i = 0; i < runsPerRound; ++i) {
            if (idleMs > 0) {
                QElapsedTimer idle;
                idle.start();
                spin([&] { return idle.elapsed() >= idleMs; });
            }
            const qint64 before = recorder.count;
            QElapsedTimer clock;
            clock.start();
            bool ended = false;
            AppScriptWebSearch* run = AppWebSearch::doScriptSearchOnWeb(&centre, words, QStringLiteral("de"));
            QObject::connect(run, &AppScriptWebSearch::finished, [&ended] { ended = true; });
            if (!spin([&] { return ended; }) || recorder.count != before + 1) {
                std::printf("run %d of round %d posted nothing\n", i, round);
                return false;
            }
            runs.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        medians.push_back(medianOf(runs));
        // The engine is kept from run to run: its memory must stay level.
        std::printf("plugin (%d ms apart) round %d: median %.3f ms, p90 %.3f ms, max %.3f ms per run; resident %.1f MB\n", idleMs,
                    round, medianOf(runs), percentileOf(runs, 0.9), *std::max_element(runs.begin(), runs.end()), residentMB());
    }
    std::printf("plugin (%d ms apart): medians %.3f to %.3f ms across rounds (goal: median under 5 ms) -> %s\n", idleMs,
                *std::min_element(medians.begin(), medians.end()), *std::max_element(medians.begin(), medians.end()),
                medianOf(medians) < 5.0 ? "met" : "MISSED");
    std::printf("last address: %s\n", qPrintable(recorder.last));
    return true;
}

void lookupRounds(const QString& configFolder)
{
    StandInServer server;
    StandInServer::Answer late = StandInServer::Answer::ok(R"({"batchcomplete":"","query":{"pages":{}}})", "application/json");
    late.delayMs = 3000;
    server.fallback(late);
    QDir().mkpath(configFolder);
    QFile settings(configFolder + QStringLiteral("/webservices.plist"));
    settings.open(QIODevice::WriteOnly);
    settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>mediawiki</key><dict>"
                   "<key>base</key><string>"
                   + server.url(QStringLiteral("/^0")).toUtf8() + "</string></dict></dict></plist>");
    settings.close();

    for (int round = 1; round <= 3; ++round) {
        QObject owner;
        QElapsedTimer tick;
        qint64 longest = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            longest = std::max(longest, tick.elapsed());
            tick.restart();
        });
        AppWikipediaLookup* lookup = AppWikipediaLookup::pageAddress({QStringLiteral("Nile")}, QStringLiteral("en"), true, {}, &owner);
        tick.start();
        timer.start(5);
        spin([&] { return !lookup->isRunning(); }, 60000);
        timer.stop();
        std::printf("look-up round %d: longest 5 ms timer gap %lld ms while the answer took 3 s (goal: at most 50 ms) -> %s\n",
                    round, longest, longest <= 50 ? "met" : "MISSED");
    }

    server.fallback(StandInServer::Answer::silence());
    double worstFinished = 0, worstGone = 0;
    for (int i = 0; i < 20; ++i) {
        const int before = int(server.requests().size());
        auto* lookup = AppWikipediaLookup::pageAddress({QStringLiteral("Nile")}, QStringLiteral("en"), true, {}, nullptr);
        server.waitForRequests(before + 1);
        bool ended = false;
        QObject::connect(lookup, &AppWikipediaLookup::finished, [&ended] { ended = true; });
        QElapsedTimer clock;
        clock.start();
        lookup->cancel();
        const double finished = double(clock.nsecsElapsed()) / 1e6;
        delete lookup;                                   // waits for its worker
        const double gone = double(clock.nsecsElapsed()) / 1e6;
        worstFinished = std::max(worstFinished, ended ? finished : 1e9);
        worstGone = std::max(worstGone, gone);
    }
    std::printf("cancel: finished after at most %.3f ms, worker gone after at most %.3f ms, worst of 20 (goal: under 100 ms) -> %s\n",
                worstFinished, worstGone,
                worstFinished >= 1e9 ? "MISSED (a cancelled look-up never reported its end)" : worstGone < 100 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("HOME", home.path().toUtf8());
    QGuiApplication app(argc, argv);
    std::printf("load average: %s", loadAverageLine().constData());   // the machine is shared
    // ws_plugin_bench [RUNS]: runs a round (1,000 unless given).
    const int runsPerRound = std::max(1, app.arguments().value(1, QStringLiteral("1000")).toInt());
    if (!pluginRounds(0, runsPerRound) || !pluginRounds(20, runsPerRound))
        return 1;
    lookupRounds(home.path() + QStringLiteral("/.config/Folvane"));
    return 0;
}
