/*
 * Copies one review record into the editor's fields and, on commit, writes the fields back to that
 * same record before posting the change. The constructor fills the fields once, as its last step,
 * and remembers the source text it showed. onCommit compares the field with that text to tell an
 * untouched source from an edited one.
 */
#include "ui/forms/ReviewEditView.h"

#include "core/Variant.h"
#include "ui/controls/SQLDateInputField.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/SpellCheckHighlighter.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

const PopoverFieldEditor::Frame ReviewEditView::kFrame{QSize(574, 236), 509, 538, 3, false};

ReviewEditView::ReviewEditView(const DBReviewsRef& review, QWidget* parent)
    : PopoverFieldEditor(kFrame, parent)
    , mData(review)
{
    using L = ZNTControlLocks;
    // Made in the keyboard's order: the date, the source, the text.
    mTextPubDate = new SQLDateInputField(this);
    mTextPubDate->setFont(smallSystemFont());
    place(mTextPubDate, QRect(387, 211, 185, 20), L::right | L::bottom);
    mTextSource = new QLineEdit(this);
    mTextSource->setFont(smallSystemFont());
    place(mTextSource, QRect(5, 211, 370, 20), L::left | L::right | L::bottom);
    mTextContent = new QTextEdit(this);
    mTextContent->setAcceptRichText(true);
    mTextContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTextContent->setTabChangesFocus(true);
    place(mTextContent, QRect(5, 37, 566, 140), L::left | L::top | L::right | L::bottom);
    mSpelling = new SpellCheckHighlighter(mTextContent);
    mLabelReview = newCaption(localized(QStringLiteral("Review")), this);
    place(mLabelReview, QRect(6, 13, 174, 16), L::left | L::top);
    mLabelSource = newCaption(localized(QStringLiteral("Source")), this);
    place(mLabelSource, QRect(5, 188, 174, 16), L::left | L::bottom);
    mLabelPublished = newCaption(localized(QStringLiteral("Published (YYYY-MM-DD)")), this);
    place(mLabelPublished, QRect(387, 188, 184, 16), L::right | L::bottom);
    addFrameButtons();
    // Comes after addFrameButtons because it also switches the commit button on or off.
    p_reviewChanged();
}

void ReviewEditView::p_reviewChanged()
{
    // Reads only: a record that is merely shown is left exactly as it was.
    const bool editable = mData != nullptr;
    mTextContent->setPlainText(editable ? mData->content() : QString());
    mShownSource = editable ? mData->source() : QString();
    mTextSource->setText(mShownSource);
    mTextPubDate->setText(editable ? mData->creationDate().date().toString(Qt::ISODate) : QString());
    for (QWidget* field : {static_cast<QWidget*>(mTextContent), static_cast<QWidget*>(mTextSource),
                           static_cast<QWidget*>(mTextPubDate), static_cast<QWidget*>(SBtnCommit())})
        field->setEnabled(editable);
}

// Only missing parts are filled in. With today 31 March, February 2023 without a day gives min(31,
// 28), so 2023-02-28. With today 15 June, 2020 alone gives 2020-06-15.
QDate ReviewEditView::dayOf(const ZNTEBookLib::PublicationDate& date, const QDate& today)
{
    const int month = date.month() > 0 ? date.month() : today.month();
    const QDate first(date.year(), month, 1);
    const int day = date.day() > 0 ? date.day() : std::min(today.day(), first.daysInMonth());
    return QDate(date.year(), month, day);
}

bool ReviewEditView::onCommit()
{
    // Without a record the commit still reports success, but writes and posts nothing.
    if (!mData)
        return true;
    mData->setContent(mTextContent->toPlainText());
    const QString source = mTextSource->text();
    // Both conditions must hold: a review that is not the user's own has its source written even
    // when the text is unchanged.
    const bool shownAsOwn = mData->isOwnReview() && source.compare(mShownSource, Qt::CaseInsensitive) == 0;
    if (!shownAsOwn)
        mData->setSource(source);
    // Without a date from the field, setCreationDate is not called.
    if (const auto date = mTextPubDate->currentDate())
        mData->setCreationDate(dayOf(*date, QDate::currentDate()));
    // Posted after the setters, so listeners receive the record with its new values.
    post(QStringLiteral("reviewchanged"), objectVariant(mData));
    return true;
}
