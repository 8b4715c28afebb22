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

// Whether url is a file of the application's resource folder (a viewer may
// load those, and nothing else from the disk).
bool isOwnResource(const QUrl& url);

// Replaces the system's opener (none puts it back).
void testOnlySetOpener(std::function<bool(const QUrl&)> opener);

} // namespace UrlOpener
