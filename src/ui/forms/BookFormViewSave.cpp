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
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/forms/FormControls.h"
#include "services/SavedBookFiles.h"
#include "ui/shared/AppShell.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

namespace {

using bookform::localizedText;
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
    const QList<qint64> ids = newBook ? QList<qint64>() : pp_storedIDs();

    mSaving = true;
    auto stored = std::make_shared<QList<AppBookRef>>();
    const AppBookRef handedOver = newBook ? book : nullptr;
    pp_write(
        [edits, ids, handedOver, newReviews, stored](AppDatabase& db) {
            QList<AppBookRef> books;
            if (handedOver)
                books.append(handedOver);
            else
                for (const AppBookRef& read : db.fullBooksByIDs(ids))
                    if (read)
                        books.append(read);
            if (books.isEmpty())
                return false;
            for (const AppBookRef& target : books)
                edits.applyTo(*target);
            if (!newReviews.isEmpty())
                books.first()->addReview(newReviews);
            const bool coverEmptied = edits.cover && edits.cover->isNull();
            const bool ok = storeBooksThenFiles(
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
            if (!ok)
                return false;
            *stored = books;
            return true;
        },
        [this, stored, newBook, closeAfterSaving](bool ok) {
            mSaving = false;
            if (!ok) {
                pp_tell(localizedText("The book could not be saved: nothing was changed in the library."));
                return;
            }
            pp_saved(*stored, newBook, closeAfterSaving);
        });
}

void BookFormView::pp_saved(const QList<AppBookRef>& stored, bool newBook, bool closeAfterSaving)
{
    if (newBook) {
        if (!stored.isEmpty()) {
            dataSource()->adoptBooks(stored);
            pp_post(QStringLiteral("addedBooks"), QVariantList{objectVariant(stored.first())});
        }
        p_dismiss();
        return;
    }
    // The library's windows show the saved books again.
    if (!stored.isEmpty()) {
        QVariantList books;
        for (const AppBookRef& book : stored)
            books.append(objectVariant(book));
        pp_post(QStringLiteral("changedBooks"), books);
    }
    if (closeAfterSaving || !mDataCollector || !mDataCollector->canGoNextItem()) {
        p_dismiss();
        return;
    }
    stepTo(true);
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
