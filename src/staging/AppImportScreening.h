#pragma once
// AppImportScreening: why a file or folder found for import gives no book,
// told before its book is made, so that the finders report it with a reason
// instead of staging an empty item.
//
// A file gives no book when it is missing (a broken link or a link loop),
// empty, unreadable, locked by a password, or invalid for its format: an
// EPUB must be a zip whose container names a package document inside it that
// can be read; other zip packages (CBZ, HTMLZ, ODT) must be whole zips
// without password; a comic must hold no link and no name out of itself,
// and its first page must read; a PDF must open; a MOBI, PRC, AZW or AZW3
// book's header must read and be consistent (MobiHeader); a DjVu book's
// chunks must hold together (DjvuStructure) and djvulibre must open it; a
// CHM book must open and its directory read whole (ChmFile). Every read
// keeps the extraction caps: one that passes them (a zip bomb, a page past
// the size cap) gives its own reason. A book whose contents are protected by
// a publisher's scheme (an EPUB with "META-INF/encryption.xml") passes when
// its package document reads: its metadata can be staged. Other formats are
// only checked for their bytes: their readers make what they can.
//
// Threads: any; it reads the file (an EPUB's index, container and package
// document; a comic's listing and first page; a PDF's header through its
// engine; a MOBI book's header; a DjVu book's chunk headers, and its page
// count through djvused; a CHM book's directory).

#include "core/FolderItem.h"

#include <QString>
#include <optional>

namespace AppImportScreening {

// None when the file may be read as a book; else the reason, for the user.
std::optional<QString> fileProblem(const FolderItem& file);
// None when the file may be kept beside a book that exists already; else
// the reason: the checks of fileProblem that hold whatever the file is to
// become (missing, unreadable, empty), and for a comic archive, an entry
// that is a link or leaves it, or a listing past the caps. A file that is
// only damaged for its format passes: its readers make what they can.
std::optional<QString> fileHazard(const FolderItem& file);
// None when the folder can be listed (read and entered); else the reason.
std::optional<QString> folderProblem(const FolderItem& folder);

} // namespace AppImportScreening
