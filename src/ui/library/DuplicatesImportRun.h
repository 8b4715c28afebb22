#pragma once
// DuplicatesImportRun: the import that the duplicates manager's worker runs
// for the ticked books: the books stored in the library through a writing
// connection of the run's own (never the window's), then their files
// copied into the library and their formats recorded there (copyFiles), or
// their formats recorded where the files are and their covers saved (not
// copyFiles). The books come back as stored, in the order given; each
// failure once, with the book's file (or title) and the reason.
//
// A function object, so that the one import road of the application serves
// the manager and a test can stand in for it. Runs on the worker; progress
// is called there after each book.

#include "library/AppDatabase.h"
#include "model/book/AppBook.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

struct DuplicatesImportOptions {
    bool copyFiles = true;
    bool trashSources = false;
};

struct DuplicatesImportFailure {
    QString file;
    QString reason;
};

struct DuplicatesImportResult {
    QList<AppBookRef> stored;
    QList<DuplicatesImportFailure> failures;
    QDateTime importStarted;                         // taken before the first store
    bool cancelled = false;
};

using DuplicatesImportProgress = std::function<void(int done, int total, const QString& title)>;
using DuplicatesImportRun = std::function<DuplicatesImportResult(
    const AppDatabaseRef& library, const DuplicatesImportOptions& options, const QList<AppBookRef>& books,
    const DuplicatesImportProgress& progress, const std::atomic_bool* stop)>;

// The application's import road for books already built.
DuplicatesImportRun defaultDuplicatesImportRun();
