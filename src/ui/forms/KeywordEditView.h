#pragma once
// KeywordEditView: the popover editor through which the book form adds
// keywords. It offers the keywords handed in (the library's and the form's)
// as the rows of its combo box, which completes from them; on commit it
// posts "keywordchanged" with what to add:
//   1. the typed text, trimmed, that equals an offered keyword (letter case
//      ignored): that keyword as one text, spelt as offered;
//   2. otherwise the text split at the first of "," ";" "|" it holds, in
//      that order of preference (never at "-": "e-book" is one keyword),
//      each part trimmed and empty parts dropped, as a list of texts; a text
//      without any of them is a list of one;
//   3. a blank text (or one of separators only) posts nothing.
// The receiver takes one text or a list.
//
// 446 x 55; ComboKeywords at (7, 33) 432 x 20, kept to the left, right and
// bottom edges, with the help tag "HelpKeywords". The frame:
// PopoverFieldEditor. Event-loop thread only.

#include "ui/forms/PopoverFieldEditor.h"

#include <QStringList>
#include <QVariant>

class QComboBox;

class KeywordEditView : public PopoverFieldEditor {
    Q_OBJECT
public:
    static const Frame kFrame;

    explicit KeywordEditView(const QStringList& offered, QWidget* parent = nullptr);

    QComboBox* ComboKeywords() const { return mComboKeywords; }
    const QStringList& data() const { return mData; }

    // What a commit of text posts, as above: one text, a list, or none.
    static QVariant keywordsToPost(const QString& text, const QStringList& offered);

protected:
    bool onCommit() override;

private:
    const QStringList mData;
    QComboBox* mComboKeywords = nullptr;
};
