#pragma once
// How the drawn controls read a key: whether it is only a modifier being
// pressed (no key of its own to hand on), the key's name as owners'
// shortcut handlers take it: a letter, digit or sign in lower case even with
// Ctrl, Alt or Meta held, else the text the key types; and whether it is the
// key that presses a focused button (Space, Return or Enter, once).

#include <QString>

class QKeyEvent;

namespace ZNTControlKeys {

bool isModifierKey(int key);
QString keyName(const QKeyEvent* event);
// Space, Return or Enter (the keypad's too) without Ctrl, Alt or Meta, and
// not a repeat of a key held down: a focused button presses once.
bool isPressKey(const QKeyEvent* event);

} // namespace ZNTControlKeys
