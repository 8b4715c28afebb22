/*
 * Edits one identifier as two controls, a combo box for the kind and a line edit for the value.
 * The constructor fills both from the text handed in; onCommit joins them again and posts the
 * result when it differs from that text, which is kept unchanged in mData for the comparison.
 */
#include "ui/forms/IdentifierEditView.h"

#include "base/AppLists.h"
#include "ui/shared/AppShell.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>

const PopoverFieldEditor::Frame IdentifierEditView::kFrame{QSize(446, 55), 383, 412, 3, false};

// Without a shell or its lists the result is an empty list, so callers can loop over it unchecked.
QStringList IdentifierEditView::identifierKinds()
{
    const AppShell* shell = AppShell::instance();
    const AppLists* lists = shell ? shell->lists() : nullptr;
    return lists ? lists->bookIdentifiers() : QStringList();
}

IdentifierEditView::IdentifierEditView(const QString& identifier, QWidget* parent)
    : PopoverFieldEditor(kFrame, parent)
    , mData(identifier)
{
    using L = ZNTControlLocks;
    mComboIdentifierType = new QComboBox(this);
    mComboIdentifierType->setEditable(true);
    mComboIdentifierType->setInsertPolicy(QComboBox::NoInsert);
    mComboIdentifierType->setFont(smallSystemFont());
    // A combo box has a completer only while it is editable, so setEditable(true) must come before
    // this line.
    mComboIdentifierType->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    mComboIdentifierType->completer()->setCompletionMode(QCompleter::InlineCompletion);
    place(mComboIdentifierType, QRect(4, 33, 119, 20), L::left | L::bottom);

    mTextIdentifierValue = new QLineEdit(this);
    mTextIdentifierValue->setFont(smallSystemFont());
    place(mTextIdentifierValue, QRect(130, 31, 315, 22), L::left | L::right | L::bottom);
    addFrameButtons();

    // The kinds are rows only: the text shown stays the one handed in.
    for (const QString& kind : identifierKinds())
        if (mComboIdentifierType->findText(kind, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            mComboIdentifierType->addItem(kind);
    // Adding the first row to an empty combo box selects it, so the selection is cleared before
    // the kind's own text goes in.
    mComboIdentifierType->setCurrentIndex(-1);
    const qsizetype colon = identifier.indexOf(QLatin1Char(':'));
    mComboIdentifierType->setEditText(colon < 0 ? QString() : identifier.left(colon));
    mTextIdentifierValue->setText(colon < 0 ? identifier : identifier.mid(colon + 1));
}

bool IdentifierEditView::onCommit()
{
    // Trimming serves the blank test alone; the value is posted with its spaces.
    const QString value = mTextIdentifierValue->text();
    if (value.trimmed().isEmpty())
        return true;                                 // ":" alone is no identifier
    const QString composed = mComboIdentifierType->currentText() + QLatin1Char(':') + value;
    if (composed.compare(mData, Qt::CaseInsensitive) != 0)
        post(QStringLiteral("bookidchanged"), composed);
    return true;
}
