#pragma once
// Small routines over windows, container controls and controls: label
// colours, counting a control set, removing a list's selected rows, a
// control's bounds as one rectangle, the container controls of a window or
// of a control, and a control's position on the screen.
//
// A window is a top-level QWidget; a container control a ZNTContainerControl;
// a control any other widget. A view's own controls are the widgets inside it
// at any depth, except those that sit inside an embedded container control
// or another window below it: those belong to that container or window.
// Event-loop thread only. They keep no state and report nothing: an absent
// widget does nothing or gives no answer.

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;
class ZNTContainerControl;
class ZNTCoreList;

namespace ZNTGUIUtilities {

// Sets the text colour of every QLabel (or subclass) among view's own controls.
void colorForLabelsInView(QWidget* view, const QColor& colour);

// How many of view's own controls bear the name (objectName, compared
// without regard to case, as a whole). 0 for an empty name or no view.
qint64 numberOfControlsInView(const QString& name, QWidget* view);

// Removes the selected rows: in a multiple-selection list every selected row,
// from the last up, else the selected row when there is one.
void listboxRemoveSelection(ZNTCoreList* list);

// The control's left, top, width and height in its parent's coordinates.
std::optional<QRect> controlBounds(const QWidget* control);
// Moves and resizes the control, only for a rectangle of positive width and height.
void setControlBounds(QWidget* control, const QRect& bounds);

// For a window: the embedded container controls whose window it is, nested at
// any depth. For a control (or a container): the embedded container controls
// placed directly in it. Never a container that is not embedded. No order.
QList<ZNTContainerControl*> containerControls(QWidget* holder);

// The screen position of the widget's top-left corner.
std::optional<QPoint> offsetsLocalToGlobal(const QWidget* control);

} // namespace ZNTGUIUtilities
