#pragma once
// The citation engine's console form of an object's error display: the
// message and then the status code in decimal, two lines on standard error.
// Standard output carries only the engine's answer, so a property list that
// fails to parse (the style registry, the book list) shows here instead.
// The engine installs it for its run; report() may be called from any thread.

#include "core/ErrorReport.h"

class EngineErrorSink : public ErrorReportSink {
public:
    void report(const ErrorReport& report) override;
};
