#pragma once
// DuplicatesImportRun: the import that the duplicates manager's worker runs
// for the ticked books. By default the application's one import road
// (AppBooksImport, the road of the import pane's copy thread too): the books
// stored through a writing connection of its own (never the window's), each
// whole or not at all, their files copied into the library (copyFiles) or
// their formats recorded where the files are and their covers saved; the
// books come back as stored, in the order given, and each failure once.
//
// A function object, so that a test can stand in for the road. Runs on the
// manager's worker; progress is called there.

#include "services/import/AppBooksImport.h"

#include <functional>

using DuplicatesImportRun = std::function<AppBooksImportResult(
    const AppDatabaseRef& library, const AppBooksImportOptions& options, const QList<AppBookRef>& books,
    const AppBooksImport::Progress& progress, const std::atomic_bool* stop)>;

// The application's import road for books already built.
DuplicatesImportRun defaultDuplicatesImportRun();
