#pragma once
// ZNTAdvancedQueryItemView: one row of the advanced search window: a pop-up
// of search keys, a pop-up of conditions, the value field and the buttons
// "+" and "-", on a band (BorderRect). The row knows nothing of databases
// or of which conditions a key has: it offers the keys it is given, puts
// the chosen key's input mask on the value field, keeps its band colour,
// and reports every user action to its owner through itemActionHandler:
//
//   code  raised when                   value                 without a handler
//   0     "+" pressed                   none                  nothing
//   1     "-" pressed                   none                  the row closes itself
//   2     the key pop-up's choice       its row, -1 for none  the row's own work only
//   3     the condition pop-up's choice none                  nothing
//   4     the value's text changed      the text              nothing
//   5     the row has opened            none                  nothing
//
// Each report carries the row's index at that moment and the row itself.
// The owner fills PopupCondition (texts, and the condition's symbol as each
// entry's data) when it hears code 2.
//
// Rules:
//  1. Opening (first shown): the key pop-up is filled with the keys' labels
//     (each entry's data the key, objectVariant), its first entry chosen as
//     a person would choose it (rule 2), then the band is coloured, code 5
//     is reported and openHandler runs. So the owner hears 2 before 5.
//     Before opening the pop-up stays empty, whatever keys are assigned.
//  2. A key chosen: the value is emptied, the conditions removed (without
//     a report), the key's input mask put on the value field (none removes
//     a mask; a choice that is no key leaves the mask), then code 2.
//  3. setKeys keeps only the keys that are valid and refills an open row
//     (choosing its first key); the constructor keeps every key it is given.
//     The row holds a list of its own of the same key objects.
//  4. The band: BorderRect takes fillcolor at even indexes (negative ones
//     too: -2 is even) and white at odd ones; fillcolor and index both
//     recolour at once.
//  5. searchText is the value as typed: a field with a mask gives its text
//     less the mask's untyped separators (maskedTypedText, as the date field
//     reads its own); without a mask, the text unchanged, blanks and all.
//
// Geometry (674 x 32, locked left, top and right; transparent, no focus):
//   BorderRect       0,0  674x32  all four edges   border 1 #E3E3E3, band fill
//   PopupKey         9,5  178x20  left, top, bottom  tab 0
//   PopupCondition 199,5  150x20  left, top, bottom  tab 1
//   DataToSearch   361,5  245x22  all four edges     tab 2
//   BtnAdd         618,4   24x24  top, right, bottom tab 3, "+"
//   BtnRem         644,4   24x24  top, right, bottom tab 4, "-"
// so a wider row widens only the value field.
// Event-loop thread only; Qt owns the row through its parent.

#include "library/ZNTAdvancedQueryKeyForItem.h"
#include "platform/gui/ZNTContainerControl.h"

#include <QColor>
#include <QList>
#include <QVariant>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class ZNTRectangle;

class ZNTAdvancedQueryItemView : public ZNTContainerControl {
    Q_OBJECT
public:
    static constexpr int kWidth = 674;
    static constexpr int kHeight = 32;

    enum Action : qint64 {
        addRow = 0,
        removeRow = 1,
        keyChanged = 2,
        conditionChanged = 3,
        textChanged = 4,
        opened = 5,
    };
    using actionItemDelegate =
        std::function<void(qint64 code, qint64 index, ZNTAdvancedQueryItemView* row, const QVariant& value)>;
    using KeyList = QList<ZNTAdvancedQueryKeyForItemRef>;

    explicit ZNTAdvancedQueryItemView(const KeyList& keys, QWidget* parent = nullptr);

    ZNTRectangle* BorderRect() const { return mBorderRect; }
    QComboBox* PopupKey() const { return mPopupKey; }
    QComboBox* PopupCondition() const { return mPopupCondition; }
    QLineEdit* DataToSearch() const { return mDataToSearch; }
    QPushButton* BtnAdd() const { return mBtnAdd; }
    QPushButton* BtnRem() const { return mBtnRem; }

    const KeyList& keys() const { return mKeys; }
    void setKeys(const KeyList& keys);
    QString searchText() const;
    void setSearchText(const QString& text);
    qint64 index() const { return mItemIndex; }
    void setIndex(qint64 index);
    QColor fillcolor() const { return mFillColor; }
    void setFillcolor(const QColor& colour);
    bool isOpen() const { return mIsOpen; }

    // The key of the chosen entry of PopupKey; none when nothing is chosen.
    ZNTAdvancedQueryKeyForItemRef selectedKey() const;
    // The data of the chosen entry of PopupCondition as text (its symbol);
    // empty when nothing is chosen.
    QString selectedCondition() const;

    actionItemDelegate itemActionHandler;
    std::function<void()> openHandler;               // the row's own Open event

protected:
    void showEvent(QShowEvent* event) override;
    virtual void onOpen();

private:
    void PopupKey_Change();
    void PopupCondition_Change();
    void DataToSearch_TextChange();
    void BtnAdd_Action();
    void BtnRem_Action();
    void p_updateBackColor();
    void p_defaultAddHandler();
    void p_defaultCloseHandler();
    void p_defaultKeyChangedHandler();
    void p_defaultConditionChangedHandler();
    void p_defaultQueryTextChangedHandler();
    void p_updateKeys();
    void pp_report(qint64 code, const QVariant& value);

    ZNTRectangle* mBorderRect = nullptr;
    QComboBox* mPopupKey = nullptr;
    QComboBox* mPopupCondition = nullptr;
    QLineEdit* mDataToSearch = nullptr;
    QPushButton* mBtnAdd = nullptr;
    QPushButton* mBtnRem = nullptr;

    qint64 mItemIndex = 0;
    QColor mFillColor = Qt::white;
    bool mIsOpen = false;
    KeyList mKeys;
};
