#pragma once
// The import of a folder of books into a library the way the import pane
// runs it: the folder walker on its worker, each book staged on the event
// loop (an import item in a session database), then the import job (items
// to books on a pool, the duplicate check, one writing connection, batches
// stored with their copies). For the import and session benches.
#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "services/import/AppImportJob.h"
#include "staging/AppBooksBrowserThread.h"
#include "staging/AppImportDatabase.h"
#include "staging/AppImportStaging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cstdio>
#include <functional>

// The library in folder (made, with its "Books" and "Covers", when missing),
// held while it is open, as the library window holds the library it shows.
inline AppDatabaseRef openLibrary(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/Covers"));
    return openHeldLibrary(folder);
}

struct RunFigures {
    qint64 elapsedMs = 0;
    qint64 longestStallMs = 0;
    int staged = 0;
    int stored = 0;
    int failed = 0;
    int setAside = 0;
};

// The import of sources into the library as the import pane runs it (the
// job's own options, the duplicate check on; batchSize 0: the job's, else
// every batch that size); kill (for the child) is called at each staged item
// with its count.
inline RunFigures runImport(const AppDatabaseRef& library, const QString& sources, int batchSize,
                     const std::function<void(int)>& staged = {})
{
    RunFigures figures;
    LoopGapMeter gaps;
    QElapsedTimer clock;
    QEventLoop loop;
    gaps.start();
    clock.start();

    const AppImportDatabaseRef session = AppImportDatabase::create();
    QList<DBResourceForImportRef> items;
    AppBooksBrowserThread walker;
    AppImportJob job;
    AppImportJob::Outcome outcome;

    walker.setRecursive(true);
    walker.setRootForSearch(FolderItem(sources));
    walker.setLocationStyle(ImportSource::Folder);
    walker.reportHandler = [&](const AppBooksFinder::Report& report) {
        // The walker hands over import items made on its workers.
        const auto* found = std::get_if<AppBooksFinder::ItemFound>(&report);
        const DBResourceForImportRef item = found ? found->item : nullptr;
        if (!item || !session->updateResource(item))
            return;
        items.append(item);
        if (staged)
            staged(int(items.size()));
    };
    walker.finishedHandler = [&] {
        if (qEnvironmentVariableIsSet("FV_IMPORT_TRACE"))
            std::printf("trace: walked and staged %lld in %lld ms, longest stall so far %lld ms\n",
                        qlonglong(items.size()), clock.elapsed(), qlonglong(gaps.longestSoFar()));
        AppImportJob::Request request;
        request.library = library;
        request.items = items;
        request.checkDuplicates = true;
        if (batchSize > 0) {
            request.options.batchSize = batchSize;
            request.options.largestBatch = batchSize;   // every batch this size: the kill points count on it
        }
        if (!job.start(std::move(request)))
            loop.quit();
    };
    job.endedHandler = [&](const AppImportJob::Outcome& ended) {
        outcome = ended;
        loop.quit();
    };
    walker.start();
    loop.exec();

    figures.elapsedMs = clock.elapsed();
    figures.longestStallMs = gaps.stop();
    figures.staged = int(items.size());
    figures.stored = int(outcome.stored.size());
    figures.failed = int(outcome.failures.size());
    figures.setAside = int(outcome.setAside.size());
    return figures;
}

