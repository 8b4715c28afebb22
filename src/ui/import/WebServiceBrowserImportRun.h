#pragma once
// What a cloud browser's import shares with the job's read: the stop, the
// phase, which chosen row each book came from and what could not be
// downloaded. The browser's own sources alone include it (its view makes
// and drops one, its import fills it).

#include "services/import/AppBooksImport.h"
#include "staging/DBResourceForImport.h"
#include "ui/import/WebServiceBrowserView.h"

#include <QList>
#include <QMutex>
#include <atomic>
#include <memory>

struct WebServiceBrowserView::ImportRun {
    QList<DBResourceForImportRef> originals;        // the chosen rows' items, in row order
    bool oneRow = false;
    qint64 booksGoingIn = 0;                         // handed to the library's road, as the job reported
    qint64 booksDone = 0;                            // stored or failed there
    struct Shared {
        std::atomic_bool stop{false};
        std::atomic_bool reading{true};
        QMutex mutex;
        QList<qsizetype> rowOfBook;                  // guarded by mutex
        QList<AppBooksImportFailure> failures;       // guarded by mutex
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};
