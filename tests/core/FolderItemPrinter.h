#pragma once
// Lets GoogleTest print a FolderItem as its path in failure messages.

#include "core/FolderItem.h"

#include <ostream>

inline void PrintTo(const FolderItem& item, std::ostream* os)
{
    *os << (item.isNull() ? std::string("<none>") : item.path().toStdString());
}
