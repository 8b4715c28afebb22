// The HTML export page over books of a real library and books of none, the
// report frame it shares, the exporter factory and the suggested names.
#include "ExportTestLibrary.h"

#include "base/ZNTBundledApp.h"
#include "core/ToolRunner.h"
#include "support/PictureBytes.h"
#include "export/AppBookMetadataCommaSepExporter.h"
#include "export/AppBookMetadataHTMLExporter.h"
#include "export/AppBookMetadataTabSepExporter.h"
#include "export/MetadataExporterLib.h"
#include "model/book/AppModelEnvironment.h"
#include "reports/BookCoreHTMLReports.h"

#include <QBuffer>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

using namespace MetadataExporterLib;

namespace {

// The pictures of the img elements' data URLs, in order.
QList<QImage> picturesOf(const QString& html)
{
    QList<QImage> pictures;
    // The class [^'] also matches line breaks, so a picture whose base64 runs over several lines
    // is still caught whole. Pictures in another form than a JPEG data URL are passed over: the
    // test below finds three covers on a page that also holds three star images.
    const QRegularExpression src(QStringLiteral("src='data:image/jpg;base64,([^']*)'"));
    for (auto it = src.globalMatch(html); it.hasNext();) {
        QByteArray base64 = it.next().captured(1).toLatin1();
        base64.replace("\r\n", "");
        // Bytes that don't decode give a null image, which is appended all the same. The list then
        // keeps one entry for each match, and a broken picture shows up as a wrong size or an
        // unequal image instead of moving the later ones forward.
        pictures.append(QImage::fromData(QByteArray::fromBase64(base64)));
    }
    return pictures;
}

// A resources folder like the program's, without the style sheet.
struct ResourcesWithoutStyles {
    // Links the top-level entries one by one, so a folder among them comes along whole through its
    // single link. The body runs after both members are made: the variable already names the
    // folder while it is being filled, which is fine as nothing is looked up in between.
    ResourcesWithoutStyles()
    {
        const QDir source(QStringLiteral(FV_SOURCE_DIR "/resources"));
        for (const QString& entry : source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry != QLatin1String("bookForm.css"))
                QFile::link(source.filePath(entry), dir.filePath(entry));
    }
    // Must stay declared before env, whose initialiser asks for this folder's path. Members are
    // destroyed in reverse order, so env also goes before the folder is deleted.
    QTemporaryDir dir;
    ScopedEnv env{"FOLVANE_RESOURCES", dir.path().toUtf8()};
};

} // namespace

// The index handed back is where a report's content is to be inserted: just before the closing tag
// of the section. With both extras the pieces run doctype 0, html 1, head 2, meta 3, title 4,
// style 5, end of head 6, body 7, opening div 8, closing div 9. Leaving out the title or the
// styles moves the place down by one each.
TEST(ReportFrame, InsertsAtNineWithTitleAndStylesEightWithOneSevenWithNeither)
{
    EXPECT_FALSE(AppModelEnvironment::shared()->bookFormStyles().isEmpty());
    int at = 0;
    QStringList lines = BookCoreHTMLReports::htmlCreateSkeleton(QStringLiteral("T"), QStringLiteral("s"), at);
    EXPECT_EQ(at, 9);
    // Inserting at this index puts the content inside the section, as the element found there now
    // is the one that closes it.
    EXPECT_EQ(lines.at(at), QStringLiteral("</div>"));
    EXPECT_TRUE(lines.at(5).startsWith(QStringLiteral("<style>")));
    lines = BookCoreHTMLReports::htmlCreateSkeleton(QString(), QStringLiteral("s"), at);
    EXPECT_EQ(at, 8);

    // Stays in force to the end of the test, so the calls above see the real styles and the calls
    // below see none. The shared environment has to notice the changed folder by itself, since
    // nothing here tells it to reload.
    ResourcesWithoutStyles bare;
    EXPECT_EQ(AppModelEnvironment::shared()->bookFormStyles(), QString());
    lines = BookCoreHTMLReports::htmlCreateSkeleton(QStringLiteral("T"), QStringLiteral("s"), at);
    EXPECT_EQ(at, 8);
    lines = BookCoreHTMLReports::htmlCreateSkeleton(QString(), QStringLiteral("s"), at);
    EXPECT_EQ(at, 7);
    // The whole frame at its smallest. Seven tags stand before the closing div, from the doctype
    // to the opening div, which is the 7 expected above.
    EXPECT_EQ(lines.join(QString()), QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\" /></head><body>"
                                                    "<div class='s' id='s'></div></body></html>"));
}

// The library's name itself holds an ampersand and angle brackets, so the page title has to be
// escaped as well as the texts of the books.
class MetadataHtml : public ::testing::Test {
protected:
    ExportTestLibrary library{QStringLiteral("Home & <Away>")};
};

TEST_F(MetadataHtml, APageOfBookFormsWithEveryLibraryTextEscaped)
{
    // Each text of this book carries markup or an ampersand in a different field, so a field that
    // is inserted raw can be told from the others by the check that fails.
    AppBookRef hostile = ExportTestLibrary::book(QStringLiteral("<script>alert(1)</script>"));
    hostile->book()->setAuthors({QStringLiteral("<b>A</b> & B"), QStringLiteral("C")});
    hostile->book()->setPublisher(QStringLiteral("Simon & Schuster"));
    hostile->book()->setCategory(QStringLiteral("Tom & <i>Jerry</i>"));
    hostile->book()->setPubblicationDate(QDate(2015, 6, 1));
    hostile->book()->setSynopsis(QStringLiteral("<img src=x onerror=alert(1)> & more"));
    hostile->book()->setRating(3.7);
    hostile->book()->setCover(pngOf(200, 100, Qt::red));
    // The record names the collection S, but the book is then put into two others, and the page is
    // expected to list those two. The -1 stands for a book without a number in its collection:
    // Second is printed bare, Tom & Jerry with its (3).
    hostile->book()->setOwnerCollection(QStringLiteral("S"));
    ExportTestLibrary::addFormat(hostile, QStringLiteral("epub"));
    ExportTestLibrary::addFormat(hostile, QStringLiteral("pdf"));
    const qint64 hostileID = library.store(hostile);
    library.putInCollections(hostileID, {{QStringLiteral("Tom & Jerry"), 3}, {QStringLiteral("Second"), -1}});

    AppBookRef bare = ExportTestLibrary::book(QStringLiteral("Bare"));
    bare->book()->setRating(0.9);
    bare->book()->setSynopsis(QStringLiteral("x"));
    const qint64 bareID = library.store(bare);
    AppBookRef two = ExportTestLibrary::book(QStringLiteral("Two"));
    two->book()->setSynopsis(QStringLiteral("xy"));
    const qint64 twoID = library.store(two);

    // The books are read back by id, so the page is made from what the library stored and not from
    // the objects filled in above. Their order here gives the form numbers: hostile 1, bare 2, two
    // 3.
    const QList<AppBookRef> books = library.read({hostileID, bareID, twoID});
    AppBookMetadataHTMLExporter exporter;
    const QString page = exporter.toString(books);
    ASSERT_FALSE(page.isEmpty());

    EXPECT_TRUE(page.startsWith(QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\" /><meta name=\"generator\" content=\"Folvane\" />"
        "<title>Selection of Books from Home &amp; &lt;Away&gt;</title><style>")))
        << page.left(300).toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("</style></head><body><div class='reportsection' id='reportsection'>"
                                             "<div class='bookform' id='bookform-1'><img alt='&lt;script&gt;alert(1)&lt;/script&gt;' src=")))
        << "a cover of its own is described by the book's title";
    EXPECT_TRUE(page.contains(QStringLiteral("<div class='bookform' id='bookform-2'><img alt='No cover available' src=")))
        << "a drawn cover is none of the book's";
    // The two closing divs are the last book's form and the section around all the forms.
    EXPECT_TRUE(page.endsWith(QStringLiteral("</div></div></body></html>")));
    // The number is part of each id, so a count of one shows both that the form is there and that
    // no two books share an id.
    for (const char* form : {"id='bookform-1'", "id='bookform-2'", "id='bookform-3'", "id='bookbeginsection-3'"})
        EXPECT_EQ(page.count(QLatin1String(form)), 1) << form;

    // Escaped where inserted: no markup from the library survives.
    EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
    // The escaped synopsis still contains the words src=x onerror, so the check looks for the
    // opening bracket together with the tag name; only an unescaped insertion has that.
    EXPECT_FALSE(page.contains(QStringLiteral("<img src=x")));
    EXPECT_FALSE(page.contains(QStringLiteral("<b>A</b>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p class='bookbeginsection' id='bookbeginsection-1'>&lt;script&gt;alert(1)&lt;/script&gt;</p>")));
    // The comma between the authors comes from the page, while each name is escaped: the first
    // author's ampersand becomes an entity and the separator stays plain.
    EXPECT_TRUE(page.contains(QStringLiteral("<strong>Author(s)</strong>: &lt;b&gt;A&lt;/b&gt; &amp; B, C<br/>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<strong>Publisher</strong>: Simon &amp; Schuster<br/>")));
    // The date stored was 1 June 2015; the page shows its year alone.
    EXPECT_TRUE(page.contains(QStringLiteral("<strong>Published</strong>: 2015<br/>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<strong>Genre</strong>: Tom &amp; &lt;i&gt;Jerry&lt;/i&gt;")));
    // Collections without links, numbered where they have a number.
    EXPECT_TRUE(page.contains(QStringLiteral("<br/> <strong>Collection</strong>:  Tom &amp; Jerry (3), Second")))
        << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("collection://")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p class='synopsis' id='synopsis-1'>&lt;img src=x onerror=alert(1)&gt; &amp; more</p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("EPUB, PDF</div>")));

    // Rating 3.7: three whole stars; 0.9: no row. A synopsis of one
    // character is left out, one of two shown; no formats: the form ends.
    EXPECT_EQ(page.count(QStringLiteral("alt='ST'")), 3);
    // The stars sit in a table that is left out when there is no whole star. Only the first book
    // has a rating of at least 1, so three books give one table.
    EXPECT_EQ(page.count(QStringLiteral("<table ")), 1);
    // The texts are "<img src=x...", "x" and "xy". The middle one is too short, which leaves the
    // paragraphs of books 1 and 3; the numbering keeps its gap, as synopsis-3 below shows.
    EXPECT_EQ(page.count(QStringLiteral("<p class='synopsis'")), 2);
    EXPECT_TRUE(page.contains(QStringLiteral("<strong>Published</strong>: <br/>"))); // no date, no year
    // This is the second book: with no stars, no synopsis and no formats, nothing comes between
    // its details and the start of the next form.
    EXPECT_TRUE(page.contains(QStringLiteral("<strong>Genre</strong>: </p></div><div class='bookform'")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p class='synopsis' id='synopsis-3'>xy</p></div></div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("</p><table  height='20'>")));

    // Covers: 68 x 90 each, the red one fitted in the middle, the others generated.
    const QList<QImage> covers = picturesOf(page);
    // An assertion that ends the test here, because first() below must not be called on an empty
    // list.
    ASSERT_EQ(covers.size(), 3);
    for (const QImage& cover : covers)
        EXPECT_EQ(cover.size(), QSize(68, 90));
    // (The library stores a cover fitted to its own size; the middle column
    // then runs from the white margin into red.)
    const QImage& red = covers.first();
    // Counts the red pixels down the column x = 34, the middle of the 68. The limits on red and
    // green are loose because JPEG does not keep colours exact. A picture of 200 x 100 drawn 68
    // wide would be 34 rows high, so asking for more than 20 leaves room for blurred edges.
    int redRows = 0;
    for (int y = 0; y < red.height(); ++y)
        redRows += red.pixelColor(34, y).red() > 200 && red.pixelColor(34, y).green() < 60;
    EXPECT_GT(redRows, 20);
    // Pure red has no green at all, so a high green value near the top edge means that the margin
    // is not part of the picture.
    EXPECT_GT(red.pixelColor(34, 2).green(), 200);   // the margin flattened white

    // The same bytes written at once and in runs (covers drawn on the pool).
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    ASSERT_TRUE(exporter.write(books, whole));
    EXPECT_EQ(whole.data(), page.toUtf8());
    QBuffer pieces;
    pieces.open(QIODevice::WriteOnly);
    // The second run starts at the second book, so equal bytes also mean that the form numbers go
    // on from the first run and that the frame is written once around both. The end of the page is
    // due by finish(), hence the comparison after it.
    AppBookMetadataExporter::Stream stream(exporter, pieces);
    ASSERT_TRUE(stream.add(books.mid(0, 1)));
    ASSERT_TRUE(stream.add(books.mid(1)));
    ASSERT_TRUE(stream.finish());
    EXPECT_EQ(pieces.data(), page.toUtf8());

    // An HTML parser reads the page without a complaint.
    const QString path = library.folder() + QStringLiteral("/page.html");
    writeFile(path, page.toUtf8());
    ToolRequest request;
    request.tool = QStringLiteral("xmllint");
    request.arguments = {QStringLiteral("--html"), QStringLiteral("--noout"), path};
    const ToolResult lint = ToolRunner().run(request);
    EXPECT_TRUE(lint.succeeded()) << lint.errorText.toStdString();
    // Checked besides the success above, since a parser can recover from bad markup, print a
    // complaint and still end normally. Compared as std::string so that a failure prints the
    // complaints in readable form.
    EXPECT_EQ(lint.standardError.toStdString(), std::string());
}

// A book that was never stored has no library to name. The same exporter then runs through two
// failures, and each call has to leave its own error in place of the one before.
TEST_F(MetadataHtml, BooksOfNoLibraryAreTitledWithTheApplicationsName)
{
    AppBookRef loose = ExportTestLibrary::book(QStringLiteral("Loose"));
    AppBookMetadataHTMLExporter exporter;
    const QString page = exporter.toString({loose});
    EXPECT_TRUE(page.contains(QStringLiteral("<title>Selection of Books from Folvane</title>")));
    EXPECT_EQ(exporter.toString({}), QString());
    EXPECT_EQ(exporter.error(), AppBookMetadataExporter::kNothingToExport);
    // The good book comes first, so a page could have been begun; one book without a record still
    // makes the whole result empty.
    EXPECT_EQ(exporter.toString({loose, std::make_shared<AppBook>(ZNTEBookLib::ZNTEBookRef())}), QString());
    EXPECT_EQ(exporter.error(), AppBookMetadataExporter::kBookUnreadable);
}

// Each book without a cover of its own gets the default cover drawn for it
// (its kind's template, its texts), the picture a single drawing of it
// gives, whatever pages were exported before; a resource folder set since
// gives its own template, and the one before gives its own again.
TEST_F(MetadataHtml, DefaultCoversAreTheTemplatesOfTheResourceFolderInUse)
{
    QList<AppBookRef> books;
    const char* formats[] = {"epub", "pdf", "cbz"};
    for (int i = 0; i < 3; ++i) {
        AppBookRef book = ExportTestLibrary::book(QStringLiteral("Default Cover %1").arg(i));
        book->book()->setAuthors({QStringLiteral("Ann Writer")});
        book->book()->setPublisher(QStringLiteral("Harbour Press"));
        ExportTestLibrary::addFormat(book, QString::fromLatin1(formats[i]));
        library.store(book);
        books.append(book);
    }
    // Makes a new exporter at each call, so anything kept from an earlier page would have to be
    // held outside the exporter. That is what the comparisons after a change of folder look for.
    const auto exported = [&] {
        AppBookMetadataHTMLExporter exporter;
        return picturesOf(exporter.toString(books));
    };
    // The reference: each cover drawn by itself and put through the same img piece as on the page,
    // so both sides have gone through the same JPEG encoding and can be compared exactly. If no
    // picture is found, value(0) gives a null image and the comparison fails without a crash.
    const auto drawn = [&] {
        QList<QImage> pictures;
        for (const AppBookRef& book : books)
            pictures.append(picturesOf(AppBookMetadataHTMLExporter::coverPiece(AppBook::bookCoverDefault(book.get()),
                                                                               QStringLiteral("x")))
                                .value(0));
        return pictures;
    };
    const QList<QImage> real = exported();
    ASSERT_EQ(real.size(), 3);
    EXPECT_EQ(real, drawn());
    EXPECT_NE(real.at(0), real.at(1)) << "each kind its own template";

    // Another resource folder whose e-book template is plain blue.
    {
        const QDir source(QStringLiteral(FV_SOURCE_DIR "/resources"));
        QTemporaryDir other;
        for (const QString& entry : source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry != QLatin1String("genericcover_ebook.png"))
                QFile::link(source.filePath(entry), other.filePath(entry));
        // Saved under the very name skipped in the loop above. Were the link made as well, saving
        // would write through it into the source tree's own template.
        QImage blue(300, 400, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        ASSERT_TRUE(blue.save(other.filePath(QStringLiteral("genericcover_ebook.png"))));
        // Declared after the temporary folder, so it goes first at the end of the block and the
        // variable does not outlive the folder it names.
        ScopedEnv env{"FOLVANE_RESOURCES", other.path().toUtf8()};
        const QList<QImage> elsewhere = exported();
        ASSERT_EQ(elsewhere.size(), 3);
        EXPECT_EQ(elsewhere, drawn());
        // A point near the corner, where the template's own colour is to be seen. The limits allow
        // for the small colour shifts of JPEG.
        EXPECT_GT(elsewhere.at(0).pixelColor(3, 3).blue(), 200) << "the other folder's template";
        EXPECT_LT(elsewhere.at(0).pixelColor(3, 3).red(), 60);
        EXPECT_EQ(elsewhere.at(1), real.at(1)) << "the same template where the folders share it";
    }
    // The block has ended and the first folder is in use again. A template remembered by its name
    // alone would still be the blue one here.
    EXPECT_EQ(exported(), real);
}

// The exported default covers are the pictures earlier versions exported,
// byte for byte (kept under data/, drawn with the "System" font resolving to
// DejaVu Sans, as on the machines the suite runs on).
TEST_F(MetadataHtml, TheExportedDefaultCoverIsThePictureExportedBefore)
{
    QFont system;
    system.setFamily(QStringLiteral("System"));
    system.setPixelSize(28);
    system.setBold(true);
    // The family asked for is only a wish; QFontInfo tells which font the system really gives.
    // With another font the letters differ and the bytes cannot match, so the test is skipped
    // instead of failing.
    if (QFontInfo(system).family() != QLatin1String("DejaVu Sans"))
        GTEST_SKIP() << "the pictures were drawn in DejaVu Sans; here the font is " << qPrintable(QFontInfo(system).family());
    for (const char* format : {"epub", "pdf"}) {
        SCOPED_TRACE(format);
        AppBookRef book = ExportTestLibrary::book(QStringLiteral("The Lighthouse Keeper of the Long Winter"));
        book->book()->setAuthors({QStringLiteral("Ann Writer"), QStringLiteral("Bob Builder")});
        book->book()->setPublisher(QStringLiteral("Harbour and Lighthouse Press"));
        ExportTestLibrary::addFormat(book, QString::fromLatin1(format));
        library.store(book);
        AppBookMetadataHTMLExporter exporter;
        const QRegularExpression src(QStringLiteral("src='data:image/jpg;base64,([^']*)'"));
        const QRegularExpressionMatch found = src.match(exporter.toString({book}));
        ASSERT_TRUE(found.hasMatch());
        QByteArray base64 = found.captured(1).toLatin1();
        base64.replace("\r\n", "");
        const QByteArray before =
            readFile(QStringLiteral(FV_SOURCE_DIR "/tests/export/data/default_cover_") + QLatin1String(format) + ".jpg");
        ASSERT_FALSE(before.isEmpty());
        // Compares the encoded JPEG bytes, not the pixels. A change of quality setting or of the
        // encoder fails here too, even if the picture looks the same.
        EXPECT_EQ(QByteArray::fromBase64(base64), before);
    }
}

// Types 1 to 4 have an exporter. The values 0 and 5 lie just outside on either side, and -1 checks
// that a negative number is refused as well.
TEST(MetadataExporters, TheFactoryMakesTheExporterOfEachTypeAndNoneForOthers)
{
    struct Row {
        qint64 type;
        const char* classname;                       // none: no exporter
    };
    const Row rows[] = {{0, nullptr},
                        {5, nullptr},
                        {-1, nullptr},
                        {1, "AppBookMetadataCommaSepExporter"},
                        {2, "AppBookMetadataTabSepExporter"},
                        {3, "AppBookMetadataBibExporter"},
                        {4, "AppBookMetadataHTMLExporter"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        const auto exporter = exporterForFormat(r.type);
        if (!r.classname) {
            EXPECT_FALSE(exporter);
            continue;
        }
        ASSERT_TRUE(exporter);
        EXPECT_EQ(exporter->classname(), QLatin1String(r.classname));
        // The made object has to report the number it was asked for, so that the type can be read
        // back from the exporter.
        EXPECT_EQ(exporter->exportType(), r.type);
        EXPECT_TRUE(exporter->isValid());
    }
    // The base renders nothing, so it never writes.
    AppBookMetadataExporter base;
    EXPECT_FALSE(base.isValid());
    // A book is given, yet the result is the same as for an empty list: nothing was rendered, and
    // that is the error reported.
    EXPECT_EQ(base.toString({ExportTestLibrary::book(QStringLiteral("x"))}), QString());
    EXPECT_EQ(base.error(), AppBookMetadataExporter::kNothingToExport);
}

// A name is built as library, _export_, the ISO date and the suffix of the type. The day is passed
// in so that the expected names are fixed.
TEST(MetadataExporters, SuggestedNamesAreSafeFileNames)
{
    ExportTestLibrary home;
    ExportTestLibrary unnamed{QString()};
    ExportTestLibrary fileNamed{QStringLiteral("Folvane.fvl")};
    ExportTestLibrary slashed{QStringLiteral("A/B:C")};
    const QDate day(2017, 5, 1);
    struct Row {
        const char* why;
        qint64 type;
        const AppDatabase* library;
        QString name;
    };
    // The rows hold plain pointers to the databases, so the libraries above must outlive them.
    // Type 9 has no exporter and falls back to the suffix txt. In the last row A/B:C becomes
    // A-B-C, since a slash would otherwise split the name into a folder and a file.
    const Row rows[] = {
        {"HTML", 4, home.db.get(), QStringLiteral("Home_export_2017-05-01.html")},
        {"a type without an exporter", 9, home.db.get(), QStringLiteral("Home_export_2017-05-01.txt")},
        {"BibTeX", 3, home.db.get(), QStringLiteral("Home_export_2017-05-01.bib")},
        {"no library: the application's name", 1, nullptr, QStringLiteral("Folvane_export_2017-05-01.csv")},
        {"an empty custom name: the library folder's", 1, unnamed.db.get(),
         FolderItem(unnamed.folder()).name() + QStringLiteral("_export_2017-05-01.csv")},
        {"the database file's name: the library folder's", 1, fileNamed.db.get(),
         FolderItem(fileNamed.folder()).name() + QStringLiteral("_export_2017-05-01.csv")},
        {"a slash and a colon", 2, slashed.db.get(), QStringLiteral("A-B-C_export_2017-05-01.tsv")},
    };
    for (const Row& r : rows)
        EXPECT_EQ(createDefaultFileName(r.type, r.library, day), r.name) << r.why;

    AppBookMetadataTabSepExporter exporter;
    // Asked before any destination is set, the exporter suggests one itself: the default name
    // without a library, in the user's documents folder. The destination set further down then
    // takes its place.
    const FolderItem fallback = exporter.destination();
    EXPECT_EQ(fallback.name(), createDefaultFileName(2, nullptr));
    EXPECT_EQ(fallback.parent().path(), ZNTApplicationLib::ZNTBundledApp::shared().userDocumentsFolder().path());
    exporter.setDestination(FolderItem(QStringLiteral("/tmp/chosen.tsv")));
    EXPECT_EQ(exporter.destination().path(), QStringLiteral("/tmp/chosen.tsv"));
}
