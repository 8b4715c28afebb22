#include "base/AppFileTypes.h"

#include "core/FormatRegistry.h"

#include <array>
#include <initializer_list>
#include <memory>

namespace AppFileTypes {

namespace {

enum Entry {
    kComics, kEbooks, kJpeg, kPng, kBmp, kTiff, kPdf, kDatabase, kForm, kBookform, kFolder, kEntryCount
};

std::array<std::unique_ptr<FileType>, kEntryCount>& entries()
{
    static std::array<std::unique_ptr<FileType>, kEntryCount> table;
    return table;
}

const FileType* entry(Entry e)
{
    return entries()[e].get();
}

struct Row {
    const char* name;
    const char* macType;
    const char* macCreator;
    const char* uti;        // nullptr: left as it is
};

// Frozen: the names are the drop types windows accept and the codes are
// stamped on exported files.
const Row kRows[kEntryCount] = {
    {"application/comics", "", "????", nullptr},
    {"application/ebooks", "", "????", nullptr},
    {"image/jpeg", "JPEG", "prvw", "public.jpeg"},
    {"image/png", "PNGf", "ogle", "public.png"},
    {"image/x-bmp", "BMPf", "ogle", "com.microsoft.bmp"},
    {"image/tiff", "TIFF", "????", "public.tiff"},
    {"application/pdf", "PDF ", "prvw", "com.adobe.pdf"}, // four characters: the last is a blank
    {"application/database", "", "????", nullptr},
    {"application/form", "", "????", nullptr},
    {"application/bookform", "", "????", nullptr},
    {"special/folder", "fold", "MACS", nullptr},
};

QString extensionsOf(Entry e)
{
    switch (e) {
    case kComics: return FormatRegistry::dottedExtensionList(FormatRegistry::BookKind::Comic);
    case kEbooks: return FormatRegistry::dottedExtensionList(FormatRegistry::BookKind::EBook);
    case kJpeg: return QStringLiteral(".jfif;.jpe;.jpeg;.jpg");
    case kPng: return QStringLiteral(".png");
    case kBmp: return QStringLiteral(".bmp;.dib");
    case kTiff: return QStringLiteral(".jfx;.tif;.tiff");
    case kPdf: return QStringLiteral(".pdf");
    case kDatabase: return QStringLiteral(".fvl");
    case kForm: return QStringLiteral(".fvcnt;.fvser");
    case kBookform: return QStringLiteral(".fvbook");
    default: return QString();
    }
}

// The MIME types other software registers for the book extensions: the
// system's database (shared-mime-info), with its aliases, and the e-book
// software that adds its own names (application/x-mobi8-ebook for ".azw3",
// application/x-mobipocket-ebook for ".azw"). A file manager types a file
// by whichever of these its machine knows, so the desktop entry names them
// all. Every extension of the two book groups has a row, empty when nobody
// else names it (ours then stands alone); folders have none.
struct KnownTypes {
    const char* extension;
    std::initializer_list<const char*> types;
};
const KnownTypes kKnownTypes[] = {
    {".cbz", {"application/vnd.comicbook+zip", "application/x-cbz"}},
    {".cbr", {"application/vnd.comicbook-rar", "application/x-cbr"}},
    {".cb7", {"application/x-cb7"}},
    {".cba", {}},
    {".cbt", {"application/x-cbt"}},
    {".lzh", {"application/x-lha", "application/x-lzh-compressed"}},
    {".epub", {"application/epub+zip"}},
    {".ibooks", {}},
    {".pdf", {"application/pdf", "application/x-pdf"}},
    {".rtf", {"application/rtf", "text/rtf"}},
    {".chm", {"application/vnd.ms-htmlhelp", "application/x-chm"}},
    {".prc", {"application/x-mobipocket-ebook", "application/vnd.palm", "application/x-palm-database"}},
    {".mobi", {"application/x-mobipocket-ebook"}},
    {".lit", {}},
    {".azw3", {"application/vnd.amazon.mobi8-ebook", "application/x-mobi8-ebook"}},
    {".azw", {"application/vnd.amazon.ebook", "application/x-mobipocket-ebook"}},
    {".djvu", {"image/vnd.djvu", "image/vnd.djvu+multipage", "image/x-djvu"}},
    {".djv", {"image/vnd.djvu", "image/vnd.djvu+multipage", "image/x-djvu"}},
    {".odt", {"application/vnd.oasis.opendocument.text"}},
    {".doc", {"application/msword", "application/vnd.ms-word", "application/x-msword"}},
    {".docx", {"application/vnd.openxmlformats-officedocument.wordprocessingml.document"}},
    {".txt", {"text/plain"}},
    {".html", {"text/html", "application/xhtml+xml"}},
    {".htm", {"text/html", "application/xhtml+xml"}},
    {".htmlz", {}},
};

} // namespace

std::optional<QStringList> knownMimeTypes(const QString& dottedExtension)
{
    for (const KnownTypes& row : kKnownTypes) {
        if (dottedExtension.compare(QLatin1String(row.extension), Qt::CaseInsensitive) != 0)
            continue;
        QStringList types;
        for (const char* type : row.types)
            types.append(QString::fromLatin1(type));
        return types;
    }
    return std::nullopt;
}

void initialize()
{
    if (entries()[0])
        return; // built once for the process
    for (int e = 0; e < kEntryCount; ++e) {
        const Row& row = kRows[e];
        auto type = std::make_unique<FileType>();
        type->Name = QString::fromLatin1(row.name);
        type->Extensions = extensionsOf(Entry(e));
        type->MacType = QString::fromLatin1(row.macType);
        type->MacCreator = QString::fromLatin1(row.macCreator);
        type->MimeType = QString();
        type->Imported = true;
        type->ConformsTo = QString();
        if (row.uti)
            type->UTI = QString::fromLatin1(row.uti);
        entries()[e] = std::move(type);
        entries()[e]->toString(); // registers
    }
}

const FileType* ApplicationComics() { return entry(kComics); }
const FileType* ApplicationEbooks() { return entry(kEbooks); }
const FileType* Jpeg() { return entry(kJpeg); }
const FileType* Png() { return entry(kPng); }
const FileType* ImageXBmp() { return entry(kBmp); }
const FileType* ImageTiff() { return entry(kTiff); }
const FileType* ApplicationDatabase() { return entry(kDatabase); }
const FileType* ApplicationForm() { return entry(kForm); }

void testOnlyReset()
{
    for (auto& slot : entries())
        slot.reset();
    FileType::testOnlyClearRegistry();
}

} // namespace AppFileTypes
