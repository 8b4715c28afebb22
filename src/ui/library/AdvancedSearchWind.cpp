/*
 * Builds a window-modal dialog in which a person stacks search conditions, and turns them into one
 * AdvancedSearchQuery for the library. The constructor lays out the controls, keeps the database,
 * fills the shared key list from a static table and adds the first row, in that order, since a row
 * takes its keys from that list. From then on the rows report through one handler, which adds,
 * removes and renumbers them and fills their condition pop-ups. Search copies the rows into plain
 * values, checks each for a fault, and either points at the first faulty row or posts the query as
 * a notification and closes.
 */
#include "ui/library/AdvancedSearchWind.h"

#include "base/AppLocalizedLists.h"
#include "core/Variant.h"
#include "core/ZNTNotificationCenter.h"
#include "core/gui/DialogService.h"
#include "library/AppDatabase.h"
#include "ui/controls/SQLDateInputField.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTListOfViews.h"
#include "ui/library/LibraryTexts.h"
#include "ui/library/ZNTAdvancedQueryItemView.h"
#include "ui/shared/AppShell.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// The search keys, in the order of every row's key pop-up.
struct SearchKeyRow {
    const char* table;
    const char* field;
    // The data type decides which conditions a row offers and how its text is checked before a
    // search.
    const char* type;
    const char* label;                               // a localisation key
    const char* role;                                // "" for none
    const char* mask;                                // "" for none
};
// Several entries share a table and field and differ by role alone: Author(s) and Publisher both
// read contributor.name, with "aut" and "pbl". An absent role or mask must be "" and not a null
// pointer, because p_initPopupKeyList reads its first character.
const SearchKeyRow kSearchKeyRows[] = {
    {"resource", "title", "stringtype", "Title", "", ""},
    {"contributor", "name", "stringtype", "Author(s)", "aut", ""},
    {"contributor", "name", "stringtype", "Publisher", "pbl", ""},
    {"resource", "pubblicationDate", "datetype", "Publication Date", "", SQLDateInputField::kInputMask.data()},
    {"resource", "genre", "stringtype", "Genre", "", ""},
    {"collection", "title", "stringtype", "Collection", "", ""},
    // A rating has half steps: one decimal.
    {"resource", "rating", "numerictype", "Rating", "", "00.0"},
    {"annotations", "content", "stringtype", "Synopsis", "descrpt", ""},
    {"annotations", "content", "stringtype", "Notes", "note", ""},
    {"annotations", "content", "stringtype", "Keywords", "kwd", ""},
    {"annotations", "content", "stringtype", "Source", "source", ""},
    {"resourceFormat", "format", "stringtype", "Format", "", ""},
};

// Null while there is no application shell; pp_fillConditions then leaves the row's pop-up as it
// is.
const AppLocalizedLists* searchConditionLists()
{
    AppShell* shell = AppShell::instance();
    return shell ? shell->localizedLists() : nullptr;
}

// Takes the control's own font by value and changes its size alone, so family and weight stay as
// the control had them.
QFont searchFontOfSize(QFont font, qreal points)
{
    font.setPointSizeF(points);
    return font;
}

constexpr qreal kSmallSystemFont = 11;
constexpr qreal kRowTextSize = 10;

} // namespace

AdvancedSearchWind::AdvancedSearchWind(const AppDatabaseRef& database, QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    // Closing deletes the dialog, so it has to be created with new, and a pointer kept by a caller
    // must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Advanced Search"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(kWidth, kHeight);
    using L = ZNTControlLocks;
    ZNTControlLocks* locks = ZNTControlLocks::of(this);

    mListOfQueries = new ZNTListOfViews(this);
    mListOfQueries->setObjectName(QStringLiteral("ZNTListOfQueries"));
    mListOfQueries->setGeometry(20, 52, 744, 432);
    mListOfQueries->paintHandler = [this](QPainter& painter, const QRegion&) { ZNTListOfQueries_Paint(painter); };
    locks->setLocks(mListOfQueries, L::left | L::top | L::right | L::bottom);

    mBtnSearch = new QPushButton(QStringLiteral("Search"), this);
    mBtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    mBtnSearch->setGeometry(651, 496, 113, 20);
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // take Return. With this off for both buttons, focus on Cancel does not take Return away from
    // Search.
    mBtnSearch->setAutoDefault(false);
    mBtnSearch->setDefault(true);
    locks->setLocks(mBtnSearch, L::right | L::bottom);

    mBtnClose = new QPushButton(QStringLiteral("Cancel"), this);
    mBtnClose->setObjectName(QStringLiteral("BtnClose"));
    mBtnClose->setGeometry(526, 496, 113, 20);
    mBtnClose->setAutoDefault(false);
    locks->setLocks(mBtnClose, L::right | L::bottom);

    mPopupOperator = new QComboBox(this);
    mPopupOperator->setObjectName(QStringLiteral("PopupOperator"));
    mPopupOperator->setGeometry(57, 20, 71, 20);
    mPopupOperator->setFont(searchFontOfSize(mPopupOperator->font(), kSmallSystemFont));
    locks->setLocks(mPopupOperator, L::left | L::top);

    mLabel1 = new QLabel(QStringLiteral("If"), this);
    mLabel1->setObjectName(QStringLiteral("Label1"));
    mLabel1->setGeometry(21, 20, 24, 20);
    mLabel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mLabel1->setFont(searchFontOfSize(mLabel1->font(), kSmallSystemFont));
    locks->setLocks(mLabel1, L::left | L::top);

    mLabel2 = new QLabel(QStringLiteral("the following conditions are met:"), this);
    mLabel2->setObjectName(QStringLiteral("Label2"));
    mLabel2->setGeometry(140, 20, 615, 20);
    mLabel2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mLabel2->setFont(searchFontOfSize(mLabel2->font(), kSmallSystemFont));
    locks->setLocks(mLabel2, L::left | L::top | L::right);

    connect(mBtnSearch, &QPushButton::clicked, this, &AdvancedSearchWind::BtnSearch_Action);
    connect(mBtnClose, &QPushButton::clicked, this, &AdvancedSearchWind::BtnClose_Action);
    // Needs mLabel2 to exist already, because widening the pop-up also moves that label.
    PopupOperator_Open();
    Label1_Open();
    Label2_Open();

    // Leaves before any key or row is made. mDB stays null, which setVisible uses to keep the
    // dialog off the screen.
    if (!database) {
        close();                                     // deletes it: there is nothing to search
        return;
    }
    mDB = database;
    // The keys come before the first row: a row is given a copy of the list as it stands when the
    // row is created.
    p_initPopupKeyList();
    p_addQueryItem();
}

// Rows come in the list's order, top to bottom. pp_renumber and BtnSearch_Action rely on a
// position here being the row's position in the list.
QList<ZNTAdvancedQueryItemView*> AdvancedSearchWind::rows() const
{
    QList<ZNTAdvancedQueryItemView*> list;
    for (ZNTContainerControl* item : mListOfQueries->items()) {
        if (auto* row = qobject_cast<ZNTAdvancedQueryItemView*>(item))
            list.append(row);
    }
    return list;
}

// The close() in the constructor deletes the dialog later, from the event loop, so a caller's
// show() can still arrive before that. It is ignored without a database; hiding goes through in
// either case.
void AdvancedSearchWind::setVisible(bool visible)
{
    if (visible && !mDB)
        return;
    QDialog::setVisible(visible);
}

void AdvancedSearchWind::keyPressEvent(QKeyEvent* event)
{
    // Escape presses nothing (the dialog would reject); Return still goes
    // to the default button, Search.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- Opening

void AdvancedSearchWind::PopupOperator_Open()
{
    // The translated words are for display; the item data "OR" or "AND" is the tag queryForRows
    // reads, so the search does not depend on the language.
    mPopupOperator->addItem(libraryText(QStringLiteral("any of")), QStringLiteral("OR"));
    mPopupOperator->addItem(libraryText(QStringLiteral("all of")), QStringLiteral("AND"));
    mPopupOperator->setCurrentIndex(0);
    // The pop-up shows its longest entry whole, in whatever language and
    // font: it widens, and the sentence after it moves along.
    const int grow = mPopupOperator->sizeHint().width() - mPopupOperator->width();
    // The label gives up the width the pop-up gains, so its right edge stays put. If the pop-up
    // needs 95 instead of 71, grow is 24: the label goes from x 140, width 615, to x 164, width
    // 591, and still ends at 755.
    if (grow > 0) {
        mPopupOperator->resize(mPopupOperator->width() + grow, mPopupOperator->height());
        const QRect after = mLabel2->geometry();
        mLabel2->setGeometry(after.left() + grow, after.top(), after.width() - grow, after.height());
    }
}

void AdvancedSearchWind::Label1_Open()
{
    mLabel1->setText(libraryText(QStringLiteral("If")));
}

void AdvancedSearchWind::Label2_Open()
{
    // The colon is added after the look-up, so the localisation key has to be written without it.
    mLabel2->setText(libraryText(QStringLiteral("following conditions are met")) + QLatin1Char(':'));
}

void AdvancedSearchWind::p_initPopupKeyList()
{
    for (const SearchKeyRow& row : kSearchKeyRows) {
        auto key = std::make_shared<AppAdvancedQueryKeyInfo>(QString::fromLatin1(row.table),
                                                             QString::fromLatin1(row.field));
        // The list holds a shared pointer, so the settings made below still reach the key that was
        // appended here.
        mKeysList.append(key);
        key->setExpectedDataType(QString::fromLatin1(row.type));
        QString label = libraryText(QString::fromLatin1(row.label));
        // "Author(s)" shows without its "(s)", whatever the language.
        if (qstrcmp(row.role, "aut") == 0 && label.contains(QLatin1Char('(')))
            label = label.left(label.indexOf(QLatin1Char('(')));
        // For "Author(s)" the bracket is at position 6, and the first six characters give
        // "Author". A translation without a bracket is kept whole.
        key->setLabel(label);
        if (*row.mask)
            key->setInputMask(QString::fromLatin1(row.mask));
        if (*row.role)
            key->setValueForKey(QString(AppAdvancedQueryKeyInfo::kRoleKey), QString::fromLatin1(row.role));
    }
}

// ---- Rows

ZNTAdvancedQueryItemView* AdvancedSearchWind::p_createQueryItem()
{
    // The list is copied but the key objects are shared, so a change to one key would show in
    // every row.
    ZNTAdvancedQueryItemView::KeyList keys;
    for (const AppAdvancedQueryKeyInfoRef& key : std::as_const(mKeysList))
        keys.append(key);
    // Made without a parent; both callers hand the row straight to mListOfQueries.
    auto* row = new ZNTAdvancedQueryItemView(keys);
    row->itemActionHandler = [this](qint64 code, qint64 index, ZNTAdvancedQueryItemView* item, const QVariant& value) {
        p_querieshandler(code, index, item, value);
    };
    row->setFillcolor(QColor(kBandColour));
    // This is the right index for a row added at the end. A row inserted higher up carries it
    // until pp_renumber runs: with three rows, one inserted at 1 starts as 3 and is then set to 1.
    row->setIndex(mListOfQueries->rowCount());
    for (QWidget* control : {static_cast<QWidget*>(row->PopupKey()), static_cast<QWidget*>(row->PopupCondition()),
                             static_cast<QWidget*>(row->DataToSearch())})
        control->setFont(searchFontOfSize(control->font(), kRowTextSize));
    return row;
}

void AdvancedSearchWind::p_addQueryItem()
{
    // The index set at creation is already right for an appended row, so the tab order is all that
    // needs renewing.
    mListOfQueries->addRow(p_createQueryItem());
    pp_chainTabOrder();
}

void AdvancedSearchWind::p_querieshandler(qint64 code, qint64 index, ZNTAdvancedQueryItemView* row,
                                          const QVariant& value)
{
    switch (code) {
    case ZNTAdvancedQueryItemView::addRow:
        // The last row gets its new neighbour below, other rows get it above. With three rows, a
        // request from index 2 appends a fourth, while one from index 0 puts the new row at 0 and
        // moves the asking row to 1.
        if (index == mListOfQueries->rowCount() - 1)
            mListOfQueries->addRow(p_createQueryItem());
        else
            mListOfQueries->insertRow(index, p_createQueryItem()); // above the row that asked
        pp_renumber();
        return;
    case ZNTAdvancedQueryItemView::removeRow:
        if (index > 0)                               // the first row always stays
            mListOfQueries->removeRow(index);
        pp_renumber();
        return;
    case ZNTAdvancedQueryItemView::keyChanged:
        // The value carries the number of the chosen key; a negative one means no choice and is
        // ignored there.
        pp_fillConditions(row, value.toLongLong());
        return;
    case ZNTAdvancedQueryItemView::opened:
        return;
    default:
        pp_renumber();
        return;
    }
}

void AdvancedSearchWind::pp_fillConditions(ZNTAdvancedQueryItemView* row, qint64 selected)
{
    // Without a chosen key, or without the lists, there is no data type to look up, so the pop-up
    // is left untouched.
    if (selected < 0 || !row)
        return;
    const auto key = std::dynamic_pointer_cast<AppAdvancedQueryKeyInfo>(row->selectedKey());
    const AppLocalizedLists* lists = searchConditionLists();
    if (!key || !lists)
        return;
    const std::shared_ptr<AppLocalizedQueryKey> conditions = lists->queryKeyForDataType(key->expectedDataType());
    if (!conditions)
        return;                                      // a data type the lists do not know: no conditions
    // The two lists run in parallel: word i is what the pop-up shows and symbol i is stored as its
    // data. Three words with two symbols give two entries.
    const QStringList symbols = conditions->symbols();
    const QStringList words = conditions->symbolsAsText();
    QComboBox* popup = row->PopupCondition();
    {
        // The entries go in quietly; choosing the first below is the one change.
        const QSignalBlocker quiet(popup);
        // A word without a symbol would search by nothing: only pairs are offered.
        for (qsizetype i = 0; i < qMin(words.size(), symbols.size()); ++i)
            popup->addItem(words.at(i), symbols.at(i));
        // A combo box selects its first entry by itself when it was empty. Going back to -1 while
        // signals are blocked makes the later step to 0 a real change, which is then announced.
        popup->setCurrentIndex(-1);
    }
    if (popup->count() > 0)
        popup->setCurrentIndex(0);
}

// Has to follow each insertion and removal: a row reports its stored index, and p_querieshandler
// uses that number as a position in the list.
void AdvancedSearchWind::pp_renumber()
{
    const QList<ZNTAdvancedQueryItemView*> list = rows();
    for (qsizetype j = 0; j < list.size(); ++j)
        list.at(j)->setIndex(j);
    pp_chainTabOrder();
}

// Qt places a new widget at the end of the focus chain, which would put an inserted row after the
// buttons. The whole chain is therefore laid again: each row's five controls from top to bottom,
// then Search, Cancel and the operator pop-up.
void AdvancedSearchWind::pp_chainTabOrder()
{
    QList<QWidget*> chain;
    for (ZNTAdvancedQueryItemView* row : rows())
        chain << row->PopupKey() << row->PopupCondition() << row->DataToSearch() << row->BtnAdd() << row->BtnRem();
    chain << mBtnSearch << mBtnClose << mPopupOperator;
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

void AdvancedSearchWind::ZNTListOfQueries_Paint(QPainter& painter)
{
    // A pen two high and one wide: the top and bottom edges are two pixels,
    // the sides one, all inside the list.
    const QColor frame(kFrameColour);
    // At 744 x 432 the bottom edge covers y 430 and 431, and the right edge x 743.
    const int w = mListOfQueries->width();
    const int h = mListOfQueries->height();
    painter.fillRect(QRect(0, 0, w, 2), frame);
    painter.fillRect(QRect(0, h - 2, w, 2), frame);
    painter.fillRect(QRect(0, 0, 1, h), frame);
    painter.fillRect(QRect(w - 1, 0, 1, h), frame);
}

// ---- Search

QList<AdvancedSearchWind::QueryRow> AdvancedSearchWind::p_createQueryRows() const
{
    // Rows with an empty value are kept here, so that entry i still belongs to row i when a fault
    // has to be shown; queryForRows leaves them out later.
    QList<QueryRow> list;
    for (const ZNTAdvancedQueryItemView* row : rows())
        list.append({row->selectedKey(), row->selectedCondition(), row->searchText()});
    return list;
}

// Works from its arguments alone, without touching the controls. A tag other than "AND", in upper
// or lower case, means that one matching condition is enough. If every row is skipped, the query
// comes back with no conditions.
AdvancedSearchQuery AdvancedSearchWind::queryForRows(const QString& operatorTag, const QList<QueryRow>& rows)
{
    AdvancedSearchQuery query;
    query.matchAll = operatorTag.compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0;
    for (const QueryRow& row : rows) {
        const auto key = std::dynamic_pointer_cast<AppAdvancedQueryKeyInfo>(row.key);
        if (row.text.isEmpty() || !key)
            continue;
        AdvancedSearchQuery::Condition condition;
        condition.table = key->tableName();
        condition.field = key->fieldName();
        condition.role = key->role();
        condition.dataType = key->expectedDataType();
        // A symbol that names no operator is a fault of the row (faultOf);
        // the default operator never searches in its place.
        condition.op = AdvancedSearchQuery::operatorForSymbol(row.symbol)
                           .value_or(AdvancedSearchQuery::Operator::Contains);
        condition.value = row.text;
        query.conditions.append(condition);
    }
    return query;
}

// The first test must stay the same as the one in queryForRows: a row that the query skips cannot
// be at fault, so an unused row never blocks a search. The condition is checked before the value,
// so a row wrong in both is reported for its condition.
AdvancedSearchWind::RowFault AdvancedSearchWind::faultOf(const QueryRow& row)
{
    const auto key = std::dynamic_pointer_cast<AppAdvancedQueryKeyInfo>(row.key);
    if (row.text.isEmpty() || !key)
        return RowFault::none;
    if (!AdvancedSearchQuery::operatorForSymbol(row.symbol))
        return RowFault::noCondition;
    if (AdvancedSearchQuery::valueReadsAs(key->expectedDataType(), row.text))
        return RowFault::none;
    // Any type but "datetype" falls to the rating message; in the key table the one numeric key is
    // Rating.
    return key->expectedDataType().compare(QLatin1String("datetype"), Qt::CaseInsensitive) == 0
               ? RowFault::notADate
               : RowFault::notARating;
}

void AdvancedSearchWind::BtnSearch_Action()
{
    const QList<QueryRow> queryRows = p_createQueryRows();
    // Taken together with queryRows, with no change to the list in between, so that one index
    // serves both.
    const QList<ZNTAdvancedQueryItemView*> shown = rows();
    for (qsizetype i = 0; i < queryRows.size(); ++i) {
        if (const RowFault fault = faultOf(queryRows.at(i)); fault != RowFault::none) {
            pp_refuse(shown.at(i), fault, queryRows.at(i).text);
            // Stops at the first faulty row; nothing is sent and the dialog stays open with its
            // entries intact.
            return;
        }
    }
    const AdvancedSearchQuery query = queryForRows(mPopupOperator->currentData().toString(), queryRows);
    // The query travels as a notification together with the database it is meant for. Without a
    // shell or a centre nothing is sent, and the dialog closes all the same.
    AppShell* shell = AppShell::instance();
    // Delivered at once: the library window has its query before this one closes.
    if (ZNTCoreNotificationLib::ZNTNotificationCenter* centre = shell ? shell->notificationCenter() : nullptr)
        centre->notify(QString(kNotification), objectVariant(mDB), QVariant::fromValue(query));
    accept();
}

void AdvancedSearchWind::pp_refuse(ZNTAdvancedQueryItemView* row, RowFault fault, const QString& text)
{
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Caution;
    alert.window = this;
    switch (fault) {
    case RowFault::notADate:
        alert.message = libraryText(QStringLiteral("\u201C^0\u201D is not a date."), text);
        alert.explanation = libraryText(QStringLiteral("Type a year, a year and a month, or a day: 2001, 2001-05 or 2001-05-12."));
        break;
    case RowFault::notARating:
        alert.message = libraryText(QStringLiteral("\u201C^0\u201D is not a rating."), text);
        alert.explanation = libraryText(QStringLiteral("Type a number with at most one decimal, such as 4 or 3.5."));
        break;
    // BtnSearch_Action does not call this with none; the case shares the general text so that the
    // alert has a message for each value.
    case RowFault::noCondition:
    case RowFault::none:
        alert.message = libraryText(QStringLiteral("This condition cannot be searched for."));
        alert.explanation = libraryText(QStringLiteral("Choose one of its conditions, or leave its value empty."));
        break;
    }
    // Without an installed dialog service no alert appears, but the focus below still moves to the
    // faulty row's value.
    if (auto dialogs = DialogService::installed())
        dialogs->showAlert(alert);
    row->DataToSearch()->setFocus(Qt::OtherFocusReason);
}

void AdvancedSearchWind::BtnClose_Action()
{
    // Closes without posting a notification, so the library window gets no new query.
    reject();
}
