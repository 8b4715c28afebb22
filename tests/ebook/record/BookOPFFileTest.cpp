/*
 * Exercises writing a book record to an OPF metadata file and reading such a file into a record,
 * in temporary folders and on fixture files. Written files are parsed and checked by element,
 * order and value, so their layout and escaping may vary. Reading tests often fill the record
 * first, and a value that survives shows that the file did not touch it. A round trip joins both
 * directions, and a separate XML reader confirms that identifiers and subjects can be found
 * without the reader tested here.
 */
#include "ebook/metadata/XmlNode.h"
#include "ebook/record/BookOPFFile.h"
#include "ebook/record/EBookKeys.h"
#include "ebook/record/ZNTEBook.h"
#include "RecordTestSupport.h"
#include "support/ReferenceTools.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ZNTEBookLib;
using ZNTMetadataLib::XmlNode;
using ZNTMetadataLib::XmlNodeRef;

namespace {

// A book folder in a temporary directory, with metadata.opf written or placed in it.
class OpfFolder {
public:
    // Joins the name to the folder without creating anything, so it also serves for files that are
    // meant to be missing.
    QString path(const QString& name) const { return mDir.filePath(name); }
    FolderItem opf() const { return FolderItem(path(QStringLiteral("metadata.opf"))); }

    // Writes an OPF 2 file whose metadata holds children and whose guide holds guide.
    FolderItem writeOpf(const QString& children, const QString& guide = QString()) const
    {
        // Both arguments are pasted in as raw markup, so callers escape them where needed. They go
        // through one arg call with two values, which replaces %1 and %2 in a single pass; with
        // chained calls a "%20" inside the first text would be taken for a place marker. The dc
        // and opf prefixes are declared on metadata so that the children can use them.
        writeFile(opf().path(), QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\">\n"
            "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">\n%1\n"
            "</metadata>\n<guide>%2</guide>\n</package>\n").arg(children, guide).toUtf8());
        return opf();
    }
    // Leaves metadata empty, so that the cover reference is the one thing the file has to say. The
    // href is written as given, which lets callers pass percent-encoded or odd forms.
    FolderItem writeCoverReference(const QString& href) const
    {
        return writeOpf(QString(), QStringLiteral("<reference type=\"cover\" title=\"Cover\" href=\"%1\"/>").arg(href));
    }

private:
    // Removes the folder and its files when the OpfFolder is destroyed, so the OpfFolder has to
    // outlive every use of its paths.
    QTemporaryDir mDir;
};

XmlNodeRef parsed(const FolderItem& file)
{
    // The check is an EXPECT because the fatal ASSERT macros need a function that returns void. A
    // document that does not parse is reported here and comes back as null.
    const XmlNodeRef document = XmlNode::parse(readFile(file.path()));
    EXPECT_TRUE(document);
    return document ? document->documentElement() : nullptr;
}

QString attribute(const XmlNodeRef& node, const char* name)
{
    for (const XmlNode::Attribute& a : node->attributes()) {
        if (a.name == QLatin1String(name))
            return a.value;
    }
    return QStringLiteral("<none>");
}

// Looks at direct children and returns the first element whose name matches as written, prefix
// included, or null when there is none. The node itself must not be null.
XmlNodeRef child(const XmlNodeRef& node, const char* name)
{
    for (const XmlNodeRef& c : node->children()) {
        if (c->isElement() && c->name() == QLatin1String(name))
            return c;
    }
    return nullptr;
}

// The children of metadata, each as "name" or "meta name=content", and "=text" for dc elements.
QStringList metadataLines(const XmlNodeRef& package)
{
    QStringList lines;
    // Keeps document order, which the tests rely on when they compare whole lists. The package
    // must have a metadata child, and an element without content gives a line that ends in "=".
    for (const XmlNodeRef& c : child(package, "metadata")->children()) {
        if (c->name() == QLatin1String("meta"))
            lines.append(QStringLiteral("meta %1=%2").arg(attribute(c, "name"), attribute(c, "content")));
        else
            lines.append(c->name() + QLatin1Char('=') + (c->firstChild() ? c->firstChild()->text() : QString()));
    }
    return lines;
}

// Searches the node and everything below it, ignoring letter case. Names are compared whole, so
// unique-identifier does not count as an id.
bool anyIdAttribute(const XmlNodeRef& node)
{
    for (const XmlNode::Attribute& a : node->attributes()) {
        if (a.name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const XmlNodeRef& c : node->children()) {
        if (anyIdAttribute(c))
            return true;
    }
    return false;
}

// A record with every property the metadata file carries.
void fillForFile(ZNTEBook& book)
{
    // The ampersand and angle brackets have to be escaped in the file and come back unchanged.
    book.setTitle(QStringLiteral("Dune & Sons <2>"));
    book.setAuthors({QStringLiteral("Frank Herbert"), QStringLiteral("Brian Herbert")});
    book.setIdentifiers({Pair(QStringLiteral("ISBN"), QStringLiteral("0-441-17271-7")),
                         Pair(QStringLiteral("DOI"), QStringLiteral("10.1000/182"))});
    // A category is one text with semicolons, which the file holds as one dc:subject for each
    // part.
    book.setCategory(QStringLiteral("Fiction;Desert"));
    // Month precision on purpose: the date must stay "1965-08" and gain no day on its way through
    // the file.
    book.setPubblicationDate(PublicationDate::parse(QStringLiteral("1965-08")));
    book.setPublisher(QStringLiteral("Chilton"));
    book.setLanguage(QStringLiteral("en"));
    book.setSynopsis(QStringLiteral("Spice \"and\" sand."));
    book.setType(QStringLiteral("Electronic Book"));
    book.setSource(QStringLiteral("print"));
    book.setAudience(QStringLiteral("adults"));
    book.setAccrualPolicy(QStringLiteral("closed"));
    book.setAccrualPeriodicity(QStringLiteral("none"));
    book.setRightsHolder({QStringLiteral("Herbert Estate")});
    book.setOwnerCollection(QStringLiteral("Dune Chronicles"));
    // Index 0 is a real position in a series. Code that treats zero as "not set" would lose it,
    // and the tests below would show that.
    book.setIndexInOwnerCollection(0);
    book.setAnnotations({QStringLiteral("first note"), QStringLiteral("second note")});
    book.setKeywords({QStringLiteral("desert"), QStringLiteral("spice")});
    book.setRating(4.5);
}

} // namespace

TEST(BookOPFFile, WrittenFileHasTheLibraryForm)
{
    OpfFolder folder;
    ZNTEBook book;
    fillForFile(book);
    // Replaces the plain synopsis from fillForFile with rich text, to show that the description is
    // written as the bare text "Spice and sand." without its control words.
    book.setSynopsis(QStringLiteral("{\\rtf1\\ansi Spice {\\b and} sand.\\par}"));
    ASSERT_TRUE(bookMetadataToOPFFile(book, folder.opf(), QStringLiteral("cover.jpg")));

    const XmlNodeRef package = parsed(folder.opf());
    ASSERT_TRUE(package);
    EXPECT_EQ(package->name(), QStringLiteral("package"));
    EXPECT_EQ(attribute(package, "version"), QStringLiteral("2.0.1"));
    EXPECT_EQ(attribute(package, "unique-identifier"), QStringLiteral("BookId"));
    EXPECT_EQ(attribute(package, "xmlns"), QStringLiteral("http://www.idpf.org/2007/opf"));
    // The names are gathered into one list so that a single comparison fixes both the order of the
    // sections and the absence of others.
    QStringList sections;
    for (const XmlNodeRef& c : package->children())
        sections.append(c->name());
    EXPECT_EQ(sections, (QStringList{QStringLiteral("metadata"), QStringLiteral("manifest"), QStringLiteral("spine"),
                                     QStringLiteral("guide")}));
    // Manifest and spine have to be present even though they hold nothing.
    EXPECT_TRUE(child(package, "manifest")->children().isEmpty());
    EXPECT_TRUE(child(package, "spine")->children().isEmpty());
    EXPECT_FALSE(anyIdAttribute(package));

    const QStringList lines = metadataLines(package);
    // Dublin Core first (in the record's key order), descriptions last and plain.
    const qsizetype description = lines.indexOf(QStringLiteral("dc:description=Spice and sand."));
    ASSERT_GE(description, 0) << lines.join(QLatin1Char('\n')).toStdString();
    // The description is the dividing line: everything before it must be Dublin Core, and the
    // comparison further down fixes everything after it.
    for (qsizetype i = 0; i < description; ++i)
        EXPECT_TRUE(lines.at(i).startsWith(QLatin1String("dc:"))) << lines.at(i).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("dc:title=Dune & Sons <2>")));
    // The text holds the bare identifier, cleaned of hyphens: 0-441-17271-7 is written as
    // 0441172717, and the type is not part of the text.
    EXPECT_TRUE(lines.contains(QStringLiteral("dc:identifier=0441172717")));
    EXPECT_TRUE(lines.contains(QStringLiteral("dc:subject=Fiction")));
    EXPECT_TRUE(lines.contains(QStringLiteral("dc:subject=Desert")));
    EXPECT_TRUE(lines.contains(QStringLiteral("dc:date=1965-08")));
    // Takes all lines after the description, so an extra, missing or misplaced entry fails. Each
    // note and keyword has a meta entry of its own, and the series index is written although it is
    // 0.
    EXPECT_EQ(lines.mid(description + 1), (QStringList{
        QStringLiteral("meta folvane:series=Dune Chronicles"),
        QStringLiteral("meta folvane:series_index=0"),
        QStringLiteral("meta folvane:note=first note"),
        QStringLiteral("meta folvane:note=second note"),
        QStringLiteral("meta folvane:keyword=desert"),
        QStringLiteral("meta folvane:keyword=spice"),
        QStringLiteral("meta folvane:rating=4.5"),
    }));

    // Nested lookups are possible because guide was found in the section list above, but the
    // reference may still be missing, hence the assertion before its attributes are read.
    const XmlNodeRef reference = child(child(package, "guide"), "reference");
    ASSERT_TRUE(reference);
    EXPECT_EQ(attribute(reference, "type"), QStringLiteral("cover"));
    EXPECT_EQ(attribute(reference, "title"), QStringLiteral("cover"));
    EXPECT_EQ(attribute(reference, "href"), QStringLiteral("cover.jpg"));
}

TEST(BookOPFFile, SeriesEntriesAndCoverReferences)
{
    OpfFolder folder;
    ZNTEBook seriesOnly;
    seriesOnly.setTitle(QStringLiteral("T"));
    seriesOnly.setOwnerCollection(QStringLiteral("S"));
    ASSERT_TRUE(bookMetadataToOPFFile(seriesOnly, folder.opf(), QString()));
    // The index of this record was not set, and the file then carries -1 beside the series name.
    EXPECT_EQ(metadataLines(parsed(folder.opf())),
              (QStringList{QStringLiteral("dc:title=T"), QStringLiteral("meta folvane:series=S"),
                           QStringLiteral("meta folvane:series_index=-1")}));
    // An empty cover name leaves the guide in place but without a reference.
    EXPECT_TRUE(child(parsed(folder.opf()), "guide")->children().isEmpty());

    ZNTEBook indexOnly; // untitled: no Dublin Core at all
    // Without a title the index entry is left out as well, yet the write reports success. The same
    // path is used again, so the empty list also shows that the earlier content was replaced and
    // not added to.
    indexOnly.setIndexInOwnerCollection(3);
    ASSERT_TRUE(bookMetadataToOPFFile(indexOnly, folder.opf(), QString()));
    EXPECT_TRUE(metadataLines(parsed(folder.opf())).isEmpty());

    struct Row { const char* name; const char* title; const char* href; };
    // The title is the file name up to its first dot, so "my.cover.jpeg" gives "my", while the
    // href keeps the whole name. In the href a blank becomes %20 and a percent sign %25; the title
    // stays unencoded.
    const Row rows[] = {
        {"cover.jpg", "cover", "cover.jpg"},
        {"my.cover.jpeg", "my", "my.cover.jpeg"},
        {"cover", "cover", "cover"},
        {"my cover 100%.jpg", "my cover 100%", "my%20cover%20100%25.jpg"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(bookMetadataToOPFFile(seriesOnly, folder.opf(), QString::fromUtf8(r.name)));
        const XmlNodeRef reference = child(child(parsed(folder.opf()), "guide"), "reference");
        ASSERT_TRUE(reference);
        EXPECT_EQ(attribute(reference, "title"), QString::fromUtf8(r.title));
        EXPECT_EQ(attribute(reference, "href"), QString::fromUtf8(r.href));
    }

    // A null target and a target in a folder that does not exist both give false, so callers can
    // rely on the result. The missing parent folders are not created by the write.
    EXPECT_FALSE(bookMetadataToOPFFile(seriesOnly, FolderItem(), QStringLiteral("cover.jpg")));
    EXPECT_FALSE(bookMetadataToOPFFile(seriesOnly, FolderItem(folder.path(QStringLiteral("no/such/folder/metadata.opf"))),
                                       QStringLiteral("cover.jpg")));
}

TEST(BookOPFFile, OwnFileReadsBackIntoAnEqualRecord)
{
    OpfFolder folder;
    // The picture has to exist before the read, which loads its bytes. The blank in its name must
    // be encoded in the href and decoded again to find the file.
    writeFile(folder.path(QStringLiteral("my cover.jpg")), jpegBytes());
    ZNTEBook book;
    fillForFile(book);
    ASSERT_TRUE(bookMetadataToOPFFile(book, folder.opf(), QStringLiteral("my cover.jpg")));

    ZNTEBook back;
    ASSERT_TRUE(bookMetadataFromOPFFile(back, folder.opf()));
    EXPECT_EQ(back.coverFile(), FolderItem(folder.path(QStringLiteral("my cover.jpg"))));
    EXPECT_EQ(back.cover(), jpegBytes());
    EXPECT_EQ(back.metadataSourceType(), QStringLiteral("OPFFILE"));

    // Reading sets the cover file, the cover bytes and the source type, which the written record
    // does not have. Copying them over first leaves equal to judge the values that went through
    // the file.
    book.setCoverFile(back.coverFile());
    book.setCover(back.cover());
    book.setMetadataSourceType(QStringLiteral("OPFFILE"));
    EXPECT_TRUE(back.equal(&book));
    // equal answers with one bool, so a few values that are easy to lose are compared singly as
    // well, and a failure then shows what differs.
    EXPECT_EQ(back.indexInOwnerCollection(), 0);
    EXPECT_EQ(back.pubblicationDate()->text(), QStringLiteral("1965-08"));
    EXPECT_EQ(back.annotations(), book.annotations());
    EXPECT_EQ(back.keywords(), book.keywords());
}

TEST(BookOPFFile, OtherManagersFileReadsIntoTheRightKeys)
{
    ZNTEBook book;
    // Set before the read and expected afterwards, to show that reading this file leaves the notes
    // of the record alone.
    book.setAnnotations({QStringLiteral("my own note")});
    const FolderItem opf(recordFixturePath(QStringLiteral("calibre_book/metadata.opf")));
    ASSERT_TRUE(bookMetadataFromOPFFile(book, opf));

    EXPECT_EQ(book.title(), QStringLiteral("Foundation"));
    EXPECT_EQ(book.authors(), (QStringList{QStringLiteral("Isaac Asimov"), QStringLiteral("Second Writer")}));
    // Reads the stored texts under the raw key, so the type that each scheme was turned into is
    // checked together with the value.
    EXPECT_EQ(book.valueForKey(QString(kKeyIdentifier)).toStringList(), (QStringList{
        QStringLiteral("calibre|12"), QStringLiteral("uuid|5d3c8b1e-6f0a-4c55-9a43-2f8e2a51c0d7"),
        QStringLiteral("ISBN|9780553293357"), QStringLiteral("Google ID|MQeHAAAAQBAJ"),
        QStringLiteral("Amazon ID|0553293354")}));
    EXPECT_EQ(book.pubblicationDate()->text(), QStringLiteral("1951-05-31"));
    EXPECT_EQ(book.synopsis(), QStringLiteral("<div><p>The first novel of the <i>Foundation</i> series.</p></div>"));
    EXPECT_EQ(book.publisher(), QStringLiteral("Gnome Press"));
    EXPECT_EQ(book.language(), QStringLiteral("eng"));
    // Several subjects are joined with semicolons into the single category text.
    EXPECT_EQ(book.category(), QStringLiteral("Science Fiction;Classics"));
    EXPECT_EQ(book.ownerCollection(), QStringLiteral("Foundation"));
    EXPECT_EQ(book.indexInOwnerCollection(), 1);   // "1.0"
    EXPECT_EQ(book.rating(), 4.0);                 // 8 of 10
    EXPECT_EQ(book.cover(), readFile(recordFixturePath(QStringLiteral("calibre_book/cover.jpg"))));
    EXPECT_EQ(book.coverFile(), FolderItem(recordFixturePath(QStringLiteral("calibre_book/cover.jpg"))));
    EXPECT_EQ(book.annotations(), QStringList{QStringLiteral("my own note")});
    EXPECT_EQ(book.metadataSourceType(), QStringLiteral("OPFFILE"));
    // A contributor must not end up in the record as a key of its own.
    EXPECT_FALSE(book.data().hasKey(QStringLiteral("contributor")));
}

TEST(BookOPFFile, Epub3PackageReadsItsUrnAndMonth)
{
    ZNTEBook book;
    ASSERT_TRUE(bookMetadataFromOPFFile(book, FolderItem(recordFixturePath(QStringLiteral("epub3_package/content.opf")))));
    EXPECT_EQ(book.title(), QStringLiteral("The Measure of Things"));
    EXPECT_EQ(book.authors(), QStringList{QStringLiteral("Mara Quill")});
    EXPECT_EQ(book.valueForKey(QString(kKeyIdentifier)).toStringList(),
              (QStringList{QStringLiteral("ISBN|9780306406157"), QStringLiteral("uuid|0c1f7e52-3d0b-4b8e-8a7e-0d9c3b0f6a11")}));
    // The raw value shows that a date given to the month is stored without an invented day.
    EXPECT_EQ(book.valueForKey(QString(kKeyDate)).toString(), QStringLiteral("2011-10"));
    EXPECT_EQ(book.ownerCollection(), QString());
    EXPECT_FALSE(book.cover());
}

TEST(BookOPFFile, FileWithoutCreatorsOrDateKeepsTheRecords)
{
    ZNTEBook book;
    // Title and author are set first, because the read has to succeed and still leave both as they
    // are. The publisher below comes from the file and proves that it was really read.
    book.setTitle(QStringLiteral("Kept"));
    book.setAuthors({QStringLiteral("Kept Author")});
    ASSERT_TRUE(bookMetadataFromOPFFile(book, FolderItem(recordFixturePath(QStringLiteral("no_creators_unreadable_date.opf")))));
    EXPECT_EQ(book.title(), QStringLiteral("Kept"));
    EXPECT_EQ(book.authors(), QStringList{QStringLiteral("Kept Author")});
    EXPECT_EQ(book.publisher(), QStringLiteral("Lantern House"));
    // A date that cannot be understood leaves no key behind, not even an empty one, so the record
    // counts as having no date.
    EXPECT_FALSE(book.data().hasKey(QString(kKeyDate)));
    EXPECT_FALSE(book.pubblicationDate());
}

TEST(BookOPFFile, MetaEntries)
{
    struct Row { const char* why; const char* entries; const char* series; double index; const char* notes; const char* keywords; };
    // Each record starts with "Kept series", index 7 and one note and one keyword "kept", so these
    // values in a row mean that the entry was ignored. An entry counts by the name after its
    // prefix, in any letter case and matched whole: "x:series" is taken, "series" and
    // "x:seriesname" are not. A series without content empties the name, while an index that is no
    // number leaves 7.
    const Row rows[] = {
        {"our own names in capitals", "<meta name=\"FOLVANE:SERIES\" content=\"S\"/>", "S", 7, "kept", "kept"},
        {"another prefix's index leaves the name",
         "<meta name=\"other:series_index\" content=\"3\"/>", "Kept series", 3, "kept", "kept"},
        {"another prefix's name", "<meta name=\"x:series\" content=\"X\"/>", "X", 7, "kept", "kept"},
        {"no name attribute", "<meta content=\"S\"/>", "Kept series", 7, "kept", "kept"},
        {"a name without prefix", "<meta name=\"series\" content=\"S\"/>", "Kept series", 7, "kept", "kept"},
        {"a name that only begins like ours", "<meta name=\"x:seriesname\" content=\"S\"/><meta name=\"x:notes\" content=\"n\"/>",
         "Kept series", 7, "kept", "kept"},
        {"a series without content", "<meta name=\"folvane:series\"/>", "", 7, "kept", "kept"},
        {"an index with a fraction, kept", "<meta name=\"x:series_index\" content=\"2.7\"/>", "Kept series", 2.7, "kept", "kept"},
        {"a whole index written with a fraction", "<meta name=\"x:series_index\" content=\"3.0\"/>", "Kept series", 3, "kept", "kept"},
        {"an index that is no number", "<meta name=\"x:series_index\" content=\"two\"/>", "Kept series", 7, "kept", "kept"},
        {"an index of 0", "<meta name=\"x:series_index\" content=\"0\"/>", "Kept series", 0, "kept", "kept"},
        {"the last entry wins",
         "<meta name=\"a:series\" content=\"A\"/><meta name=\"b:series\" content=\"B\"/>", "B", 7, "kept", "kept"},
        {"notes and keywords replace the record's",
         "<meta name=\"folvane:keyword\" content=\"k1\"/><meta name=\"folvane:note\" content=\"n1\"/>"
         "<meta name=\"folvane:keyword\" content=\"k2\"/>",
         "Kept series", 7, "n1", "k1;k2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        OpfFolder folder;
        ZNTEBook book;
        // These values must be set before the read, as they are what the rows compare against when
        // an entry is passed over.
        book.setOwnerCollection(QStringLiteral("Kept series"));
        book.setIndexInOwnerCollection(7);
        book.setAnnotations({QStringLiteral("kept")});
        book.setKeywords({QStringLiteral("kept")});
        ASSERT_TRUE(bookMetadataFromOPFFile(book, folder.writeOpf(QString::fromUtf8(r.entries))));
        EXPECT_EQ(book.ownerCollection(), QString::fromUtf8(r.series));
        EXPECT_EQ(book.indexInOwnerCollection(), r.index);
        // Notes and keywords found in a file replace the whole list of the record, with all
        // entries of the file gathered: k1 and k2 give "k1;k2" and the old "kept" is gone.
        EXPECT_EQ(book.annotations().join(QLatin1Char(';')), QString::fromUtf8(r.notes));
        EXPECT_EQ(book.keywords().join(QLatin1Char(';')), QString::fromUtf8(r.keywords));
    }
}

TEST(BookOPFFile, Ratings)
{
    struct Row { const char* entry; double rating; };
    // A rating under the folvane prefix is taken as it stands. One under the other prefix is
    // halved and then held between 0 and 5: 7 gives 3.5, 12 gives 6 and is cut to 5.0, and -2 is
    // raised to 0.0. Empty content leaves the rating of the record.
    const Row rows[] = {
        {"<meta name=\"folvane:rating\" content=\"3.5\"/>", 3.5},
        {"<meta name=\"calibre:rating\" content=\"7\"/>", 3.5},
        {"<meta name=\"calibre:rating\" content=\"12\"/>", 5.0},
        {"<meta name=\"calibre:rating\" content=\"-2\"/>", 0.0},
        {"<meta name=\"calibre:rating\" content=\"\"/>", 1.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.entry);
        OpfFolder folder;
        ZNTEBook book;
        // Starts from a rating that the other rows do not expect, so 1.0 afterwards means that the
        // entry was ignored.
        book.setRating(1.0);
        ASSERT_TRUE(bookMetadataFromOPFFile(book, folder.writeOpf(QString::fromUtf8(r.entry))));
        EXPECT_EQ(book.rating(), r.rating);
    }
}

TEST(BookOPFFile, CoverReferencesStayInTheBooksFolder)
{
    // href is the text in the guide, and file is where the picture is put, relative to the folder
    // of the book. An empty file means that none is created.
    struct Row { const char* why; const char* href; const char* file; bool taken; };
    // The references leading out of the folder name a picture that does exist, so their refusal
    // comes from the place and not from a missing file. The encoded form shows that %2F is decoded
    // before the place is judged. For "images/../cover.jpg" no images folder is made, so the path
    // has to be resolved by its text.
    const Row rows[] = {
        {"the plain name", "cover.jpg", "cover.jpg", true},
        {"capitals", "COVER.JPG", "COVER.JPG", true},
        {"its last extension decides", "my.cover.jpeg", "my.cover.jpeg", true},
        {"a png", "front.png", "front.png", true},
        {"percent-encoded", "my%20cover.jpg", "my cover.jpg", true},
        {"relative to the file", "images/./c.gif", "images/c.gif", true},
        {"down and up again", "images/../cover.jpg", "cover.jpg", true},
        {"a fragment is no part of the name", "cover.jpg#x", "cover.jpg", true},
        {"out of the folder", "../outside.jpg", "../outside.jpg", false},
        {"out of the folder, encoded", "..%2Foutside.jpg", "../outside.jpg", false},
        {"a URL", "file:///etc/cover.jpg", "cover.jpg", false},
        {"not a picture, by extension", "cover.txt", "cover.txt", false},
        {"not a picture, by content", "fake.jpg", "fake.jpg", false},
        {"missing", "gone.jpg", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        OpfFolder folder;
        QDir().mkpath(folder.path(QStringLiteral("book")));
        // The book lies one level below the temporary folder, so "../outside.jpg" is outside the
        // book but still inside what is removed at the end.
        const QString bookDir = folder.path(QStringLiteral("book"));
        const QString file = QString::fromUtf8(r.file);
        // All real pictures hold JPEG bytes, even those named .png or .gif, so a picture's content
        // need not agree with its extension. The fake one holds text under a picture's name.
        if (!file.isEmpty())
            writeFile(bookDir + QLatin1Char('/') + file, file.startsWith(QLatin1String("fake")) ? QByteArray("text") : jpegBytes());
        const FolderItem opf(bookDir + QStringLiteral("/metadata.opf"));
        // The helper writes its file into the outer folder. The content is copied beside the book,
        // because references are resolved against the folder of the file being read.
        writeFile(opf.path(), readFile(folder.writeCoverReference(QString::fromUtf8(r.href)).path()));

        ZNTEBook book;
        // The PNG tells three outcomes apart: JPEG bytes afterwards mean the reference was taken,
        // the PNG means it was passed over, and no cover means it was tried and failed.
        book.setCover(pngBytes()); // what a package reader found
        ASSERT_TRUE(bookMetadataFromOPFFile(book, opf));
        if (r.taken) {
            EXPECT_EQ(book.coverFile(), FolderItem(bookDir + QLatin1Char('/') + file));
            EXPECT_EQ(book.cover(), jpegBytes());
        } else if (QString::fromUtf8(r.href).contains(QLatin1String(".txt")) || QString::fromUtf8(r.href).startsWith(QLatin1String("file:"))) {
            // A URL or a name without a picture extension does not count as a cover reference at
            // all, so the cover already found stays.
            EXPECT_EQ(book.cover(), pngBytes()); // passed over
        } else {
            // A reference that looks like a picture but leads out, is missing or holds no picture
            // clears the earlier cover, together with the stored cover path.
            EXPECT_FALSE(book.cover());
            EXPECT_EQ(book.valueForKey(QString(kKeyCoverURL)).toString(), QString());
        }
    }
}

TEST(BookOPFFile, CoverLinkLeadingOutIsRefused)
{
    QTemporaryDir outside;
    // A real picture in a second temporary folder, so the place is the only ground for refusing
    // it.
    const QString target = writeFile(outside.filePath(QStringLiteral("secret.jpg")), jpegBytes());
    OpfFolder folder;
    // The link lies in the book's folder under a plain name, so a check of the path text alone
    // would accept it. The refusal depends on following the link to its target.
    ASSERT_TRUE(QFile::link(target, folder.path(QStringLiteral("cover.jpg"))));
    ZNTEBook book;
    ASSERT_TRUE(bookMetadataFromOPFFile(book, folder.writeCoverReference(QStringLiteral("cover.jpg"))));
    EXPECT_FALSE(book.cover());
    EXPECT_TRUE(book.coverFile().isNull());
}

TEST(BookOPFFile, TheLastCoverReferenceDecides)
{
    OpfFolder folder;
    writeFile(folder.path(QStringLiteral("a.jpg")), jpegBytes());
    writeFile(folder.path(QStringLiteral("b.png")), pngBytes());
    // The three valid targets and types differ in one respect at a time: "Cover" shows that the
    // type ignores letter case, and the reference of type text must not take part even though it
    // comes last.
    const QString a = QStringLiteral("<reference type=\"cover\" href=\"a.jpg\"/>");
    const QString b = QStringLiteral("<reference type=\"Cover\" href=\"b.png\"/>");
    const QString missing = QStringLiteral("<reference type=\"cover\" href=\"gone.gif\"/>");
    const QString text = QStringLiteral("<reference type=\"text\" href=\"b.png\"/>");

    ZNTEBook first;
    bookMetadataFromOPFFile(first, folder.writeOpf(QString(), a + b + text));
    EXPECT_EQ(first.cover(), pngBytes());
    ZNTEBook failing;
    // The last cover reference names a missing file, and the reader does not fall back to a.jpg,
    // although that file exists. Both the bytes and the file stay unset.
    bookMetadataFromOPFFile(failing, folder.writeOpf(QString(), a + missing));
    EXPECT_FALSE(failing.cover());
    EXPECT_TRUE(failing.coverFile().isNull());
}

TEST(BookOPFFile, UnreadableFilesChangeNothing)
{
    OpfFolder folder;
    struct Row { const char* why; const char* name; QByteArray content; };
    const Row rows[] = {
        {"not XML", "broken.opf", "<package><metadata>"},
        {"another root", "ncx.opf", "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><metadata/></ncx>"},
        {"no metadata", "empty.opf", "<package xmlns=\"http://www.idpf.org/2007/opf\"><manifest/></package>"},
        {"missing", "missing.opf", QByteArray()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Empty content stands for a file that is not created, which makes the "missing" row.
        if (!r.content.isEmpty())
            writeFile(folder.path(QString::fromLatin1(r.name)), r.content);
        ZNTEBook book;
        book.setTitle(QStringLiteral("Kept"));
        EXPECT_FALSE(bookMetadataFromOPFFile(book, FolderItem(folder.path(QString::fromLatin1(r.name)))));
        // The title is the single key set above, so a count of 1 shows that a failed read adds
        // nothing. The source type, which a successful read sets, stays empty too.
        EXPECT_EQ(book.data().count(), 1);
        EXPECT_EQ(book.metadataSourceType(), QString());
    }
}

// Other managers read the scheme of an identifier from opf:scheme and the
// bare value from the text, and each subject from its own element; Python's
// standard XML reader stands in for them.
TEST(BookOPFFile, OtherReadersFindEachIdentifierUnderItsSchemeAndEachSubject)
{
    struct Row { const char* stored; const char* scheme; const char* value; };
    // The scheme in the file is not always the stored type: "Amazon ID" is written as AMAZON,
    // while a type without such a form, like "Shelf Mark", is written as it is. The last value
    // contains a bar of its own.
    const Row rows[] = {
        {"ISBN|9780306406157", "ISBN", "9780306406157"},
        {"DOI|10.1000/182", "DOI", "10.1000/182"},
        {"Amazon ID|B000FA5ZEG", "AMAZON", "B000FA5ZEG"},
        {"Google ID|zyTCAlFPjgYC", "GOOGLE", "zyTCAlFPjgYC"},
        {"GoodReads ID|234225", "GOODREADS", "234225"},
        {"Shelf Mark|A 12|3", "Shelf Mark", "A 12|3"},
    };
    QStringList stored;
    QList<Pair> identifiers;
    for (const Row& r : rows) {
        const QString text = QString::fromUtf8(r.stored);
        stored.append(text);
        // Splits at the first bar only: section 0 is the type, and everything from section 1 on is
        // the value, so "Shelf Mark|A 12|3" gives "A 12|3".
        identifiers.append(Pair(text.section(QLatin1Char('|'), 0, 0), text.section(QLatin1Char('|'), 1)));
    }
    ZNTEBook book;
    book.setTitle(QStringLiteral("Dune"));
    book.setIdentifiers(identifiers);
    // Blanks around the parts and an empty last part must disappear, leaving three subjects.
    book.setCategory(QStringLiteral("Fiction; Desert;Ecology ;"));
    OpfFolder folder;
    ASSERT_TRUE(bookMetadataToOPFFile(book, folder.opf(), QString()));

    // Ours reads back the same record values.
    ZNTEBook back;
    ASSERT_TRUE(bookMetadataFromOPFFile(back, folder.opf()));
    EXPECT_EQ(back.valueForKey(QString(kKeyIdentifier)).toStringList(), stored);
    EXPECT_EQ(back.category(), QStringLiteral("Fiction;Desert;Ecology"));

    // Stands after the round trip, so that part is checked even where Python is not installed.
    if (!hasPython())
        GTEST_SKIP() << "python3 is not installed";
    // Elements are looked up by namespace address, so the prefixes in the file do not matter. In
    // the raw string \t reaches Python as two characters and becomes a tab there, matching the tab
    // in the expected lines.
    const char* script = R"PY(
import sys, xml.etree.ElementTree as ET
ns = {"opf": "http://www.idpf.org/2007/opf", "dc": "http://purl.org/dc/elements/1.1/"}
meta = ET.parse(sys.argv[1]).getroot().find("opf:metadata", ns)
for e in meta.findall("dc:identifier", ns):
    print("identifier\t%s\t%s" % (e.get("{http://www.idpf.org/2007/opf}scheme"), e.text))
for e in meta.findall("dc:subject", ns):
    print("subject\t%s" % e.text)
)PY";
    // A run that fails gives an empty text and so one empty line, which makes the comparison below
    // fail instead of passing unnoticed. Trimming drops the last line break, which would otherwise
    // add an empty line.
    const QStringList lines = QString::fromUtf8(runPython(QString::fromUtf8(script), {folder.opf().path()}).value_or(QByteArray()))
                                  .trimmed().split(QLatin1Char('\n'));
    // Identifiers come before subjects because the script prints them in two separate loops.
    QStringList expected;
    for (const Row& r : rows)
        expected.append(QStringLiteral("identifier\t%1\t%2").arg(QString::fromUtf8(r.scheme), QString::fromUtf8(r.value)));
    expected << QStringLiteral("subject\tFiction") << QStringLiteral("subject\tDesert") << QStringLiteral("subject\tEcology");
    EXPECT_EQ(lines, expected) << lines.join(QLatin1Char('\n')).toStdString();
}

// The form written before (the type in the text, no scheme) still reads.
TEST(BookOPFFile, IdentifiersInTheEarlierFormStillRead)
{
    OpfFolder folder;
    // The first identifier carries its type in the text and has no scheme, the second has a scheme
    // and a bare value. The subject holds two parts in one element.
    folder.writeOpf(QStringLiteral(
        "<dc:title>T</dc:title><dc:identifier>ISBN|0441172717</dc:identifier>"
        "<dc:identifier opf:scheme=\"ISBN\">978-0-306-40615-7</dc:identifier><dc:subject>A;B</dc:subject>"));
    ZNTEBook book;
    ASSERT_TRUE(bookMetadataFromOPFFile(book, folder.opf()));
    // Both forms end up in the same stored form and in file order, so code that uses the record
    // need not know which one the file had.
    EXPECT_EQ(book.valueForKey(QString(kKeyIdentifier)).toStringList(),
              (QStringList{QStringLiteral("ISBN|0441172717"), QStringLiteral("ISBN|9780306406157")}));
    EXPECT_EQ(book.category(), QStringLiteral("A;B"));
}
