#include "ui/forms/BookFormSave.h"

#include "core/ErrorReport.h"
#include "library/LibraryPictures.h"
#include "services/SavedBookFiles.h"

#include <algorithm>

namespace {

// One slice: read, edited, stored with its files. False when the library
// refused it (nothing of it stays); failures of its files are held in
// failures.
bool saveSlice(AppDatabase& db, const QList<qint64>& ids, const BookFormSave::Request& request,
               QList<ErrorReport>& failures, QList<qint64>& saved)
{
    QList<AppBookRef> books;
    books.reserve(ids.size());
    for (const AppBookRef& read : db.fullBooksByIDs(ids))
        if (read)
            books.append(read);
    if (books.isEmpty())
        return true;                                 // gone meanwhile: nothing to write
    const BookFormEdits& edits = request.edits;
    for (const AppBookRef& target : books)
        edits.applyTo(*target);
    // The reviews added in the form are the form's first book's.
    if (!request.newReviews.isEmpty() && books.first()->storedID() == request.ids.first())
        books.first()->addReview(request.newReviews);
    const bool coverEmptied = edits.cover && edits.cover->isNull();
    bool stored = false;
    {
        ScopedErrorCapture capture;
        stored = storeBooksThenFiles(
            db, books,
            [&] {
                // An emptied well takes the shelf's picture of the cover too.
                if (coverEmptied)
                    for (const AppBookRef& target : books)
                        if (!LibraryPictures(db).bookCoverRemove(target))
                            return false;
                // Last first, the order in which the books were always written.
                QList<AppBookRef> lastFirst(books.crbegin(), books.crend());
                return db.updateBooksAsOne(lastFirst);
            },
            edits.cover);
        failures += capture.reports();
    }
    if (!stored)
        return false;
    for (const AppBookRef& book : std::as_const(books))
        saved.append(book->storedID());
    return true;
}

} // namespace

BookFormSave::Outcome BookFormSave::run(AppDatabase& db, const Request& request, const std::atomic<bool>* stop,
                                        const std::function<void(qsizetype saved)>& progress)
{
    Outcome outcome;
    outcome.total = request.ids.size();
    const qsizetype slice = std::max<qsizetype>(1, request.slice);
    QList<ErrorReport> failures;
    QList<ErrorReport> refusal;
    for (qsizetype end = request.ids.size(); end > 0; end -= slice) {
        if (stop && stop->load()) {
            outcome.end = End::Stopped;
            break;
        }
        const qsizetype begin = std::max<qsizetype>(0, end - slice);
        QList<ErrorReport> held;
        const bool stored = saveSlice(db, request.ids.mid(begin, end - begin), request, held, outcome.savedIDs);
        if (!stored) {
            // The slice's rows went back: what it reported is the refusal's.
            refusal = held;
            outcome.end = End::Refused;
            break;
        }
        failures += held;
        if (progress)
            progress(outcome.savedIDs.size());
    }
    // None of the books was there any more: nothing was saved.
    if (outcome.end == End::Saved && outcome.savedIDs.isEmpty() && outcome.total > 0)
        outcome.end = End::Refused;
    outcome.fileFailures = failures.size();
    for (qsizetype i = 0; i < std::min(failures.size(), kReportedFailures); ++i)
        reportError(failures.at(i));
    if (failures.size() > kReportedFailures)
        reportError(ErrorReport{1,
                                QStringLiteral("%1 more files of the books saved could not be written")
                                    .arg(failures.size() - kReportedFailures),
                                QStringLiteral("BookFormSave"),
                                QStringLiteral("The library holds those books as saved; their files there stay as "
                                               "they were.")});
    for (const ErrorReport& report : std::as_const(refusal))
        reportError(report);
    return outcome;
}
