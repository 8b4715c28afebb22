#pragma once
// The add/remove control of the lists the editors keep (a book's reviews, its
// collections): a SegmentedControl of two momentary segments 24 points wide,
// 48 x 18, showing the pictures "add" and "minus" (tiff) once it opens; the
// remove segment stays off until the owner enables it. A click on a segment
// calls add or remove (guarded: no exception leaves the event loop).
// listedObjects reads what such a list holds. Event-loop thread only; Qt
// owns the control through parent.

#include "core/Variant.h"
#include "platform/gui/ZNTCoreList.h"

#include <QString>
#include <functional>

class QWidget;
class SegmentedControl;

SegmentedControl* newAddRemoveControl(QWidget* parent, const QString& name, std::function<void()> add,
                                      std::function<void()> remove);

// The objects of class T that the list's rows carry as their tags, in row order.
template <class T>
QList<std::shared_ptr<T>> listedObjects(const ZNTCoreList& list)
{
    QList<std::shared_ptr<T>> objects;
    for (int row = 0; row < list.count(); ++row) {
        if (std::shared_ptr<T> object = variantObject<T>(list.rows()->rowTag(row)))
            objects.append(object);
    }
    return objects;
}
