/*
 * Builds one table of file type descriptions, each joining a MIME-style name, Mac codes, an
 * optional UTI and a list of extensions, and hands out pointers into it. initialize() has to run
 * first, since the accessors only read the table and give null while it is empty. The fixed
 * strings come from a constant row per type, while the comic and e-book extensions are asked of
 * FormatRegistry, as is the separate MIME lookup, which doesn't touch the table.
 */
#include "base/AppFileTypes.h"

#include "core/FormatRegistry.h"

#include <array>
#include <memory>

namespace AppFileTypes {

namespace {

// The values index both kRows and the table, so a new entry needs its row at the same position,
// and kEntryCount must stay last.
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
    // The table owns the object, so the pointer holds until testOnlyReset().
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
    // Reached by kFolder, which has no extension.
    default: return QString();
    }
}

} // namespace

std::optional<QStringList> knownMimeTypes(const QString& dottedExtension)
{
    // The dot is required: ".png" is looked up as "png", while "png" gives nullopt. An unknown
    // format gives nullopt too.
    if (!dottedExtension.startsWith(u'.'))
        return std::nullopt;
    const FormatRegistry::Format* format = FormatRegistry::find(dottedExtension.mid(1));
    return format ? format->knownMimeTypes : std::nullopt;
}

void initialize()
{
    // The first slot stands for the whole table, as the loop below fills it first.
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
        // Called for its side effect, so the unused result is no reason to remove it.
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
    // Frees the types, so pointers fetched earlier dangle; the emptied first slot lets
    // initialize() build again.
    for (auto& slot : entries())
        slot.reset();
    FileType::testOnlyClearRegistry();
}

} // namespace AppFileTypes
