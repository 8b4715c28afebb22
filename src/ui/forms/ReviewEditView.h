#pragma once
// ReviewEditView: the popover editor of one review record (DBReviews), which
// the book form and the import pane open on a new record. It fills its
// fields from the record without writing to it: the text, the source (the
// user's own marker "myreview" reads as the localised "My Review") and the
// date (a record without one reads as today's). On commit it writes into
// that same record and posts "reviewchanged" with it:
//   content  the text area's plain text;
//   source   the field's text, except that the user's own review whose source
//            field still reads as shown (letter case ignored) keeps its
//            marker, so that "My Review" is never stored in its place;
//   date     the date field's date (parts it lacks are today's, the day kept
//            within its month); an empty or unreadable field keeps the
//            record's date, and a new record has none to keep, so it gets
//            the day it shows, today's.
// The commit posts whatever changed or not; the close button writes and
// posts nothing. Without a record the fields are empty and off, and so is
// the commit button.
//
// 574 x 236; the controls as placed below; focus order TextPubDate,
// TextSource, TextContent, then the frame's buttons (PopoverFieldEditor).
// Event-loop thread only.

#include "database/records/DBReviews.h"
#include "ui/forms/PopoverFieldEditor.h"

class QLabel;
class QLineEdit;
class QTextEdit;
class SQLDateInputField;
class SpellCheckHighlighter;

namespace ZNTEBookLib {
class PublicationDate;
}

class ReviewEditView : public PopoverFieldEditor {
    Q_OBJECT
public:
    static const Frame kFrame;

    explicit ReviewEditView(const DBReviewsRef& review, QWidget* parent = nullptr);

    QLabel* LabelReview() const { return mLabelReview; }
    QLabel* LabelSource() const { return mLabelSource; }
    QLabel* LabelPublished() const { return mLabelPublished; }
    QTextEdit* TextContent() const { return mTextContent; }
    QLineEdit* TextSource() const { return mTextSource; }
    SQLDateInputField* TextPubDate() const { return mTextPubDate; }
    SpellCheckHighlighter* spelling() const { return mSpelling; }
    DBReviewsRef data() const { return mData; }

    // The day a date field's date stands for: the parts it lacks are
    // today's, the day brought within its month.
    static QDate dayOf(const ZNTEBookLib::PublicationDate& date, const QDate& today);

protected:
    bool onCommit() override;

private:
    void p_reviewChanged();

    const DBReviewsRef mData;
    QString mShownSource;                            // what the source field was filled with
    QLabel* mLabelReview = nullptr;
    QLabel* mLabelSource = nullptr;
    QLabel* mLabelPublished = nullptr;
    QTextEdit* mTextContent = nullptr;
    QLineEdit* mTextSource = nullptr;
    SQLDateInputField* mTextPubDate = nullptr;
    SpellCheckHighlighter* mSpelling = nullptr;
};
