/*
 * Marks a window through a dynamic property and reads it back; an object never marked gives an
 * invalid variant, hence false.
 */
#include "ui/shared/BrowserWindow.h"

#include <QVariant>
#include <QWidget>

namespace BrowserWindow {
namespace {
constexpr const char* kMark = "folvaneBrowserWindow";
}

void declare(QWidget* window)
{
    if (window)
        window->setProperty(kMark, true);
}

bool is(const QObject* object)
{
    return object && object->isWidgetType() && object->property(kMark).toBool();
}

} // namespace BrowserWindow
