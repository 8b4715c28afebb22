#pragma once
// CitationDataFormView: the popover form in which a record's citation data
// is edited (journal, volume, issue, issue type, journal identifier, ISSN,
// page range and, for conference records, the place and date of the
// conference). The book form and the import pane open it beside their
// options button with the record's citation-data text ("citdata" XML,
// ebook/record/BookCitationData.h) and whether the record is a conference
// record. It never writes a record: on commit it posts
// "bookcitationchanged" with the new text (the form as sender, its
// nsPopoverRef still set, so that the host knows its own form); the close
// button posts nothing.
//
// Filling: the text read into a dictionary by bookCitationDataToDictionary
// (which shows several ISSNs joined by ";"); each field shows its key's
// value; "pgrng" fills the first page with the part before the first "-"
// (all of it without one) and the last page with the part after it, up to
// any further "-". A text that is not citation data opens empty.
//
// Commit:
//  1. The new dictionary starts from the one read: keys the form does not
//     show, and the conference keys of a form in journal mode, stay.
//  2. A field left as it was filled leaves its key as read, so committing
//     unchanged gives a text that reads back to the same dictionary (a
//     "pgrng" of "12" or "10-12-14" included). A changed field sets its
//     key to its text as typed (not trimmed; empty: the key is written no
//     more).
//  3. A changed page field rewrites "pgrng" as first page, "-", last page
//     ("12-", "-30"); both emptied, it goes.
// Free text throughout: nothing is validated.
//
// 516 wide; 213 high in journal mode (the conference fields hidden),
// 271 in conference mode. Tab order: TextISSN, the close and commit
// buttons, TextIssue, TextIssueType, TextJournalID, the two page fields,
// TextJournal, TextVolume, then the conference fields. The frame:
// PopoverFieldEditor. Event-loop thread only.

#include "core/Dictionary.h"
#include "ui/forms/PopoverFieldEditor.h"

class QLabel;
class QLineEdit;

class CitationDataFormView : public PopoverFieldEditor {
    Q_OBJECT
public:
    static constexpr int kWidth = 516;
    static constexpr int kJournalHeight = 213;
    static constexpr int kConferenceHeight = 271;
    // The frame of each mode: its size and the buttons' places.
    static Frame frameFor(bool conference);

    CitationDataFormView(const QString& citationData, bool conference, QWidget* parent = nullptr);

    bool isConference() const { return mConference; }

    QLineEdit* TextJournal() const { return mTextJournal; }
    QLineEdit* TextVolume() const { return mTextVolume; }
    QLineEdit* TextISSN() const { return mTextISSN; }
    QLineEdit* TextIssue() const { return mTextIssue; }
    QLineEdit* TextIssueType() const { return mTextIssueType; }
    QLineEdit* TextJournalID() const { return mTextJournalID; }
    QLineEdit* TextPageStart() const { return mTextPageStart; }
    QLineEdit* TextPageEnd() const { return mTextPageEnd; }
    QLineEdit* TextConfLocation() const { return mTextConfLocation; }
    QLineEdit* TextConfDate() const { return mTextConfDate; }
    // The captions, in the design's numbering (1 to 10).
    QLabel* caption(int number) const;

protected:
    bool onCommit() override;

private:
    struct Field {
        QLineEdit* edit;
        QString key;                                 // empty: a page field
        QString shown;                               // the text it was filled with
    };
    QLineEdit* pp_field(const QRect& bounds, ZNTControlLocks::Locks edges);
    void pp_caption(int number, const char* text, const QRect& bounds, ZNTControlLocks::Locks edges);
    void pp_fill();
    bool pp_changed(const Field& field) const;

    const bool mConference;
    const Dictionary mRead;                          // the citation data as handed in
    QList<Field> mFields;
    QLabel* mCaptions[10] = {};
    QLineEdit* mTextJournal = nullptr;
    QLineEdit* mTextVolume = nullptr;
    QLineEdit* mTextISSN = nullptr;
    QLineEdit* mTextIssue = nullptr;
    QLineEdit* mTextIssueType = nullptr;
    QLineEdit* mTextJournalID = nullptr;
    QLineEdit* mTextPageStart = nullptr;
    QLineEdit* mTextPageEnd = nullptr;
    QLineEdit* mTextConfLocation = nullptr;
    QLineEdit* mTextConfDate = nullptr;
};
