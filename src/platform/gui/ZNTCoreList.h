#pragma once
// ZNTCoreList: the list control of every list in the panes, and the base of
// the book list. A QTableView over a flat row model (ZNTCoreListModel unless
// a subclass installs its own through setRowModel), dressed as a list:
// whole rows selected, no grid, no row header, rows of one fixed height
// (a model of a million rows is set or reset without visiting its rows),
// the column header left-aligned, movable past the first column, its last
// section stretched; Home and End go to the first and last row, Left and
// Right scroll sideways, Tab leaves the list. It adds:
//  - rows painted in two alternating colours, the same whether selected or
//    not, at a default row height (16 unless one was designed);
//  - Return and keypad Enter (KeyAction with 36 or 76) and Backspace or
//    Delete (KeyActionDelete) as events of their own, raised while a row is
//    selected and consumed in any case;
//  - check-box columns switched for every row (Ctrl-click: on, Alt- or
//    Meta-click: off) or for the rows from the selected one to the clicked
//    one (with Shift as well);
//  - selection and geometry queries (selectedCount, cellBoxForXY, itemAtXY,
//    frame).
// Its events are protected virtual hooks (on...) whose defaults call the
// public handlers; every other event (double-click, header, context menu,
// drag and drop, editing) is Qt's own.
//
// The selected-row index is the lowest selected row, -1 when none. Change
// comes when that index changes; SelectionChange after every change of the
// selected rows, also one below the first (a Shift- or Ctrl-click).
// Event-loop thread only; Qt owns the list through its parent, the list owns
// its default row model. Nothing here reports errors: out-of-range rows and
// columns change nothing.

#include "core/gui/ZNTGUIUtilities.h"
#include "platform/gui/ZNTCoreListModel.h"

#include <QColor>
#include <QPersistentModelIndex>
#include <QTableView>
#include <functional>
#include <span>

class ZNTCoreList : public QTableView {
    Q_OBJECT
public:
    enum class SelectionType { single = 0, multiple = 1 };

    explicit ZNTCoreList(QWidget* parent = nullptr);

    // The default row store; nullptr once another kind of model is installed.
    ZNTCoreListModel* rows() const;
    // Installs a model that answers the store's roles (rows on demand). The
    // list takes a model without a parent as its own child.
    void setRowModel(QAbstractItemModel* model);
    void setModel(QAbstractItemModel* model) override;
    // The column header, which a hidden header leaves in place.
    QHeaderView* header() const { return horizontalHeader(); }
    void setHeaderHidden(bool hidden);
    bool isHeaderHidden() const;

    // Fixed when the list opens (before it is first shown or grabbed): a
    // colour left opaque black becomes the default, white for odd rows and
    // #F0F4F9 for even ones (row 0 is even); a colour set later stays as set.
    QColor rowOddColor() const { return mRowOddColor; }
    void setRowOddColor(const QColor& colour);
    QColor rowEvenColor() const { return mRowEvenColor; }
    void setRowEvenColor(const QColor& colour);
    // -1 is automatic, which becomes 16 when the list opens.
    int defaultRowHeight() const { return mDefaultRowHeight; }
    void setDefaultRowHeight(int height);
    SelectionType selectionType() const;
    void setSelectionType(SelectionType type);
    bool requiresSelection() const { return mRequiresSelection; }
    void setRequiresSelection(bool required) { mRequiresSelection = required; }
    // For an owner whose cells are all drawn through the list's own cell
    // painting, which lays the row colour under every cell first: the rows
    // are then opaque, and Qt no longer fills the viewport's background
    // under them before every paint; the list fills it only beyond the
    // last row and column. Off unless set.
    bool cellsPaintEveryPixel() const { return mCellsPaintEveryPixel; }
    void setCellsPaintEveryPixel(bool every);
    bool checkEnabled() const { return mCheckEnabled; }          // a setting for the owner only
    void setCheckEnabled(bool enabled) { mCheckEnabled = enabled; }

    qint64 count() const;
    qint64 activeItemIndex() const;   // the selected-row index
    // The row the selection grew from: the row a plain click (or a move of
    // the keyboard) selected, which Ctrl- and Shift-clicks then added to; the
    // current row or else the lowest selected row once it is no longer
    // selected; -1 when no row is selected.
    qint64 anchorIndex() const;
    qint64 selectedCount() const;
    bool isSelected(qint64 row) const;
    void setSelected(qint64 row, bool selected);
    void removeAll();
    void selectAll() override;        // multiple selection only
    QRect frame() const;              // geometry in the parent's coordinates
    void setFrame(const QRect& frame);
    // The point is in the list's own coordinates (header included); the box
    // is in the row area's: its top counts from the first visible row. Every
    // row is taken to be defaultRowHeight high. Outside any cell (header,
    // below the last row, beside the last column): an empty box, and no item.
    QRect cellBoxForXY(const QPoint& point) const;
    // The cell's tag, else the row's tag, else the cell's text.
    QVariant itemAtXY(const QPoint& point) const;

    // Handlers for owners that do not subclass; the default hooks call them.
    std::function<void()> openHandler;
    std::function<bool(ZNTGUIUtilities::GraphicsContext&, qint64 row, qint64 column)> cellBackgroundPaintHandler;
    std::function<bool(const QString& key)> keyDownHandler;
    std::function<void(qint64 keyCode)> keyActionHandler;
    std::function<void(qint64 row, qint64 column)> cellActionHandler;
    std::function<void(qint64 column, bool state)> cellCheckGlobalStatusChangeHandler;
    std::function<void()> keyActionDeleteHandler;
    std::function<void(qint64 first, qint64 last, qint64 column, bool state)> cellCheckChangedStatusInRangeHandler;
    std::function<void()> changeHandler;
    std::function<void()> selectionChangeHandler;
    // Makes the editor of an editable cell, parented to parent (none: Qt's
    // own line edit). The list fills it and reads it back through its user
    // property (a QLineEdit's text), then raises CellAction.
    std::function<QWidget*(QWidget* parent, qint64 row, qint64 column)> cellEditorMaker;

    // The check box of a cell in the viewport's coordinates; empty when the
    // cell has none.
    QRect testOnlyCheckBoxRect(int row, int column) const;

    static constexpr qint64 kKeyReturn = 36;
    static constexpr qint64 kKeyEnter = 76;

protected:
    virtual void onOpen();
    // After the row colour: true when the handler painted the cell itself.
    virtual bool onCellBackgroundPaint(ZNTGUIUtilities::GraphicsContext& g, qint64 row, qint64 column);
    // A key other than the shortcuts: true consumes it, false lets the list move.
    virtual bool onKeyDown(const QString& key);
    virtual void onKeyAction(qint64 keyCode);
    virtual void onCellAction(qint64 row, qint64 column);
    virtual void onCellCheckGlobalStatusChange(qint64 column, bool state);
    virtual void onKeyActionDelete();
    virtual void onCellCheckChangedStatusInRange(qint64 first, qint64 last, qint64 column, bool state);
    virtual void onChange();
    virtual void onSelectionChange();

    // Sets the check box of the rows first..last (clamped to the list) in the
    // column, then raises the global event for the whole list, else the range one.
    virtual void p_handleCheckStatus(qint64 first, qint64 last, qint64 column, bool state);
    virtual bool p_selectionCanBeDeleted() const;
    virtual bool p_selectionTriggerAction() const;
    // Puts every row in a new order at once, without laying the rows out
    // again (a million rows would hold the interface for a second):
    // newRowOf gives the new row of each row, a permutation of them all;
    // reorderModel moves the model's rows and its persistent indexes
    // (changePersistentIndexList), raising no layout change. The selected
    // rows, the current row and the anchor follow their rows, with no
    // selection event (the same rows stay selected); Change comes when the
    // lowest selected row is another one. Wrong sizes change nothing.
    void p_reorderRows(std::span<const int> newRowOf, const std::function<void()>& reorderModel);

    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class ZNTCoreListDelegate;

    void pp_open();
    // Every row mDefaultRowHeight high (the style's item height while automatic).
    void pp_applyRowHeight();
    void pp_connectModel();
    void pp_selectionMayHaveChanged();
    void pp_selectionChanged();
    // A check-box click or the end of an edit, with the modifiers of its event.
    void pp_cellAction(qint64 row, qint64 column, Qt::KeyboardModifiers modifiers);
    QModelIndex pp_checkBoxAt(const QPoint& viewportPos) const;
    // Takes a left press on a check box (remembered until the release); false otherwise.
    bool pp_pressCheckBox(QMouseEvent* event);
    QModelIndex pp_cellAt(const QPoint& listPos) const;

    QColor mRowOddColor = QColor(0, 0, 0);
    QColor mRowEvenColor = QColor(0, 0, 0);
    int mDefaultRowHeight = -1;
    bool mRequiresSelection = false;
    bool mCheckEnabled = false;
    bool mCellsPaintEveryPixel = false;
    qint64 mmLastSelIndex = -1;              // the index Change last reported
    QPersistentModelIndex mAnchor;           // see anchorIndex(); kept by pp_selectionChanged
    QPersistentModelIndex mPressedCheckBox;  // a check box pressed, not yet released
    ZNTCoreListModel* mDefaultModel = nullptr;
};
