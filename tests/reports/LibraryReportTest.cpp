// The report frame, the dates paragraph and the library report over a real
// library whose counts the statistics queries answer.
#include "reports/BookCoreHTMLReports.h"

#include "database/records/DBLocation.h"
#include "database/records/DBResourceFormat.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "library/LibraryStatistics.h"
#include "model/book/AppBook.h"
#include "model/book/AppModelEnvironment.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Expected labels go through the same lookup the application offers, so a test that uses this
// helper does not depend on the language the environment answers in.
QString reportLabel(const char* key)
{
    return AppModelEnvironment::shared()->localizedString(QLatin1String(key));
}

// Publisher is fixed to "Ace", so books made here differ only in title, authors, genre and status.
// The status is set on the AppBook after it wraps the record, and it is a bit set: several flags
// may be joined with |.
AppBookRef makeBook(const QString& title, const QStringList& authors, qint64 status, const QString& genre)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(title);
    record->setAuthors(authors);
    record->setPublisher(QStringLiteral("Ace"));
    record->setCategory(genre);
    auto book = std::make_shared<AppBook>(record);
    book->setStatus(status);
    return book;
}

// The number in the statistics or status row labelled key.
qint64 rowCount(const QString& report, const char* key)
{
    // The label is escaped because it becomes part of a pattern, where a bracket or dot in a
    // translation would otherwise change the match. Colon, single space and right-aligned cell
    // must match the report's markup exactly.
    const QRegularExpression row(QStringLiteral("<td>") + QRegularExpression::escape(reportLabel(key))
                                 + QStringLiteral(":</td> <td align='right'>(\\d+)</td>"));
    const auto match = row.match(report);
    // A missing row gives -1, which no count can be, so a test expecting 0 still proves that the
    // row was printed.
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

} // namespace

TEST(LibraryReport, DatesParagraphReadsNotAvailableWithoutDatesAndHoldsOnlyTheFirstLabelWithoutSettings)
{
    const auto fresh = std::make_shared<AppDatabaseSettings>();
    EXPECT_EQ(BookCoreHTMLReports::dbRelevantDatesHTMLBlock(fresh, true),
              QStringLiteral("<p><strong>Last Import</strong>: N/A<br/><strong>Last Backup</strong>: N/A</p>"));
    EXPECT_EQ(BookCoreHTMLReports::dbRelevantDatesHTMLBlock(fresh, false),
              QStringLiteral("<p>Last Import: N/A<br/>Last Backup: N/A</p>"));
    // Null settings differ from settings without dates: the paragraph ends after the first label,
    // with neither "N/A" nor a backup entry.
    EXPECT_EQ(BookCoreHTMLReports::dbRelevantDatesHTMLBlock(nullptr, true),
              QStringLiteral("<p><strong>Last Import</strong>: </p>"));

    // Only the import date is set, so the last check below can show that each date falls back to
    // "N/A" by itself.
    fresh->setLastImportDate(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
    const QString dated = BookCoreHTMLReports::dbRelevantDatesHTMLBlock(fresh, true);
    // The expected text is built with the default QLocale, long date, comma, long time, so the
    // check holds under whatever locale the machine runs the tests with.
    EXPECT_TRUE(dated.contains(QLocale().toString(QDate(2024, 3, 5), QLocale::LongFormat) + QStringLiteral(", ")
                               + QLocale().toString(QTime(10, 20, 30), QLocale::LongFormat)))
        << dated.toStdString();
    EXPECT_TRUE(dated.endsWith(QStringLiteral("<strong>Last Backup</strong>: N/A</p>")));
}

TEST(LibraryReport, FrameHasATitleLineOnlyForATitleAndEscapesIt)
{
    // With an empty body the section still appears, holding a single space between its tags.
    const QString empty = BookCoreHTMLReports::htmlDocument(QString(), QString());
    EXPECT_FALSE(empty.contains(QStringLiteral("<title>")));
    EXPECT_TRUE(empty.contains(QStringLiteral("<div class='reportsection' id='reportsection'> </div>")))
        << empty.toStdString();
    // Title and body are treated differently: the title is plain text and gets escaped, while the
    // body is ready HTML and must come through unchanged.
    const QString titled = BookCoreHTMLReports::htmlDocument(QStringLiteral("A <b> & C"), QStringLiteral("<p>x</p>"));
    EXPECT_TRUE(titled.contains(QStringLiteral("<title>A &lt;b&gt; &amp; C</title>")));
    EXPECT_TRUE(titled.contains(QStringLiteral("id='reportsection'> <p>x</p> </div> </body> </html>")));
}

// Stores three books with overlapping authors, genres and flags, so that distinct counts differ
// from plain totals. The tests rely on these exact books and on the name and description set at
// the end of SetUp.
class LibraryReportOnLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use
        // mLibrary without checking it.
        ASSERT_TRUE(mFolder.isValid());
        mLibrary = std::make_shared<AppDatabase>();
        ASSERT_TRUE(mLibrary->connect(AppDatabase::libraryConnector(FolderItem(mFolder.path()))));
        // Four author entries name three people, as Frank Herbert appears on two books. Dune
        // carries two flags and therefore counts under both "Read" and "Favorite".
        QList<AppBookRef> books = {
            makeBook(QStringLiteral("Dune"), {QStringLiteral("Frank Herbert")}, AppBook::Finished | AppBook::Favorite,
                     QStringLiteral("Fiction")),
            makeBook(QStringLiteral("Emma"), {QStringLiteral("Jane Austen")}, AppBook::InUse, QStringLiteral("Fiction")),
            makeBook(QStringLiteral("Ubik"), {QStringLiteral("Philip K. Dick"), QStringLiteral("Frank Herbert")},
                     AppBook::Wished, QStringLiteral("Science")),
        };
        ASSERT_EQ(mLibrary->updateBooks(books).size(), 3);
        // Name and description contain markup characters on purpose; the report has to show them
        // as text.
        mLibrary->dbSettings()->setCustomName(QStringLiteral("Mine <&> Yours"));
        mLibrary->dbSettings()->setDescription(QStringLiteral("Shelves <script>"));
    }

    // Members are destroyed in reverse order, so the library reference is released before the
    // temporary folder is removed. Keep this declaration first.
    QTemporaryDir mFolder;
    AppDatabaseRef mLibrary;
};

TEST_F(LibraryReportOnLibrary, CountsAreTheStatisticsQueriesAndTextsAreEscaped)
{
    // Null settings are passed here, and the checks below still find the name and description
    // stored in the library's own settings. The 2048 bytes must appear as "2.00 kB", that is 2048
    // / 1024.
    const QString report = BookCoreHTMLReports::reportForDatabase(mLibrary.get(), nullptr, false, 2048);
    struct Row { const char* key; qint64 expected; };
    const Row rows[] = {
        {"Books", mLibrary->countBooks()},
        {"Collections", LibraryStatistics(mLibrary->connection()).countCollections()},
        {"Authors", LibraryStatistics(mLibrary->connection()).countAuthors()},
        {"Publishers", LibraryStatistics(mLibrary->connection()).countPublishers()},
        {"Genres", LibraryStatistics(mLibrary->connection()).countCategories()},
        {"Read", LibraryStatistics(mLibrary->connection()).countBooksForStatus(AppBook::Finished)},
        {"In Reading", LibraryStatistics(mLibrary->connection()).countBooksForStatus(AppBook::InUse)},
        {"Scheduled", LibraryStatistics(mLibrary->connection()).countBooksForStatus(AppBook::Scheduled)},
        {"Favorite", LibraryStatistics(mLibrary->connection()).countBooksForStatus(AppBook::Favorite)},
        {"Removable", LibraryStatistics(mLibrary->connection()).countBooksForStatus(AppBook::Removable)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(rowCount(report, r.key), r.expected);
    }
    // Fixed numbers back up the comparison above, which would also pass if a query and the report
    // were wrong in the same way. Authors is 3 because the repeated Frank Herbert counts once.
    EXPECT_EQ(rowCount(report, "Books"), 3);
    EXPECT_EQ(rowCount(report, "Authors"), 3);
    EXPECT_EQ(rowCount(report, "Read"), 1);
    EXPECT_EQ(rowCount(report, "Favorite"), 1) << "the wished book counts in no row";

    EXPECT_TRUE(report.startsWith(QStringLiteral("<h3> Mine &lt;&amp;&gt; Yours  (")));
    EXPECT_TRUE(report.contains(QStringLiteral("Shelves &lt;script&gt;")));
    EXPECT_FALSE(report.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(report.contains(reportLabel("Inside Library Folder") + QStringLiteral(": 2.00 kB</strong>")))
        << "the folder's bytes, as counted by the caller";
    EXPECT_TRUE(report.contains(QStringLiteral("<strong>") + reportLabel("Version") + QStringLiteral("</strong>: ")
                                + QString::number(mLibrary->connection().dbUserVersion())));
}

TEST_F(LibraryReportOnLibrary, BriefStopsAfterTheDatesAndShowsNotAvailableForAnEmptyDescription)
{
    // These settings have a name but no description, while the library's own description is
    // filled. The "N/A" below thus shows that settings passed in take precedence over the stored
    // ones.
    auto settings = std::make_shared<AppDatabaseSettings>();
    settings->setCustomName(QStringLiteral("Mine"));
    const QString brief = BookCoreHTMLReports::reportForDatabase(mLibrary.get(), settings, true, 0);
    // Ending with the dates paragraph proves that nothing follows it in the brief form.
    EXPECT_TRUE(brief.endsWith(BookCoreHTMLReports::dbRelevantDatesHTMLBlock(settings, true)));
    EXPECT_TRUE(brief.contains(QStringLiteral("</strong><br/> N/A </p>")));
    EXPECT_FALSE(brief.contains(reportLabel("Space Usage")));
    // Without a database the result is an empty string, even though settings are given.
    EXPECT_TRUE(BookCoreHTMLReports::reportForDatabase(nullptr, settings, false, 0).isEmpty());

    AppDatabase closed;                              // no file: the heading holds only the name
    const QString unopened = BookCoreHTMLReports::reportForDatabase(&closed, settings, false, 0);
    EXPECT_TRUE(unopened.startsWith(QStringLiteral("<h3> Mine </h3> <p>")));
    // The row is printed with 0 for a library that was never connected; a dropped row would give
    // -1.
    EXPECT_EQ(rowCount(unopened, "Books"), 0);
}

// The format line counts every kind of book the side bar has a shelf for:
// the text, RTF and word-processor books too, each as its shelf lists it.
TEST(LibraryReport, TheFormatLineCountsEveryKindOfBook)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    AppDatabase library;
    ASSERT_TRUE(library.connect(AppDatabase::libraryConnector(FolderItem(folder.path()))));
    QList<AppBookRef> books;
    // Of the six formats, txt, rtf and docx fall together under "Texts", which gives the 3 in the
    // expected line; the other three stand for one group each.
    for (const char* format : {"epub", "pdf", "txt", "rtf", "docx", "cbz"}) {
        AppBookRef book = makeBook(QString::fromLatin1(format), {}, 0, QString());
        auto file = std::make_shared<DBResourceFormat>();
        file->setFormat(QString::fromLatin1(format));
        // The test creates no file at this path, for example "Books/a.epub", so the counts must
        // come from the stored format records and not from the disk.
        file->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(
            QByteArray("Books/a.") + format, DBLocation::libraryRelativeKind()));
        book->addFormat(file);
        books.append(book);
    }
    ASSERT_EQ(library.updateBooks(books).size(), 6);
    const QString report = BookCoreHTMLReports::reportForDatabase(&library, nullptr, false, 0);
    // The four-argument form of arg() fills all places in one pass, so a percent sign inside a
    // translated label cannot be taken for a later place.
    const QString line = QStringLiteral("1 %1, 1 %2, 3 %3, 1 %4")
                             .arg(reportLabel("E-Books"), reportLabel("PDFs"), reportLabel("Texts"), reportLabel("Comics"));
    EXPECT_TRUE(report.contains(line)) << report.toStdString();
}
