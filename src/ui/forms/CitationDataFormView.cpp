/*
 * Turns citation text into a set of line edits and, on commit, back into text. The constructor
 * parses the text into mRead, creates the controls and calls pp_fill(), which records in mFields
 * each edit, its dictionary key and the text it showed. onCommit() compares the edits with those
 * recorded texts and overwrites only the changed keys in a clone of mRead. The two page edits
 * share one key, so they carry an empty key in mFields and are joined separately.
 */
#include "ui/forms/CitationDataFormView.h"

#include "ebook/record/BookCitationData.h"

#include <QLabel>
#include <QLineEdit>
#include <limits>

namespace {

const QString kPageRange = QStringLiteral("pgrng");

} // namespace

// Static, since the base class takes the frame before any member of this form exists. Only the
// height depends on the mode.
PopoverFieldEditor::Frame CitationDataFormView::frameFor(bool conference)
{
    return {QSize(kWidth, conference ? kConferenceHeight : kJournalHeight), 441, 470, 8, false};
}

CitationDataFormView::CitationDataFormView(const QString& citationData, bool conference, QWidget* parent)
    : PopoverFieldEditor(frameFor(conference), parent)
    , mConference(conference)
    , mRead(ZNTEBookLib::bookCitationDataToDictionary(citationData))
{
    using L = ZNTControlLocks;
    // Made in the keyboard's order: the ISSN, the frame's buttons, then the rest.
    mTextISSN = pp_field(QRect(11, 122, 196, 22), L::left | L::top);
    // Qt chains widgets for the Tab key as they are created, so moving this call would move the
    // buttons in the tab order.
    addFrameButtons();
    mTextIssue = pp_field(QRect(219, 122, 101, 22), L::left | L::top);
    mTextIssueType = pp_field(QRect(332, 122, 164, 22), L::left | L::top | L::right);
    mTextJournalID = pp_field(QRect(11, 181, 196, 22), L::left | L::top);
    mTextPageStart = pp_field(QRect(219, 181, 101, 22), L::left | L::top);
    mTextPageEnd = pp_field(QRect(332, 181, 101, 22), L::left | L::top);
    mTextJournal = pp_field(QRect(11, 66, 371, 22), L::left | L::top | L::right);
    mTextVolume = pp_field(QRect(394, 66, 102, 22), L::top | L::right);
    mTextConfLocation = pp_field(QRect(11, 239, 309, 22), L::left | L::top);
    mTextConfDate = pp_field(QRect(332, 239, 164, 22), L::left | L::top);

    pp_caption(1, "ISSN", QRect(11, 100, 38, 20), L::left | L::top);
    pp_caption(2, "No.", QRect(219, 100, 50, 20), L::left | L::top);
    pp_caption(3, "Issue Type", QRect(332, 100, 71, 20), L::left | L::top);
    pp_caption(4, "Journal ID", QRect(11, 156, 57, 20), L::left | L::top);
    pp_caption(5, "From Page", QRect(219, 156, 57, 20), L::left | L::top);
    pp_caption(6, "To Page", QRect(332, 156, 57, 20), L::left | L::top);
    pp_caption(7, "Journal", QRect(11, 42, 118, 20), L::left | L::top);
    pp_caption(8, "Vol.", QRect(394, 42, 88, 20), L::left | L::top);
    // In journal mode these two lie below the form's lower edge, unseen.
    pp_caption(9, "Location of Conference", QRect(11, 215, 302, 20), L::left | L::top);
    pp_caption(10, "Date of Conference", QRect(332, 215, 164, 20), L::left | L::top);

    // Both conference edits exist in either mode, so their accessors do not return null in journal
    // mode. Hiding them also keeps the Tab key from reaching them.
    mTextConfLocation->setVisible(mConference);
    mTextConfDate->setVisible(mConference);
    // Must follow the creation of the edits, because pp_fill() copies their pointers into mFields.
    pp_fill();
}

QLineEdit* CitationDataFormView::pp_field(const QRect& bounds, ZNTControlLocks::Locks edges)
{
    auto* field = new QLineEdit(this);
    field->setFont(smallSystemFont());
    // QLineEdit's default limit is 32767 characters, and setText() would cut a longer value to it.
    field->setMaxLength(std::numeric_limits<int>::max());   // free text of any length
    place(field, bounds, edges);
    return field;
}

// The number counts from 1 and indexes mCaptions unchecked, so callers must stay within 1 to 10.
void CitationDataFormView::pp_caption(int number, const char* text, const QRect& bounds, ZNTControlLocks::Locks edges)
{
    // Fixed texts: this form's captions are not looked up in the tables.
    QLabel* label = newCaption(QString::fromUtf8(text), this);
    label->setObjectName(QStringLiteral("Label%1").arg(number));
    place(label, bounds, edges);
    mCaptions[number - 1] = label;
}

QLabel* CitationDataFormView::caption(int number) const
{
    return number >= 1 && number <= 10 ? mCaptions[number - 1] : nullptr;
}

void CitationDataFormView::pp_fill()
{
    const auto value = [this](const QString& key) { return mRead.value(key).toString(); };
    // A range of "12" leaves the last page empty, as value(1) is past the end of the list.
    // "10-12-14" shows 10 and 12; the 14 survives a commit only while both page edits are
    // unchanged.
    const QStringList pages = value(kPageRange).split(u'-');
    mFields = {
        {mTextJournal, QStringLiteral("jrnlName"), value(QStringLiteral("jrnlName"))},
        {mTextVolume, QStringLiteral("volume"), value(QStringLiteral("volume"))},
        {mTextIssue, QStringLiteral("issue"), value(QStringLiteral("issue"))},
        {mTextIssueType, QStringLiteral("issuetype"), value(QStringLiteral("issuetype"))},
        {mTextJournalID, QStringLiteral("jrnlID"), value(QStringLiteral("jrnlID"))},
        {mTextISSN, QStringLiteral("issn"), value(QStringLiteral("issn"))},
        {mTextPageStart, QString(), pages.value(0)},
        {mTextPageEnd, QString(), pages.value(1)},
    };
    // Journal mode leaves the conference keys as they were read.
    if (mConference)
        mFields += {{mTextConfLocation, QStringLiteral("confloc"), value(QStringLiteral("confloc"))},
                    {mTextConfDate, QStringLiteral("confdate"), value(QStringLiteral("confdate"))}};
    for (Field& field : mFields) {
        field.edit->setText(field.shown);
        // What the field holds may differ from the value (a line break):
        // "unchanged" is measured against the field's own text.
        field.shown = field.edit->text();
    }
}

bool CitationDataFormView::pp_changed(const Field& field) const
{
    // Case-sensitive and untrimmed, so a changed letter case or an added blank counts as an edit.
    return field.edit->text().compare(field.shown, Qt::CaseSensitive) != 0;
}

bool CitationDataFormView::onCommit()
{
    // Edits go into a clone, so mRead stays the base for every commit.
    Dictionary fields = mRead.clone();
    bool pagesChanged = false;
    for (const Field& field : std::as_const(mFields)) {
        if (!pp_changed(field))
            continue;
        if (field.key.isEmpty())
            pagesChanged = true;
        else
            fields.setValue(field.key, field.edit->text());
    }
    if (pagesChanged) {
        // Both page edits are read even when only one changed: "12" with 15 typed as last page
        // becomes "12-15".
        const QString first = mTextPageStart->text();
        const QString last = mTextPageEnd->text();
        if (first.isEmpty() && last.isEmpty())
            fields.remove(kPageRange);
        else
            fields.setValue(kPageRange, QString(first + u'-' + last));
    }
    // Posted on every commit, with or without changes; without any, the text is written from an
    // unaltered clone.
    post(QStringLiteral("bookcitationchanged"), ZNTEBookLib::bookCitationDictionaryToData(fields));
    return true;
}
