#pragma once
// WebFolderWatch: the kernel's reports (inotify) of changes to the files
// whose answers a WebFolderCache keeps, so that a kept answer is checked by
// two loads and one cheap look at the report queue rather than by a stat()
// of its whole path at every request.
//
// A file is watched itself (written, truncated, its times, mode or links
// changed, removed, moved: whatever name it was changed through) and so is
// every folder on its path up to the root (moved or removed, which is how
// any of them could be put in another's place). A file is watched only
// where that sees every change: a regular file of one link (no other name
// it could be changed through unseen), on a path free of links, on a local
// file system that reports every change. Any other file is not watched, and
// its owner looks at it (stat) as before.
//
// A report is queued by the kernel within the call that made the change,
// and the queue is read by whichever thread checks a mark next, before it
// answers: a change made before a check began is always seen by it, even
// while another thread is reading the queue (it waits for that one).
//
// A file that is not there can be watched too, for it to appear (an
// answer that it is missing kept).
//
// Threads: every call from any thread, concurrently. Nothing fails: a file
// that cannot be watched (no room for more watches, the kernel refuses) is
// simply not watched. A watch is given up when the last Watched of its file
// goes; Watched objects may outlive the WebFolderWatch that made them.

#include <QByteArray>
#include <QtGlobal>
#include <memory>

class WebFolderWatch {
public:
    class State;
    // A watched file, as it was when the watch began; ends its watch (when
    // no other Watched holds the same file) when it goes.
    class Watched {
    public:
        ~Watched();
        Watched(const Watched&) = delete;
        Watched& operator=(const Watched&) = delete;

    private:
        friend class WebFolderWatch;
        Watched(std::shared_ptr<State> state, int descriptor, quint32 slot, quint64 file, quint64 all)
            : mState(std::move(state)), mDescriptor(descriptor), mSlot(slot), mFile(file), mAll(all) {}
        const std::shared_ptr<State> mState;
        const int mDescriptor;            // the kernel's watch of the file
        const quint32 mSlot;              // of its count of changes
        const quint64 mFile;              // that count when the watch began
        const quint64 mAll;               // the count of changes to every file then
    };

    WebFolderWatch();
    ~WebFolderWatch();
    WebFolderWatch(const WebFolderWatch&) = delete;
    WebFolderWatch& operator=(const WebFolderWatch&) = delete;

    // Starts watching the file at `encodedPath` (absolute) and the folders
    // above it; null when it cannot be watched so that every change is
    // seen. The caller checks afterwards that the file is still the one it
    // read: a change after this call is reported, one before it is not.
    std::shared_ptr<const Watched> watch(const QByteArray& encodedPath);
    // Starts watching for the file at `encodedPath` (absolute), which is not
    // there, to appear: the deepest folder of its path that is there is
    // watched for anything made or moved into it, and the folders above it
    // as for watch(). Null when the file is there, or that folder cannot be
    // watched so. As for watch(), the caller checks afterwards that the file
    // is still missing.
    std::shared_ptr<const Watched> watchAbsence(const QByteArray& encodedPath);
    // Whether no change of the file was reported since its watch began.
    static bool holds(const Watched& watched);

private:
    const std::shared_ptr<State> mState;
};
