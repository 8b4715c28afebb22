#pragma once
// AppBookExtractor: the book extractor. Given one book container (a book
// file of a format in FormatRegistry::extractableExtensions(), or a folder
// holding an HTML or RTFD book) it lists the entries, gives one entry's
// bytes, and unpacks one entry or everything into a folder. Each format goes
// its own route, chosen by the source's extension (letter case ignored):
//
//   extension          list / one entry's bytes        into a folder
//   pdf                page pictures (TIFF)            none
//   djvu, djv          page pictures (ddjvu)           none
//   cbz epub odt htmlz zip, in-process; names "__*"  zip, in-process
//                      left out of the listing
//   mobi, prc          nothing                         the MOBI layout
//   azw3, azw          nothing                         the Kindle layout (mobi8/)
//   rtfd               the package's files             its top-level files
//   rtf, txt           nothing                         (by kind)
//   htm, html          the folder's files              (by kind)
//   chm                the help book, in-process       the help book
//   lit                (by kind) / nothing             (by kind)
//   doc, docx          nothing                         nothing (recorded by name)
//   anything else, "by kind": a folder is an HTML book folder; a file is a
//   general archive (libarchive; what it refuses goes to lsar/unar), whose
//   WebP pictures come out as PNG (an entry's bytes; files at the top of
//   the folder, named "<name>.webp.png").
//
// Every write goes through an UnpackSink (names confined, plain files only,
// caps); every tool through ToolRunner with a time-out. A folder request
// answers the destination folder. Failures answer none or an empty list
// and leave a code in error(): a tool's exit code or an ExtractionStatus
// code (kNotFound for an entry the source does not hold, whatever the
// route); no request resets it (defaultStatus() does). Nothing is shown.
// An unpack that passed over entries it may not write (links, devices,
// names out of the destination) still answers the destination, which
// holds the rest, and leaves kEntriesSkipped; skippedEntries() counts them.
// A listing of an archive counts the entries it leaves out for the same
// reasons (there is no status: the names listed are whole).
// Callers that need the whole container check for it.
//
// Threads: requests block their caller (a worker's, never the interface
// thread's) while a container is read; one thread at a time per object.
// Each request works on the current source: only a zip's entry index is
// kept (and a DjVu book's page count), while the file's size, modification
// time and inode stay (so listing and then reading page 1 reads the
// directory once); no entry's
// bytes are kept, no file stays open and each request uses its own
// temporary folder.

#include "core/ZNTBundledArchiveExtractor.h"
#include "core/ZNTObject.h"
#include "ebook/extraction/FolderPackage.h"
#include "ebook/extraction/PageImages.h"
#include "ebook/extraction/ZipFile.h"

class UnpackSink;

class AppBookExtractor : public ZNTCoreLib::ZNTObject, public ZNTArchiveLib::ZNTBundledArchiveExtractor {
public:
    AppBookExtractor() = default;                       // no source
    explicit AppBookExtractor(const FolderItem& source); // a refused source leaves none

    bool isValid() const override { return !mSource.isNull(); }

    QStringList list() override;
    std::optional<QByteArray> extract(const QString& entryName) override;
    FolderItem extract(const FolderItem& destination, const QString& entryName) override;
    FolderItem extractAll(const FolderItem& destination) override;
    FolderItem source() const override { return mSource; }
    // Stores the item only when it is an accepted source; else nothing changes.
    void setSource(const FolderItem& source) override;
    QStringList supportedFormats() const override;
    // The routes that write files into a folder (the table's last column):
    // not a PDF, DjVu, text, RTF, HTML file or word-processor document; a
    // book folder is copied.
    bool unpacksWhole() const override;
    // A DjVu book's page drawn fitted into box; other entries as extract().
    std::optional<QByteArray> extractPicture(const QString& entryName, const QSize& box) override;
    // The entries the last unpack (one entry or all) or the last listing of
    // an archive passed over.
    qint64 skippedEntries() const { return mSkippedEntries; }
    // While on, a MOBI or Kindle book unpacks what a catalogue reads of it
    // (MobiUnpacker::Scope::Catalogue: metadata and pictures, no text);
    // other routes are unchanged. Off unless set.
    void setCatalogueOnly(bool on) { mCatalogueOnly = on; }

    // Whether item can be a source: an existing file of a supported
    // extension, or a folder named *.html, *.htm, *.rtfd, or holding an
    // HTML file directly inside it.
    static bool isValidSource(const FolderItem& item);

protected:
    virtual bool p_isValidSource(const FolderItem& item) const { return isValidSource(item); }

private:
    enum class Route { Pdf, Zip, Djvu, Mobi, Kindle, Rtfd, Text, Html, Chm, Lit, Document, ByKind };
    Route p_route() const;
    void p_fail(qint64 status);

    QStringList p_listArchive();
    std::optional<QByteArray> p_readArchive(const QString& entryName);
    std::optional<QByteArray> p_readFolder(const QString& entryName);
    FolderItem p_unpack(Route route, const FolderItem& destination, const QString& entryName);
    FolderItem p_copyFolder(UnpackSink& sink, const QString& entryName, FolderPackage::CopyAll all);
    // The destination when the route succeeded (ok); keeps the sink's count
    // of skipped entries and sets its status when there are any.
    FolderItem p_unpacked(bool ok, const UnpackSink& sink);

    FolderItem mSource;
    bool mSourceIsFolder = false;                    // told as the source was taken
    ZipIndexCache mZipIndex; // the current source's, when it is a zip
    PageImages::DjvuCount mDjvuCount; // the current source's, when it is a DjVu book
    qint64 mSkippedEntries = 0;
    bool mCatalogueOnly = false;
};
