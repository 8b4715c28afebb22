/*
 * The returned function object builds a new AppBooksImport from the library and options on each
 * call and returns its result unchanged.
 */
#include "ui/library/DuplicatesImportRun.h"

DuplicatesImportRun defaultDuplicatesImportRun()
{
    return [](const AppDatabaseRef& library, const AppBooksImportOptions& options, const QList<AppBookRef>& books,
              const AppBooksImport::Progress& progress, const std::atomic_bool* stop) {
        AppBooksImport road(library, options);
        return road.importBooks(books, progress, stop);
    };
}
