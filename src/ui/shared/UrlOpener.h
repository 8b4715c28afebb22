#pragma once
// UrlOpener: the one way the program hands an address to the system (the
// user's browser or mail client). Only http, https and mailto addresses
// leave the program: a page shown in a viewer may hold any link, and a
// "file:", "javascript:" or custom-scheme address must never reach the
// desktop's opener. The application's own resource files (its help) go
// through openResource(), which takes a file inside the resource folder only.
//
// Event-loop thread only. Tests replace the system's opener with a recorder.

#include "core/FolderItem.h"

#include <QUrl>
#include <functional>

namespace UrlOpener {

// Whether url is an address the system may open: http, https or mailto,
// letter case ignored, and well formed.
bool isExternal(const QUrl& url);
// Hands url to the system when isExternal(); false (nothing done) otherwise
// or when the system refused it.
bool openExternal(const QUrl& url);
// Opens file, which must lie inside the application's resource folder, with
// the system; false otherwise.
bool openResource(const FolderItem& file);

// Shows folder (a downloaded file's, say) in the system's file manager;
// false when it is no folder.
bool revealFolder(const FolderItem& folder);
// The same for a folder that a worker has just found to be one: the disk is
// not asked again on this thread. False for none.
bool revealFoundFolder(const FolderItem& folder);
// Shows file selected in the desktop's file manager, brought to the front
// (org.freedesktop.FileManager1 ShowItems on the session bus); when no
// file manager takes the request, opens the folder that holds the file.
// The bus call runs without waiting: the fallback, when needed, follows
// from the event loop. False (nothing done) for a file that does not exist.
bool revealFile(const FolderItem& file);
// Several files selected in the file manager in one request (each once);
// without a file manager, each distinct folder that holds one is opened.
// The existence of the files is not asked here (the caller read the list
// from the library). False (nothing done) for an empty list.
bool revealFiles(const QList<FolderItem>& files);

// Whether url is a file of the application's resource folder (a viewer may
// load those, and nothing else from the disk).
bool isOwnResource(const QUrl& url);

// Replaces the system's opener (none puts it back).
void testOnlySetOpener(std::function<bool(const QUrl&)> opener);
// Replaces the file manager's bus call (none puts it back): it gets the
// file's address and calls answer(true) once the file manager took it,
// answer(false) when none did.
using FileManagerCall = std::function<void(const QUrl& file, std::function<void(bool shown)> answer)>;
void testOnlySetFileManagerCall(FileManagerCall call);

} // namespace UrlOpener
