#pragma once
// ImportSource: where an import comes from. The library window names one
// when it opens the import pane (the kind of an ImportRequest), the pane
// begins its session by it, the folder walk reads books by it, and the book
// model classifies a folder as one. Any thread.
//
// It travels as itself on every road, never as a number. The numbers stay
// as they were: the book model's folder reading says its kinds by them
// (AppBookFolder.h), and the file search's query takes one as a number
// (AppLocalization::createSpotlightQuery).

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
