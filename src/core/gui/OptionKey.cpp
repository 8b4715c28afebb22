/*
 * Tells whether a modifier key is held, from an atomic override when one is set and otherwise from
 * a live query of the keyboard. Both keys go through the same helpers and differ in their atomic
 * and their Qt modifier.
 */
#include "core/gui/OptionKey.h"

#include <QGuiApplication>
#include <atomic>

namespace ZNTPlatform {

namespace {
// -1: read the keyboard; 0 or 1: the test's answer.
std::atomic<int> gOptionTestState{-1};
std::atomic<int> gCommandTestState{-1};

bool modifierDown(const std::atomic<int>& testState, Qt::KeyboardModifier modifier)
{
    const int fixed = testState.load();
    if (fixed >= 0)
        return fixed == 1;
    // Without a GUI application object there is no keyboard to ask, so the key counts as up.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(modifier);
}

void setTestState(std::atomic<int>& testState, std::optional<bool> down)
{
    testState.store(down ? (*down ? 1 : 0) : -1);
}
} // namespace

bool optionKeyDown()
{
    return modifierDown(gOptionTestState, Qt::AltModifier);
}

void testOnlySetOptionKeyDown(std::optional<bool> down)
{
    setTestState(gOptionTestState, down);
}

bool commandKeyDown()
{
    return modifierDown(gCommandTestState, Qt::ControlModifier);
}

void testOnlySetCommandKeyDown(std::optional<bool> down)
{
    setTestState(gCommandTestState, down);
}

} // namespace ZNTPlatform
