#pragma once
// The add/remove control of the lists the editors keep (a book's reviews, its
// collections): a SegmentedControl of two momentary segments 24 points wide,
// 48 x 18, showing the pictures "add" and "minus" (tiff) once it opens; the
// remove segment stays off until the owner enables it. A click on a segment
// calls add or remove (guarded: no exception leaves the event loop).
// Event-loop thread only; Qt owns the control through parent.

#include <QString>
#include <functional>

class QWidget;
class SegmentedControl;

SegmentedControl* newAddRemoveControl(QWidget* parent, const QString& name, std::function<void()> add,
                                      std::function<void()> remove);
