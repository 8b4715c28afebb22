#pragma once
// DuplicateBooksManagerSheet: the library area's DuplicateBooksManaging,
// which the shell installs: the manager alone in a sheet window of its own
// size over the caller's window, set up with the pairs and shown modally
// until it closes. Event-loop thread only.

#include "ui/shared/DuplicateBooksManaging.h"

class DuplicateBooksManagerSheet : public DuplicateBooksManaging {
public:
    void showDuplicates(const QList<Pair>& pairs, const AppDatabaseRef& library, bool forcedCopy,
                        QWidget* window) override;
};
