#pragma once
// BookReviewsEditorView: the floating panel that edits all reviews of one
// item at once: a library book (AppBook), a collection (AppBookCollection)
// or an import item (DBResourceForImport). The window that shows it sets
// the QObject property "source" to the item; the panel lists the item's
// reviews by source, edits the selected one's text, source and date, adds
// and removes reviews, and Save hands the list back to the item.
//
// The panel works on copies: nothing the person does touches the item's
// own records until Save, and Close drops every edit.
//  1. Showing a review writes nothing into it. An undated review shows an
//     empty date; the person's own review shows its marker "myreview" as
//     the localised "My Review", and a source left reading as shown keeps
//     the marker. A new review is the person's own, dated today.
//  2. A book or collection of a library is read again on a reader of that
//     library (its reviews as stored); the list fills when they come. An
//     item of no library is browsed from its own list, and Save stays off.
//  3. Save: an import item takes the list in memory (nothing is written).
//     A book or collection: one transaction on a writer of its library with
//     copies of the records (removed reviews and their links go, changed
//     ones are updated, unchanged ones are not written, new ones are
//     inserted and linked once), then a book's folder files rewritten as
//     the book form's save writes them (reviews.plist, removed when no
//     review is left: SavedBookFiles); the new ids come back on the event loop,
//     the item takes the list and the panel closes. A failure is reported
//     (the error-report service) and the panel stays open with the edits.
//  4. Setting "source" again, as a second request does, reloads from the
//     new item and drops the edits.
//  5. Every close posts "windclosed" once, the panel as sender, no data.
//
// 660 x 534, drawn over the picture "tabletlikebackground" with a dark strip
// (23, 23, 23) behind the two buttons; the person drags it by its body.
// Event-loop thread only; Qt owns it through its parent.

#include "database/records/DBReviews.h"
#include "library/AppLibraryStatus.h"
#include "ui/forms/DetachedPanel.h"

#include <QVariant>
#include <memory>

class AppLibraryReaders;
class AppLibraryWriter;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class SQLDateInputField;
class SegmentedControl;
class SpellCheckHighlighter;
class ZNTCoreList;

class BookReviewsEditorView : public DetachedPanel {
    Q_OBJECT
    Q_PROPERTY(QVariant source READ source WRITE setSource)
public:
    static constexpr QSize kSize{660, 534};
    static const QColor kStripColour;               // (23, 23, 23)

    explicit BookReviewsEditorView(QWidget* parent = nullptr);
    ~BookReviewsEditorView() override;

    QVariant source() const { return mSource; }
    // None, an AppBook, an AppBookCollection or a DBResourceForImport; any
    // other value is ignored.
    void setSource(const QVariant& source);

    QPushButton* BtnSave() const { return mBtnSave; }
    QPushButton* BtnClose() const { return mBtnClose; }
    ZNTCoreList* ListReviews() const { return mListReviews; }
    QLabel* LabelPublished() const { return mLabelPublished; }
    QTextEdit* TextContent() const { return mTextContent; }
    SQLDateInputField* TextPubDate() const { return mTextPubDate; }
    QLineEdit* TextSource() const { return mTextSource; }
    QLabel* LabelSource() const { return mLabelSource; }
    QLabel* LabelReview() const { return mLabelReview; }
    SegmentedControl* BtnReviews() const { return mBtnReviews; }

    // The panel's records, in row order.
    QList<DBReviewsRef> listedReviews() const;
    DBReviewsRef currentReview() const { return mCurReview; }
    bool isLoading() const { return mLoading; }
    bool isSaving() const { return mSaving; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void p_sourceChanged();
    void p_fillList(const QList<DBReviewsRef>& reviews);
    void p_editReview(const DBReviewsRef& review);
    void p_addReview();
    void p_remove();
    void p_save();
    void p_saved(bool ok, AppLibraryStatus::Code code, const QList<DBReviewsRef>& saved, const QList<qint64>& ids);
    void p_close();
    void pp_selectionChanged();
    void pp_updateSaveButton();

    QVariant mSource;
    DBReviewsRef mCurReview;
    QString mShownSource;                            // what the source field was filled with
    QString mStoredSource;                           // the shown review's stored source then
    bool mShowing = false;                           // the fields are being filled: no edit
    bool mLoading = false;
    bool mSaving = false;
    bool mSavable = false;                           // a library's book or collection, or an import item
    quint64 mGeneration = 0;                         // of the last load; older answers are dropped
    std::shared_ptr<AppLibraryReaders> mReaders;
    std::shared_ptr<AppLibraryWriter> mWriter;

    QLabel* mLabelReview = nullptr;
    ZNTCoreList* mListReviews = nullptr;
    SegmentedControl* mBtnReviews = nullptr;
    QTextEdit* mTextContent = nullptr;
    QLabel* mLabelSource = nullptr;
    QLineEdit* mTextSource = nullptr;
    QLabel* mLabelPublished = nullptr;
    SQLDateInputField* mTextPubDate = nullptr;
    QPushButton* mBtnSave = nullptr;
    QPushButton* mBtnClose = nullptr;
    SpellCheckHighlighter* mSpelling = nullptr;
};
