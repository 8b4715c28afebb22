/*
 * Fills a list with copies of an item's reviews, lets the fields write straight into the selected
 * copy, and gives the listed reviews back to the item on Save. Setting the source either copies
 * the item's own list at once or starts a read whose answer is posted back to the event loop,
 * where a generation number decides whether it still counts. Changes in the list pass through
 * pp_selectionChanged to p_editReview, which points mCurReview at the one record the field
 * handlers change. p_save gives a worker a second set of copies, and p_saved fetches their ids
 * before the item takes the list.
 */
#include "ui/forms/BookReviewsEditorView.h"
#include "base/LocalizedText.h"
#include "core/ThreadHandOver.h"
#include "services/SavedBookFiles.h"

#include "core/ErrorReport.h"
#include "core/Variant.h"
#include "database/records/DBCollection.h"
#include "database/records/DBResource.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryStatus.h"
#include "library/AppLibraryWriter.h"
#include "library/LibraryCollections.h"
#include "library/LibraryReviews.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "platform/gui/ZNTCoreList.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "staging/DBResourceForImport.h"
#include "ui/controls/SQLDateInputField.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/SpellCheckHighlighter.h"
#include "ui/forms/AddRemoveControl.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/forms/PopoverFieldEditor.h"
#include "ui/forms/ReviewEditView.h"
#include "ui/shared/GuardedCall.h"

#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>

const QColor BookReviewsEditorView::kStripColour(23, 23, 23);

namespace {

// A copy of review for the panel or a worker: every stored value, the id
// included, and no owner library. Unlike clone(), a review without text
// has one too.
DBReviewsRef copyOf(const DBReviewsRef& review)
{
    return std::make_shared<DBReviews>(review->data().clone());
}

QList<DBReviewsRef> copiesOf(const QList<DBReviewsRef>& reviews)
{
    QList<DBReviewsRef> copies;
    for (const DBReviewsRef& review : reviews) {
        // Null entries are dropped and the order is kept, so p_fillList can read each record
        // without a check.
        if (review)
            copies.append(copyOf(review));
    }
    return copies;
}

// What the panel edits of its item, found on the event loop.
struct ItemFacts {
    std::shared_ptr<AppDatabase> library;           // the stored item's library; none otherwise
    qint64 id = 0;                                   // the stored row's id
    bool isCollection = false;
    bool isImportItem = false;
    QString title;
    // These are the item's live records. They pass through copiesOf before they reach the list, or
    // typing would change the item before Save.
    QList<DBReviewsRef> ownReviews;                  // the item's own list, as it holds it
};

// Tries the three kinds in turn. A value of no known kind leaves the defaults: no library, id 0,
// an empty title and no reviews.
ItemFacts factsOf(const QVariant& item)
{
    ItemFacts facts;
    if (const auto book = variantObject<AppBook>(item)) {
        const DBResourceRef record = book->resource();
        // The cast gives null when the owner is no AppDatabase or there is none, and the book then
        // counts as an item of no library.
        facts.library = std::dynamic_pointer_cast<AppDatabase>(record->owner());
        facts.id = record->id();
        facts.title = record->title();
        facts.ownReviews = book->availableReviews();
    } else if (const auto collection = variantObject<AppBookCollection>(item)) {
        const DBCollectionRef record = collection->collection();
        facts.library = record ? std::dynamic_pointer_cast<AppDatabase>(record->owner()) : nullptr;
        facts.id = record ? record->id() : 0;
        facts.title = record ? record->title() : QString();
        facts.ownReviews = collection->availableReviews();
        facts.isCollection = true;
    } else if (const auto imported = variantObject<DBResourceForImport>(item)) {
        facts.title = imported->title();
        facts.ownReviews = imported->reviews();
        facts.isImportItem = true;
    }
    // A record without a stored row cannot be looked up by id. With id 0 in an open library the
    // library is dropped here, so the panel shows the item's own list and Save stays off.
    if (facts.id <= 0)
        facts.library.reset();
    return facts;
}

// The template is translated first and the quoted title put in afterwards, so the title itself is
// never translated: Emma turns ^0 into "Emma", quotes included.
QString titleText(const QString& title)
{
    QString text = localizedText(QStringLiteral("Reviews about ^0"));
    return text.replace(QLatin1String("^0"), QLatin1Char('"') + title + QLatin1Char('"'));
}

} // namespace

BookReviewsEditorView::BookReviewsEditorView(QWidget* parent)
    : DetachedPanel(kSize, parent)
{
    using L = ZNTControlLocks;
    setObjectName(QStringLiteral("BookReviewsEditorView"));
    ZNTControlLocks* locks = ZNTControlLocks::of(this);
    const auto place = [locks](QWidget* control, const QRect& bounds, L::Locks edges) {
        control->setGeometry(bounds);
        locks->setLocks(control, edges);
    };
    const QFont small = PopoverFieldEditor::smallSystemFont();

    // Made in the keyboard's order.
    mBtnSave = new QPushButton(localizedText(QStringLiteral("Save")), this);
    mBtnSave->setObjectName(QStringLiteral("BtnSave"));
    // Off until a source is set, since mSavable starts out false.
    mBtnSave->setEnabled(false);
    place(mBtnSave, QRect(226, 499, 98, 20), L::left | L::bottom);
    connect(mBtnSave, &QPushButton::clicked, this, [this] { runGuarded(QStringLiteral("save"), [this] { p_save(); }); });
    mBtnClose = new QPushButton(localizedText(QStringLiteral("Close")), this);
    mBtnClose->setObjectName(QStringLiteral("BtnClose"));
    place(mBtnClose, QRect(336, 499, 98, 20), L::left | L::bottom);
    connect(mBtnClose, &QPushButton::clicked, this, [this] { runGuarded(QStringLiteral("close"), [this] { p_close(); }); });

    mListReviews = new ZNTCoreList(this);
    mListReviews->setObjectName(QStringLiteral("ListReviews"));
    mListReviews->rows()->setColumnCount(1);
    mListReviews->rows()->setHeadings({localizedText(QStringLiteral("Source"))});
    mListReviews->setSelectionType(ZNTCoreList::SelectionType::multiple);
    mListReviews->setRequiresSelection(true);
    mListReviews->setDefaultRowHeight(24);
    mListReviews->setFont(small);
    mListReviews->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mListReviews->setDragEnabled(false);
    place(mListReviews, QRect(28, 44, 233, 409), L::left | L::top);
    // Both handlers may report the same change. That does no harm, because pp_selectionChanged
    // refills the fields only when the record differs from mCurReview.
    mListReviews->changeHandler = [this] { pp_selectionChanged(); };
    mListReviews->selectionChangeHandler = [this] { pp_selectionChanged(); };
    mListReviews->keyActionDeleteHandler = [this] { runGuarded(QStringLiteral("remove"), [this] { p_remove(); }); };
    // Calls p_editReview directly, so a double click fills the fields again from the record even
    // when its row is already the current one.
    connect(mListReviews, &QAbstractItemView::doubleClicked, this, [this] {
        const qint64 row = mListReviews->activeItemIndex();
        if (row >= 0)
            p_editReview(variantObject<DBReviews>(mListReviews->rows()->rowTag(int(row))));
    });

    mTextContent = new QTextEdit(this);
    mTextContent->setObjectName(QStringLiteral("TextContent"));
    mTextContent->setFont(small);
    mTextContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next field instead of being typed into the review.
    mTextContent->setTabChangesFocus(true);
    place(mTextContent, QRect(273, 44, 374, 317), L::left | L::top | L::right | L::bottom);
    mSpelling = new SpellCheckHighlighter(mTextContent);
    // textChanged is also emitted when p_editReview fills the field, hence the test of mShowing.
    // Only plain text is kept, so pasted formatting does not reach the review.
    connect(mTextContent, &QTextEdit::textChanged, this, [this] {
        if (!mShowing && mCurReview)
            mCurReview->setContent(mTextContent->toPlainText());
    });

    mTextPubDate = new SQLDateInputField(this);
    mTextPubDate->setObjectName(QStringLiteral("TextPubDate"));
    mTextPubDate->setFont(small);
    place(mTextPubDate, QRect(273, 455, 185, 20), L::right | L::bottom);
    mTextPubDate->dateChangeHandler = [this] {
        // A text that gives no date (empty, partial) leaves the review's date.
        if (mShowing || !mCurReview)
            return;
        if (const auto date = mTextPubDate->currentDate())
            mCurReview->setCreationDate(ReviewEditView::dayOf(*date, QDate::currentDate()));
    };

    mTextSource = new QLineEdit(this);
    mTextSource->setObjectName(QStringLiteral("TextSource"));
    mTextSource->setFont(small);
    place(mTextSource, QRect(273, 397, 374, 20), L::left | L::right | L::bottom);
    // textEdited comes from typing only, not from setText, so mShowing need not be tested here.
    // Example: the marker "myreview" is shown as "My Review"; typing "my review" matches that
    // regardless of case and stores "myreview" again.
    connect(mTextSource, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!mCurReview)
            return;
        // Typed back to what was shown, the stored source (the marker) stays.
        mCurReview->setSource(text.compare(mShownSource, Qt::CaseInsensitive) == 0 ? mStoredSource : text);
        // The row's cell follows the typing, but only while the active row is the one being
        // edited. It takes source() and not the typed text, so the marker appears in its localised
        // form.
        const qint64 row = mListReviews->activeItemIndex();
        if (row >= 0 && variantObject<DBReviews>(mListReviews->rows()->rowTag(int(row))) == mCurReview)
            mListReviews->rows()->setCell(int(row), 0, mCurReview->source());
    });

    mBtnReviews = newAddRemoveControl(this, QStringLiteral("BtnReviews"), [this] { p_addReview(); }, [this] { p_remove(); });
    place(mBtnReviews, QRect(28, 457, 48, 18), L::left | L::top);

    // The captions take no focus.
    mLabelReview = new QLabel(titleText(QStringLiteral("NA")), this);
    mLabelReview->setObjectName(QStringLiteral("LabelReview"));
    QFont bold = font();
    bold.setBold(true);
    mLabelReview->setFont(bold);
    mLabelReview->setAlignment(Qt::AlignCenter);
    place(mLabelReview, QRect(28, 20, 612, 16), L::left | L::top | L::right);
    mLabelSource = PopoverFieldEditor::newCaption(localizedText(QStringLiteral("Source")), this);
    mLabelSource->setObjectName(QStringLiteral("LabelSource"));
    place(mLabelSource, QRect(273, 373, 174, 16), L::left | L::bottom);
    mLabelPublished = PopoverFieldEditor::newCaption(localizedText(QStringLiteral("Published (YYYY-MM-DD)")), this);
    mLabelPublished->setObjectName(QStringLiteral("LabelPublished"));
    place(mLabelPublished, QRect(273, 431, 184, 16), L::right | L::bottom);
    // A fixed black instead of the palette's own text colour, so the captions look the same under
    // a dark theme.
    for (QLabel* label : {mLabelReview, mLabelSource, mLabelPublished}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
    }
}

// A reader's answer still queued when the panel is gone finds its QPointer null and does nothing.
BookReviewsEditorView::~BookReviewsEditorView()
{
    // A save under way ends before the panel goes: the person's write is not dropped.
    mWriter.reset();
    mReaders.reset();
}

QList<DBReviewsRef> BookReviewsEditorView::listedReviews() const
{
    return listedObjects<DBReviews>(*mListReviews);
}

void BookReviewsEditorView::setSource(const QVariant& source)
{
    const bool known = variantIsNone(source) || variantObject<AppBook>(source) || variantObject<AppBookCollection>(source)
        || variantObject<DBResourceForImport>(source);
    if (!known)
        return;
    mSource = source;
    p_sourceChanged();
}

void BookReviewsEditorView::p_sourceChanged()
{
    // Raised before anything is loaded, so older answers no longer match. Example: item A loads as
    // generation 1, setting item B makes it 2, and A's late answer, still carrying 1, is dropped.
    ++mGeneration;
    // A dropped answer returns before it clears this flag, so it is cleared here; otherwise Save
    // could stay off for an item that needs no read.
    mLoading = false;
    mListReviews->removeAll();
    // Lets go of the former record at once. With no current review the field handlers ignore
    // anything typed while the new list is being read.
    p_editReview(nullptr);
    const ItemFacts facts = factsOf(mSource);
    if (!variantIsNone(mSource))
        mLabelReview->setText(titleText(facts.title));
    mSavable = facts.isImportItem || facts.library != nullptr;
    const FolderItem folder = facts.library ? facts.library->rootFolder() : FolderItem();
    if (!facts.library || folder.isNull()) {
        // Import items take this path too: they have no library, but mSavable is already true for
        // them, so Save comes on at once.
        p_fillList(copiesOf(facts.ownReviews));
        pp_updateSaveButton();
        return;
    }
    // The reviews as stored, read on a reader of the item's library (rule 2).
    if (!mReaders || mReaders->libraryFolder().path() != folder.path())
        mReaders = std::make_shared<AppLibraryReaders>(folder, 1);
    // Compared by folder path, like the readers above, so items of one library share the same pair
    // and another library gets a new one.
    if (!mWriter || mWriter->libraryFolder().path() != folder.path())
        mWriter = std::make_shared<AppLibraryWriter>(folder);
    // Save must wait for the answer: the list is still empty, and saving it now would remove the
    // item's stored reviews.
    mLoading = true;
    pp_updateSaveButton();
    const quint64 generation = mGeneration;
    const QPointer<BookReviewsEditorView> self(this);
    // Runs away from the event loop, so it works on captured values and only carries self along
    // without looking at it.
    mReaders->start([self, generation, id = facts.id, isCollection = facts.isCollection](AppDatabase* db) {
        QList<DBReviewsRef> read;
        // Kept apart from the list because an item without reviews is a valid answer: read is
        // empty, found is true and Save comes on.
        bool found = false;
        if (db && isCollection) {
            if (const AppBookCollectionRef collection = LibraryCollections(*db).collectionByID(id)) {
                // Copied while still on the reader, so the records that cross to the event loop
                // have no owner library.
                read = copiesOf(collection->availableReviews());
                found = true;
            }
        } else if (db) {
            if (const AppBookRef book = db->bookByID(id)) {
                read = copiesOf(book->availableReviews());
                found = true;
            }
        }
        // Posted to the application object: whether the form still lives is
        // only known on its own thread.
        ThreadHandOver::invoke(
            QCoreApplication::instance(),
            [self, generation, read, found] {
                if (!self || generation != self->mGeneration)
                    return;
                self->mLoading = false;
                if (!found) {
                    // Gone from the library, or unreadable: the item's own list, to browse.
                    self->mSavable = false;
                    // The generation matched, so mSource is still the item that was asked for and
                    // its facts can be taken again.
                    self->p_fillList(copiesOf(factsOf(self->mSource).ownReviews));
                } else {
                    self->p_fillList(read);
                }
                self->pp_updateSaveButton();
            });
    });
}

// Each row carries its record as the tag, and the cell is only its text. Selection, editing and
// saving all find the record through that tag.
void BookReviewsEditorView::p_fillList(const QList<DBReviewsRef>& reviews)
{
    mListReviews->removeAll();
    for (const DBReviewsRef& review : reviews)
        mListReviews->rows()->addRow({review->source()}, objectVariant(review));
    mListReviews->clearSelection();
    // Called directly, so the fields and the remove segment match the new rows without relying on
    // the list's handlers.
    pp_selectionChanged();
}

// Each place that changes one of these three flags calls this afterwards; p_save tests the same
// three again.
void BookReviewsEditorView::pp_updateSaveButton()
{
    mBtnSave->setEnabled(mSavable && !mLoading && !mSaving);
}

void BookReviewsEditorView::pp_selectionChanged()
{
    const qint64 row = mListReviews->activeItemIndex();
    const DBReviewsRef review = row >= 0 ? variantObject<DBReviews>(mListReviews->rows()->rowTag(int(row))) : nullptr;
    // Refilling for the same record would throw the text cursor back to the start and lose the
    // undo history. When no row is active the review is null and the fields are emptied.
    if (review != mCurReview)
        p_editReview(review);
    mBtnReviews->setSegmentEnabled(1, row >= 0);
}

void BookReviewsEditorView::p_editReview(const DBReviewsRef& review)
{
    // Rule 1: filling the fields is no edit.
    mShowing = true;
    // This is already the new record while the fields are being filled. Without mShowing,
    // setPlainText below would write into a review nobody has edited.
    mCurReview = review;
    // The raw column value and the displayed source can differ, as with the marker. Both are kept
    // so the source field's handler can turn one back into the other.
    mStoredSource = review ? review->valueForKey(DBReviews::kColumnSource).toString() : QString();
    mShownSource = review ? review->source() : QString();
    mTextSource->setText(mShownSource);
    mTextContent->setPlainText(review ? review->content() : QString());
    const QString stored = review ? review->valueForKey(DBReviews::kColumnPubDate).toString() : QString();
    // Only the day part is used: "2021-03-04 10:15:00" shows 2021-03-04. An empty or partial value
    // such as "2021-03" gives an invalid date and so an empty field.
    const QDate date = QDate::fromString(stored.left(10), Qt::ISODate);
    mTextPubDate->setText(date.isValid() ? date.toString(Qt::ISODate) : QString());
    mShowing = false;
}

void BookReviewsEditorView::p_addReview()
{
    auto review = std::make_shared<DBReviews>();      // the person's own
    review->setCreationDate(QDate::currentDate());
    const int row = mListReviews->rows()->addRow({review->source()}, objectVariant(review));
    // Several rows can be selected at once. Clearing first leaves the new row selected alone, so a
    // remove right after it takes no other review along.
    mListReviews->clearSelection();
    mListReviews->setSelected(row, true);
    mListReviews->scrollTo(mListReviews->model()->index(row, 0));
    pp_selectionChanged();
    mTextContent->setFocus();
}

// Only rows go here. A stored review is removed at Save, when the list handed over no longer
// contains it.
void BookReviewsEditorView::p_remove()
{
    ZNTGUIUtilities::listboxRemoveSelection(mListReviews);
    pp_selectionChanged();
}

void BookReviewsEditorView::p_save()
{
    if (mSaving || mLoading || !mSavable)
        return;
    const QList<DBReviewsRef> reviews = listedReviews();
    if (const auto imported = variantObject<DBResourceForImport>(mSource)) {
        imported->setReviews(reviews);               // in memory: the import pane stores its items
        p_close();
        return;
    }
    const ItemFacts facts = factsOf(mSource);
    if (!facts.library || !mWriter)
        return;
    // Set before the write starts, so a second Save returns early until p_saved clears it.
    mSaving = true;
    pp_updateSaveButton();
    // The worker writes copies; the ids the new ones get come back here.
    const QList<DBReviewsRef> copies = copiesOf(reviews);
    // Shared by both callbacks: the worker fills it, and the event loop reads it once the result
    // has come.
    auto ids = std::make_shared<QList<qint64>>();
    mWriter->start(
        this,
        [copies, ids, id = facts.id, isCollection = facts.isCollection](AppDatabase& db) {
            // Stays false when the item is no longer in the library, so p_saved then reports a
            // failure instead of closing the panel.
            bool written = false;
            if (isCollection) {
                if (const AppBookCollectionRef collection = LibraryCollections(db).collectionByID(id)) {
                    collection->setAvailableReviews(copies);
                    written = LibraryCollections(db).updateCollectionReviews(collection, true);
                }
            } else if (const AppBookRef book = db.bookByID(id)) {
                book->setAvailableReviews(copies);
                // The book's folder says what the library holds, as after the book form's save.
                written = storeBooksThenFiles(db, {book}, [&] { return LibraryReviews(db).updateBookReviews(book, true); });
            }
            // Ids are taken in the order of the copies, which is the row order, so p_saved can
            // match them by position.
            for (const DBReviewsRef& copy : copies)
                ids->append(copy->id());
            return written;
        },
        [this, reviews, ids](bool ok, AppLibraryStatus::Code code) { p_saved(ok, code, reviews, *ids); });
}

void BookReviewsEditorView::p_saved(bool ok, AppLibraryStatus::Code code, const QList<DBReviewsRef>& saved, const QList<qint64>& ids)
{
    // Cleared on failure too, so Save comes on again and the person can retry with the edits still
    // in place.
    mSaving = false;
    pp_updateSaveButton();
    if (!ok) {
        // Rule 3: the person reads why, and the edits stay.
        reportError(AppLibraryStatus::report(code, localizedText(QStringLiteral("The reviews could not be saved")),
                                             QStringLiteral("BookReviewsEditorView")));
        return;
    }
    // Example: stored review 12 and a new one come back as ids 12 and 57. The first keeps its id
    // and the second becomes 57; without this the item would hold a record that does not name its
    // stored row.
    for (qsizetype i = 0; i < saved.size() && i < ids.size(); ++i)
        saved.at(i)->setId(ids.at(i));
    // The item takes the panel's own records, not further copies, as the panel closes right after.
    // Import items do not get here: p_save has already dealt with them.
    if (const auto book = variantObject<AppBook>(mSource))
        book->setAvailableReviews(saved);
    else if (const auto collection = variantObject<AppBookCollection>(mSource))
        collection->setAvailableReviews(saved);
    p_close();
}

// p_save returns straight after this call and p_saved ends with it, so neither uses the panel once
// it is closing.
void BookReviewsEditorView::p_close()
{
    closeAndDelete();
}

void BookReviewsEditorView::paintEvent(QPaintEvent* event)
{
    // The base paints first, so the strip lies over the background.
    DetachedPanel::paintEvent(event);
    // The dark strip behind the buttons, 5 points below them.
    QPainter painter(this);
    const QRect save = mBtnSave->geometry();
    const QRect close = mBtnClose->geometry();
    // QRect::right() is the last column inside, hence the + 1. With the buttons as first placed,
    // Close ends at 433, so the strip is 434 - 226 = 208 wide and 20 + 5 = 25 high. Taken from the
    // buttons' geometry, it follows them when they move.
    painter.fillRect(QRect(save.left(), save.top(), close.right() + 1 - save.left(), save.height() + 5), kStripColour);
}
