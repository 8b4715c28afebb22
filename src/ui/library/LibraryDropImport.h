#pragma once
// LibraryDropImport: what is dropped on a library window's books views
// becomes an import: books dragged from a library window (of this process
// or another) go to an import job of their own; a dropped file or folder
// starts the window's import (the openings' beginImport), further dropped items go
// to the import pane the first one opened. Files and folders dropped
// elsewhere ("bookFileDropped") wait in a queue while the host says the
// window's database task runs, never blocking.
//
// Dropped books are read on the job's worker (their texts, the files they
// name, their covers), checked, stored and copied; nothing here moves or
// removes a dropped file. A drop of this library's own books, or of books
// it holds already, beeps once; the likely duplicates are set aside and
// shown through the installed DuplicateBooksManaging.
//
// States: unbound (no library: drops are ignored) -> bound (setLibrary) ->
// released (release(): the running imports go on to their end, what they
// store recorded and announced without the window; nothing reaches the
// window). A child of its window.
//
// Event-loop thread only.

#include "core/FolderItem.h"
#include "library/AppDatabaseRef.h"
#include "model/book/ImportRequest.h"
#include "ui/library/LibraryPieceRef.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class AppImportJob;
class LibraryBookOpeningsCalls;
class QMimeData;
class QWidget;

class LibraryDropImport : public QObject {
public:
    // What a drop asks of its window.
    class Host {
    public:
        virtual ~Host() = default;
        // Whether the window's database task runs.
        virtual bool databaseBusy() = 0;
        // What a refused drop does (the system's beep).
        virtual void beep() = 0;
        // Where the items of a drop after the first go (the installed shell's import pane).
        virtual void importFurther(const QList<FolderItem>& items) = 0;
    };

    // The sibling pieces a drop calls: the openings begin a dropped file's import.
    struct Siblings {
        LibraryPieceRef<LibraryBookOpeningsCalls> openings;
    };

    // host and siblings: the window's, which outlive this.
    LibraryDropImport(QWidget* window, Host& host, const Siblings& siblings);
    ~LibraryDropImport() override;
    Host& host() const { return mHost; }
    const Siblings& siblings() const { return mSiblings; }

    void setLibrary(const AppDatabaseRef& library);
    void release();

    // Takes the drops on view (answering the drags over it) for drop().
    void acceptDropsOn(QWidget* view);
    // A drop on a books view; foreign: it came from another process.
    void drop(const QMimeData* data, bool foreign);
    // Books dropped as texts: an import job of their own reads them (and
    // leaves out those of this library), sets aside the likely duplicates,
    // stores and copies the rest, records and announces them.
    void importBooks(const QStringList& texts, bool foreign);
    // The imports of drops still running.
    QList<AppImportJob*> imports() const;

    // A file or folder dropped elsewhere: its import starts now, or once
    // handOnQueued() finds the window idle.
    void enqueue(const FolderItem& item);
    void handOnQueued();
    bool hasQueued() const { return !mQueued.isEmpty(); }

private:
    void pp_importItem(const FolderItem& item);

    QWidget* const mWindow;
    Host& mHost;
    const Siblings mSiblings;
    AppDatabaseRef mLibrary;
    bool mReleased = false;
    QList<QPointer<AppImportJob>> mImports;          // one job per drop of books, until its end
    QList<FolderItem> mQueued;                       // "bookFileDropped" waiting for the task
};
