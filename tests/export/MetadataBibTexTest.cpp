// The BibTeX export over books stored in a real library and read back by id:
// each book's line, the lines together, and a file of hostile values that
// Python's bibtexparser reads back field for field.
#include "ExportTestLibrary.h"

#include "core/ToolRunner.h"
#include "ebook/record/PublicationDate.h"
#include "export/AppBookMetadataBibExporter.h"
#include "export/MetadataExporterLib.h"
#include "export/bibtex/ZNTBibTexContainer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

using namespace MetadataExporterLib;

namespace {

using Fill = std::function<void(ZNTEBookLib::ZNTEBook&)>;

// Parsing lets a row give a full day, a month or a bare year: "2011-04-15", "2020-05" and "1999"
// below lead to year={2011}, year={2020} and year={1999}. The text is read as Latin-1, so keep it
// to ASCII.
void year(ZNTEBookLib::ZNTEBook& r, const char* date)
{
    r.setPubblicationDate(ZNTEBookLib::PublicationDate::parse(QString::fromLatin1(date)));
}

// The Debian interpreter, whose packages hold bibtexparser.
QString debianPython()
{
    // Without the Debian path the bare name is used, so whichever python3 is found must have
    // bibtexparser too; otherwise the script of the hostile values test ends in an import error
    // and prints no entries.
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

} // namespace

// GoogleTest builds a new fixture object for each test, so tests never see each other's books.
// Within one test the library fills up: each add stores one more book, and the ids it returns are
// what exported and library.read take.
class MetadataBibTex : public ::testing::Test {
protected:
    // Stores a book of title made by fill under uid; its id.
    qint64 add(const char* title, const char* uid, const Fill& fill = {})
    {
        AppBookRef book = ExportTestLibrary::book(QString::fromUtf8(title));
        // An empty std::function throws when called, so books added without a fill skip this and
        // keep only their title.
        if (fill)
            fill(*book->book());
        // The record must be filled before this call, since later reads come from the database and
        // not from this object. The uid can only follow afterwards, because its UPDATE finds the
        // row by the id returned here.
        const qint64 id = library.store(book);
        library.setUid(id, QString::fromUtf8(uid));
        return id;
    }
    // Reads the books back by id, so the text shows what survived storage. The new exporter on
    // each call keeps state from an earlier export out of the result.
    QString exported(const QList<qint64>& ids)
    {
        AppBookMetadataBibExporter exporter;
        return exporter.toString(library.read(ids));
    }

    ExportTestLibrary library;
};

// Whole lines are compared, so field order, separators and braces are all pinned along with the
// values. A new field in the export therefore means changing the rows whose books have it.
TEST_F(MetadataBibTex, EachBookGivesItsLine)
{
    struct Row {
        const char* why;
        const char* title;
        Fill fill;
        const char* line;
    };
    const Row rows[] = {
        {"the worked example", "Tides",
         [](ZNTEBookLib::ZNTEBook& r) {
             // The record holds a kind code, and the entry type is derived from it: "jrnalart"
             // gives @article here, while "monogrph" and "comic" in later rows both give @book.
             r.setType(QStringLiteral("jrnalart"));
             r.setAuthors({QStringLiteral("First Author"), QStringLiteral("Second Author")});
             r.setPublisher(QStringLiteral("Blue Press"));
             year(r, "2011-04-15");
             r.setIdentifiers({Pair(QStringLiteral("doi"), QStringLiteral("10.1000/182"))});
             r.setKeywords({QStringLiteral("sea"), QStringLiteral("tides")});
             // Each citation element lands in its own field: issue becomes number, the range 13-29
             // gets the double hyphen 13--29, and the caret between the two ISSNs becomes a comma.
             r.setCitationData(QStringLiteral("<citdata><jrnlName>Marine Notes</jrnlName><volume>7</volume>"
                                              "<issue>2</issue><pgrng>13-29</pgrng><issn>1234-5678^2345-6789</issn></citdata>"));
         },
         "@article{20110415093012.482913,author={First Author and Second Author},title={Tides},journal={Marine Notes},"
         "year={2011},publisher={Blue Press},doi={10.1000/182},keywords={{sea},{tides}},volume={7},number={2},"
         "pages={13--29},issn={1234-5678,2345-6789}}"},
        {"no date: no year, though the type requires one", "Plain",
         [](ZNTEBookLib::ZNTEBook& r) { r.setType(QStringLiteral("monogrph")); },
         "@book{20110415093012.482913,title={Plain}}"},
        {"a series with a number, a synopsis, annotations", "Saga",
         [](ZNTEBookLib::ZNTEBook& r) {
             r.setType(QStringLiteral("comic"));
             r.setOwnerCollection(QStringLiteral("The Saga"));
             // The position in the series fills volume, here volume={3}; in the first row volume
             // came from the citation data instead.
             r.setIndexInOwnerCollection(3);
             year(r, "1999");
             // The line break must come out as a space, "Two lines", because an entry takes
             // exactly one line of the file.
             r.setSynopsis(QStringLiteral("Two\nlines"));
             // Each annotation gets its own braces inside the field. The lone brace in "a}b" is
             // written as a \textbraceright command, as a bare one would close the value early.
             r.setAnnotations({QStringLiteral("a}b"), QStringLiteral("c")});
         },
         "@book{20110415093012.482913,title={Saga},year={1999},series={The Saga},volume={3},"
         "abstract={Two lines},annote={{a{\\textbraceright}b},{c}}}"},
        {"DOI and doi are one field; ISBN kept, ISSN and others not", "Ids",
         [](ZNTEBookLib::ZNTEBook& r) {
             // Identifiers are given here as stored strings, scheme and value split by a bar. The
             // scheme is matched without regard to case and the later value wins, so 10.1/second_x
             // replaces 10.1/first, its underscore unescaped. An ISSN among the identifiers gives
             // no field, unlike one in the citation data.
             r.setValueForKey(QStringLiteral("identifier"),
                              QStringList{QStringLiteral("DOI|10.1/first"), QStringLiteral("issn|1234-5678"),
                                          QStringLiteral("isbn|9780306406157"), QStringLiteral("doi|10.1/second_x"),
                                          QStringLiteral("Google ID|abc")});
         },
         "@misc{20110415093012.482913,title={Ids},doi={10.1/second_x},isbn={9780306406157}}"},
        {"issuetype, a single page, no journal element", "Paper",
         [](ZNTEBookLib::ZNTEBook& r) {
             r.setType(QStringLiteral("jrnalart"));
             // With no jrnlName the article still gets journal={n/a}, and jrnlID does not stand in
             // for it. A single page stays 45, with no hyphens added.
             r.setCitationData(QStringLiteral("<citdata><issuetype>Special</issuetype><pgrng>45</pgrng>"
                                              "<jrnlID>x</jrnlID></citdata>"));
         },
         "@article{20110415093012.482913,title={Paper},journal={n/a},"
         "issueType={Special},pages={45}}"},
        {"citation data that is not XML adds nothing", "Paper",
         [](ZNTEBookLib::ZNTEBook& r) {
             r.setType(QStringLiteral("jrnalart"));
             // The stray "<" at the end makes this malformed XML. The export must carry on and
             // give the same line as for an article with no citation data.
             r.setCitationData(QStringLiteral("journal: Marine Notes <"));
         },
         "@article{20110415093012.482913,title={Paper},journal={n/a}}"},
        {"a label the record holds maps to its code", "Labelled",
         [](ZNTEBookLib::ZNTEBook& r) { r.setType(QStringLiteral("Doctoral Thesis")); },
         "@phdthesis{20110415093012.482913,title={Labelled},school={n/a}}"},
        {"a description of blanks only is left out, as empty fields are", "Blank",
         [](ZNTEBookLib::ZNTEBook& r) { r.setSynopsis(QStringLiteral(" \n\t ")); },
         "@misc{20110415093012.482913,title={Blank}}"},
        {"an empty RTF description too", "Blank RTF",
         [](ZNTEBookLib::ZNTEBook& r) { r.setSynopsis(QStringLiteral("{\\rtf1\\ansi\\par }")); },
         "@misc{20110415093012.482913,title={Blank RTF}}"},
        {"an unknown kind is misc", "Odd",
         [](ZNTEBookLib::ZNTEBook& r) {
             r.setType(QStringLiteral("Cookbook"));
             year(r, "2020-05");
         },
         "@misc{20110415093012.482913,title={Odd},year={2020}}"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Every row stores its book under the same uid, so the expected lines can share one key;
        // the rows stay apart because books are read by database id.
        const qint64 id = add(r.title, "20110415093012.482913", r.fill);
        EXPECT_EQ(exported({id}).toStdString(), r.line);
        AppBookMetadataBibExporter alone;
        // bookByID is a different way to load than the bookByIDs behind exported, and both must
        // fill the record alike.
        EXPECT_EQ(alone.toString({library.db->bookByID(id)}).toStdString(), r.line) << "the book read alone";
    }
    // A series without a number (a book that no library numbered yet, as
    // one being imported) gives no volume.
    AppBookRef loose = ExportTestLibrary::book(QStringLiteral("Loose"));
    // This book is never stored, so it has no uid and the key before the first comma stays empty.
    // Its index is never set either, hence series without volume.
    loose->book()->setOwnerCollection(QStringLiteral("Lone"));
    AppBookMetadataBibExporter exporter;
    EXPECT_EQ(exporter.toString({loose}).toStdString(), "@misc{,title={Loose},series={Lone}}");
}

TEST_F(MetadataBibTex, LinesTogetherAndNothingToExport)
{
    const qint64 a = add("A", "u-a");
    const qint64 b = add("B", "u-b");
    // The ids are passed against the order of storing, so the text must follow the caller's order
    // and not that of the ids. Lines are joined by a newline, with none after the last.
    EXPECT_EQ(exported({b, a}), QStringLiteral("@misc{u-b,title={B}}\n"
                                               "@misc{u-a,title={A}}"));
    AppBookMetadataBibExporter exporter;
    // An empty list gives an empty string, and the reason is then read from the same exporter
    // through error().
    EXPECT_EQ(exporter.toString({}), QString());
    EXPECT_EQ(exporter.error(), AppBookMetadataExporter::kNothingToExport);
    EXPECT_EQ(extensionForType(bibTeX), QStringLiteral(".bib"));
}

TEST_F(MetadataBibTex, HostileValuesKeepTheFileWholeForBibTexReaders)
{
    // Written raw, these values would break out of their place: the first title would end early
    // and add a note field, the second would open a new entry. The uids hold spaces, commas and
    // braces, which would upset the key.
    const QList<qint64> ids = {
        add("X},note={Y", "u 1,{x}"),
        add("}}@misc{evil,", "u2", [](ZNTEBookLib::ZNTEBook& r) { r.setPublisher(QStringLiteral("50% of $5 & R_2")); }),
        add("First line\nsecond\r\nthird\tfourth", "a b,c",
            [](ZNTEBookLib::ZNTEBook& r) {
                r.setType(QStringLiteral("monogrph"));
                // One author opens two braces and closes none; the other ends in a single
                // backslash, which would otherwise stand right before a closing brace.
                r.setAuthors({QStringLiteral("{{Unbalanced"), QStringLiteral("Back\\")});
                r.setKeywords({QStringLiteral("k}"), QStringLiteral("#tag")});
            }),
        add("Plain", "u4"),
    };
    const QList<AppBookRef> books = library.read(ids);
    AppBookMetadataBibExporter exporter;
    const QString path = library.folder() + QStringLiteral("/hostile.bib");
    exporter.setDestination(FolderItem(path));
    ASSERT_TRUE(exporter.exportBooks(books)) << exporter.statusText().toStdString();
    const QByteArray text = readFile(path);
    // Four books must give three newlines, so a line break left inside the third title would show
    // up here as an extra one.
    EXPECT_EQ(text.count('\n'), ids.size() - 1) << "one line per book:\n" << text.constData();

    // Python's reader: every entry, its fields as it read them.
    ToolRequest request;
    // The file's path is passed as an argument and read from sys.argv[1], so it needs no quoting
    // inside the script text.
    request.tool = debianPython();
    request.arguments = {QStringLiteral("-c"),
                         QStringLiteral("import json,sys\n"
                                        "from bibtexparser.bparser import BibTexParser\n"
                                        "p=BibTexParser(common_strings=False,ignore_nonstandard_types=False)\n"
                                        "db=p.parse(open(sys.argv[1],encoding='utf-8').read())\n"
                                        "print(json.dumps(db.entries))"),
                         path};
    const ToolResult result = ToolRunner().run(request);
    ASSERT_TRUE(result.succeeded()) << result.standardError.constData();
    const QJsonArray read = QJsonDocument::fromJson(result.standardOutput).array();
    // The loop below pairs entries with books by position, so the counts must agree first. An
    // entry smuggled in through a title would make five out of four.
    ASSERT_EQ(read.size(), books.size()) << result.standardOutput.constData();
    for (qsizetype i = 0; i < books.size(); ++i) {
        const auto entry = exporter.entryFor(books.at(i));
        SCOPED_TRACE(entry->uid().toStdString());
        const QJsonObject fields = read.at(i).toObject();
        EXPECT_EQ(fields.value(QStringLiteral("ID")).toString(), entry->uid());
        EXPECT_EQ(fields.value(QStringLiteral("ENTRYTYPE")).toString(), entry->type());
        // The two extra are ID and ENTRYTYPE, which bibtexparser puts in the same dictionary as
        // the fields.
        EXPECT_EQ(fields.size(), entry->data().count() + 2) << "no field more, none less";
        // bibtexparser lowercases field names, so a mixed-case name such as issueType has to be
        // looked up in lower case.
        for (const auto& [name, value] : entry->data())
            EXPECT_EQ(fields.value(name.toString().toLower()).toString(), value.toString()) << name.toString().toStdString();
    }
    // And ours reads the file back as the entries it was written from.
    ZNTBibTexLib::ZNTBibTexContainer ours{FolderItem(path)};
    ASSERT_EQ(ours.elements().size(), books.size());
    for (qsizetype i = 0; i < books.size(); ++i)
        EXPECT_EQ(ours.elements().at(i)->toString(), exporter.entryFor(books.at(i))->toString());
}

// appendEntry and entryFor followed by toString are two routes to the same text, and this test
// only holds them equal. A change made to both alike passes here; the literal lines of the first
// test are what catch it.
TEST_F(MetadataBibTex, TheEntryWrittenStraightFromTheBookIsTheEntrysOwnText)
{
    struct Row {
        const char* why;
        const char* title;
        const char* uid;
        Fill fill;
    };
    const Row rows[] = {
        {"an article with everything", "Tides & {Waves}", "2011 04,15{x}",
         [](ZNTEBookLib::ZNTEBook& r) {
             r.setType(QStringLiteral("jrnalart"));
             // The last name contains the very word that joins authors, so both routes must treat
             // it the same way.
             r.setAuthors({QStringLiteral("Émile Zoë"), QStringLiteral("B {and} C"), QStringLiteral("D and E")});
             r.setPublisher(QStringLiteral("Press_% 50$ #1"));
             year(r, "2011-04-15");
             // The same scheme comes in two spellings with another identifier between them, so
             // both routes must agree on which value counts and where the field goes.
             r.setIdentifiers({Pair(QStringLiteral("DOI"), QStringLiteral("10.1000/a_b%c")),
                               Pair(QStringLiteral("isbn"), QStringLiteral("978_0306406157")),
                               Pair(QStringLiteral("Doi"), QStringLiteral("10.1000/later"))});
             r.setKeywords({QStringLiteral("sea {x"), QStringLiteral("ti}des"), QStringLiteral("a\\")});
             r.setAnnotations({QStringLiteral("note\tone\r\ntwo"), QStringLiteral("100%")});
             r.setSynopsis(QStringLiteral("<p>Some <b>bold</b> &amp; text</p>\n<p>Second</p>"));
             r.setCitationData(QStringLiteral("<citdata><jrnlName>Notes & {Queries</jrnlName><volume>7_a</volume>"
                                              "<issue>2</issue><pgrng>13-29</pgrng><issuetype>S;p</issuetype>"
                                              "<issn>1234-5678^2345-6789;3456-7890</issn></citdata>"));
         }},
        {"an article without a date", "Undated", "u1",
         [](ZNTEBookLib::ZNTEBook& r) { r.setType(QStringLiteral("jrnalart")); }},
        {"a book in a series numbered 0", "Saga \\{one\\}", "u2",
         [](ZNTEBookLib::ZNTEBook& r) {
             r.setType(QStringLiteral("monogrph"));
             r.setOwnerCollection(QStringLiteral("The {Saga"));
             // Zero is a real number in the series, to be told apart from the -1 in the next row,
             // which stands for none.
             r.setIndexInOwnerCollection(0);
             year(r, "1999-07");
         }},
        {"a series without a number, a trailing backslash", "Ends in \\", "u3",
         [](ZNTEBookLib::ZNTEBook& r) {
             r.setType(QStringLiteral("comic"));
             r.setOwnerCollection(QStringLiteral("Lone"));
             r.setIndexInOwnerCollection(-1);
         }},
        {"pages: a single one, reversed, roman, a list, an en dash", "Pages", "u4",
         [](ZNTEBookLib::ZNTEBook& r) {
             r.setType(QStringLiteral("jrnalart"));
             r.setCitationData(QStringLiteral("<citdata><pgrng>xii-xv</pgrng><volume>3</volume></citdata>"));
         }},
        {"a reversed range", "Reversed", "u5",
         [](ZNTEBookLib::ZNTEBook& r) {
             r.setType(QStringLiteral("jrnalart"));
             r.setCitationData(QStringLiteral("<citdata><pgrng>30-12</pgrng></citdata>"));
         }},
        {"a list of pages and an en dash", "Listed", "u6",
         [](ZNTEBookLib::ZNTEBook& r) {
             r.setType(QStringLiteral("jrnalart"));
             r.setCitationData(QStringLiteral("<citdata><pgrng>1,5,9</pgrng><issue>4–5</issue></citdata>"));
         }},
        {"citation data that is not XML", "Not XML", "u7",
         [](ZNTEBookLib::ZNTEBook& r) {
             r.setType(QStringLiteral("jrnalart"));
             r.setCitationData(QStringLiteral("journal: x <"));
         }},
        {"a label the record holds, a thesis", "Labelled", "u8",
         [](ZNTEBookLib::ZNTEBook& r) {
             r.setType(QStringLiteral("Doctoral Thesis"));
             year(r, "2001-02-03");
         }},
        {"an unknown kind and an empty one", "Odd", "u9",
         [](ZNTEBookLib::ZNTEBook& r) { r.setType(QStringLiteral("Cookbook")); }},
        {"no kind, unicode everywhere", "Ünïcødé ✓ 𝄞 書名", "u10",
         [](ZNTEBookLib::ZNTEBook& r) {
             r.setAuthors({QStringLiteral("山田 太郎")});
             r.setPublisher(QStringLiteral("Éditions Ça"));
         }},
    };
    // One exporter serves all rows and the second pass below, so anything it kept from one book
    // would show up as a difference in a later one.
    AppBookMetadataBibExporter exporter;
    QList<qint64> ids;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const qint64 id = add(r.title, r.uid, r.fill);
        ids << id;
        const AppBookRef book = library.read({id}).first();
        // read returns one element per id, null where the book was not found, so first() is fine
        // but the reference itself needs this check.
        ASSERT_TRUE(book);
        QString written;
        exporter.appendEntry(written, book);
        EXPECT_EQ(written.toStdString(), exporter.entryFor(book)->toString().toStdString());
        // Two empty strings would satisfy the comparison above, so this makes sure something was
        // written.
        EXPECT_FALSE(written.isEmpty());
    }
    // Books of no library, one with an empty kind; each written twice by one
    // exporter (the kinds looked up once).
    AppBookRef loose = ExportTestLibrary::book(QStringLiteral("Loose"));
    loose->book()->setOwnerCollection(QStringLiteral("Lone"));
    loose->book()->setType(QString());
    // The rows are read again in a single batch, so each stored book is compared a second time
    // with the exporter already used.
    QList<AppBookRef> books = library.read(ids);
    // The same reference twice in a row: the second writing must not differ because of what the
    // first one looked up.
    books << loose << loose;
    for (const AppBookRef& book : std::as_const(books)) {
        QString written;
        exporter.appendEntry(written, book);
        EXPECT_EQ(written.toStdString(), exporter.entryFor(book)->toString().toStdString());
    }
}
