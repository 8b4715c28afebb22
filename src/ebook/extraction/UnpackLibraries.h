#pragma once
// UnpackLibraries: libarchive (zip, RAR, 7z, tar, LHA, xar and the rest),
// libchm (compiled HTML help books) and libmobi (MOBI, PRC, AZW, AZW3) live
// in a module of their own (fv_unpack_module,
// src/ebook/extraction/libraries), loaded the first time an archive or a
// book of those is read through them. libarchive brings its compression,
// crypto and ACL libraries with it, and both it and libmobi libxml2; the
// programs do not link them, so a start that reads no such book never
// waits for them. ArchiveFile, ChmFile, MobiHeader and MobiUnpacker are the
// users of what is here; a zip that ZipDirectory serves never needs the
// module.
//
// The interfaces below are all the module knows of the program: it links
// Qt and the two libraries only, never a function of ours (it would get a
// copy of its own). They hold no code for the same reason, and pass plain
// values. The caps, the names' checks and the libxml2 lock (LibXmlLock.h)
// stay with the callers.
//
// Where it is found, and what a failure does, is as for the PDF module
// (ebook/pdf/PdfLibraries.h): loaded once, on whichever thread asks first;
// when it cannot be, every later call answers nullptr at once, loadError()
// says why, and the failure is reported once through the error-report
// service. Any thread. The objects the module makes belong to their
// caller, one thread at a time.

#include "core/LoadedModule.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace UnpackLibraries {

// The module's file name without the system's prefix and suffix, and the
// name of the one function it exports (extern "C", answering the Module).
inline constexpr QLatin1String kModuleName{"fv_unpack_module"};
inline constexpr const char* kEntryName = "folvaneUnpackLibraries";
// Changes with any change to the interfaces below: a module of another
// build is refused rather than called.
inline constexpr int kInterfaceVersion = 2;

// One archive as libarchive reads it, entry after entry, from its start.
class Archive {
public:
    // A plain file (no link of any kind), a folder (no hard link), or
    // anything else (links, devices, FIFOs, sockets).
    enum class Kind { File, Folder, Other };
    enum class Step { Entry, End, Damaged };
    enum class Data { Block, End, Damaged };

    virtual ~Archive() = default;

    // The next entry's header (a warning counts as read); End after the
    // last, Damaged when a header cannot be read. The name is the archive's,
    // in UTF-8 where it says so, else in the local encoding.
    virtual Step next(QString* name, Kind* kind) = 0;
    // The current entry's next block: its bytes (valid until the next call)
    // and where they start in the entry (a sparse entry's holes lie between
    // one block's end and the next's offset).
    virtual Data readBlock(const char** bytes, qint64* size, qint64* offset) = 0;
    // The container's bytes read so far.
    virtual qint64 consumed() = 0;
};

// One compiled HTML help book as libchm reads it. Object names are the
// book's own paths ("/index.html"), matched exactly.
class HelpBook {
public:
    virtual ~HelpBook() = default;

    // Every object's name, the internal ones included, in the book's order;
    // false (and no more names) when there are more than most.
    virtual bool list(qint64 most, QStringList* names) = 0;
    // The object of that exact name, as a number for the calls below; -1
    // when the book has none.
    virtual int find(const QString& name) = 0;
    virtual qint64 length(int object) = 0;
    // Up to want bytes of the object from at into bytes; the count read,
    // 0 or less on failure.
    virtual qint64 read(int object, qint64 at, char* bytes, qint64 want) = 0;
    // Whether the book's directory reads whole: every page of its listing
    // reads, every object listed is found again by its name, and lies inside
    // its section (the plain one within the file; the compressed one within
    // the length its reset table gives, whose last byte decodes). TooMany
    // past most objects.
    enum class Directory { Whole, Damaged, TooMany };
    virtual Directory directory(qint64 most) = 0;
};

// What libmobi reads of a MOBI-family book, as MobiUnpacker lays it out.
struct MobiPart {
    QString name;      // file name, flat ("part00000.html", "resource00001.jpg")
    QString mediaType;
    QByteArray data;
    bool image = false;
};
struct MobiContents {
    // Plain header metadata, readable also when the text is encrypted.
    QStringList authors;   // one per author record (libmobi would join them with "; ")
    QString title, publisher, language, description, isbn, asin, subject, date, rights, contributor;
    QList<MobiPart> pages;   // in reading order, as libmobi gives them (in UTF-8)
    QList<MobiPart> others;  // styles, pictures, fonts
    QByteArray ncx;          // libmobi's table of contents, when the book has one
    QString cover;           // the name of the cover picture, or empty
};

// One MOBI-family book loaded by libmobi (its records, not yet its text).
class MobiBook {
public:
    virtual ~MobiBook() = default;

    // The Palm header with its text records inside the book, and a MOBI
    // header (which only a PRC of plain PalmDOC text, "TEXtREAd", goes
    // without) whose compression, text encoding, length and full name agree
    // with record 0 of the part in use.
    virtual bool headerConsistent() = 0;
    virtual bool isEncrypted() = 0;
    // The header's metadata (the full name when there is no title).
    virtual void readMetadata(MobiContents* book) = 0;
    // The pictures straight from the records, the cover among them: all an
    // encrypted book lets us have.
    virtual void readPlainPictures(MobiContents* book) = 0;
    // libmobi's parse of the text. It ends with xmlCleanupParser(): the
    // caller holds the libxml2 lock (LibXmlLock.h) around it.
    virtual bool parse() = 0;
    // After a parse: the pages, styles, drawings, resources and the table
    // of contents.
    virtual void readParts(MobiContents* book) = 0;
};

// The module. Each open answers none when the library cannot open the file
// (nativePath: the file's name as the system spells it).
class Module {
public:
    virtual int interfaceVersion() const = 0;
    // Whether libarchive's xar reader alone takes the file (its table of
    // contents is read through libxml2).
    virtual bool isXar(const QByteArray& nativePath, qint64 blockBytes) = 0;
    // Read blockBytes at a time, every format and filter libarchive knows.
    virtual std::unique_ptr<Archive> openArchive(const QByteArray& nativePath, qint64 blockBytes) = 0;
    virtual std::unique_ptr<HelpBook> openHelpBook(const QByteArray& nativePath) = 0;
    // The KF8 part of a book that has both when preferKf8, the older MOBI
    // part when not, libmobi's own choice when none.
    virtual std::unique_ptr<MobiBook> openMobi(const QByteArray& nativePath, std::optional<bool> preferKf8) = 0;

protected:
    ~Module() = default;                         // the module's, for the process's life
};

// The module's loaders: Front::loaded() is the program's copy (LoadedModule::Front).
inline constexpr LoadedModule::Description kModuleDescription{
    kModuleName, kEntryName, kInterfaceVersion, "archive",
    "Archives, compiled help books and MOBI books cannot be read.", "UnpackLibraries"};
using Front = LoadedModule::Front<Module, kModuleDescription>;

} // namespace UnpackLibraries
