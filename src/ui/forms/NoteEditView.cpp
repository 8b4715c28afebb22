/*
 * Edits one note in a text area and posts its plain text when it differs from the note handed in.
 * The constructor chooses between RTF and plain loading; onCommit compares and then lets the
 * editor close either way.
 */
#include "ui/forms/NoteEditView.h"

#include "core/gui/ZNTTextData.h"
#include "ui/controls/SpellCheckHighlighter.h"

#include <QTextEdit>

const PopoverFieldEditor::Frame NoteEditView::kFrame{QSize(256, 195), 187, 216, 3, true};

NoteEditView::NoteEditView(const QString& note, QWidget* parent)
    : PopoverFieldEditor(kFrame, parent)
    , mData(note)
{
    using L = ZNTControlLocks;
    mTextData = new QTextEdit(this);
    // Pasted formatting shows in the field but is dropped at commit, which reads plain text.
    mTextData->setAcceptRichText(true);
    mTextData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTextData->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mTextData->setTabChangesFocus(true);
    place(mTextData, QRect(7, 37, 242, 159), L::left | L::top | L::right | L::bottom);
    mSpelling = new SpellCheckHighlighter(mTextData);
    addFrameButtons();

    // Only "{\rtf" opens an RTF note: a plain note may begin with "{".
    const ZNTTextData value(note);
    if (value.isRTF())
        value.addToTextDocument(mTextData->document(), true, false);
    else
        mTextData->setPlainText(note);
}

bool NoteEditView::onCommit()
{
    // Line ends come back as "\n", so a note handed in as "a\r\nb" counts as changed even when
    // untouched.
    const QString text = mTextData->toPlainText();
    if (text.compare(mData, Qt::CaseSensitive) != 0)   // exact: a case-only fix is a change
        post(QStringLiteral("notechanged"), text);
    return true;
}
