#pragma once
// A scan session's host that hears nothing: for rows over a session's
// database whose reports go nowhere (the tests and benchmarks of the rows).
#include "staging/ImportScanSession.h"

struct QuietScanHost final : ImportScanSession::Host {
    void scanProgress(const ImportScan::Progress&) override {}
    void scanClearsRows() override {}
    void scanStarting() override {}
    void scanEnded() override {}
    void otherLibraryUnreadable() override {}
};
