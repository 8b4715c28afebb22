#pragma once
// NoteEditView: the popover editor of one new note (the book and collection
// forms open it from their note lists with an empty note). On commit it posts
// "notechanged" with the note's plain text, exactly as typed (not trimmed,
// blanks allowed), unless that text equals the note handed in, compared
// exactly (a change of letter case is a change). A note handed in that opens
// with "{\rtf" is shown as formatted RTF, any other as plain text; an RTF
// note's plain text differs from the note, so it posts even unchanged.
//
// 256 x 195; TextData, a formatted text area with spell checking, at
// (7, 37) 242 x 159, kept to all four edges; Tab moves the focus. A press
// within the editor is taken (Event_MouseDown). The frame: PopoverFieldEditor.
// Event-loop thread only.

#include "ui/forms/PopoverFieldEditor.h"

class QTextEdit;
class SpellCheckHighlighter;

class NoteEditView : public PopoverFieldEditor {
    Q_OBJECT
public:
    static const Frame kFrame;

    explicit NoteEditView(const QString& note, QWidget* parent = nullptr);

    QTextEdit* TextData() const { return mTextData; }
    SpellCheckHighlighter* spelling() const { return mSpelling; }
    QString data() const { return mData; }

protected:
    bool onCommit() override;

private:
    const QString mData;
    QTextEdit* mTextData = nullptr;
    SpellCheckHighlighter* mSpelling = nullptr;
};
