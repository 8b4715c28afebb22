#pragma once
// The captions of a menu model's entries, in order (none for no menu).

#include "ui/shared/MenuItem.h"

#include <QStringList>

inline QStringList captions(const MenuItemRef& menu)
{
    QStringList out;
    if (menu) {
        for (const MenuItemRef& entry : menu->children())
            out << entry->plainText();
    }
    return out;
}
