#pragma once
// Helpers for tests that check our files against reference readers and in
// other time zones: the process time zone for a scope, and Python run
// through ToolRunner (tests skip cleanly where it is missing).

#include "core/ToolRunner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Sets the process time zone (TZ, an IANA name) for the life of the scope.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QByteArray mOld;
    bool mHad;
};

// Whether python3 is installed where tools are looked for.
bool hasPython();

// Runs python3 (through ToolRunner) with a script and its arguments, in the
// test's time zone; its standard output, or nullopt when python3 is not
// installed. A failed run fails the test.
std::optional<QByteArray> runPython(const QString& script, const QStringList& arguments);

// Runs a tool that makes a fixture (an argument list, through ToolRunner),
// in folder when one is given; its result.
ToolResult runToolForFixture(const QString& tool, const QStringList& arguments, const QString& folder = QString(),
                          int timeoutMs = 60'000);
