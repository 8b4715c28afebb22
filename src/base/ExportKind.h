#pragma once
// ExportKind: where a selection of books is copied, and in which style. The
// library window's copy commands name one, the export thread runs by it and
// the book model writes a book's folder by it. Any thread.
//
// The values are frozen: the library window's menu hands them on as
// numbers. A number read from outside becomes a kind through exportKindOf;
// a number no kind has stays what it is: it names no style and writes
// nothing (every switch over kinds leaves it to its default).

#include <QtGlobal>

enum class ExportKind : qint64 {
    DiskFolder = 0,        // "copyToDiskFolder": the book files only, straight into the folder
    AppLibrary = 1,        // "copyToAppLib": into the library
    Dropbox = 2,           // "copyToDropbox"
    GoogleDrive = 3,       // "copyToGoogledrive"
    AppFolder = 4,         // "copyToAppFolder": the application's own book-folder layout (a package)
    CalibreFolder = 5,     // "copyToCalibreFolder": Calibre's layout with OPF metadata
};

// The kind of a frozen number (see above).
constexpr ExportKind exportKindOf(qint64 code)
{
    return ExportKind(code);
}

// The frozen number of a kind, where it is passed on as one.
constexpr qint64 exportKindCode(ExportKind kind)
{
    return qint64(kind);
}

// Whether kind writes the books into a chosen folder (their files, their
// packages, their Calibre-style folders).
constexpr bool exportWritesIntoFolder(ExportKind kind)
{
    return kind == ExportKind::DiskFolder || kind == ExportKind::AppFolder || kind == ExportKind::CalibreFolder;
}
