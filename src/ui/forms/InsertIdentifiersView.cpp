/*
 * Collects identifiers of one kind, one a line, and sends them to the application's notification
 * centre for a web search. The constructor turns the kind code into a label, uses it to choose a
 * combo box row, and from then on mIDLabel follows the combo box's text. Each edit of the list
 * goes through pp_textChanged, which sets the buttons; p_search builds its pairs from mIDLabel and
 * the list, and falls back to p_close when there are none.
 */
#include "ui/forms/InsertIdentifiersView.h"

#include "core/Pair.h"
#include "core/Variant.h"
#include "core/ZNTNotificationCenter.h"
#include "library/AppDatabase.h"
#include "ui/controls/SpellCheckHighlighter.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/forms/IdentifierEditView.h"
#include "ui/forms/PopoverFieldEditor.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/PanelUtilsSheetWind.h"

#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The kinds a web search by identifier can use, by a word of their names.
bool isSearchableKind(const QString& kind)
{
    // The words below are in lower case, so the name is lowered once: "Google Books ID" becomes
    // "google books id" and matches "google".
    const QString name = kind.toLower();
    for (const char* word : {"isbn", "itunes", "doi", "google", "amazon"})
        if (name.contains(QLatin1String(word)))
            return true;
    return false;
}

} // namespace

QString InsertIdentifiersView::labelOfKind(IdentifierKind kind)
{
    switch (kind) {
    case IdentifierKind::ISBN: return QStringLiteral("ISBN");
    case IdentifierKind::GoogleBooksID: return QStringLiteral("Google ID");
    case IdentifierKind::ITunesID: return QStringLiteral("iTunes ID");
    case IdentifierKind::DOI: return QStringLiteral("DOI");
    }
    // Reached by a kind that has no case above. The constructor then looks for "n/a" among the
    // rows and, finding none, takes the first row.
    return QStringLiteral("n/a");
}

InsertIdentifiersView::InsertIdentifiersView(IdentifierKind kind, const AppDatabaseRef& library, QWidget* parent)
    : ZNTContainerControl(parent)
    , mIDLabel(labelOfKind(kind))
    , mmTargetDB(library)
{
    resize(kSize);
    setFocusPolicy(Qt::NoFocus);
    // The sheet holding it shows it: the name of the command that opens it.
    setWindowTitle(PopoverFieldEditor::localized(QStringLiteral("Add Book(s) by Identifier")));
    using L = ZNTControlLocks;
    ZNTControlLocks* locks = ZNTControlLocks::of(this);
    const auto place = [locks](QWidget* control, const QRect& bounds, L::Locks edges) {
        control->setGeometry(bounds);
        locks->setLocks(control, edges);
    };

    mLabelInfo = PopoverFieldEditor::newCaption(
        PopoverFieldEditor::localized(QStringLiteral("Please, insert a return separated list of")), this);
    mLabelInfo->setAlignment(Qt::AlignCenter);
    place(mLabelInfo, QRect(20, 8, 332, 20), L::left | L::top | L::right);

    mComboIdentifierType = new QComboBox(this);
    mComboIdentifierType->setEditable(true);
    mComboIdentifierType->setInsertPolicy(QComboBox::NoInsert);
    mComboIdentifierType->setFont(PopoverFieldEditor::smallSystemFont());
    // The completer exists only once the combo box is editable, so this must stay after
    // setEditable(true).
    mComboIdentifierType->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    mComboIdentifierType->completer()->setCompletionMode(QCompleter::InlineCompletion);
    place(mComboIdentifierType, QRect(364, 8, 106, 20), L::top | L::right);

    mIdentifiersList = new QPlainTextEdit(this);
    mIdentifiersList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus on instead of typing a tab into the list, which the focus order set
    // below relies on.
    mIdentifiersList->setTabChangesFocus(true);
    place(mIdentifiersList, QRect(20, 40, 450, 502), L::left | L::top | L::right | L::bottom);
    mSpelling = new SpellCheckHighlighter(mIdentifiersList);

    mBtnSave = new QPushButton(PopoverFieldEditor::localized(QStringLiteral("Search On Web")), this);
    place(mBtnSave, QRect(106, 554, 133, 20), L::left | L::bottom);
    mBtnClose = new QPushButton(PopoverFieldEditor::localized(QStringLiteral("Close")), this);
    place(mBtnClose, QRect(251, 554, 133, 20), L::right | L::bottom);
    // In a dialog an auto-default button becomes the default when it gets the focus. Turning that
    // off leaves the choice to the setDefault calls here and in pp_textChanged.
    for (QPushButton* button : {mBtnSave, mBtnClose})
        button->setAutoDefault(false);
    // The list starts empty and textChanged is not connected yet, so the state pp_textChanged
    // would give an empty list is set by hand.
    mBtnSave->setEnabled(false);
    mBtnSave->setDefault(false);
    mBtnClose->setDefault(true);

    setTabOrder(mIdentifiersList, mBtnSave);
    setTabOrder(mBtnSave, mBtnClose);
    setTabOrder(mBtnClose, mComboIdentifierType);

    // The kinds, and the one the code names.
    for (const QString& name : IdentifierEditView::identifierKinds())
        if (isSearchableKind(name))
            mComboIdentifierType->addItem(name);
    // The label whole, else its first word: the shipped kind of a Google
    // identifier is "Google Books ID", which "Google ID" alone never finds.
    int chosen = -1;
    // The first pass tries the whole label, the second its first word, and the test on chosen ends
    // both at the first match. With the label "Google ID" and the row "Google Books ID", the first
    // pass finds nothing and the second matches "Google".
    for (const QString& wanted : {mIDLabel, mIDLabel.section(QLatin1Char(' '), 0, 0)})
        for (int row = 0; row < mComboIdentifierType->count() && chosen < 0; ++row)
            if (mComboIdentifierType->itemText(row).contains(wanted, Qt::CaseInsensitive))
                chosen = row;
    if (chosen < 0 && mComboIdentifierType->count() > 0)
        chosen = 0;
    mComboIdentifierType->setCurrentIndex(chosen);
    // The label becomes the row's full name, "Google ID" turning into "Google Books ID", and that
    // name is sent as the kind. It is copied by hand because the signal is connected further down.
    // With no rows the label from the code stays.
    if (chosen >= 0)
        mIDLabel = mComboIdentifierType->itemText(chosen);
    // Connected after the selection above, so it hears later choices and typing. Emptying the
    // combo box empties mIDLabel, and a search then yields no pairs.
    connect(mComboIdentifierType, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { mIDLabel = text; });

    connect(mIdentifiersList, &QPlainTextEdit::textChanged, this, [this] { pp_textChanged(); });
    connect(mBtnSave, &QPushButton::clicked, this, [this] { runGuarded(QStringLiteral("search"), [this] { p_search(); }); });
    connect(mBtnClose, &QPushButton::clicked, this, [this] { runGuarded(QStringLiteral("close"), [this] { p_close(); }); });
}

void InsertIdentifiersView::pp_textChanged()
{
    // Blanks and line breaks count as text here, so the search button can be enabled while
    // identifierPairs finds no line to send; p_search handles that case by closing.
    const bool any = !mIdentifiersList->document()->isEmpty();
    mBtnSave->setEnabled(any);
    mBtnSave->setDefault(any);
    mBtnClose->setDefault(!any);
}

// For kind "ISBN" and the text "111", an empty line and " 222", the result is (ISBN, "111") and
// (ISBN, " 222"). Duplicate lines are kept, each as its own pair.
QList<Pair> InsertIdentifiersView::identifierPairs(const QString& kind, const QString& text)
{
    QList<Pair> pairs;
    if (kind.isEmpty())
        return pairs;
    // The line is taken by value because a trailing carriage return may be cut from it.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);                            // a pasted CRLF ends the line; it is no part of it
        // Trimming decides only whether the line is blank; the pair gets the line with its spaces.
        if (!line.trimmed().isEmpty())
            pairs.append(Pair(kind, line));
    }
    return pairs;
}

void InsertIdentifiersView::p_search()
{
    const QList<Pair> pairs = identifierPairs(mIDLabel, mIdentifiersList->toPlainText());
    // With identifiers the sheet stays open while they are looked up: the
    // window closes it once books are found, and a search that fails leaves
    // the text to try again.
    if (pairs.isEmpty()) {
        p_close();
        return;
    }
    // The notification carries a QVariant, so each pair is converted and the list keeps the order
    // of the lines.
    QVariantList data;
    for (const Pair& pair : pairs)
        data.append(pair.toVariant());
    // Without a shell or a notification centre the search ends here quietly, and the panel stays
    // open.
    AppShell* shell = AppShell::instance();
    if (ZNTCoreNotificationLib::ZNTNotificationCenter* centre = shell ? shell->notificationCenter() : nullptr)
        centre->notify(QStringLiteral("searcBooksByIDs"), objectVariant(mmTargetDB), data);
}

void InsertIdentifiersView::p_close()
{
    // A false answer means no sheet was closed, so the panel closes itself as a window of its own.
    if (!PanelUtilsSheetWind::closeSheetOf(this))
        close();
}
