#pragma once
// AppBookFolder: one book read from and written to folders: the plain copy
// of its format files, its package (".fvbook"), its Calibre-style folder and
// its localised copies in language folders. A view over a book the caller
// holds for the calls (the book is not kept); AppBook's folder import, its
// export and its package forms (serialize/deserialize of a folder) come
// here.
//
// Package layout in a target folder (frozen: other libraries read it):
//   NAME/                 the book folder (NAME: the title, made safe)
//   NAME/NAME.fvbook/     the package: "cover.jpg" (JPEG, quality 80)
//                         and "metadata.plist" (the dictionary form)
//   NAME/Books/           the format files, without the "_<id>" suffix,
//                         and one sub-folder per language code
// A package is always a folder: single-file volumes do not exist here.
// A book folder of another book (another uid) is never reused: the
// export takes the next free name (NAME_1 ...); the same book refreshes
// its own package in place.
//
// Import kinds (AppLocalization::wellKnownImportLocations): 0 a package
// when the folder holds "<its name>.fvbook", else Calibre-style; 8 a
// package only; 9 Calibre-style; others read nothing. Export kinds
// (wellKnownExportLocations): 0 the format files straight into the
// folder (answers it); 4 the package (answers its book folder); 5 the
// Calibre-style folder "<title>[<series>-<index, 3 digits> ]" holding
// the files, "cover.jpg", "metadata.opf" (the kind written as its label,
// typeLabel) and, with reviews, "reviews.plist" (answers it); others
// write nothing and answer none.
// A folder of the same name already in the destination is never reused
// for a Calibre-style export: the next free name is taken. Every export
// answers none when something it had to write could not be written;
// nothing is ever written through a link. A Calibre-style folder is
// made whole in a hidden folder of the destination
// (kExportStagingPrefix, naming the process) and then takes its name, so
// that a kill never leaves a folder without its book, cover or metadata
// file; removeUnfinishedExports removes what killed runs left.
// A Calibre-style folder with "metadata.opf" but no book file (a book
// without files) imports as the record the OPF file describes, cover
// included.
//
// Failures of an export are reported through the error-report service in
// words (the export's caller sums them up) and answered with none or
// false; nothing here throws. The thread of the book; the disk is touched
// on it: workers only, but for the tests.

#include "model/book/AppBook.h"

#include "core/FileSaver.h"
#include "core/FolderItem.h"
#include "ebook/record/ZNTEBook.h"

#include <QByteArray>
#include <QImage>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class AppBookFolder {
public:
    explicit AppBookFolder(AppBook& book) : mAppBook(book) {}

    // The metadata files of a book folder (frozen: library book folders and
    // exported folders hold them, other programs read them).
    static constexpr QLatin1String kFolderCoverFile{"cover.jpg"};
    static constexpr QLatin1String kFolderMetadataFile{"metadata.opf"};
    static constexpr QLatin1String kFolderReviewsFile{"reviews.plist"};
    // The hidden folders a Calibre-style export is made in (frozen: a later
    // export removes those that killed runs left).
    static constexpr QLatin1String kExportStagingPrefix{".folvane-exporting"};

    // ---- Import (AppBookFolder.cpp) ----
    // Reads folder as importKind says into the book; false when the package
    // it names is no folder (nothing read then).
    [[nodiscard]] bool pp_import(const FolderItem& folder, ImportSource importKind);
    void p_importFolderCalibre(const FolderItem& folder);
    // False when the package is no folder.
    [[nodiscard]] bool p_importFolderNative(const FolderItem& bookFolder);
    // When folder is named after a known language code, appends a localised
    // format record for each visible book file in it (sub-folders not entered).
    static void p_importFormatsLocalizedFromFolder(const FolderItem& folder, AppBook::FormatList& formats);

    // ---- Export (AppBookFolder.cpp, AppBookFolderPackage.cpp) ----
    FolderItem exportBook(const FolderItem& destination, ExportKind exportKind, FolderExportTally* tally = nullptr);
    // The package into destination (or beside a file); its book folder, none
    // when it could not be written.
    FolderItem p_exportFolderNative(const FolderItem& destination);
    FolderItem p_exportFolderCalibre(const FolderItem& destination);
    // Writes the Calibre-style folder's files into bookFolder; false when
    // one failed, told as written in shownAs (the folder's final place).
    bool p_writeFolderCalibre(const FolderItem& bookFolder, const FolderItem& shownAs);
    // The Calibre-style folder name of the book (made safe).
    QString calibreFolderName() const;
    // Copies the format files and localised copies into destination and
    // gives the "cover.jpg" beside the first format file (or none) in
    // libraryCover. A name already taken by another file gets the next
    // free one; false when a copy failed or its name was a link.
    bool pp_exportFormatsToFolder(const FolderItem& destination, FolderItem* libraryCover,
                                  FolderExportTally* tally = nullptr);
    // The name a format file is exported under: its own, without the
    // "_<id>" the library adds at the end of the base name (the book's real
    // id only), made safe with its extension kept.
    QString pp_exportedFileName(const FolderItem& file) const;
    // Copies one format file into folder under pp_exportedFileName, or the
    // next free "name (N).ext" when another file has that name; true when
    // it is there (also when the same bytes already were, unless tally's
    // export put them there for another book). A failure is reported with
    // its reason; a link at the name is never written through.
    bool pp_exportFormatFile(const FolderItem& file, const FolderItem& folder, FolderExportTally* tally = nullptr) const;
    // The file names of the formats and localised copies whose record names
    // a file that is not there.
    QStringList pp_missingFormatFiles();
    // Copies each localised version with a two-letter code into folder/<code>/,
    // its name without the book's id suffix; others and missing files are
    // skipped. False when a folder or a copy could not be made.
    bool pp_exportFormatsLocalizedToFolder(const FolderItem& folder, FolderExportTally* tally = nullptr);
    // Removes from destination the folders of exports that no running
    // process owns; answers how many went. Blocks while it deletes.
    static qint64 removeUnfinishedExports(const FolderItem& destination);

    // ---- Metadata files and covers (AppBookFolder.cpp) ----
    // Writes record into folder's "metadata.opf", naming "cover.jpg" as the
    // cover, and, when the book has reviews, its reviews into "reviews.plist"
    // (root key "reviews": one dictionary per review, in order); without
    // reviews an existing reviews file stays. Each file is replaced whole or
    // left as it was. False when one could not be written; the failures
    // (the first's file, why and code; a line more for each other) then go
    // to failure when one is given. A save of books writes them Staged: the library's rows are the
    // truth, and its note writes a file again that a kill left old.
    bool writeFolderMetadata(const FolderItem& folder, const ZNTEBookLib::ZNTEBook& record,
                             FileSaver::Failure* failure = nullptr,
                             FileSaver::Durability durability = FileSaver::Durability::Synced) const;
    // The files writeFolderMetadata writes, by name and in that order
    // ("metadata.opf", then "reviews.plist" when the book has reviews); none
    // when one of them cannot be made.
    struct FolderFile {
        QLatin1String name;
        QByteArray bytes;
    };
    std::optional<QList<FolderFile>> folderMetadataFiles(const ZNTEBookLib::ZNTEBook& record) const;
    // The picture as JPEG of quality 80, written whole over file (or not at
    // all); false for no picture or when it cannot be written, and then,
    // but for no file, why in words to error when one is given.
    static bool saveCoverJPEG(const QImage& picture, const FolderItem& file, QString* error = nullptr);
    // The bytes saveCoverJPEG writes; none for no picture or when it cannot be encoded.
    static std::optional<QByteArray> coverJPEGBytes(const QImage& picture);

private:
    AppBook& mAppBook;
};
