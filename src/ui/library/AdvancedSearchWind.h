#pragma once
// AdvancedSearchWind: the window in which a person searches one library by
// several conditions at once: "If [any of|all of] the following conditions
// are met:" over rows of key, condition and value (ZNTAdvancedQueryItemView).
// Only the library window's advanced-search button opens it, window-modal
// over that window, on that window's library; every press makes a new one.
//
// Search turns the rows into an AdvancedSearchQuery (queryForRows:
// data, never SQL text; the library binds every value), posts it as
// "searchBookByQuery" on the application's notification centre with the
// library as sender (the library window of that library runs it on its
// task) and closes. A row whose value does not read as its key's kind (a
// date that is none, a rating that is no number with at most one decimal)
// or that has no condition refuses the search instead: one alert, the
// window stays open with that row's value field focused. Rows without a
// value are left out; when none has one the empty query is posted (the
// library window then shows no books). Cancel and the close button post
// nothing; Return presses Search, Escape presses nothing.
//
// Rows: the first row never goes; "+" on the last row appends a row, on any
// other inserts one above it; "-" removes its row; after each change the
// rows are renumbered, which re-stripes them (#F0F4F9 at even indexes,
// white at odd). A row's new key fills its condition pop-up with the words
// of the key's data type from the application's localised lists, each
// entry's data its symbol, and chooses the first.
//
// Geometry (content 784 x 536, resizable from 64 x 64; Locks as ZNTControlLocks):
//   ZNTListOfQueries  20,52  744x432  all four edges  frame #A5A5A5, 2 high
//   BtnSearch        651,496 113x20   right, bottom   "Search", default, tab 1
//   BtnClose         526,496 113x20   right, bottom   "Cancel", tab 2
//   PopupOperator     57,20   71x20   left, top       "any of" (OR), "all of" (AND), tab 3
//   Label1            21,20   24x20   left, top       "If", right-aligned
//   Label2           140,20  615x20   left, top, right  "following conditions are met" (localised) ":"
// The rows' controls come first in the tab order, in row order.
//
// A window made without a library closes at once and never shows. Nothing
// is written while it is open; it deletes itself when closed.
// Event-loop thread only; Qt owns the window through its parent.

#include "library/AppAdvancedQueryKeyInfo.h"
#include "library/AppDatabaseRef.h"
#include "library/AdvancedSearchQuery.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QPushButton;
class ZNTAdvancedQueryItemView;
class ZNTListOfViews;

class AdvancedSearchWind : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 784;
    static constexpr int kHeight = 536;
    static constexpr QRgb kBandColour = 0xF0F4F9;
    static constexpr QRgb kFrameColour = 0xA5A5A5;
    static constexpr QLatin1String kNotification{"searchBookByQuery"};

    explicit AdvancedSearchWind(const AppDatabaseRef& database, QWidget* parent = nullptr);

    AppDatabaseRef database() const { return mDB; }
    const QList<AppAdvancedQueryKeyInfoRef>& keysList() const { return mKeysList; }

    ZNTListOfViews* ZNTListOfQueries() const { return mListOfQueries; }
    QPushButton* BtnSearch() const { return mBtnSearch; }
    QPushButton* BtnClose() const { return mBtnClose; }
    QComboBox* PopupOperator() const { return mPopupOperator; }
    QLabel* Label1() const { return mLabel1; }
    QLabel* Label2() const { return mLabel2; }
    // The rows, in display order.
    QList<ZNTAdvancedQueryItemView*> rows() const;

    // What the query is built from: one row's key, the symbol of its
    // condition (AppLocalizedQueryKey::symbols) and its value as typed.
    struct QueryRow {
        ZNTAdvancedQueryKeyForItemRef key;
        QString symbol;
        QString text;
    };
    // The query of rows under the operator's tag ("AND": all of them, else
    // any): one condition per row with a text, in row order, with its key's
    // table, field, role and data type, the operator of its symbol and the
    // text as typed. Rows without a text or without a key of a table are
    // left out.
    static AdvancedSearchQuery queryForRows(const QString& operatorTag, const QList<QueryRow>& rows);
    // Why a row cannot be searched for: its value does not read as its
    // key's kind, or it has no condition. Rows without a text always can.
    enum class RowFault { none, noCondition, notADate, notARating };
    static RowFault faultOf(const QueryRow& row);

    // A window without a library never shows.
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

    virtual void BtnSearch_Action();
    virtual void BtnClose_Action();

    void PopupOperator_Open();
    void Label1_Open();
    void Label2_Open();
    void ZNTListOfQueries_Paint(QPainter& painter);

    ZNTAdvancedQueryItemView* p_createQueryItem();
    void p_addQueryItem();
    void p_querieshandler(qint64 code, qint64 index, ZNTAdvancedQueryItemView* row, const QVariant& value);
    void p_initPopupKeyList();
    // The rows as the builder reads them.
    QList<QueryRow> p_createQueryRows() const;

private:
    void pp_fillConditions(ZNTAdvancedQueryItemView* row, qint64 selected);
    void pp_renumber();
    void pp_chainTabOrder();
    void pp_refuse(ZNTAdvancedQueryItemView* row, RowFault fault, const QString& text);

    AppDatabaseRef mDB;
    QList<AppAdvancedQueryKeyInfoRef> mKeysList;
    ZNTListOfViews* mListOfQueries = nullptr;
    QPushButton* mBtnSearch = nullptr;
    QPushButton* mBtnClose = nullptr;
    QComboBox* mPopupOperator = nullptr;
    QLabel* mLabel1 = nullptr;
    QLabel* mLabel2 = nullptr;
};
