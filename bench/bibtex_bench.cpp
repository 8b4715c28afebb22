// bibtex_bench [books] [library folder] [runs] [writing]: BibTeX over a library of
// generated books (LibraryGenerator; a third of them journal articles with
// citation data and a DOI, a third books in series). A library folder given
// is filled on the first run and reused after.
//
// Printed, each run's figure and the goals:
//   writing   the exporter's toString of every book (read beforehand, one
//             connection) against bibtexparser's writer writing the same
//             entries (read from our file) in the same run: at least 1.5
//             times its entries a second (processor time printed beside);
//   reading   our container reading that .bib text against bibtexparser
//             reading it: at least 10 times its entries a second;
//   command   the export command from the ids to the committed file, on a
//             worker, the interface's event loop turning meanwhile: < 10 s;
//             the longest gap between the ticks of a 5 ms timer on the
//             interface thread < 50 ms.
// The machine may be shared: every run is printed, and the goals are judged
// on the best run (times) and the worst (gap); bibtexparser reads once, as
// its reading of 100,000 entries takes half an hour (once per library folder
// given: what it read is kept there). The last argument "writing" runs our
// writing alone (for a profiler). It needs Debian's
// python3-bibtexparser (scripts/install-deps.sh installs it).
#include "BenchSupport.h"
#include "ExportCommand.h"
#include "GeneratedLibrary.h"
#include "LibraryGenerator.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "ebook/record/ZNTEBook.h"
#include "export/AppBookMetadataBibExporter.h"
#include "export/MetadataExporterLib.h"
#include "export/bibtex/ZNTBibTexContainer.h"
#include "library/AppLibraryReaders.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Reads the file once per reading run, then writes what it read once per
// writing run; prints the entries read, the reading times, the writing times.
// With a folder (the fourth argument), what it read and its reading times
// are kept there under the text's digest and taken from there next time:
// its reading of 100,000 entries takes half an hour.
const char* kPythonBibTex = R"PY(
import hashlib, os, pickle, sys, time
from bibtexparser.bparser import BibTexParser
from bibtexparser.bwriter import BibTexWriter
text = open(sys.argv[1], encoding='utf-8').read()
kept = ''
if len(sys.argv) > 4 and sys.argv[4]:
    kept = os.path.join(sys.argv[4], 'bibtexparser-%s.pickle' % hashlib.sha1(text.encode('utf-8')).hexdigest())
reads, writes = [], []
db = None
if kept and os.path.exists(kept):
    with open(kept, 'rb') as f:
        reads, db = pickle.load(f)
if db is None:
    for _ in range(int(sys.argv[2])):
        parser = BibTexParser(common_strings=False, ignore_nonstandard_types=False)
        start = time.perf_counter()
        db = parser.parse(text)
        reads.append(time.perf_counter() - start)
    if kept:
        with open(kept + '.part', 'wb') as f:
            pickle.dump((reads, db), f)
        os.replace(kept + '.part', kept)
for _ in range(int(sys.argv[3])):
    writer = BibTexWriter()
    start = time.perf_counter()
    out = writer.write(db)
    writes.append(time.perf_counter() - start)
print(len(db.entries), ' '.join(map(str, reads[:int(sys.argv[2])])), ' '.join(map(str, writes)))
)PY";

// What a third of the books carry beyond the generator's: a kind, and for
// articles citation data and a DOI.
void dress(int n, const AppBookRef& book)
{
    ZNTEBookLib::ZNTEBook& record = *book->book();
    switch (n % 3) {
    case 0:
        record.setType(QStringLiteral("jrnalart"));
        record.setCitationData(QStringLiteral("<citdata><jrnlName>Journal %1</jrnlName><volume>%2</volume>"
                                              "<issue>%3</issue><pgrng>%4-%5</pgrng><issn>1234-5678^2345-6789</issn>"
                                              "</citdata>")
                                   .arg(n % 97)
                                   .arg(n % 40 + 1)
                                   .arg(n % 12 + 1)
                                   .arg(n % 300 + 1)
                                   .arg(n % 300 + 15));
        record.setIdentifiers({Pair(QStringLiteral("DOI"), QStringLiteral("10.1000/%1").arg(n))});
        break;
    case 1:
        record.setType(QStringLiteral("monogrph"));
        break;
    default:
        record.setType(QStringLiteral("comic"));
        break;
    }
}

double rate(qsizetype entries, double seconds)
{
    return seconds > 0 ? entries / seconds : 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    QApplication app(argc, argv);
    const ExportBenchArguments arguments(argc, argv);
    const int total = arguments.total;
    const QString folder = arguments.folder;
    const int runs = arguments.runs;
    const bool writingAlone = argc > 4 && QLatin1String(argv[4]) == QLatin1String("writing");
    const QList<qint64> ids = generatedBookIDs("bibtex_bench", folder, total, dress);
    if (ids.isEmpty())
        return 1;
    std::printf("%d runs each\n", runs);

    // ---- The command: ids to the committed file.
    auto dialogs = std::make_shared<SaveAs>();
    DialogService::install(dialogs);
    QWidget window;
    showSettled(window);
    const auto library = AppLibraryReaders::openReader(FolderItem(folder));
    QList<double> commandSeconds;
    qint64 worstGap = 0;
    qint64 bytes = 0;
    for (int run = 0; run < runs && !writingAlone; ++run) {
        const CommandRun done = runExportCommand(ids, MetadataExporterLib::bibTeX, library, &window, *dialogs,
                                                 arguments.scratch + QStringLiteral("/export.bib"), "BibTeX", run + 1);
        if (!done.ended)
            return 1;
        commandSeconds << done.seconds;
        worstGap = std::max(worstGap, done.longestGapMs);
        bytes = done.bytes;
    }
    if (!writingAlone) {
        printGoal("command, BibTeX, ids to committed file (< 10 s)", sortedFigures(commandSeconds).first() < 10,
                  QStringLiteral("runs %1 s; %2 MB written").arg(spread(commandSeconds, 2)).arg(bytes / 1e6, 0, 'f', 1));
        printGoal("command, longest 5 ms timer gap on the interface thread (< 50 ms)", worstGap < 50,
                  QStringLiteral("%1 ms").arg(worstGap));
    }
    DialogService::install(nullptr);

    // ---- Writing in memory: the same books read beforehand.
    QList<AppBookRef> books;
    books.reserve(ids.size());
    for (qsizetype first = 0; first < ids.size(); first += AppDatabase::kBooksPerRead)
        books << library->fullBooksByIDs(ids.mid(first, AppDatabase::kBooksPerRead));
    MetadataExporterLib::AppBookMetadataBibExporter exporter;
    QList<double> writeSeconds;
    QList<double> writeProcessor;
    QList<double> entrySeconds;
    QList<double> entryProcessor;
    QString text;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        std::clock_t processor = std::clock();
        text = exporter.toString(books);
        writeProcessor << double(std::clock() - processor) / CLOCKS_PER_SEC;
        writeSeconds << clock.nsecsElapsed() / 1e9;
        // In turn, for comparison on a shared machine: the same lines through
        // an entry object each (entryFor), the collections of each run of
        // books read ahead, the text grown as it comes.
        clock.start();
        processor = std::clock();
        QString throughEntries;
        for (qsizetype first = 0; first < books.size(); first += AppDatabase::kBooksPerRead) {
            QList<qint64> runIDs;
            for (const AppBookRef& book : books.mid(first, AppDatabase::kBooksPerRead))
                runIDs << book->resource()->id();
            library->listOfCollectionsForBooks(runIDs, BookDetail::Basic);
            for (const AppBookRef& book : books.mid(first, AppDatabase::kBooksPerRead)) {
                if (!throughEntries.isEmpty())
                    throughEntries += QLatin1Char('\n');
                throughEntries += exporter.entryFor(book)->toString();
            }
        }
        entryProcessor << double(std::clock() - processor) / CLOCKS_PER_SEC;
        entrySeconds << clock.nsecsElapsed() / 1e9;
        if (throughEntries != text)
            std::fprintf(stderr, "bibtex_bench: the entries' text differs from the exporter's\n");
    }
    std::printf("through an entry object each, in turn: runs %s s (processor %s s)\n", qPrintable(spread(entrySeconds, 3)),
                qPrintable(spread(entryProcessor, 3)));
    const QString bib = writeBenchFile(arguments.scratch, QStringLiteral("entries.bib"), text.toUtf8());

    // ---- Reading that text.
    QList<double> readSeconds;
    qsizetype entriesRead = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        ZNTBibTexLib::ZNTBibTexContainer container(text);
        readSeconds << clock.nsecsElapsed() / 1e9;
        entriesRead = container.elements().size();
        if (container.error() != 0)
            std::fprintf(stderr, "bibtex_bench: %s\n", qPrintable(container.statusText()));
    }
    std::printf("ours: %lld entries written (%.1f MB), runs %s s (processor %s s); %lld read back, runs %s s\n",
                qlonglong(books.size()), text.toUtf8().size() / 1e6, qPrintable(spread(writeSeconds, 3)),
                qPrintable(spread(writeProcessor, 3)),
                qlonglong(entriesRead), qPrintable(spread(readSeconds, 3)));

    if (writingAlone)
        return 0;

    // ---- bibtexparser on the same entries (its reading takes minutes: one run).
    const int peerReads = 1;
    // A library folder given is reused, and so is the peer's reading of its entries.
    const QString peerKept = argc > 2 ? folder : QString();
    const auto python = pythonFigures(kPythonBibTex, {bib, QString::number(peerReads), QString::number(runs), peerKept},
                                      3'600'000, debianPython());
    if (!python || python->size() != 1 + peerReads + runs) {
        std::fprintf(stderr, "bibtex_bench: bibtexparser gave no figures (python3-bibtexparser installed?)\n");
        return 1;
    }
    const qsizetype peerEntries = qsizetype(python->at(0));
    const QList<double> peerReadSeconds = python->mid(1, peerReads);
    const QList<double> peerWriteSeconds = python->mid(1 + peerReads, runs);
    std::printf("bibtexparser: %lld entries read; reading runs %s s; writing runs %s s\n", qlonglong(peerEntries),
                qPrintable(spread(peerReadSeconds, 2)), qPrintable(spread(peerWriteSeconds, 2)));

    const double ourWrite = rate(books.size(), sortedFigures(writeSeconds).first());
    const double peerWrite = rate(peerEntries, sortedFigures(peerWriteSeconds).first());
    const double ourRead = rate(entriesRead, sortedFigures(readSeconds).first());
    const double peerRead = rate(peerEntries, sortedFigures(peerReadSeconds).first());
    printGoal("writing, entries a second at least 1.5x bibtexparser's", peerEntries == books.size() && ourWrite >= 1.5 * peerWrite,
              QStringLiteral("ours %1/s (runs %2 s), bibtexparser %3/s: %4x")
                  .arg(ourWrite, 0, 'f', 0)
                  .arg(spread(writeSeconds, 3))
                  .arg(peerWrite, 0, 'f', 0)
                  .arg(peerWrite > 0 ? ourWrite / peerWrite : 0, 0, 'f', 1));
    printGoal("reading, entries a second at least 10x bibtexparser's", entriesRead == books.size() && ourRead >= 10 * peerRead,
              QStringLiteral("ours %1/s (runs %2 s), bibtexparser %3/s: %4x")
                  .arg(ourRead, 0, 'f', 0)
                  .arg(spread(readSeconds, 3))
                  .arg(peerRead, 0, 'f', 0)
                  .arg(peerRead > 0 ? ourRead / peerRead : 0, 0, 'f', 1));
    return 0;
}
