// The report of a found or read metadata record: what it shows, and that a
// service's answer stays text in it.
#include "reports/BookCoreHTMLReports.h"

#include "ebook/record/ZNTEBook.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

using Record = ZNTEBookLib::ZNTEBook;

// Makes a new record for each call and lets the caller fill it in place before it is handed out,
// so a table row can carry its values as a function and no row sees what another has set.
ZNTEBookLib::ZNTEBookRef recordWith(const std::function<void(Record&)>& values)
{
    auto record = std::make_shared<Record>();
    values(*record);
    return record;
}

} // namespace

// Qt counts a null and an empty string as equal, so either one passes here.
TEST(EBookReport, NoRecordGivesNothing)
{
    EXPECT_EQ(BookCoreHTMLReports::reportForEBook(nullptr), QString());
}

TEST(EBookReport, TheWholeReportOfAFoundRecord)
{
    const auto record = recordWith([](Record& r) {
        r.setTitle(QStringLiteral("Dune"));
        r.setLocation(QStringLiteral("https://books.example/dune"));
        r.setAuthors({QStringLiteral("Frank Herbert"), QStringLiteral("Brian Herbert")});
        r.setPublisher(QStringLiteral("Chilton"));
        // A full date goes in, but the pieces below expect the year alone: 1 August 1965 gives
        // "1965".
        r.setPubblicationDate(QDate(1965, 8, 1));
        r.setLanguage(QStringLiteral("en"));
        r.setCategory(QStringLiteral("Fiction"));
        r.setNumberOfPages(412);
        r.setSynopsis(QStringLiteral("A desert planet."));
        r.setRating(3.5);
    });
    const QString report = BookCoreHTMLReports::reportForEBook(record);
    // The opening is compared as one string, which fixes the order of title and link and the
    // single space between them. The link's text is a fixed phrase; the address appears in its
    // href alone.
    EXPECT_TRUE(report.startsWith(QStringLiteral("<p class='bookbeginsection' id='bookbeginsection'>Dune</p> "
                                                 "<p> <a href=\"https://books.example/dune\">Show Url for Info</a> </p>")))
        << report.toStdString();
    // These pieces are looked for one by one, so their order is not tested. Both spaces after each
    // colon belong to the expected text.
    for (const char* piece : {"<strong>Author(s)</strong>:  Frank Herbert, Brian Herbert <br/>",
                              "<strong>Publisher</strong>:  Chilton <br/>", "<strong>Published</strong>:  1965 <br/>",
                              "<strong>Genre</strong>:  Fiction <br/>", "<strong>Pages</strong>:  412 <br/>",
                              "<p> <strong>Synopsis</strong> </p>"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(piece))) << piece << "\n" << report.toStdString();
    // Trailing blanks are trimmed first. The closing tag of the table of stars must then end the
    // report, so nothing may follow the rating of 3.5.
    EXPECT_TRUE(report.trimmed().endsWith(QStringLiteral("</table>"))) << "the rating row last";
}

TEST(EBookReport, ServiceTextsStayText)
{
    // Texts in present must occur in the report and texts in absent must not. Neither list says
    // where or how often.
    struct Row {
        const char* name;
        std::function<void(Record&)> values;
        QStringList present;
        QStringList absent;
    };
    const Row rows[] = {
        {"markup in title, authors and publisher",
         [](Record& r) {
             // The ampersand must be escaped once: "& Co" becomes "&amp; Co". Escaping it twice
             // would give "&amp;amp; Co" and fail.
             r.setTitle(QStringLiteral("<b>Bold</b> & Co"));
             // The comma between the names is the report's own, so the expected text has it plain
             // between two escaped names.
             r.setAuthors({QStringLiteral("<script>alert(1)</script>"), QStringLiteral("A & B")});
             r.setPublisher(QStringLiteral("<img src=x onerror=alert(2)>"));
             r.setCategory(QStringLiteral("<i>Genre</i>"));
             // Just "&lt;iframe" is expected, which leaves open how the quotes inside the tag are
             // written.
             r.setSynopsis(QStringLiteral("<iframe src='https://evil.example'></iframe>"));
             r.setOwnerCollection(QStringLiteral("<u>Series</u>"));
         },
         {QStringLiteral("&lt;b&gt;Bold&lt;/b&gt; &amp; Co"), QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;, A &amp; B"),
          QStringLiteral("&lt;img src=x onerror=alert(2)&gt;"), QStringLiteral("&lt;i&gt;Genre&lt;/i&gt;"),
          QStringLiteral("&lt;iframe"), QStringLiteral("&lt;u&gt;Series&lt;/u&gt;")},
         {QStringLiteral("<script"), QStringLiteral("<img src=x"), QStringLiteral("<iframe"), QStringLiteral("<b>Bold"),
          QStringLiteral("<u>Series")}},
        {"no date: no year",
         [](Record& r) { r.setTitle(QStringLiteral("Undated")); },
         {QStringLiteral("<strong>Published</strong>:   <br/>")},
         {QString::number(QDate::currentDate().year())}},
        {"a file path as location",
         [](Record& r) {
             r.setTitle(QStringLiteral("Local"));
             // Neither the link's text nor the file's name may appear, so the path does not reach
             // the reader as plain text either.
             r.setLocation(QStringLiteral("file:///home/reader/Books/local.epub"));
         },
         {},
         {QStringLiteral("Show Url for Info"), QStringLiteral("local.epub")}},
        {"another scheme as location",
         [](Record& r) {
             r.setTitle(QStringLiteral("Scripted"));
             // The two slashes give this address the "://" of a web address, so the report has to
             // look at the scheme itself to drop it.
             r.setLocation(QStringLiteral("javascript://alert(1)"));
         },
         {},
         {QStringLiteral("Show Url for Info"), QStringLiteral("javascript")}},
        {"a web address as location",
         [](Record& r) {
             r.setTitle(QStringLiteral("Remote"));
             // The "&" of the query becomes "&amp;" within the href; a browser reading the
             // attribute gets the plain "&" back.
             r.setLocation(QStringLiteral("http://books.example/remote?a=1&b=2"));
         },
         {QStringLiteral("<a href=\"http://books.example/remote?a=1&amp;b=2\">Show Url for Info</a>")},
         {}},
        {"no genre, no pages, no synopsis",
         [](Record& r) {
             // With a title alone, the labels for authors and language still stand, while those
             // for genre, pages and synopsis go away together with their values.
             r.setTitle(QStringLiteral("Sparse"));
         },
         {QStringLiteral("<strong>Author(s)</strong>"), QStringLiteral("<strong>Language</strong>")},
         {QStringLiteral("Genre"), QStringLiteral("Pages"), QStringLiteral("Synopsis")}},
    };
    for (const Row& r : rows) {
        const QString report = BookCoreHTMLReports::reportForEBook(recordWith(r.values));
        for (const QString& text : r.present)
            EXPECT_TRUE(report.contains(text)) << r.name << ": " << text.toStdString() << "\n" << report.toStdString();
        for (const QString& text : r.absent)
            EXPECT_FALSE(report.contains(text)) << r.name << ": " << text.toStdString() << "\n" << report.toStdString();
    }
}
