#pragma once
// ImportSource: where an import comes from. The library window names one
// when it opens the import pane, the pane begins its session by it, the
// folder walk reads books by it, and the book model classifies a folder as
// one. Any thread.
//
// The values are frozen: they travel as numbers between windows (the
// library window's "kind"), are handed to the book model as an import kind,
// and are stored with some books. A number read from outside becomes a
// source through importSourceOf (an unknown number is a folder, as the
// pane has always taken it).

#include <QtGlobal>

enum class ImportSource : qint64 {
    Folder = 0,            // a folder browsed file by file, or one dropped file; any other folder
    CalibreFolder = 1,     // a dropped folder whose name contains "calibre"
    Dropbox = 2,           // the cloud browser's; never reaches the pane
    GoogleDrive = 3,       // the cloud browser's; never reaches the pane
    AppLibrary = 4,        // a folder holding "Folvane.fvl"
    SpotlightEBooks = 5,   // the file search for e-books
    SpotlightPDF = 6,      // the file search for PDF documents
    SpotlightComics = 7,   // the file search for comics
    BookPackages = 8,      // a folder holding "<folder name>.fvbook", or holding a dropped package
    OPFFolder = 9,         // a folder holding "metadata.opf"
    WebSearch = 10,        // books found by identifier, handed over as e-book records
    RTFDPackage = 11,      // an rtfd package, read as one book
    HTMLFolder = 12,       // a folder holding an HTML book, read as one book
};

// The source of a frozen number; numbers no source has are Folder.
constexpr ImportSource importSourceOf(qint64 code)
{
    return code >= qint64(ImportSource::Folder) && code <= qint64(ImportSource::HTMLFolder) ? ImportSource(code)
                                                                                           : ImportSource::Folder;
}

// The frozen number of a source, where it is stored or passed on as one.
constexpr qint64 importSourceCode(ImportSource source)
{
    return qint64(source);
}
