#pragma once
// How the drawn controls read a key: whether it is only a modifier being
// pressed (no key of its own to hand on), and the key's name as owners'
// shortcut handlers take it: a letter, digit or sign in lower case even with
// Ctrl, Alt or Meta held, else the text the key types.

#include <QString>

class QKeyEvent;

namespace ZNTControlKeys {

bool isModifierKey(int key);
QString keyName(const QKeyEvent* event);

} // namespace ZNTControlKeys
