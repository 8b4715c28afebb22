// AppBookServices: further formats and translated files of a library book
// (see the header for the rules).
#include "services/AppBookServices.h"

#include "base/AppFileTypes.h"
#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/ThreadHandOver.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "library/LibraryStatistics.h"
#include "staging/AppImportScreening.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace {

constexpr QLatin1String kComicTypeName{"comic"};

// Types, format names and language codes are matched without regard to case, so "EPUB" and "epub"
// count as one format.
bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether two connections open one library (the same folder).
bool sameLibrary(const AppDatabaseRef& a, const AppDatabaseRef& b)
{
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    // Two separate connection objects still match when their root folders have the same path. A
    // null root matches nothing, not even another null one.
    const FolderItem fa = a->rootFolder();
    const FolderItem fb = b->rootFolder();
    return !fa.isNull() && !fb.isNull() && fa.path() == fb.path(); // file systems here tell case
}

} // namespace

// Either pointer may be null. Without preferences, files are copied into the library; without
// lists, a type label is not looked up and a language appears as its bare code.
AppBookServices::AppBookServices(std::shared_ptr<const AppPreference> preferences,
                                 std::shared_ptr<const AppLocalizedLists> lists)
    : mPreferences(std::move(preferences)), mLists(std::move(lists))
{
}

AppDatabaseRef AppBookServices::ownerLibrary(const AppBookRef& book)
{
    if (!book || !book->existsInDB())
        return nullptr;
    // The cast answers null for an owner of another kind, so callers treat that book like an
    // unsaved one and refuse it.
    return std::dynamic_pointer_cast<AppDatabase>(book->resource()->owner());
}

QList<Pair> AppBookServices::languagesStatistics(const FolderItem& libraryFolder)
{
    if (libraryFolder.isNull() || !libraryFolder.child(AppDatabase::kDatabaseFileName).isFile())
        return {};                                   // never a new library made here
    const auto connector = AppDatabase::libraryConnector(libraryFolder);
    // A connection made for this one call. A failed connect answers the same empty list as a
    // folder without a library.
    auto library = std::make_shared<AppDatabase>();
    if (!connector || !library->connect(connector))
        return {};
    return LibraryStatistics(library->connection()).languagesStatistics();
}

bool AppBookServices::isComic(const AppBookRef& book) const
{
    if (!book || !book->book())
        return false;
    const QString type = book->book()->type();
    if (sameText(type, kComicTypeName))
        return true;
    // The stored type may be a label from the lists instead of the type name itself, so the label
    // is turned back into its type before comparing.
    return mLists && sameText(mLists->bookTypeForLabel(type), kComicTypeName);
}

QString AppBookServices::fileFilter(const AppBookRef& book) const
{
    const FileType* type = isComic(book) ? AppFileTypes::ApplicationComics() : AppFileTypes::ApplicationEbooks();
    return type ? type->nameFilter() : QString();
}

// Builds the records back to front: files a, b, c give the list c, b, a. The loops in
// pp_addFormats take from the end, so the formats join as a, b, c again. Change one direction and
// the other must follow.
AppBookServices::FormatList AppBookServices::pp_formatsOfFiles(const QList<FolderItem>& files,
                                                               const QString& language)
{
    FormatList formats;
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        if (files.at(i).isNull())
            continue;
        auto format = std::make_shared<DBResourceFormat>(files.at(i), language);
        // A file that yields no format name or no location is dropped without a message; callers
        // see it only as a shorter or empty list.
        if (!format->format().isEmpty() && format->location())
            formats.append(format);
    }
    return formats;
}

// Splits the files by the screening's answer, keeping their order. The refused ones share a single
// report with one line per file, so ten bad files raise one alert. message is the text before
// localisation, which happens here.
QList<FolderItem> AppBookServices::pp_acceptedFiles(const QList<FolderItem>& files, const QString& message)
{
    QList<FolderItem> accepted;
    QStringList refused;
    for (const FolderItem& file : files) {
        if (file.isNull())
            continue;
        if (const std::optional<QString> problem = AppImportScreening::fileHazard(file))
            refused.append(file.path() + QStringLiteral(": ") + *problem);
        else
            accepted.append(file);
    }
    if (!refused.isEmpty()) {
        ErrorReport report{0, ZNTApplicationLib::ZNTBundledApp::shared().localizedString(message),
                           QStringLiteral("AppBookServices")};
        report.explanation = refused.join(QLatin1Char('\n'));
        reportError(report);
    }
    return accepted;
}

// ---- Further formats

void AppBookServices::bookDialogAddFile(const AppBookRef& book, QObject* context, Done done) const
{
    const AppDatabaseRef library = ownerLibrary(book);
    // Holds done by reference, so it serves just the early refusals, which answer at once on the
    // caller's thread. Further down done is moved into the worker, and answer must not be called
    // after that.
    auto answer = [&done](bool written) {
        if (done)
            done(written);
    };
    if (!library || book->isBasic())
        return answer(false);
    const auto& app = ZNTApplicationLib::ZNTBundledApp::shared();
    const QList<FolderItem> chosen = app.localizedDialogChooseFile(
        QStringLiteral("Please, choose one file or more to add to current book record"), QString(), fileFilter(book),
        true, nullptr);
    if (chosen.isEmpty() || chosen.first().isNull())
        return answer(false);
    // A trial run whose list is thrown away: it refuses early when no chosen file has a usable
    // format. The worker builds its own list from the files that pass the screening.
    if (pp_formatsOfFiles(chosen, QString()).isEmpty())
        return answer(false);
    // Taken here and captured by value, so the worker need not ask the window's connection for it.
    // The job also captures a copy of this object, because it may outlive the one the dialog was
    // opened from.
    const FolderItem libraryFolder = library->rootFolder();
    pp_runOnWorker(
        library,
        [self = *this, book, chosen, libraryFolder](const Writer& write) {
            // Read on the worker: a file the library cannot keep is told,
            // the others join.
            FormatList formats = pp_formatsOfFiles(
                pp_acceptedFiles(chosen, QStringLiteral("Some files were not added to the book.")), QString());
            // When every file was refused the list is empty, and the answer is false without a
            // write.
            return self.pp_addFormats(book, formats, libraryFolder, write);
        },
        context, std::move(done));
}

bool AppBookServices::bookAddFileFormats(const AppBookRef& book, FormatList& formats,
                                         const AppDatabaseRef& library) const
{
    const AppDatabaseRef owner = ownerLibrary(book);
    if (!owner || book->isBasic())
        return false;
    // A caller may pass its own connection, but it must open the book's own library: the book's
    // stored id means nothing in another one.
    const AppDatabaseRef writer = library ? library : owner;
    if (!sameLibrary(writer, owner))
        return false;
    // Records without a format or a file cannot join (rule 5).
    formats.removeIf([](const DBResourceFormatRef& f) { return !f || f->format().isEmpty() || !f->location(); });
    // Unlike the dialog, this runs wholly on the calling thread and writes directly. The caller's
    // list is changed: unusable records are removed, and the loops that take formats one by one
    // leave it empty.
    return pp_addFormats(book, formats, writer->rootFolder(),
                         [writer](const AppBookRef& b) { return writer->updateBookFormats(b); });
}

bool AppBookServices::pp_addFormats(const AppBookRef& book, FormatList& formats, const FolderItem& libraryFolder,
                                    const Writer& write) const
{
    if (formats.isEmpty())
        return false;
    // Must be read before the first addFormat, which puts a real format in the placeholder's
    // place; asked later, the test would miss it.
    const bool placeholder = sameText(book->resourceFormat()->format(), AppBook::kPlaceholderFormat);
    // A book already stored in the library gets its new files copied even when the preference says
    // no, so that its files stay together.
    const bool copying = (!mPreferences || mPreferences->copyFiles()) || book->isStoredInLibrary();
    AppBookFiles files(mPreferences);
    // Gives the file operations the same write, so that what bookCopyToLibrary stores from a
    // worker also goes through the event loop.
    files.setFormatStore(write);

    if (placeholder) {
        // The list as given: its first format takes the placeholder's place,
        // whether the files are copied or not.
        book->addFormat(formats);
        if (!copying)
            return write(book);
        const FolderItem folder = files.bookRootInLibrary(book, false);
        if (folder.isNull()) {
            // The whole book into the library: its folder, metadata and
            // files, stored by the call itself when everything went.
            if (files.bookCopyToLibrary(book, true))
                return true;
            // The copy did not go through, but the formats are on the book by now, so they are
            // still stored.
            return write(book);
        }
        // The files are copied before the rows are written, and the journal is settled by the
        // outcome of the write: kept with the rows, or undone when they failed.
        AppBookFiles::CopyJournal journal(libraryFolder);
        files.pp_bookAddFilesToLibrary(book, true, &journal);
        const bool written = write(book);
        written ? journal.commit() : journal.undo();
        return written;
    }

    if (!copying) {
        while (!formats.isEmpty()) {
            // Taking from the end restores the chosen order, so of two chosen files with one
            // format the earlier one joins and the later one is skipped.
            const DBResourceFormatRef format = formats.takeLast();
            if (!book->hasFormat(format->format()))
                book->addFormat(format);
        }
        return write(book);
    }

    const FolderItem folder = files.bookRootInLibrary(book, false);
    // Stays empty when the book has no folder in the library. Nothing is copied then, and the
    // formats join with their chosen locations.
    std::optional<AppBookFiles::CopyJournal> journal;
    if (!folder.isNull())
        journal.emplace(libraryFolder);
    while (!formats.isEmpty()) {
        const DBResourceFormatRef format = formats.takeLast();
        if (book->hasFormat(format->format()))
            continue;
        // A failed copy is reported by the copy; the format still joins,
        // with its location at the chosen file (rule 4).
        if (journal)
            files.pp_bookCopyFormatToLibrary(folder, format, book, true, libraryFolder, &*journal);
        book->addFormat(format);
    }
    // One write for the whole batch, after the loop: if it fails, the journal takes back the
    // copies of every format in it.
    const bool written = write(book);
    if (journal)
        written ? journal->commit() : journal->undo();
    return written;
}

// ---- Translated files

bool AppBookServices::bookDialogAddLocalizationFile(const AppBookRef& book, const QString& code, QObject* context,
                                                    Done done) const
{
    // Reports the refusal both ways, through done and as the return value.
    auto answer = [&done] {
        if (done)
            done(false);
        return false;
    };
    const AppDatabaseRef library = ownerLibrary(book);
    if (!library || book->isBasic() || !book->book())
        return answer();
    const auto& app = ZNTApplicationLib::ZNTBundledApp::shared();
    const QString languageName = mLists ? mLists->longLanguageName(code) : code;
    const QString prompt =
        app.localizedFormat(QStringLiteral("Please, choose the translated file version (^0) to associate with the book ^1"),
                            {languageName, QLatin1Char('"') + book->book()->title() + QLatin1Char('"')});
    // The prompt is localised here already: a second look-up finds nothing
    // and keeps it.
    const QList<FolderItem> chosen = app.localizedDialogChooseFile(prompt, QString(), fileFilter(book), false, nullptr);
    if (chosen.isEmpty() || chosen.first().isNull())
        return answer();
    // The code is recorded on the format as its language; that is what later marks the file as a
    // translation.
    const FormatList formats = pp_formatsOfFiles({chosen.first()}, code);
    if (formats.isEmpty())
        return answer();
    const DBResourceFormatRef format = formats.first();
    const FolderItem libraryFolder = library->rootFolder();
    pp_runOnWorker(
        library,
        [self = *this, book, format, file = chosen.first(), code, libraryFolder](const Writer& write) {
            if (pp_acceptedFiles({file}, QStringLiteral("The file was not added to the book.")).isEmpty())
                return false;
            return self.pp_addLocalization(book, format, code, libraryFolder, write);
        },
        context, std::move(done));
    // True means that the work was started, not that the file was added; the outcome goes to done.
    return true;
}

bool AppBookServices::pp_addLocalization(const AppBookRef& book, const DBResourceFormatRef& format,
                                         const QString& code, const FolderItem& libraryFolder,
                                         const Writer& write) const
{
    // The first translation in that language, in the book's order.
    DBResourceFormatRef existing;
    for (const DBResourceFormatRef& localized : book->availableLocalizations()) {
        if (localized && sameText(localized->localizedLanguage(), code)) {
            existing = localized;
            break;
        }
    }
    AppBookFiles files(mPreferences);
    std::optional<AppBookFiles::CopyJournal> journal;
    // Here a missing folder or a failed copy refuses the file, whereas pp_addFormats lets the
    // format join anyway. Both returns come before the book is touched, so it keeps its formats as
    // they were.
    if (book->isStoredInLibrary()) {
        const FolderItem folder = files.bookRootInLibrary(book, false);
        if (folder.isNull())
            return false;
        journal.emplace(libraryFolder);
        if (!files.pp_bookCopyFormatToLibrary(folder, format, book, true, libraryFolder, &*journal))
            return false;                            // reported by the copy; the journal undoes nothing made
    }
    // Replacing needs the same language and the same format. With a French EPUB found above, a new
    // French EPUB takes over that record's location, while a French PDF is added beside it.
    const bool replacing = existing && sameText(existing->format(), format->format());
    // Kept so that a failed write can point the record in memory back at its earlier file.
    const AppBook::DataReferenceRef previous = replacing ? existing->location() : nullptr;
    if (replacing)
        existing->setLocation(format->location());
    else
        book->addFormat(format);
    const bool written = write(book);
    if (journal)
        written ? journal->commit() : journal->undo();
    if (!written && replacing)
        existing->setLocation(previous);
    return written;
}

// ---- The worker

void AppBookServices::pp_runOnWorker(const AppDatabaseRef& library, std::function<bool(const Writer&)> job,
                                     QObject* context, Done done) const
{
    QObject* loop = QCoreApplication::instance();
    // A receiver that is null later can mean that no context was given or that it has been
    // destroyed. This flag tells them apart: without a context done is always called, with a
    // destroyed one it is dropped.
    const bool guarded = context != nullptr;
    QPointer<QObject> receiver(context);
    // The write goes through the window's connection, on the event loop;
    // the worker waits for it, the event loop never waits on the worker.
    Writer write = [library, loop](const AppBookRef& book) {
        // Capturing this local by reference works because the call blocks until the write has run.
        // For the same reason a Writer must not be called on the event loop's own thread, where a
        // blocking queued call would wait for itself.
        bool written = false;
        ThreadHandOver::invoke(
            loop, [&] { written = library->updateBookFormats(book); }, Qt::BlockingQueuedConnection);
        return written;
    };
    QThread* worker = QThread::create([job = std::move(job), write, receiver, guarded, done = std::move(done)] {
        const bool written = job(write);
        if (!done)
            return;
        // Posted to the application object and checked there: whether the
        // context still lives is only known on its own thread.
        ThreadHandOver::invoke(QCoreApplication::instance(), [done, written, receiver, guarded] {
            if (!guarded || receiver)
                done(written);
        });
    });
    // The thread object has no parent and nobody waits for it, so it deletes itself when finished.
    // The connection is made before start, so that even a very short job cannot finish unnoticed.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}
