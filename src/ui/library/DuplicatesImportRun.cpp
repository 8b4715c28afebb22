#include "ui/library/DuplicatesImportRun.h"

#include "app/services/AppBookFiles.h"
#include "database/generic/ZNTSQLiteDBConnector.h"

namespace {

QString fileOrTitle(const AppBookRef& book)
{
    for (const DBResourceFormatRef& format : book->availableFormats()) {
        const FolderItem file = AppBook::fileForFormat(format, FolderItem());
        if (!file.isNull())
            return file.path();
    }
    return book->book() ? book->book()->title() : QString();
}

// Until the batched import road lands: one book at a time through a
// connection of the run's own and the library folder services.
DuplicatesImportResult importOneByOne(const AppDatabaseRef& library, const DuplicatesImportOptions& options,
                                      const QList<AppBookRef>& books, const DuplicatesImportProgress& progress,
                                      const std::atomic_bool* stop)
{
    DuplicatesImportResult result;
    result.importStarted = QDateTime::currentDateTime();
    auto writer = std::make_shared<AppDatabase>();
    const auto connector = library ? AppDatabase::libraryConnector(library->rootFolder()) : nullptr;
    if (!connector || !writer->connect(connector)) {
        for (const AppBookRef& book : books)
            result.failures.append({fileOrTitle(book), QStringLiteral("The library could not be opened.")});
        return result;
    }
    const AppBookFiles files;
    const int total = int(books.size());
    int done = 0;
    for (const AppBookRef& book : books) {
        if (stop && stop->load()) {
            result.cancelled = true;
            break;
        }
        const QString title = book->book() ? book->book()->title() : QString();
        if (!writer->updateBooks(book)) {
            result.failures.append({fileOrTitle(book), QStringLiteral("The book could not be stored.")});
        } else {
            bool placed = true;
            if (options.copyFiles) {
                placed = files.bookCopyToLibrary(book, true);
            } else {
                placed = writer->updateBookFormats(book);
                files.bookCoverSave(book);
            }
            if (!placed)
                result.failures.append({fileOrTitle(book), QStringLiteral("The book's files could not be placed.")});
            result.stored.append(book);
        }
        if (progress)
            progress(++done, total, title);
    }
    return result;
}

} // namespace

DuplicatesImportRun defaultDuplicatesImportRun()
{
    return importOneByOne;
}
