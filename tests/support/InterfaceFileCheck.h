#pragma once
// The interface-thread file check of the window, pane and shell tests: a
// test fails when the event-loop thread, while it handles an event, opens a
// file for writing or deletes one, or asks about an item of a library (the
// folder holding the library file, or anything below it), through the
// project's own file helpers (core/FileAccessWatch.h). What a test body does
// itself between events (its fixtures, its checks) is not watched; what
// runs in an event handler (a click, a queued report, a timer, a close) is.
//
// The test programs of those folders are built with FV_TEST_FILE_CHECK: their
// application object tells the check of every event it delivers (an
// EventScope in notify()), and main() installs it. Each fault is reported
// once per test, with the path and the event that was being handled;
// FOLVANE_FILE_CHECK_TRACE=1 adds the stack to the report.
// A place that must touch files on that thread all the same holds a
// FileAccessWatch::Allowance, saying why.

#include <QString>

class QEvent;
class QObject;

namespace InterfaceFileCheck {

// Starts watching; libraryFileName is the name of a library's database file.
void install(const QString& libraryFileName);

// Whether path is a library's folder or below one.
bool isLibraryPath(const QString& path);

// The event-loop thread is delivering event to receiver while one lives.
class EventScope {
public:
    EventScope(QObject* receiver, QEvent* event);
    ~EventScope();
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

private:
    bool mCounted = false;
    const char* mOuterReceiver = nullptr;
    int mOuterEvent = 0;
};

} // namespace InterfaceFileCheck
