/*
 * Builds toolbar items as actions and finds them again by what was stored on them. Both append
 * methods write the item's kind into a dynamic property that kindOf() reads back; dropDownButton()
 * and setDropDownMenu() rest on that property, so no separate list of items is kept.
 */
#include "ui/shared/ToolbarReader.h"

#include <QMenu>
#include <QPixmap>
#include <QToolButton>

namespace {
constexpr const char* kKindProperty = "folvaneToolKind";
}

ToolbarReader::ToolbarReader(QWidget* parent)
    : QToolBar(parent)
{
    setMovable(false);
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QAction* ToolbarReader::appendButton(ToolKind kind, const QString& name, const QString& tag, const QImage& icon,
                                     const QString& helpText)
{
    auto* item = new QAction(this);
    item->setObjectName(name);
    item->setData(tag);
    if (!icon.isNull())
        item->setIcon(QIcon(QPixmap::fromImage(icon)));
    if (!helpText.isEmpty())
        item->setToolTip(helpText);
    item->setCheckable(kind == ToolKind::ToggleButton);
    item->setProperty(kKindProperty, int(kind));
    addAction(item);
    // The tool button exists only once addAction() has run, so this lookup must follow it.
    if (kind == ToolKind::DropDownButton)
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(item)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
    return item;
}

QAction* ToolbarReader::appendSpace(ToolKind kind)
{
    auto* spacer = new QWidget(this);
    if (kind == ToolKind::FlexibleSpace)
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    else
        spacer->setFixedWidth(kFixedSpace);
    QAction* item = addWidget(spacer);
    // A kind other than FlexibleSpace is stored as FixedSpace: PushButton passed here gives a 12
    // pixel gap that kindOf() reports as FixedSpace.
    item->setProperty(kKindProperty, int(kind == ToolKind::FlexibleSpace ? kind : ToolKind::FixedSpace));
    return item;
}

QList<QAction*> ToolbarReader::items() const
{
    return actions();
}

ToolbarReader::ToolKind ToolbarReader::kindOf(const QAction* item)
{
    // An action without the property reads as 0, which is PushButton, the same answer as for null.
    return item ? ToolKind(item->property(kKindProperty).toInt()) : ToolKind::PushButton;
}

QAction* ToolbarReader::itemNamed(const QString& name) const
{
    // Spaces get no object name, so without the check for an empty name such a search would return
    // the first gap.
    for (QAction* item : actions())
        if (!name.isEmpty() && item->objectName() == name)
            return item;
    return nullptr;
}

QAction* ToolbarReader::dropDownButton() const
{
    for (QAction* item : actions())
        if (kindOf(item) == ToolKind::DropDownButton)
            return item;
    return nullptr;
}

void ToolbarReader::setDropDownMenu(QAction* item, QMenu* menu)
{
    if (!item || kindOf(item) != ToolKind::DropDownButton)
        return;
    item->setMenu(menu);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(item)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
}
