#pragma once
// InsertIdentifiersView: the panel in which the person lists identifiers of
// one kind (ISBNs, say), one a line, for the library window to look up on
// the web. The window embeds it in a sheet over itself ("addbookISBN").
//
// The kind: the constructor's names it (ISBN "ISBN", GoogleBooksID "Google
// ID", ITunesID "iTunes ID", DOI "DOI", any other value "n/a"); the combo box offers the
// application's identifier kinds that name an ISBN, an iTunes, DOI, Google
// or Amazon identifier, and selects the first whose name holds the code's
// label, else the first that holds the label's first word ("Google ID"
// finds "Google Books ID"), letter case ignored, else its first row. From
// then on the kind is the combo box's text, chosen or typed.
//
// "Search On Web" is enabled, and the default button, exactly while the
// list holds any text; otherwise "Close" is the default. A search posts
// "searcBooksByIDs" with the library's AppDatabase as sender and one Pair
// (kind, line) per line that is not blank, in order, each line as typed
// (spaces around it stay); the sheet stays open with its text (the window
// closes it once books are found). No line, or no kind: the sheet closes
// and nothing is posted. "Close" closes it and posts nothing.
// Closing closes the sheet that holds the panel, else the panel itself.
//
// 490 x 594; the controls as placed below, focus order IdentifiersList,
// BtnSave, BtnClose, ComboIdentifierType. Event-loop thread only.

#include "base/IdentifierKind.h"
#include "library/AppDatabaseRef.h"
#include "core/Pair.h"
#include "platform/gui/ZNTContainerControl.h"

#include <QList>

class Pair;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SpellCheckHighlighter;

class InsertIdentifiersView : public ZNTContainerControl {
    Q_OBJECT
public:
    static constexpr QSize kSize{490, 594};

    InsertIdentifiersView(IdentifierKind kind, const AppDatabaseRef& library, QWidget* parent = nullptr);

    QLabel* LabelInfo() const { return mLabelInfo; }
    QComboBox* ComboIdentifierType() const { return mComboIdentifierType; }
    QPlainTextEdit* IdentifiersList() const { return mIdentifiersList; }
    QPushButton* BtnSave() const { return mBtnSave; }
    QPushButton* BtnClose() const { return mBtnClose; }
    SpellCheckHighlighter* spelling() const { return mSpelling; }
    QString idLabel() const { return mIDLabel; }

    // The label of a kind (the table above).
    static QString labelOfKind(IdentifierKind kind);
    // The pairs a search of text sends for kind.
    static QList<Pair> identifierPairs(const QString& kind, const QString& text);

    void p_search();
    void p_close();

private:
    void pp_textChanged();

    QString mIDLabel;
    const AppDatabaseRef mmTargetDB;
    QLabel* mLabelInfo = nullptr;
    QComboBox* mComboIdentifierType = nullptr;
    QPlainTextEdit* mIdentifiersList = nullptr;
    QPushButton* mBtnSave = nullptr;
    QPushButton* mBtnClose = nullptr;
    SpellCheckHighlighter* mSpelling = nullptr;
};
