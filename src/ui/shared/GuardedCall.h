#pragma once
// runGuarded: no exception crosses the event loop. Every entry point that Qt
// calls (a menu command, a notification handler, a start-up step) runs its
// work through it: a failure is reported once (standard error and the
// error-report service, which shows an alert) and the caller goes on.
// Answers true when work ended without an exception.

#include <QString>
#include <functional>

bool runGuarded(const QString& what, const std::function<void()>& work);
