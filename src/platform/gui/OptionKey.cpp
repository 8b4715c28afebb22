/*
 * Reports whether the option key is held, from the keyboard unless a test has fixed the answer.
 */
#include "platform/gui/OptionKey.h"

#include <QGuiApplication>
#include <atomic>

namespace ZNTPlatform {

namespace {
// -1: read the keyboard; 0 or 1: the test's answer.
std::atomic<int> gTestState{-1};
} // namespace

bool optionKeyDown()
{
    const int fixed = gTestState.load();
    if (fixed >= 0)
        return fixed == 1;
    // Without a GUI application there is no keyboard state to ask for, so the key counts as up.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

void testOnlySetOptionKeyDown(std::optional<bool> down)
{
    gTestState.store(down ? (*down ? 1 : 0) : -1);
}

} // namespace ZNTPlatform
