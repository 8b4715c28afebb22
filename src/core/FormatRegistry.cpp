#include "core/FormatRegistry.h"

#include <algorithm>

namespace {

// One descriptor, shared by the extensions of one format.
struct Descriptor {
    const char* recordedExtension; // nullptr: the extension as the caller wrote it
    const char* name;
    const char* mimeType;
    const char* utiType;           // nullptr: unset
    const char* magic;             // nullptr: unset
    int magicSize;
    const char* contentType;
};

// Frozen: the names and MIME types end up in the format records of libraries
// (the trailing blank of the three text names included).
enum DescriptorId {
    kComic, kKindle, kHtml, kHtmlz, kPdf, kEpub, kIbooks, kOdt, kDjvu, kLit, kChm, kMobi,
    kTxt, kRtf, kRtfd, kFb2, kDoc, kDocx, kNoDescriptor
};

const Descriptor kDescriptors[] = {
    {nullptr, "Comic Book Archive", "application/x-cbr", nullptr, nullptr, 0, "application/x-image"},
    {nullptr, "Amazon Kindle eBook File", "application/vnd.amazon.ebook", nullptr, nullptr, 0, "application/xhtml"},
    {nullptr, "Hypertext Markup Language File", "text/html", "public.html", nullptr, 0, "text/html"},
    {nullptr, "Zipped HTML eBook", "application/xhtml+zip", nullptr, nullptr, 0, "application/xhtml"},
    {nullptr, "Portable Document Format", "application/pdf", "com.adobe.pdf", "%PDF", 4, "application/pdf"},
    {nullptr, "EPUB", "application/epub+zip", nullptr, "PK\x03\x04", 4, "application/xhtml"},
    {nullptr, "iBook Format", "application/epub+zip", nullptr, nullptr, 0, "application/xhtml"},
    {"odt", "OpenDocument Text Format", "application/vnd.oasis.opendocument.text", "org.oasis.opendocument.text",
     nullptr, 0, "application/xhtml"},
    {"djvu", "DjVu", "image/x-djvu", nullptr, nullptr, 0, "image/vnd.djvu"},
    {nullptr, "Microsoft Reader", "application/x-obak", nullptr, nullptr, 0, "application/x-obak"},
    {nullptr, "Microsoft Compiled HTML Help", "application/vnd.ms-htmlhelp", nullptr, "ITSF", 4,
     "application/vnd.ms-htmlhelp"},
    {"mobi", "Mobipocket eBook", "application/x-mobipocket-ebook", nullptr, nullptr, 0,
     "application/x-mobipocket-ebook"},
    {nullptr, "Plain Text Format ", "text/plain", "public.text", nullptr, 0, "text/plain"},
    {nullptr, "Rich Text Format ", "application/rtf", "public.rtf", "{\\rtf", 5, "text/rtf"},
    {nullptr, "Rich Text Directory Format ", "application/octet-stream", "com.apple.rtfd", "{\\rtf", 5, "text/rtf"},
    {nullptr, "FictionBook", "application/xhtml", nullptr, nullptr, 0, "text/xml"},
    {nullptr, "Microsoft Word Document", "application/msword", "com.microsoft.word.doc",
     "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8, "application/msword"},
    {nullptr, "Microsoft Word Open XML Document",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
     "org.openxmlformats.wordprocessingml.document", "PK\x03\x04", 4,
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
};

using Kind = FormatRegistry::BookKind;
using Viewer = FormatRegistry::ViewerKind;

// The e-book record classes and the pane of each; the e-book layer defines
// a class under each name. LIT and word-processor records have no pane:
// nothing here reads those files. Nor have HTML files and folders: the
// reader offers them (reports link them) but no pane shows them, so reading
// one says so.
enum RecordClassId {
    kNoClass, kClassPDF, kClassEPUB, kClassODT, kClassDjVu, kClassLIT, kClassCHM, kClassMOBI, kClassKindle,
    kClassHTMLZ, kClassHTML, kClassRTF, kClassDOC, kClassComic
};

struct RecordClass {
    const char* name;
    Viewer viewer;
};

const RecordClass kRecordClasses[] = {
    {nullptr, Viewer::None},
    {"ZNTEBookPDF", Viewer::PDF},
    {"ZNTEBookEPUB", Viewer::HTMLBased},
    {"ZNTEBookODT", Viewer::HTMLBased},
    {"ZNTEBookDejaVu", Viewer::ImageBased},
    {"ZNTEBookLIT", Viewer::None},
    {"ZNTEBookCHM", Viewer::HTMLBased},
    {"AppEBookMOBI", Viewer::HTMLBased},
    {"AppEBookKindle", Viewer::HTMLBased},
    {"ZNTEBookHTMLZ", Viewer::HTMLBased},
    {"ZNTEBookHTML", Viewer::HTMLBased},
    {"ZNTEBookRTF", Viewer::TextBased},
    {"AppEBookDOC", Viewer::None},
    {"ZNTEBookComic", Viewer::ImageBased},
};

// Whether the built-in reader offers a book in this format (the model's
// viewable formats). Not the same as a pane: iBooks and PRC files are read
// by the EPUB and MOBI classes, which have one, yet are not offered; HTML
// books are offered without one.
enum Offer { kNotOffered, kOffered };

struct Row {
    const char* extension;
    Kind kind;
    int extractorRank;
    DescriptorId descriptor;
    RecordClassId recordClass;
    Offer offer;
    const char* knownMimeTypes; // ";"-separated; "": nobody else names it; nullptr: the desktop cannot name it
};

// The groups keep the order of the application's file types (their extension
// lists are shown in file dialogs in this order). The extractor's ranks keep
// its own order. Where the sources of these lists differed:
//  - cba (ACE) and lzh (LHA) comics are listed by the file types and the
//    descriptors; the general archive tool reads both, so the extractor
//    accepts them too (ranks 4 and 5).
//  - doc and docx are e-book files the user may add to a book (the text
//    converter turns them into other formats). No reader reads them: they
//    are recorded by name (and so imported) like LIT, and the extractor
//    takes them only so that their records load (it reads nothing of them).
//  - fodt and fb2 have descriptors only: no reader opens them, so they are
//    not book files for the file types or the extractor.
//  - rtfd names a folder, which no desktop MIME glob can match.
// The known MIME types are the system's database (shared-mime-info) with its
// aliases and the names e-book software adds (application/x-mobi8-ebook for
// azw3, application/x-mobipocket-ebook for azw): a file manager types a file
// by whichever its machine knows, so the desktop entry names them all.
const Row kRows[] = {
    {"cbz", Kind::Comic, 0, kComic, kClassComic, kOffered, "application/vnd.comicbook+zip;application/x-cbz"},
    {"cbr", Kind::Comic, 1, kComic, kClassComic, kOffered, "application/vnd.comicbook-rar;application/x-cbr"},
    {"cb7", Kind::Comic, 2, kComic, kClassComic, kOffered, "application/x-cb7"},
    {"cba", Kind::Comic, 4, kComic, kClassComic, kOffered, ""},
    {"cbt", Kind::Comic, 3, kComic, kClassComic, kOffered, "application/x-cbt"},
    {"lzh", Kind::Comic, 5, kComic, kClassComic, kOffered, "application/x-lha;application/x-lzh-compressed"},

    {"epub", Kind::EBook, 6, kEpub, kClassEPUB, kOffered, "application/epub+zip"},
    {"ibooks", Kind::EBook, 8, kIbooks, kClassEPUB, kNotOffered, ""},
    {"pdf", Kind::EBook, 9, kPdf, kClassPDF, kOffered, "application/pdf;application/x-pdf"},
    {"rtf", Kind::EBook, 18, kRtf, kClassRTF, kOffered, "application/rtf;text/rtf"},
    {"rtfd", Kind::EBook, 19, kRtfd, kClassRTF, kOffered, nullptr},
    {"chm", Kind::EBook, 13, kChm, kClassCHM, kOffered, "application/vnd.ms-htmlhelp;application/x-chm"},
    {"prc", Kind::EBook, 15, kMobi, kClassMOBI, kNotOffered,
     "application/x-mobipocket-ebook;application/vnd.palm;application/x-palm-database"},
    {"mobi", Kind::EBook, 14, kMobi, kClassMOBI, kOffered, "application/x-mobipocket-ebook"},
    {"lit", Kind::EBook, 12, kLit, kClassLIT, kNotOffered, ""},
    {"azw3", Kind::EBook, 16, kKindle, kClassKindle, kOffered,
     "application/vnd.amazon.mobi8-ebook;application/x-mobi8-ebook"},
    {"azw", Kind::EBook, 17, kKindle, kClassKindle, kOffered,
     "application/vnd.amazon.ebook;application/x-mobipocket-ebook"},
    {"djvu", Kind::EBook, 10, kDjvu, kClassDjVu, kOffered, "image/vnd.djvu;image/vnd.djvu+multipage;image/x-djvu"},
    {"djv", Kind::EBook, 11, kDjvu, kClassDjVu, kOffered, "image/vnd.djvu;image/vnd.djvu+multipage;image/x-djvu"},
    {"odt", Kind::EBook, 7, kOdt, kClassODT, kOffered, "application/vnd.oasis.opendocument.text"},
    {"doc", Kind::EBook, 24, kDoc, kClassDOC, kNotOffered,
     "application/msword;application/vnd.ms-word;application/x-msword"},
    {"docx", Kind::EBook, 25, kDocx, kClassDOC, kNotOffered,
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"txt", Kind::EBook, 20, kTxt, kClassRTF, kOffered, "text/plain"},
    {"html", Kind::EBook, 21, kHtml, kClassHTML, kOffered, "text/html;application/xhtml+xml"},
    {"htm", Kind::EBook, 22, kHtml, kClassHTML, kOffered, "text/html;application/xhtml+xml"},
    {"htmlz", Kind::EBook, 23, kHtmlz, kClassHTMLZ, kOffered, ""},

    {"fodt", Kind::None, -1, kOdt, kNoClass, kNotOffered, nullptr},
    {"fb2", Kind::None, -1, kFb2, kNoClass, kNotOffered, nullptr},
};

QString text(const char* s)
{
    return s ? QString::fromLatin1(s) : QString();
}

QList<FormatRegistry::Format> buildFormats()
{
    QList<FormatRegistry::Format> formats;
    for (const Row& row : kRows) {
        FormatRegistry::Format f;
        f.extension = QString::fromLatin1(row.extension);
        f.kind = row.kind;
        f.extractorRank = row.extractorRank;
        if (row.descriptor != kNoDescriptor) {
            const Descriptor& d = kDescriptors[row.descriptor];
            f.descriptorExtension = text(d.recordedExtension);
            f.name = text(d.name);
            f.mimeType = text(d.mimeType);
            f.utiType = text(d.utiType);
            if (d.magic)
                f.magicNumber = QByteArray(d.magic, d.magicSize);
            f.contentType = text(d.contentType);
        }
        const RecordClass& reader = kRecordClasses[row.recordClass];
        f.recordClass = text(reader.name);
        f.viewer = reader.viewer;
        f.viewable = row.offer == kOffered;
        if (row.knownMimeTypes) {
            f.knownMimeTypes = QStringList();
            if (*row.knownMimeTypes)
                f.knownMimeTypes = QString::fromLatin1(row.knownMimeTypes).split(QLatin1Char(';'));
        }
        formats.append(f);
    }
    return formats;
}

} // namespace

const QList<FormatRegistry::Format>& FormatRegistry::formats()
{
    static const QList<Format> table = buildFormats(); // thread-safe initialisation
    return table;
}

const FormatRegistry::Format* FormatRegistry::find(const QString& extension)
{
    if (extension.isEmpty())
        return nullptr;
    for (const Format& f : formats()) {
        if (f.extension.compare(extension, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

FormatRegistry::BookKind FormatRegistry::kindOf(const QString& extension)
{
    const Format* f = find(extension);
    return f ? f->kind : BookKind::None;
}

QStringList FormatRegistry::extensions(BookKind kind)
{
    QStringList list;
    for (const Format& f : formats()) {
        if (f.kind == kind)
            list.append(f.extension);
    }
    return list;
}

QString FormatRegistry::dottedExtensionList(BookKind kind)
{
    QStringList dotted;
    for (const QString& e : extensions(kind))
        dotted.append(QLatin1Char('.') + e);
    return dotted.join(QLatin1Char(';'));
}

QStringList FormatRegistry::extractableExtensions()
{
    QList<const Format*> extractable;
    for (const Format& f : formats()) {
        if (f.extractorRank >= 0)
            extractable.append(&f);
    }
    std::sort(extractable.begin(), extractable.end(),
              [](const Format* a, const Format* b) { return a->extractorRank < b->extractorRank; });
    QStringList list;
    for (const Format* f : extractable)
        list.append(f->extension);
    return list;
}

bool FormatRegistry::recordClassReads(const QString& className, const QString& extension)
{
    const Format* f = find(extension);
    return f && !className.isEmpty() && f->recordClass == className;
}

FormatRegistry::ViewerKind FormatRegistry::viewerKindOfClass(const QString& className)
{
    for (const RecordClass& reader : kRecordClasses) {
        // Exact: class names are identifiers, not texts of the user.
        if (reader.name && className == QLatin1String(reader.name))
            return reader.viewer;
    }
    return ViewerKind::None;
}

std::shared_ptr<ZNTCoreFormatInfo> FormatRegistry::formatInfo(const QString& extension)
{
    const Format* f = find(extension);
    if (!f || !f->hasDescriptor())
        return nullptr;
    auto info = std::make_shared<ZNTCoreFormatInfo>();
    info->setName(f->name);
    info->setMimeType(f->mimeType);
    info->setContentType(f->contentType);
    if (!f->utiType.isEmpty())
        info->setUtiType(f->utiType);
    if (!f->magicNumber.isEmpty())
        info->setMagicNumber(QByteArray(f->magicNumber.constData(), f->magicNumber.size()));
    info->setExtension(f->descriptorExtension.isEmpty() ? extension : f->descriptorExtension);
    return info;
}
