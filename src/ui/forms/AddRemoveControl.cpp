/*
 * Builds a control of two segments that maps a click to one of two callbacks by segment index,
 * with its pictures set in the open handler.
 */
#include "ui/forms/AddRemoveControl.h"

#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/shared/GuardedCall.h"

SegmentedControl* newAddRemoveControl(QWidget* parent, const QString& name, std::function<void()> add,
                                      std::function<void()> remove)
{
    auto* control = new SegmentedControl(parent);
    control->setObjectName(name);
    control->setSelectionType(SegmentedControl::selectNone);
    control->addSegment(QString(), 24);
    control->addSegment(QString(), 24);
    control->resize(48, 18);
    control->sizeToFit();
    // Segment 1 is the remove side; an owner such as BookCollectionEditView switches it on while
    // its list has an active row.
    control->setSegmentEnabled(1, false);
    control->openHandler = [control] {
        control->setSegmentIcon(0, ZNTControlDrawing::resourcePicture(QStringLiteral("add"), QStringLiteral("tiff")));
        control->setSegmentIcon(1, ZNTControlDrawing::resourcePicture(QStringLiteral("minus"), QStringLiteral("tiff")));
    };
    // Both callbacks move into the handler and live as long as it does. An index other than 0 or 1
    // does nothing.
    control->actionHandler = [name, add = std::move(add), remove = std::move(remove)](qint64 index) {
        runGuarded(name, [&] {
            if (index == 0)
                add();
            else if (index == 1)
                remove();
        });
    };
    return control;
}
