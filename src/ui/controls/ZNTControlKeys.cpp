/*
 * Sorts key events by key code and held modifiers, without any state of its own.
 */
#include "ui/controls/ZNTControlKeys.h"

#include <QKeyEvent>

namespace ZNTControlKeys {

bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_Shift
           || key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

QString keyName(const QKeyEvent* event)
{
    const int key = event->key();
    // Qt's codes in this range equal the ASCII characters, so Ctrl-C gives "c" although its text()
    // is a control character.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QString(QChar(key)).toLower();
    return event->text();
}

bool isPressKey(const QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // Shift and the keypad flag are left out of the mask, so Shift-Space and the keypad's Enter
    // still press.
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return held == Qt::NoModifier && !event->isAutoRepeat();
}

} // namespace ZNTControlKeys
