#pragma once
// Whether a folder holds one HTML book: its own extension is an HTML one,
// or one of its direct items (hidden ones too, files or folders, by name
// alone) has such an extension; and none of its direct items is a book file
// of another format. A folder of books with a web page beside them is a
// folder of books, walked as any other, never one book that holds them.
// "html" and "htm" are the extensions the format table gives the HTML
// record ("xhtml" is none); sub-folders are not entered. False for none and
// for a file. Reads the folder's listing; callable from any thread.

#include "core/FolderItem.h"

bool isHtmlBookFolder(const FolderItem& folder);

// Whether the format table gives the HTML record the extension (no dot,
// letter case ignored).
bool isHtmlBookExtension(const QString& extension);
