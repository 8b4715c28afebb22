/*
 * Pins the format table from three sides: the descriptor made for an extension, the grouping of
 * extensions into comics and ebooks, and the record class and pane of each format. The first test
 * compares literal rows with what formatInfo returns. The other two also loop over the registry's
 * own lists, so a format added there meets the general rules without a new row here.
 */
#include "core/FormatRegistry.h"

#include <QSet>
#include <gtest/gtest.h>

using Kind = FormatRegistry::BookKind;

TEST(FormatRegistry, DescriptorsOfTheBookFormats)
{
    struct Row {
        const char* ext; const char* recorded; const char* name; const char* mime; const char* uti;
        QByteArray magic; const char* content;
    };
    // The first column is what the caller asks for, the second what the descriptor records. They
    // differ for aliases: djv is recorded as djvu, prc as mobi and fodt as odt. PDF and Cba keep
    // the caller's capitals, while MOBI comes back as mobi.
    const Row rows[] = {
        {"PDF", "PDF", "Portable Document Format", "application/pdf", "com.adobe.pdf", "%PDF", "application/pdf"},
        {"pdf", "pdf", "Portable Document Format", "application/pdf", "com.adobe.pdf", "%PDF", "application/pdf"},
        {"fodt", "odt", "OpenDocument Text Format", "application/vnd.oasis.opendocument.text", "org.oasis.opendocument.text",
         QByteArray(), "application/xhtml"},
        {"djv", "djvu", "DjVu", "image/x-djvu", "", QByteArray(), "image/vnd.djvu"},
        {"prc", "mobi", "Mobipocket eBook", "application/x-mobipocket-ebook", "", QByteArray(), "application/x-mobipocket-ebook"},
        {"MOBI", "mobi", "Mobipocket eBook", "application/x-mobipocket-ebook", "", QByteArray(), "application/x-mobipocket-ebook"},
        {"lzh", "lzh", "Comic Book Archive", "application/x-cbr", "", QByteArray(), "application/x-image"},
        {"Cba", "Cba", "Comic Book Archive", "application/x-cbr", "", QByteArray(), "application/x-image"},
        {"htmlz", "htmlz", "Zipped HTML eBook", "application/xhtml+zip", "", QByteArray(), "application/xhtml"},
        {"htm", "htm", "Hypertext Markup Language File", "text/html", "public.html", QByteArray(), "text/html"},
        {"epub", "epub", "EPUB", "application/epub+zip", "", QByteArray("PK\x03\x04", 4), "application/xhtml"},
        {"ibooks", "ibooks", "iBook Format", "application/epub+zip", "", QByteArray(), "application/xhtml"},
        {"chm", "chm", "Microsoft Compiled HTML Help", "application/vnd.ms-htmlhelp", "", "ITSF", "application/vnd.ms-htmlhelp"},
        {"txt", "txt", "Plain Text Format ", "text/plain", "public.text", QByteArray(), "text/plain"},
        {"rtf", "rtf", "Rich Text Format ", "application/rtf", "public.rtf", "{\\rtf", "text/rtf"},
        {"doc", "doc", "Microsoft Word Document", "application/msword", "com.microsoft.word.doc",
         QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), "application/msword"},
        {"DOCX", "DOCX", "Microsoft Word Open XML Document",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         "org.openxmlformats.wordprocessingml.document", QByteArray("PK\x03\x04", 4),
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"rtfd", "rtfd", "Rich Text Directory Format ", "application/octet-stream", "com.apple.rtfd", "{\\rtf", "text/rtf"},
        {"azw", "azw", "Amazon Kindle eBook File", "application/vnd.amazon.ebook", "", QByteArray(), "application/xhtml"},
        {"lit", "lit", "Microsoft Reader", "application/x-obak", "", QByteArray(), "application/x-obak"},
        {"fb2", "fb2", "FictionBook", "application/xhtml", "", QByteArray(), "text/xml"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ext);
        const auto info = FormatRegistry::formatInfo(QString::fromUtf8(r.ext));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->extension(), QString::fromUtf8(r.recorded));
        EXPECT_EQ(info->name(), QString::fromUtf8(r.name));
        EXPECT_EQ(info->mimeType(), QString::fromUtf8(r.mime));
        EXPECT_EQ(info->utiType(), QString::fromUtf8(r.uti));
        // A row without magic bytes expects nullopt, not an empty array, so "no magic" stays
        // distinct from a value.
        EXPECT_EQ(info->magicNumber(), r.magic.isEmpty() ? std::nullopt : std::optional<QByteArray>(r.magic));
        EXPECT_EQ(info->contentType(), QString::fromUtf8(r.content));
    }
    // The extension must match as a whole: a leading dot, a trailing space or one letter too many
    // (htmlzz against htmlz) finds nothing.
    for (const char* unknown : {"", "zip", "dot", ".epub", "html ", "htmlzz", "???"})
        EXPECT_FALSE(FormatRegistry::formatInfo(QString::fromUtf8(unknown))) << unknown;

    // Each call makes a descriptor of its own.
    const auto first = FormatRegistry::formatInfo(QStringLiteral("pdf"));
    // If formatInfo handed out one shared object, the second lookup would come back with the name
    // "changed" and the magic XXXX.
    first->setName(QStringLiteral("changed"));
    first->setMagicNumber(QByteArray("XXXX"));
    const auto second = FormatRegistry::formatInfo(QStringLiteral("pdf"));
    EXPECT_EQ(second->name(), QStringLiteral("Portable Document Format"));
    EXPECT_EQ(second->magicNumber(), QByteArray("%PDF"));
}

TEST(FormatRegistry, GroupsAndExtractorAgreeOnWhatIsABook)
{
    EXPECT_EQ(FormatRegistry::dottedExtensionList(Kind::Comic), QStringLiteral(".cbz;.cbr;.cb7;.cba;.cbt;.lzh"));
    EXPECT_EQ(FormatRegistry::dottedExtensionList(Kind::EBook),
              QStringLiteral(".epub;.ibooks;.pdf;.rtf;.rtfd;.chm;.prc;.mobi;.lit;.azw3;.azw;.djvu;.djv;.odt;.doc;.docx;"
                             ".txt;.html;.htm;.htmlz"));
    // The same 26 extensions as the two groups above, 6 comic and 20 ebook, but bare and in
    // another order: cbt stands before cba here and after it in the comic list. Neither list can
    // simply be built from the other.
    EXPECT_EQ(FormatRegistry::extractableExtensions(),
              QStringList({"cbz", "cbr", "cb7", "cbt", "cba", "lzh", "epub", "odt", "ibooks", "pdf", "djvu", "djv", "lit",
                           "chm", "mobi", "prc", "azw3", "azw", "rtf", "rtfd", "txt", "html", "htm", "htmlz", "doc",
                           "docx"}));

    // Whatever the extractor opens is a book of one group, and has a descriptor.
    for (const QString& e : FormatRegistry::extractableExtensions()) {
        SCOPED_TRACE(qPrintable(e));
        EXPECT_TRUE(FormatRegistry::isBookExtension(e));
        EXPECT_TRUE(FormatRegistry::formatInfo(e));
    }
    // Descriptors of formats no reader opens: no book files.
    for (const char* e : {"fodt", "fb2"})
        EXPECT_EQ(FormatRegistry::kindOf(QString::fromUtf8(e)), Kind::None);

    EXPECT_EQ(FormatRegistry::kindOf(QStringLiteral("CBZ")), Kind::Comic);
    EXPECT_EQ(FormatRegistry::kindOf(QStringLiteral("Pdf")), Kind::EBook);
    EXPECT_EQ(FormatRegistry::kindOf(QStringLiteral("zip")), Kind::None);
    // find wants the bare extension, so an entry taken from dottedExtensionList must lose its dot
    // first.
    EXPECT_EQ(FormatRegistry::find(QStringLiteral(".pdf")), nullptr);

    // Every comic extension reads as the one comic MIME type; no extension twice.
    QSet<QString> seen;
    for (const FormatRegistry::Format& f : FormatRegistry::formats()) {
        EXPECT_FALSE(seen.contains(f.extension)) << qPrintable(f.extension);
        seen.insert(f.extension);
        // The duplicate check leans on this rule: the set compares exactly and would take PDF and
        // pdf for two different entries.
        EXPECT_EQ(f.extension, f.extension.toLower());
        if (f.kind == Kind::Comic) {
            EXPECT_EQ(f.mimeType, QStringLiteral("application/x-cbr"));
        }
    }
}

// The record class and pane columns hold together: every book file has a
// class, a format offered to the reader has a pane (but HTML books, which
// the reader offers and then says it cannot show), and the desktop names
// only book files.
TEST(FormatRegistry, RecordClassesAndPanesHoldTogether)
{
    using Viewer = FormatRegistry::ViewerKind;
    for (const FormatRegistry::Format& f : FormatRegistry::formats()) {
        SCOPED_TRACE(qPrintable(f.extension));
        const bool book = f.kind != Kind::None;
        EXPECT_EQ(!f.recordClass.isEmpty(), book);
        // Among the books only rtfd has no value here, and a format of kind None must not have one
        // either.
        EXPECT_EQ(f.knownMimeTypes.has_value(), book && f.extension != QLatin1String("rtfd"));
        if (f.kind == Kind::Comic) {
            EXPECT_EQ(f.recordClass, QStringLiteral("ZNTEBookComic"));
            EXPECT_TRUE(f.viewable);
        }
        // This holds one way only: a format may have a pane without being viewable.
        if (f.viewable) {
            EXPECT_NE(f.viewer, Viewer::None) << "a viewable format has its pane";
        }
        // The pane is looked up by class alone, so formats that share a class must share a pane,
        // as the comics do. An empty class gives None, so a format of kind None must have no pane.
        EXPECT_EQ(FormatRegistry::viewerKindOfClass(f.recordClass), f.viewer);
        // Passing the extension in capitals shows that its case is folded. For a format of kind
        // None the answer must be false, although the class passed is its own.
        EXPECT_EQ(FormatRegistry::recordClassReads(f.recordClass, f.extension.toUpper()), book);
    }
    EXPECT_TRUE(FormatRegistry::recordClassReads(QStringLiteral("AppEBookMOBI"), QStringLiteral("PRC")));
    // Unlike the extension, the class name is matched with its case.
    EXPECT_FALSE(FormatRegistry::recordClassReads(QStringLiteral("appebookmobi"), QStringLiteral("prc")));
    // formatInfo records fodt as odt, yet the ODT class does not read it: the alias holds for
    // descriptors, not for record classes.
    EXPECT_FALSE(FormatRegistry::recordClassReads(QStringLiteral("ZNTEBookODT"), QStringLiteral("fodt")));
    EXPECT_FALSE(FormatRegistry::recordClassReads(QString(), QStringLiteral("fb2")));
    EXPECT_EQ(FormatRegistry::viewerKindOfClass(QStringLiteral("ZNTEBookLIT")), Viewer::None);
    EXPECT_EQ(FormatRegistry::viewerKindOfClass(QStringLiteral("ZNTEBookHTML")), Viewer::HTMLBased);
    EXPECT_EQ(FormatRegistry::viewerKindOfClass(QStringLiteral("zntebookpdf")), Viewer::None);
    EXPECT_EQ(FormatRegistry::viewerKindOfClass(QString()), Viewer::None);
}
