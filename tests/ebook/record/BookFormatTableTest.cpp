/*
 * Checks the lookup from a book file extension to its format descriptor from three sides: literal
 * expected rows, extensions that must give nothing, and agreement with the format registry. The
 * registry comparison would still pass if a text changed in the registry and the lookup together,
 * so it is the literal rows that hold the exact texts. Descriptors handed out are also checked to
 * be independent of each other.
 */
#include "core/FormatRegistry.h"
#include "ebook/record/BookFormatTable.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

using ZNTEBookLib::bookFormatInfo;

TEST(BookFormatTable, Rows)
{
    // asked is the argument of the lookup and the other members are the expected results. A null
    // magicHex means the descriptor must have no magic number, whereas an empty uti means an empty
    // string is expected.
    struct Row {
        const char* asked; const char* extension; const char* name; const char* mime; const char* uti;
        const char* magicHex; const char* content;
    };
    // Where an extension is an alias the descriptor answers with another one: djv gives djvu, prc
    // gives mobi and FODT gives odt. Otherwise the asked spelling comes back, so CBZ and PDF stay
    // in capitals. The blanks at the end of some names belong to the expected text, and trimming
    // them would fail the comparison.
    const Row rows[] = {
        {"cb7", "cb7", "Comic Book Archive", "application/x-cbr", "", nullptr, "application/x-image"},
        {"cba", "cba", "Comic Book Archive", "application/x-cbr", "", nullptr, "application/x-image"},
        {"lzh", "lzh", "Comic Book Archive", "application/x-cbr", "", nullptr, "application/x-image"},
        {"cbr", "cbr", "Comic Book Archive", "application/x-cbr", "", nullptr, "application/x-image"},
        {"cbt", "cbt", "Comic Book Archive", "application/x-cbr", "", nullptr, "application/x-image"},
        {"CBZ", "CBZ", "Comic Book Archive", "application/x-cbr", "", nullptr, "application/x-image"},
        {"azw3", "azw3", "Amazon Kindle eBook File", "application/vnd.amazon.ebook", "", nullptr, "application/xhtml"},
        {"azw", "azw", "Amazon Kindle eBook File", "application/vnd.amazon.ebook", "", nullptr, "application/xhtml"},
        {"html", "html", "Hypertext Markup Language File", "text/html", "public.html", nullptr, "text/html"},
        {"htm", "htm", "Hypertext Markup Language File", "text/html", "public.html", nullptr, "text/html"},
        {"htmlz", "htmlz", "Zipped HTML eBook", "application/xhtml+zip", "", nullptr, "application/xhtml"},
        {"PDF", "PDF", "Portable Document Format", "application/pdf", "com.adobe.pdf", "25504446", "application/pdf"},
        {"pdf", "pdf", "Portable Document Format", "application/pdf", "com.adobe.pdf", "25504446", "application/pdf"},
        {"epub", "epub", "EPUB", "application/epub+zip", "", "504b0304", "application/xhtml"},
        {"ibooks", "ibooks", "iBook Format", "application/epub+zip", "", nullptr, "application/xhtml"},
        {"odt", "odt", "OpenDocument Text Format", "application/vnd.oasis.opendocument.text", "org.oasis.opendocument.text", nullptr, "application/xhtml"},
        {"FODT", "odt", "OpenDocument Text Format", "application/vnd.oasis.opendocument.text", "org.oasis.opendocument.text", nullptr, "application/xhtml"},
        {"djvu", "djvu", "DjVu", "image/x-djvu", "", nullptr, "image/vnd.djvu"},
        {"djv", "djvu", "DjVu", "image/x-djvu", "", nullptr, "image/vnd.djvu"},
        {"lit", "lit", "Microsoft Reader", "application/x-obak", "", nullptr, "application/x-obak"},
        {"chm", "chm", "Microsoft Compiled HTML Help", "application/vnd.ms-htmlhelp", "", "49545346", "application/vnd.ms-htmlhelp"},
        {"MOBI", "mobi", "Mobipocket eBook", "application/x-mobipocket-ebook", "", nullptr, "application/x-mobipocket-ebook"},
        {"prc", "mobi", "Mobipocket eBook", "application/x-mobipocket-ebook", "", nullptr, "application/x-mobipocket-ebook"},
        {"txt", "txt", "Plain Text Format ", "text/plain", "public.text", nullptr, "text/plain"},
        {"rtf", "rtf", "Rich Text Format ", "application/rtf", "public.rtf", "7b5c727466", "text/rtf"},
        {"rtfd", "rtfd", "Rich Text Directory Format ", "application/octet-stream", "com.apple.rtfd", "7b5c727466", "text/rtf"},
        {"fb2", "fb2", "FictionBook", "application/xhtml", "", nullptr, "text/xml"},
        {"doc", "doc", "Microsoft Word Document", "application/msword", "com.microsoft.word.doc", "d0cf11e0a1b11ae1",
         "application/msword"},
        {"docx", "docx", "Microsoft Word Open XML Document",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         "org.openxmlformats.wordprocessingml.document", "504b0304",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.asked);
        const auto info = bookFormatInfo(QString::fromLatin1(r.asked));
        // Fatal, because the lines below dereference info. It ends the whole test, so the rows
        // after a missing descriptor are not tried.
        ASSERT_TRUE(info);
        EXPECT_EQ(info->extension(), QString::fromLatin1(r.extension));
        EXPECT_EQ(info->name(), QString::fromLatin1(r.name));
        EXPECT_EQ(info->mimeType(), QString::fromLatin1(r.mime));
        EXPECT_EQ(info->utiType(), QString::fromLatin1(r.uti));
        EXPECT_EQ(info->contentType(), QString::fromLatin1(r.content));
        // The hex text is turned into bytes first, so "25504446" is compared as four bytes. The
        // other branch asks for an absent value, which an empty array would not satisfy.
        if (r.magicHex)
            EXPECT_EQ(info->magicNumber(), QByteArray::fromHex(r.magicHex));
        else
            EXPECT_FALSE(info->magicNumber());
    }
}

TEST(BookFormatTable, UnknownExtensionsAndFreshDescriptors)
{
    // The whole extension has to match, without its dot: "ep" and "epubx" lie on either side of
    // "epub", and ".epub" is not stripped. The empty string is an ordinary miss.
    for (const char* unknown : {"", "zip", ".epub", "ep", "epubx", "dot", "docm"})
        EXPECT_FALSE(bookFormatInfo(QString::fromLatin1(unknown))) << unknown;

    const auto first = bookFormatInfo(QStringLiteral("epub"));
    const auto second = bookFormatInfo(QStringLiteral("epub"));
    ASSERT_TRUE(first && second);
    // Each call must build its own object. If descriptors were shared, a caller that renames one
    // would rename the format for everybody.
    EXPECT_NE(first.get(), second.get());
    first->setName(QStringLiteral("changed"));
    EXPECT_EQ(second->name(), QStringLiteral("EPUB"));
    // A third lookup after the change shows that setName did not reach the source the descriptors
    // are built from.
    EXPECT_EQ(bookFormatInfo(QStringLiteral("epub"))->name(), QStringLiteral("EPUB"));
}

// The table is the registry's: every registry format with a descriptor gives
// that descriptor here, and nothing else gives one.
TEST(BookFormatTable, AgreesWithTheFormatRegistry)
{
    // Counts the formats that went through the comparisons, since a loop over an empty registry
    // would pass without checking anything. The rows above make the same number: 29 rows, with pdf
    // asked in two spellings, are 28 extensions.
    int described = 0;
    for (const FormatRegistry::Format& format : FormatRegistry::formats()) {
        SCOPED_TRACE(format.extension.toStdString());
        const auto info = bookFormatInfo(format.extension);
        // Works in both directions: a registry format without a descriptor must give null here,
        // and one with a descriptor must give an object.
        ASSERT_EQ(bool(info), format.hasDescriptor());
        if (!info)
            continue;
        ++described;
        EXPECT_EQ(info->name(), format.name);
        EXPECT_EQ(info->mimeType(), format.mimeType);
        EXPECT_EQ(info->utiType(), format.utiType);
        EXPECT_EQ(info->contentType(), format.contentType);
        // The registry marks a missing magic number by an empty array and the descriptor by an
        // absent value, so value_or brings both to the same form.
        EXPECT_EQ(info->magicNumber().value_or(QByteArray()), format.magicNumber);
        // descriptorExtension is filled for aliases. When it is empty the format answers with its
        // own extension.
        EXPECT_EQ(info->extension(), format.descriptorExtension.isEmpty() ? format.extension : format.descriptorExtension);
    }
    // The 28 extensions of the book formats.
    EXPECT_EQ(described, 28);
}
