#pragma once
// SettingsWriter: the one writer of the program's settings files (the
// preferences, the recent libraries, each library's "info.plist"), XML
// property lists written on a worker so that the event-loop thread neither
// waits on the disk nor touches it.
//
// A write is an edit: from what the file holds to what it should hold. The
// preferences and the recent libraries give their whole dictionary; a
// library's settings give the keys they changed, laid over what the file
// holds when it is written (another holder's keys stay).
//
// Rules (pending until written):
//  1. A write is pending from the call until its file is saved or has failed.
//     While it is pending, a property-list read of the file in this process
//     (ZNTXmlPlistParser on it) gives what the file will hold.
//  2. The writes of one file are made one after another in the order they
//     were asked. A write asked while an earlier one of the same file waits
//     to start joins it (its values laid over the earlier ones): one save
//     serves both, and both are told its outcome.
//  3. Nothing asked is lost at quit: waitForPending() returns once no write
//     is pending, and the application calls it when it closes.
//  4. An edit runs under the writer's lock, on whichever thread saves or
//     reads the file, possibly more than once: it uses only what it captured
//     (deep copies, never changed) and changes nothing else.
//
// A save goes through the one writer (core/FileSaver.h: a failed save leaves
// the old file whole), and a save that fails on the disk is reported through
// the error-report service in words: the file, why, and what stays. Callers
// add no report of their own. Any thread; done handlers run on the
// event-loop thread, only while their context lives (none: always).

#include "core/FolderItem.h"

#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

class SettingsWriter {
public:
    // What the file holds: exists is false when nothing is at its path; root
    // is none when the file is no property list.
    struct Stored {
        bool exists = false;
        QVariant root;
    };
    // What the file should hold; none leaves the file as it is (the write
    // fails: a damaged file is not overwritten by a partial edit).
    using Edit = std::function<QVariant(const Stored& stored)>;
    enum class Folder {
        MustExist,                                   // a missing folder fails the write, without a report
        Create,                                      // the folders on the way are made
    };

    // Saves the edit on a worker (rule 2 for its order); done gets whether
    // the file was saved.
    static void write(const FolderItem& file, Edit edit, Folder folder, QObject* context = nullptr,
                      std::function<void(bool written)> done = {});
    // The same for a whole new content: the file is not read first (a
    // damaged file is replaced). root is copied deeply now.
    static void writeWhole(const FolderItem& file, const QVariant& root, Folder folder, QObject* context = nullptr,
                           std::function<void(bool written)> done = {});
    // Saves on the calling thread, after the writes of the file asked before
    // (which it waits for, or joins when they have not started). The root
    // written; none when nothing was written.
    static std::optional<QVariant> writeNow(const FolderItem& file, Edit edit, Folder folder);
    static std::optional<QVariant> writeWholeNow(const FolderItem& file, const QVariant& root, Folder folder);
    // Blocks until no write is pending.
    static void waitForPending();

    // What a read of file must see (rule 1): the pending edits as they stand
    // now. Take it before reading the file and apply it to what was read:
    // a save that ends in between is seen either way.
    class Pending {
    public:
        bool isEmpty() const { return !mEdit; }
        // The root a reader sees; none when no edit is pending or it leaves the file.
        QVariant appliedTo(const Stored& stored) const;

    private:
        friend class SettingsWriter;
        Edit mEdit;
    };
    static Pending pendingFor(const FolderItem& file);

    // Tests: while held, background writes wait (pending) and no worker
    // starts one; releasing starts them.
    static void testOnlyHold(bool hold);
};
