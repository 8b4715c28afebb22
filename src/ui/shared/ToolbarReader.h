#pragma once
// ToolbarReader: the navigation toolbar of the book reader window and of the
// web browser window. It starts empty; the two set-up routines
// (NavigationToolbars.h) append its items. An item is a QAction of the
// toolbar: its object name is the item's name, its data the command tag,
// its tool tip the help text; its kind says how it acts:
//   PushButton     a plain button
//   ToggleButton   checkable: keeps its pushed state (starts not pushed)
//   DropDownButton carries a menu (none until the window attaches one)
//   FixedSpace     a gap of kFixedSpace pixels; no name, tag or icon
//   FlexibleSpace  takes the spare width; no name, tag or icon
// The windows act on a clicked item by its tag and find items by name or
// kind. Event-loop thread only.

#include <QImage>
#include <QList>
#include <QToolBar>

class QMenu;

class ToolbarReader : public QToolBar {
public:
    enum class ToolKind { PushButton, ToggleButton, DropDownButton, FixedSpace, FlexibleSpace };
    static constexpr int kFixedSpace = 12;

    explicit ToolbarReader(QWidget* parent = nullptr);

    // Appends a button (push, toggle or drop-down); a null icon gives none.
    QAction* appendButton(ToolKind kind, const QString& name, const QString& tag, const QImage& icon,
                          const QString& helpText = QString());
    // Appends a fixed or flexible space.
    QAction* appendSpace(ToolKind kind);

    QList<QAction*> items() const;               // in order, spaces included
    static ToolKind kindOf(const QAction* item);
    QAction* itemNamed(const QString& name) const;
    // The first drop-down button; none when there is none.
    QAction* dropDownButton() const;
    // Attaches menu to a drop-down button (the toolbar keeps no ownership).
    void setDropDownMenu(QAction* item, QMenu* menu);
};
