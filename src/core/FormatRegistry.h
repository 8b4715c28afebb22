#pragma once
// FormatRegistry: the one table of the book file formats the program knows.
// Everything that decides by extension reads it: the application's file-type
// groups (e-books, comics) and the MIME names the desktop entry lists for
// them, the book extractor's list of containers, the book format descriptors
// (display name, MIME type, type identifier, magic bytes, content type, the
// extension recorded), which e-book record class reads a format and which
// reader pane shows it, whether the reader offers a book of the format, and
// the record classes' own source checks. Keeping them in one table keeps
// them agreeing on every format.
//
// Record classes are named here by their class names ("ZNTEBookEPUB"); the
// e-book layer defines the classes and registers a maker under each name.
//
// The table is fixed and built into the program; every function here is a
// pure look-up, callable from any thread. Extensions are passed without their
// dot and matched without regard to letter case; nothing here fails: an
// unknown extension is simply not found.

#include "core/ZNTCoreFormatInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class FormatRegistry {
public:
    // Which group of book files an extension belongs to.
    enum class BookKind {
        None,   // known to the registry (a descriptor exists) but not a book file we accept
        EBook,  // e-book documents, PDF among them
        Comic,  // comic-book archives
    };

    // The reader panes of the reader window, one per record class.
    enum class ViewerKind { None, ImageBased, PDF, TextBased, HTMLBased };

    // One extension. The descriptor fields are shared by every extension of
    // one format (htm and html, the six comic archives, ...), the record
    // class and its pane by every extension that class reads.
    struct Format {
        QString extension;          // lower case, without the dot
        BookKind kind = BookKind::None;
        int extractorRank = -1;     // position in extractableExtensions(); -1: the extractor refuses it
        // Descriptor; hasDescriptor() is false for an extension without one.
        QString descriptorExtension; // set for formats that record one spelling (fodt -> odt); else empty
        QString name;
        QString mimeType;
        QString utiType;
        QByteArray magicNumber;     // empty: none
        QString contentType;
        QString recordClass;        // the e-book record class that reads it; empty: none
        ViewerKind viewer = ViewerKind::None; // the pane that shows a record of that class
        bool viewable = false;      // the built-in reader offers a book in this format
        // The MIME types the system's database and common e-book software
        // register for it, the system's own name first (possibly none); none
        // at all for an extension the desktop entry cannot name (a folder,
        // a format that is no book file).
        std::optional<QStringList> knownMimeTypes;

        bool hasDescriptor() const { return !name.isEmpty(); }
    };

    // Every extension, in the order of the file-type groups (comics, then
    // e-books, then the formats that only have a descriptor).
    static const QList<Format>& formats();
    // The entry of an extension, or nullptr. Whole-text match: "htm" does not
    // find "html", ".epub" (with its dot) finds nothing.
    static const Format* find(const QString& extension);

    static BookKind kindOf(const QString& extension);
    static bool isBookExtension(const QString& extension) { return kindOf(extension) != BookKind::None; }

    // The extensions of a group, lower case, without dots, in table order.
    static QStringList extensions(BookKind kind);
    // The same as a file-type extension list: ".cbz;.cbr;...".
    static QString dottedExtensionList(BookKind kind);
    // The containers the book extractor accepts, in its order of preference.
    static QStringList extractableExtensions();

    // Whether the record class named className reads files of the extension
    // (exact class name; the extension's letter case ignored).
    static bool recordClassReads(const QString& className, const QString& extension);
    // The pane of a record class (exact name); None for a class in no row.
    static ViewerKind viewerKindOfClass(const QString& className);

    // A new descriptor for the extension, or nullptr when the extension has
    // none. Its extension is the one the format records (odt for fodt, djvu
    // for djv, mobi for prc, in small letters) or else the argument exactly
    // as written. The caller owns the descriptor.
    static std::shared_ptr<ZNTCoreFormatInfo> formatInfo(const QString& extension);
};
