#pragma once
// runGuarded: no exception crosses the event loop. Every entry point that Qt
// calls (a menu command, a notification handler, a start-up step) runs its
// work through it: a failure is reported once, through the error-report
// service (whose sink in the program shows an alert and writes the line on
// standard error), and the caller goes on.
// Answers true when work ended without an exception.

#include <QString>
#include <functional>

bool runGuarded(const QString& what, const std::function<void()>& work);
