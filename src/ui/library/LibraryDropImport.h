#pragma once
// LibraryDropImport: what is dropped on a library window's books views
// becomes an import: books dragged from a library window (of this process
// or another) go to an import job of their own; a dropped file or folder
// starts the window's import (beginImport), further dropped items go to the
// import pane the first one opened. Files and folders dropped elsewhere
// ("bookFileDropped") wait in a queue while busy() says the window's
// database task runs, never blocking.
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

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

class AppImportJob;
class QMimeData;
class QWidget;

class LibraryDropImport : public QObject {
public:
    explicit LibraryDropImport(QWidget* window);
    ~LibraryDropImport() override;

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

    // Set by the window: its import of source as kind (a folder, a file);
    // whether its database task runs. Defaults: no import; never busy.
    std::function<void(const QVariant& source, qint64 kind)> beginImport;
    std::function<bool()> busy;
    // What a refused drop does (the system's beep) and where the items of a
    // drop after the first go (the installed shell's import pane).
    std::function<void()> beep;
    std::function<void(const QList<FolderItem>& items)> importFurther;

private:
    void pp_importItem(const FolderItem& item);

    QWidget* const mWindow;
    AppDatabaseRef mLibrary;
    bool mReleased = false;
    QList<QPointer<AppImportJob>> mImports;          // one job per drop of books, until its end
    QList<FolderItem> mQueued;                       // "bookFileDropped" waiting for the task
};
