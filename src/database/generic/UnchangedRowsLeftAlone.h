#pragma once
// While one of these lives on a thread, ZNTDB's update of an entity on that
// thread leaves a row that already holds every value as it is: no statement
// changes it, so no index entry over its columns is rewritten and no page
// of it waits for the commit, and no trigger on its update runs. A row with
// any value different (bytes compared exactly, letter case too) is written
// as always. Writers of many records at once (a batch of books) make one
// for the length of their frame; elsewhere every update writes its row.
// Nests; belongs to the thread that made it (a connection is used on one
// thread at a time).
class UnchangedRowsLeftAlone {
public:
    UnchangedRowsLeftAlone();
    ~UnchangedRowsLeftAlone();
    UnchangedRowsLeftAlone(const UnchangedRowsLeftAlone&) = delete;
    UnchangedRowsLeftAlone& operator=(const UnchangedRowsLeftAlone&) = delete;

    // Whether one lives on the calling thread.
    static bool active();
};
