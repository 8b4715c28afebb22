#pragma once
// ToolRunner: the one door through which the program starts an external
// program (archive tools, converters, openssl, our own citation engine).
//
// Rules it keeps, for every run:
//  1. No shell: the program gets an argument list, never a command line.
//  2. A tool named by a bare name ("unzip") is looked for in /usr/bin, /bin
//     and /usr/local/bin, in that order, and nowhere else: $PATH is never
//     read, so a folder the user put on it cannot stand in for a tool. An
//     absolute path runs that file; it is meant for our own programs,
//     which live beside the application (the caller finds the path). A
//     relative path with a "/" is refused.
//  3. Every run has a time-out; a tool still running then is killed.
//  4. Standard output and standard error are each kept up to their cap;
//     bytes past it are read and dropped (the tool never blocks on a full
//     pipe), and the result says that the stream was cut.
//  5. Standard input is the request's input file, read by the system as
//     the tool asks for it (nothing of it held here), or else the request's
//     bytes, then end of file; with neither, the null device. A tool never
//     waits on an input that no one will write. A request with a reply
//     (a tool that asks and waits for answers) keeps standard input open
//     after its bytes, writes there what the reply gives back for each
//     piece of output, and closes it when the tool ends: the time-out
//     still holds.
//  8. A memory limit, when given, caps the data the tool may hold
//     (RLIMIT_DATA, set in the tool's process before it starts): past it
//     the tool's allocations fail.
//  9. A held run (holdLimitMs) is a tool started ahead of its work (a
//     helper that readies itself, then waits on its standard input): it
//     starts at once and waits, its time-out not yet counting, until
//     handOver() comes from any thread; then handedInput gives, on the
//     run's thread, the bytes for its standard input, and the time-out
//     counts from there (an input file leaves no room for them: it is the
//     whole input). A tool still waiting after holdLimitMs is killed
//     (TimedOut); a stop ends a waiting tool as any other.
//  6. A run can be stopped: cancel() from any thread, or the request's
//     stopCheck (a worker passes its stop flag). A stopped, timed-out or
//     cancelled tool is killed with the processes it started (each run has
//     a process group of its own).
//  7. Every outcome is a status, never an exception or a crash: a missing
//     tool, a tool that cannot start, an exit code, a crash, a time-out and
//     a cancel are told apart.
//
// Threads: run() blocks its caller until the tool has ended, so it belongs
// on a worker thread, never on the interface thread. It needs no event
// loop (it waits on the process itself) and delivers no other events
// while it waits. One object runs one tool at a time; cancel() may be
// called from any thread. The tool lookup and its test seam are safe from
// any thread.
//
// launchDetached() is for handing a file to the desktop's opener, whose
// program the user keeps open: no time-out, no output, no wait.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// What to run and how; a plain value.
struct ToolRequest {
    QString tool;                       // a bare name, or an absolute path of our own program
    QStringList arguments;
    QByteArray input;                   // standard input, then end of file
    QString inputFile;                  // standard input streamed from this file (wins over input)
    QString workingFolder;              // empty: the caller's
    QHash<QString, QString> environment; // added to (or replacing) the inherited entries
    int timeoutMs = 60'000;             // at least 1
    qint64 outputCap = 32 * 1024 * 1024; // bytes of standard output kept
    qint64 errorCap = 1024 * 1024;       // bytes of standard error kept
    // Asked at short intervals while the tool runs: true stops it
    // (status Cancelled). A worker passes its stop flag here.
    std::function<bool()> stopCheck;
    // Told the bytes read so far (both streams, dropped bytes included)
    // whenever more arrive; runs on the caller's thread.
    std::function<void(qint64 bytesRead)> progress;
    // Given each piece of standard output as it arrives, whatever the cap
    // keeps, on the caller's thread: a tool whose output is read as it
    // comes (a long listing) need keep none (outputCap 0).
    std::function<void(const QByteArray& piece)> outputPiece;
    // Given each piece of standard output too (after outputPiece), on the
    // caller's thread; what it gives back is written to standard input
    // (rule 5). Pieces are cut anywhere: the reply gathers its own lines.
    std::function<QByteArray(const QByteArray& piece)> reply;
    qint64 memoryLimitBytes = 0;        // 0: none (rule 8)
    // A held run (rule 9): how long the tool may wait for handOver(); 0: not held.
    int holdLimitMs = 0;
    // Called once on the caller's thread when handOver() comes: the bytes
    // written to standard input (after `input`); standard input then closes
    // unless there is a reply. Empty: end of file at once.
    std::function<QByteArray()> handedInput;
};

enum class ToolStatus {
    Exited,     // the tool ended by itself; exitCode says how
    NotFound,   // no such tool where tools are looked for, or a refused name
    NotStarted, // found, but the system would not start it (permissions, a bad working folder)
    Crashed,    // ended by a signal that we did not send
    TimedOut,   // killed when its time was up
    Cancelled,  // killed because cancel() or stopCheck asked
};

struct ToolResult {
    ToolStatus status = ToolStatus::NotFound;
    int exitCode = -1;           // meaningful with Exited only
    QString program;             // the file that was run (empty when none was found)
    QByteArray standardOutput;   // at most outputCap bytes
    QByteArray standardError;    // at most errorCap bytes
    bool outputCut = false;      // standard output went past its cap
    bool errorCut = false;
    QString errorText;           // why, for any outcome but a clean exit; for people, not for tests of status

    bool succeeded() const { return status == ToolStatus::Exited && exitCode == 0; }
};

class ToolRunner {
public:
    ToolRunner() = default;
    ToolRunner(const ToolRunner&) = delete;
    ToolRunner& operator=(const ToolRunner&) = delete;

    // Runs the tool to its end (see the rules above). Blocks the caller.
    ToolResult run(const ToolRequest& request);

    // Stops the run in progress (within a few tens of milliseconds) and
    // every later run of this object: a cancelled runner stays cancelled,
    // so a cancel that comes before run() is not lost. Any thread.
    void cancel();
    bool isCancelled() const { return mCancelled.load(); }

    // Gives a held run its work (rule 9); any thread, once for the object.
    // Given before the run starts, the run takes it as soon as its tool has
    // started. False when the object's run has ended or has been given its
    // work already.
    bool handOver();

    // Starts the tool and lets it go: found by the same rules, with an
    // argument list, standard streams closed, no time-out. False (with the
    // reason in *why when given) when it is missing or does not start.
    static bool launchDetached(const QString& tool, const QStringList& arguments, QString* why = nullptr);

    // The file a tool name stands for by rule 2 (or the test seam); empty
    // when there is none.
    static QString toolPath(const QString& tool);

    // Test seam: the bare name `tool` runs the file at `path` (a fake tool)
    // until set again; an empty path removes the entry.
    static void testOnlySetToolPath(const QString& tool, const QString& path);

private:
    enum class Hold { Open, Handed, Closed };
    std::atomic<bool> mCancelled{false};
    std::mutex mHoldMutex;
    std::condition_variable mHoldWake;
    Hold mHold = Hold::Open;             // guarded by mHoldMutex
};
