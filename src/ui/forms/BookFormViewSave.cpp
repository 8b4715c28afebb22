// BookFormView: the reads and writes on the library's workers, saving and
// stepping to another book.
#include "ui/forms/BookFormView.h"
#include "ui/forms/BookFormViewSupport.h"

#include "core/Variant.h"
#include "core/gui/DialogService.h"
#include "database/records/DBReviews.h"
#include "ebook/record/ZNTEBook.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryWriter.h"
#include "library/LibraryPictures.h"
#include "model/book/AppModelEnvironment.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/forms/FormControls.h"
#include "services/SavedBookFiles.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/forms/BookFormSave.h"
#include "core/ThreadHandOver.h"
#include "ui/shared/AppShell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <utility>

namespace {

using bookform::lists;

} // namespace

#include "base/ZNTBundledApp.h"

void BookFormView::p_doUpdate(bool closeAfterSaving)
{
    if (mSaving)
        return;
    if (!dataSource() || !hasLibrary()) {
        p_dismiss();
        return;
    }
    const AppBookRef book = currentBook();
    if (!book) {
        p_dismiss();
        return;
    }
    const bool combined = isComboMode();
    if (!combined && mTextTitle->text().trimmed().isEmpty()) {
        pp_tell(localizedText("A book needs a title: nothing was saved."));
        return;
    }
    BookFormEdits edits = BookFormEdits::between(mShown, currentValues(), combined,
                                                 AppModelEnvironment::shared()->localizedLists());
    if (edits.dateRefused) {
        pp_tell(localizedText("The date must be a year, a year and month or a day (YYYY, YYYY-MM or YYYY-MM-DD): "
                              "nothing was saved."));
        return;
    }
    // A picture put in the well is stored; an emptied well drops the stored cover.
    if (!combined && mCoverChanged && (!mBookCover->image().isNull() || !mShownCover.isNull()))
        edits.cover = mBookCover->image();
    if (!combined)
        edits.citationData = mCitationData;
    const bool newBook = !combined && !book->existsInDB();
    // Reviews added in the form: not stored yet.
    QList<DBReviewsRef> newReviews;
    if (!combined && !newBook)
        for (const DBReviewsRef& review : book->availableReviews())
            if (review && !review->exists())
                newReviews.append(review);
    if (!newBook) {
        pp_saveStored(std::move(edits), std::move(newReviews), closeAfterSaving);
        return;
    }

    mSaving = true;
    auto stored = std::make_shared<QList<AppBookRef>>();
    auto refusal = std::make_shared<QString>();
    pp_write(
        [edits, book, stored, refusal](AppDatabase& db) {
            edits.applyTo(*book);
            const bool coverEmptied = edits.cover && edits.cover->isNull();
            const bool ok = storeBooksThenFiles(
                db, {book},
                [&] {
                    if (coverEmptied && !LibraryPictures(db).bookCoverRemove(book))
                        return false;
                    return db.updateBooksAsOne({book});
                },
                edits.cover, refusal.get());
            if (!ok)
                return false;
            stored->append(book);
            return true;
        },
        [this, stored, refusal](bool ok) {
            mSaving = false;
            if (!ok) {
                pp_tell(localizedText("The book could not be saved: nothing was changed in the library."), *refusal);
                return;
            }
            pp_added(*stored);
        });
}

// One save of stored books under way: the writer reads stop before each
// slice and before its commit; the view shows its progress until it ends.
struct BookFormView::Saving {
    std::atomic<bool> stop{false};
    QPointer<ZNTProgressOpView> view;
    qint64 total = 0;
};

void BookFormView::pp_saveStored(BookFormEdits edits, QList<DBReviewsRef> newReviews, bool closeAfterSaving)
{
    BookFormSave::Request request;
    request.ids = pp_storedIDs();
    request.edits = std::move(edits);
    request.newReviews = std::move(newReviews);
    request.slice = testOnlySaveSlice > 0 ? testOnlySaveSlice : BookFormSave::kSlice;
    if (request.ids.isEmpty()) {
        p_dismiss();
        return;
    }
    auto saving = std::make_shared<Saving>();
    saving->total = request.ids.size();
    // More than a slice: the progress shows over the form, with Stop.
    if (request.ids.size() > request.slice) {
        auto* view = new ZNTProgressOpView(request.ids.size(), localizedText("Saving the metadata of the selection…"));
        view->setStopHandler([this] { stopSave(); }, localizedText("Stop"));
        view->displayCenteredWithin(this);
        saving->view = view;
    }
    mSaving = true;
    mSaveRun = saving;
    pp_holdInput();
    const QPointer<BookFormView> self(this);
    const std::weak_ptr<AppDatabase> library = dataSource();
    auto outcome = std::make_shared<BookFormSave::Outcome>();
    // Refused until the save runs: a library that could not be written at
    // all (its folder gone) never saved anything.
    outcome->end = BookFormSave::End::Refused;
    outcome->total = request.ids.size();
    pp_write(
        [self, saving, library, request = std::move(request), outcome](AppDatabase& db) {
            // Progress a few times a second: every slice would flood the
            // loop; a new stage is shown at once.
            QElapsedTimer since;
            since.start();
            std::optional<BookFormSave::Stage> shown;
            const auto progress = [&](BookFormSave::Stage stage, qsizetype done) {
                if (shown == stage && since.elapsed() < 40)
                    return;
                shown = stage;
                since.restart();
                QObject* form = self.data();
                if (!form)
                    return;
                ThreadHandOver::invoke(form, [saving, stage, done] {
                    if (!saving->view || saving->view->isClosed() || saving->stop)
                        return;
                    saving->view->updateProgress(done);
                    saving->view->updateInfo(ZNTApplicationLib::ZNTBundledApp::shared().localizedFormat(
                        stage == BookFormSave::Stage::Rows ? QStringLiteral("Saving ^0 of ^1 books…")
                                                           : QStringLiteral("Writing the files of ^0 of ^1 books…"),
                        {QString::number(done), QString::number(saving->total)}));
                });
            };
            *outcome = BookFormSave::run(db, request, &saving->stop, progress);
            // The library's windows show the saved books again, whether or
            // not the form is still open: told by ids, no book handed over.
            if (outcome->savedAny())
                ThreadHandOver::invoke(QCoreApplication::instance(), [library, ids = outcome->savedIDs] {
                    pp_tellChanged(library.lock(), ids);
                });
            return outcome->end == BookFormSave::End::Saved;
        },
        [this, saving, outcome, closeAfterSaving](bool) {
            if (mSaveRun == saving)
                mSaveRun.reset();
            if (saving->view && !saving->view->isClosed())
                saving->view->close();
            mSaving = false;
            pp_savedStored(*outcome, closeAfterSaving);
        });
}

void BookFormView::pp_holdInput()
{
    // While its books are saved (and a selection read again) the form takes
    // no edits: the step or refill after the save would drop them unseen.
    // Its header (Close) and the save's progress (Stop) still answer.
    pp_releaseInput();
    QWidget* const focus = QApplication::focusWidget();
    mHeldFocus = focus && isAncestorOf(focus) ? focus : nullptr;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || child == mTopHeaderView1 || qobject_cast<ZNTProgressOpView*>(child)
            || !child->isEnabled())
            continue;
        child->setEnabled(false);
        mHeldControls.append(child);
    }
}

void BookFormView::pp_releaseInput()
{
    for (const QPointer<QWidget>& control : std::exchange(mHeldControls, {}))
        if (control)
            control->setEnabled(true);
}

void BookFormView::pp_refocusHeld()
{
    const QPointer<QWidget> focus = std::exchange(mHeldFocus, nullptr);
    if (focus && focus->isEnabled() && focus->isVisible() && isAncestorOf(focus))
        focus->setFocus();
}

void BookFormView::pp_tellChanged(const AppDatabaseRef& library, const QList<qint64>& ids)
{
    AppShell* shell = AppShell::instance();
    if (!library || !shell || !shell->notificationCenter() || ids.isEmpty())
        return;
    QVariantList told;
    told.reserve(ids.size());
    for (const qint64 id : ids)
        told.append(QVariant::fromValue(id));
    shell->notificationCenter()->notify(QStringLiteral("changedBooks"), objectVariant(library), told);
}

void BookFormView::pp_savedStored(const BookFormSave::Outcome& outcome, bool closeAfterSaving)
{
    const auto& texts = ZNTApplicationLib::ZNTBundledApp::shared();
    // The edits typed from here on are the form's own again (a selection
    // takes them once it is shown anew).
    if (outcome.end != BookFormSave::End::Saved || closeAfterSaving || !isComboMode()) {
        pp_releaseInput();
        pp_refocusHeld();
    }
    switch (outcome.end) {
    case BookFormSave::End::Saved:
        break;
    case BookFormSave::End::Stopped:
        pp_tell(localizedText("The save was stopped: nothing was changed in the library."));
        return;
    case BookFormSave::End::Refused:
        pp_tell(outcome.total > 1 ? localizedText("The books could not be saved: nothing was changed in the library.")
                                  : localizedText("The book could not be saved: nothing was changed in the library."),
                outcome.refusal);
        return;
    }
    if (outcome.filesStopped) {
        // Saved, and stopped while its books' folders were written: the
        // form stays, as after any stop.
        pp_tell(texts.localizedFormat(QStringLiteral("The save was stopped once the library held it: the ^0 books were "
                                                     "saved; the files in the folders of ^1 of them are written at the "
                                                     "next save or the next start."),
                                      {QString::number(outcome.savedIDs.size()), QString::number(outcome.filesLeft)}));
        return;
    }
    if (closeAfterSaving) {
        p_dismiss();
        return;
    }
    // A selection stays selected and in the form: stepping on would make it
    // one book's form and move the browsing view's selection to that book.
    if (isComboMode()) {
        pp_showSelectionAgain();
        return;
    }
    if (!mDataCollector || !mDataCollector->canGoNextItem()) {
        p_dismiss();
        return;
    }
    stepTo(true);
}

void BookFormView::pp_showSelectionAgain()
{
    // Read afresh on the reader, as the library now holds the books.
    const QList<qint64> ids = pp_storedIDs();
    const bool summarised = bool(mSelection);
    const quint64 generation = ++mGeneration;
    pp_read([this, ids, summarised, generation](AppDatabase* db) -> std::function<void()> {
        std::optional<BookSelectionSummary> summary;
        QList<AppBookRef> books;
        if (db && summarised) {
            summary = LibrarySelectionSummary(*db).read(ids);
            if (summary && !summary->ids.isEmpty())
                if (const AppBookRef first = db->bookByID(summary->ids.first()))
                    books = {first};
        } else if (db) {
            books = db->fullBooksByIDs(ids);
        }
        return [this, generation, summary = std::move(summary), books] {
            pp_releaseInput();
            if (generation != mGeneration || books.isEmpty() || !dataSource())
                return;                              // moved on meanwhile, or nothing left to show
            dataSource()->adoptBooks(books);
            if (summary && summary->count() > 1)
                editSelection(books.first(), std::make_shared<const BookSelectionSummary>(*summary));
            else
                editBooks(books);
            pp_refocusHeld();
        };
    });
}

ZNTProgressOpView* BookFormView::saveProgress() const
{
    return mSaveRun ? mSaveRun->view.data() : nullptr;
}

void BookFormView::stopSave()
{
    if (!mSaveRun)
        return;
    // The writer ends before its next slice; its answer says what was saved.
    mSaveRun->stop = true;
    if (mSaveRun->view && !mSaveRun->view->isClosed())
        mSaveRun->view->updateInfo(localizedText("Stopping…"));
}

void BookFormView::pp_added(const QList<AppBookRef>& stored)
{
    // A new book always closes the form once announced.
    if (!stored.isEmpty()) {
        dataSource()->adoptBooks(stored);
        pp_post(QStringLiteral("addedBooks"), QVariantList{objectVariant(stored.first())});
    }
    p_dismiss();
}

void BookFormView::stepTo(bool next)
{
    if (!mDataCollector)
        return;
    const ZNTViewableItemRef item = next ? mDataCollector->nextItem() : mDataCollector->previousItem();
    const AppBookRef book = std::dynamic_pointer_cast<AppBook>(item);
    if (!book || !book->existsInDB() || !hasLibrary()) {
        setCurrentBook(book);
        return;
    }
    const qint64 id = book->storedID();
    const quint64 generation = ++mGeneration;
    pp_read([this, id, generation, book](AppDatabase* db) -> std::function<void()> {
        const AppBookRef full = db ? db->bookByID(id) : nullptr;
        return [this, generation, full, book] {
            if (generation != mGeneration)
                return;                              // stepped on meanwhile
            if (full && dataSource())
                dataSource()->adoptBooks({full});
            setCurrentBook(full ? full : book);
        };
    });
}
