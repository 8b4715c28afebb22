/*
 * Checks the application's file types: when they are built, the order and fields they are
 * registered with, and how extensions are matched. AppFileTypes hands out pointers to the types,
 * while FileType finds the same objects by name. Both keep their state for the whole process, so
 * the first test resets it before looking. The other tests just call initialize, which changes
 * nothing when the types already exist, and so they can run alone or in any order.
 */
#include "AppBaseTestSupport.h"

#include "base/AppFileTypes.h"
#include "core/FormatRegistry.h"

TEST(FileTypes, BuiltOnceAndRegisteredOnce)
{
    // An earlier test in this process may have built the types already; without the reset the null
    // checks below would depend on the order of the tests.
    AppFileTypes::testOnlyReset();
    EXPECT_EQ(AppFileTypes::ApplicationComics(), nullptr);
    EXPECT_EQ(AppFileTypes::ApplicationForm(), nullptr);
    // Asking for a type before initialize must not build it, so the two calls above leave the
    // registry empty.
    EXPECT_TRUE(FileType::registeredTypes().isEmpty());

    AppFileTypes::initialize();
    const FileType* ebooks = AppFileTypes::ApplicationEbooks();
    ASSERT_NE(ebooks, nullptr);
    EXPECT_EQ(AppFileTypes::ApplicationEbooks(), ebooks);
    // A second call has to keep the existing objects, because pointers handed out earlier would
    // otherwise no longer be the registered ones.
    AppFileTypes::initialize();
    EXPECT_EQ(AppFileTypes::ApplicationEbooks(), ebooks);

    // Turning a type into its name again registers nothing more.
    EXPECT_EQ(ebooks->toString(), QStringLiteral("application/ebooks"));
    const QList<const FileType*> registered = FileType::registeredTypes();
    QStringList names;
    for (const FileType* t : registered)
        names.append(t->Name);
    // Compares number and order as well as names, so a type registered a second time by initialize
    // or toString would show up here.
    EXPECT_EQ(names, QStringList({"application/comics", "application/ebooks", "image/jpeg", "image/png", "image/x-bmp",
                                  "image/tiff", "application/pdf", "application/database", "application/form",
                                  "application/bookform", "special/folder"}));
    // The name is found whatever its letter case, and the result is the very object the accessor
    // returns, not an equal copy.
    EXPECT_EQ(FileType::registeredType(QStringLiteral("Application/Comics")), AppFileTypes::ApplicationComics());
    EXPECT_EQ(FileType::registeredType(QStringLiteral("application/unknown")), nullptr);
}

TEST(FileTypes, FieldsOfEveryEntry)
{
    AppFileTypes::initialize();
    struct Row { const char* name; const char* extensions; const char* type; const char* creator; const char* uti; };
    const Row rows[] = {
        {"application/comics", ".cbz;.cbr;.cb7;.cba;.cbt;.lzh", "", "????", ""},
        {"application/ebooks", ".epub;.ibooks;.pdf;.rtf;.rtfd;.chm;.prc;.mobi;.lit;.azw3;.azw;.djvu;.djv;.odt;.doc;.docx;"
                               ".txt;.html;.htm;.htmlz", "", "????", ""},
        {"image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "prvw", "public.jpeg"},
        {"image/png", ".png", "PNGf", "ogle", "public.png"},
        {"image/x-bmp", ".bmp;.dib", "BMPf", "ogle", "com.microsoft.bmp"},
        {"image/tiff", ".jfx;.tif;.tiff", "TIFF", "????", "public.tiff"},
        {"application/pdf", ".pdf", "PDF ", "prvw", "com.adobe.pdf"},
        {"application/database", ".fvl", "", "????", ""},
        {"application/form", ".fvcnt;.fvser", "", "????", ""},
        {"application/bookform", ".fvbook", "", "????", ""},
        {"special/folder", "", "fold", "MACS", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Looks the type up by name, so the row order of this table does not matter.
        const FileType* t = FileType::registeredType(QString::fromUtf8(r.name));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Extensions, QString::fromUtf8(r.extensions));
        EXPECT_EQ(t->MacType, QString::fromUtf8(r.type));
        EXPECT_EQ(t->MacCreator, QString::fromUtf8(r.creator));
        EXPECT_EQ(t->UTI, QString::fromUtf8(r.uti));
        // Qt treats a null and an empty string as equal, so either one passes here and in the rows
        // with empty fields.
        EXPECT_EQ(t->MimeType, QString());
        EXPECT_TRUE(t->Imported);
        // hasExtension lower-cases its argument but not the stored text, so an entry such as
        // ".CBZ" would never match. For special/folder the empty text must give no elements at
        // all, since an empty element would fail the test for the dot.
        for (const QString& e : t->extensionList())
            EXPECT_TRUE(e.startsWith(QLatin1Char('.')) && e == e.toLower()) << qPrintable(e);
    }
    // The blank at the end of "PDF " belongs to the value; trimming it would leave three
    // characters.
    EXPECT_EQ(FileType::registeredType(QStringLiteral("application/pdf"))->MacType.size(), 4);
}

TEST(FileTypes, ExtensionTestsLowerCaseTheirArgument)
{
    AppFileTypes::initialize();
    const FileType* comics = AppFileTypes::ApplicationComics();
    const FileType* ebooks = AppFileTypes::ApplicationEbooks();
    EXPECT_TRUE(comics->hasExtension(QStringLiteral(".CBZ")));
    EXPECT_FALSE(comics->hasExtension(QStringLiteral("cbz")));   // the dot belongs to it
    EXPECT_FALSE(ebooks->hasExtension(QStringLiteral(".epub "))); // nothing is trimmed
    EXPECT_TRUE(ebooks->hasExtension(QStringLiteral(".pdf")));
    EXPECT_TRUE(AppFileTypes::ImageTiff()->hasExtension(QStringLiteral(".jfx")));
    // matches works from the extension in the path: "Old.LZH" gives ".lzh", which is in the list.
    // A name without a dot and a null item have no extension and match nothing.
    EXPECT_TRUE(comics->matches(FolderItem(QStringLiteral("/b/Old.LZH"))));
    EXPECT_FALSE(comics->matches(FolderItem(QStringLiteral("/b/README"))));
    EXPECT_FALSE(comics->matches(FolderItem()));
    // The stored ".fvcnt;.fvser" is turned into the pattern form of Qt's file dialogs, with a star
    // before each extension and blanks between them.
    EXPECT_EQ(AppFileTypes::ApplicationForm()->nameFilter(), QStringLiteral("application/form (*.fvcnt *.fvser)"));

    // The groups are the format registry's: a book for one is a book for all.
    for (const QString& e : ebooks->extensionList())
        EXPECT_EQ(FormatRegistry::kindOf(e.mid(1)), FormatRegistry::BookKind::EBook) << qPrintable(e);
    for (const QString& e : comics->extensionList())
        EXPECT_EQ(FormatRegistry::kindOf(e.mid(1)), FormatRegistry::BookKind::Comic) << qPrintable(e);
}
