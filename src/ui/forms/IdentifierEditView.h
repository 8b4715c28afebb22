#pragma once
// IdentifierEditView: the popover editor of one identifier of a book, its
// kind (chosen from the application's kinds, AppLists::bookIdentifiers, or
// typed) and its value. Identifiers travel as one text, the kind, ":" and
// the value ("ISBN:123").
//
// The text handed in (empty for a new identifier) is split at its first
// colon: the kind before it, the value after it, later colons and all
// ("urn:isbn:1" shows "urn" and "isbn:1", as the book reads its rows back);
// a text without a colon is all value. On commit it posts "bookidchanged"
// with the kind's text, ":" and the value's text, exactly as they stand,
// unless the value is blank or the text equals the one handed in (letter
// case ignored): then nothing is posted. Either way the editor closes.
//
// 446 x 55: ComboIdentifierType at (4, 33) 119 x 20 (left and bottom),
// TextIdentifierValue at (130, 31) 315 x 22 (left, right and bottom). The
// frame: PopoverFieldEditor. Event-loop thread only.

#include "ui/forms/PopoverFieldEditor.h"

class QComboBox;
class QLineEdit;

class IdentifierEditView : public PopoverFieldEditor {
    Q_OBJECT
public:
    static const Frame kFrame;

    explicit IdentifierEditView(const QString& identifier, QWidget* parent = nullptr);

    QComboBox* ComboIdentifierType() const { return mComboIdentifierType; }
    QLineEdit* TextIdentifierValue() const { return mTextIdentifierValue; }
    QString data() const { return mData; }

    // The identifier kinds the application offers (none before start-up).
    static QStringList identifierKinds();

protected:
    bool onCommit() override;

private:
    const QString mData;
    QComboBox* mComboIdentifierType = nullptr;
    QLineEdit* mTextIdentifierValue = nullptr;
};
