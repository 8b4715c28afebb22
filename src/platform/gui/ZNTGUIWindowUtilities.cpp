/*
 * Walks and edits widget trees. One depth-first visitor serves both the label recolouring and the
 * count by name, row removal goes through the list's model, and containers are found with Qt's own
 * child search. Each function tests its pointer first and keeps nothing between calls.
 */
#include "platform/gui/ZNTGUIWindowUtilities.h"

#include "platform/gui/ZNTContainerControl.h"
#include "platform/gui/ZNTCoreList.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <functional>

namespace ZNTGUIUtilities {

namespace {

// Visits view's own controls, depth first: the widgets inside it, without
// entering an embedded container control or a window below it (their
// controls are theirs), though the container itself is visited.
void pp_forEachControl(QWidget* view, const std::function<void(QWidget*)>& visit)
{
    for (QObject* child : view->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Children that are not widgets, such as layouts, come out of the cast as null; a window
        // parented here is skipped with its whole subtree.
        if (!widget || widget->isWindow())
            continue;
        visit(widget);
        if (!qobject_cast<ZNTContainerControl*>(widget))
            pp_forEachControl(widget, visit);
    }
}

} // namespace

void colorForLabelsInView(QWidget* view, const QColor& colour)
{
    if (!view)
        return;
    pp_forEachControl(view, [&](QWidget* control) {
        if (auto* label = qobject_cast<QLabel*>(control)) {
            // The palette is copied, changed in one role and set back, so the label's other
            // colours stay as they were.
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, colour);
            label->setPalette(palette);
        }
    });
}

qint64 numberOfControlsInView(const QString& name, QWidget* view)
{
    if (!view || name.isEmpty())
        return 0;
    qint64 found = 0;
    pp_forEachControl(view, [&](QWidget* control) {
        if (control->objectName().compare(name, Qt::CaseInsensitive) == 0)
            ++found;
    });
    return found;
}

void listboxRemoveSelection(ZNTCoreList* list)
{
    if (!list || !list->model())
        return;
    if (list->selectionType() == ZNTCoreList::SelectionType::multiple) {
        // From the last row up, so the rows still to visit keep their indexes.
        for (qint64 row = list->count() - 1; row >= 0; --row) {
            // With rows 1 and 3 selected, row 3 goes first and row 1 is still found at index 1.
            if (list->isSelected(row))
                list->model()->removeRow(int(row));
        }
        return;
    }
    const qint64 row = list->activeItemIndex();
    if (row != -1)
        list->model()->removeRow(int(row));
}

std::optional<QRect> controlBounds(const QWidget* control)
{
    if (!control)
        return std::nullopt;
    return control->geometry();
}

void setControlBounds(QWidget* control, const QRect& bounds)
{
    // An empty rectangle is refused whole: 0 by 50 at a new position does not move the control
    // either.
    if (!control || bounds.width() <= 0 || bounds.height() <= 0)
        return;
    control->setGeometry(bounds);
}

QList<ZNTContainerControl*> containerControls(QWidget* holder)
{
    QList<ZNTContainerControl*> found;
    if (!holder)
        return found;
    if (holder->isWindow()) {
        // The recursive search also finds containers inside windows nested below the holder;
        // comparing window() leaves those out.
        for (ZNTContainerControl* container : holder->findChildren<ZNTContainerControl*>()) {
            if (container->isEmbedded() && container->window() == holder)
                found.append(container);
        }
        return found;
    }
    for (ZNTContainerControl* container : holder->findChildren<ZNTContainerControl*>(Qt::FindDirectChildrenOnly)) {
        if (container->isEmbedded())
            found.append(container);
    }
    return found;
}

std::optional<QPoint> offsetsLocalToGlobal(const QWidget* control)
{
    if (!control)
        return std::nullopt;
    return control->mapToGlobal(QPoint(0, 0));
}

} // namespace ZNTGUIUtilities
