#pragma once
// BookCoreHTMLReports: the report document every report page is built in
// (the frame) and the library report that goes inside it.
//
// The frame: "<!DOCTYPE html>", "<html>", "<head>", the charset, a title
// line only for a title, a style line only when the report style sheet
// ("bookForm.css" among the resources) holds text, "</head>", "<body>", the
// opening of the section, "</div>", "</body>", "</html>". A body goes just
// before the section's "</div>"; the lines are joined with single spaces.
// The title is escaped here (a title is text, never markup); bodies are
// inserted as their builders wrote them.
//
// The library report reads the library through the connection it is given:
// counts and sizes take seconds on a large library, so the viewer builds it
// on a worker with a read-only connection of its own. The library's name and
// description are escaped, so that markup in them stays text. The covers'
// byte total comes from the caller, which can reach the library's folder
// services (this library cannot).
//
// Stateless; any thread, with a connection that belongs to that thread.

#include "database/records/AppDatabaseSettings.h"
#include "database/records/DBResourceFormat.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"

#include <QFlags>
#include <QString>
#include <QStringList>
#include <memory>

class AppDatabase;

// What an item report shows: the long form without the item's picture
// (Full), the short form (Brief), the picture with it (Picture).
enum class ReportForm : unsigned {
    Full = 0x0,
    Brief = 0x1,
    Picture = 0x2,
};
Q_DECLARE_FLAGS(ReportForms, ReportForm)
Q_DECLARE_OPERATORS_FOR_FLAGS(ReportForms)

class BookCoreHTMLReports {
public:
    static constexpr QLatin1String kReportSection{"reportsection"};

    // The frame's lines for title and section; insertAt receives the index of
    // the section's closing line, where a body goes.
    static QStringList htmlCreateSkeleton(const QString& title, const QString& sectionName, int& insertAt);
    // The whole page: the frame with body inserted, joined with spaces.
    static QString htmlDocument(const QString& title, const QString& body);

    // The library report's body. brief ends it after the dates. Empty
    // without a database. settings: the library's settings to show (the
    // caller's own object, or a copy of it); none reads the database's own.
    // folderBytes: what the library folder holds (zntFolderBytes, counted by
    // the caller on a worker), shown as the space used inside it.
    static QString reportForDatabase(AppDatabase* database, const std::shared_ptr<AppDatabaseSettings>& settings,
                                     bool brief, quint64 folderBytes);
    // --- The reports of one item: a book, a collection, a contributor.
    // Each is a pure function of the item and library: the connection,
    // belonging to the calling thread, through which the item's library is
    // read (none for an item of no library). The item is read as it is, so
    // a caller on a worker hands in a copy of its own whose records that
    // connection owns (AppDatabase::adoptBooks, or the record's setOwner):
    // a book's cover and a contributor's picture are read through the
    // owner. Every text from the library goes in escaped. None: the empty
    // text.

    // The book report: the centred cover (Picture: 85 % of viewerWidth by
    // 282 pixels), the title paragraph, the ID, the formats (not Brief),
    // the identifiers, then one paragraph of authors, publishers, the year
    // of publication, the languages, genre, collections and rating, the
    // synopsis (not Brief) and the reviews (short when Brief). A book of a
    // library links its contributors in their order (its publishers only
    // when its record names a publisher); a book of none names the
    // record's authors and publisher.
    static QString reportForBook(const AppBookRef& book, AppDatabase* library, ReportForms form, int viewerWidth);
    // The collection report: with Picture a table whose left cell holds its
    // picture (the stored one when the item holds none, else the resource
    // "mycollection_512"); the title in "<h4>" (Brief: the collection's
    // link), its web link, one paragraph of rating, status and periodicity,
    // and the whole description (Brief: its first line or sentence followed
    // by " (...)", plain text).
    static QString reportForCollection(const AppBookCollectionRef& collection, AppDatabase* library, ReportForms form);
    // The contributor report: as the collection's, without the details
    // paragraph; the placeholder picture is "author", "publisher" or
    // "dottedrect" by role.
    static QString reportForContributor(const AppBookContributorRef& contributor, AppDatabase* library,
                                        ReportForms form);
    // The report of a bare metadata record (read from a file, or found by a
    // web service): the title paragraph (no link), "Show Url for Info" for
    // an http or https location, the identifiers, one paragraph of authors,
    // publisher, year (none without a date), language, genre and pages
    // (these two only when known) and series, the synopsis (when two
    // characters or more) and the whole stars of the rating. Every found
    // text goes in escaped: a service's answer never becomes markup. Reads
    // nothing but the record; none gives the empty text.
    static QString reportForEBook(const ZNTEBookLib::ZNTEBookRef& record);

    // What the import candidates report reads of one staged book: its format
    // records (translated copies left out) and its number of pages.
    struct ImportCandidate {
        QList<DBResourceFormatRef> formats;
        qint64 pages = 0;
    };
    // The import candidates report's body: one centred paragraph for them
    // all. Blocks joined with "<br/><br/>": "<strong>Format</strong>", the
    // formats, "<strong>Size (KB)</strong>" (or MB), the total size, and,
    // when the pages add up to 1 or more, "<strong>Pages</strong>" and their
    // total. A viewable format gets a link per record (AppBook's format
    // link); any other is listed once, in upper case. Lengths count as KB;
    // a total of 1024 KB or more is shown in MB; two decimals. No formats
    // or no size: "n/a". Reads the format files' existence (for the links).
    static QString reportForImportCandidates(const QList<ImportCandidate>& candidates);

    // "<p>", the last import, "<br/>", the last backup, "</p>"; dates as the
    // long date, " , " and the long time of the user's locale, "N/A" when
    // never recorded. Without settings: "<p>", the first label, "</p>".
    static QString dbRelevantDatesHTMLBlock(const std::shared_ptr<AppDatabaseSettings>& settings, bool boldLabels);

private:
    static QString p_dateText(const std::optional<QDateTime>& date);
};
