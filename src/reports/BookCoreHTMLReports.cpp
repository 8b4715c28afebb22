/*
 * Builds complete HTML pages and the reports on import candidates and on a database, collecting
 * pieces in string lists that are joined at the end. The skeleton supplies the page frame and the
 * position for the body. The database report puts together settings, file details and counts, and
 * takes its dates from a block that can also be used alone. Labels come from the application's
 * localised texts, and shared markup from BookCoreHTMLBlocks.
 */
#include "reports/BookCoreHTMLReports.h"

#include "model/book/AppBookKinds.h"
#include "core/FolderItem.h"
#include "core/HtmlEscape.h"
#include "core/TextUtilities.h"
#include "library/AppDatabase.h"
#include "library/LibraryStatistics.h"
#include "model/book/AppBook.h"
#include "model/book/AppModelEnvironment.h"
#include "reports/BookCoreHTMLBlocks.h"

#include <QLocale>
#include <QSet>

namespace {

QString reportString(const QString& key)
{
    return AppModelEnvironment::shared()->localizedString(key);
}

QString reportString(const char* key)
{
    return reportString(QString::fromUtf8(key));
}

QString size(quint64 bytes)
{
    return ZNTCoreLib::zntBytesLengthToString(double(bytes));
}

} // namespace

// Returns the whole frame, closing tags included, and sets insertAt to the index right after the
// opened div. Title and style are optional lines, so the index varies: 9 with both, 7 with
// neither. A caller has to use the value from the same call and insert before joining.
QStringList BookCoreHTMLReports::htmlCreateSkeleton(const QString& title, const QString& sectionName, int& insertAt)
{
    QStringList lines = {QStringLiteral("<!DOCTYPE html>"), QStringLiteral("<html>"), QStringLiteral("<head>"),
                         QStringLiteral("<meta charset=\"utf-8\" />")};
    if (!title.isEmpty())
        lines.append(QStringLiteral("<title>") + htmlEscaped(title) + QStringLiteral("</title>"));
    // The styles go in unescaped, since escaping would change the CSS that the browser reads.
    const QString style = AppModelEnvironment::shared()->bookFormStyles();
    if (!style.isEmpty())
        lines.append(QStringLiteral("<style>") + style + QStringLiteral("</style>"));
    lines << QStringLiteral("</head>") << QStringLiteral("<body>")
          << QStringLiteral("<div class='") + htmlEscaped(sectionName) + QStringLiteral("' id='")
                 + htmlEscaped(sectionName) + QStringLiteral("'>");
    insertAt = int(lines.size());
    lines << QStringLiteral("</div>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return lines;
}

QString BookCoreHTMLReports::htmlDocument(const QString& title, const QString& body)
{
    int insertAt = 0;
    QStringList lines = htmlCreateSkeleton(title, QString(kReportSection), insertAt);
    // The body is taken as finished markup and becomes a single element of the list inside the
    // div.
    if (!body.isEmpty())
        lines.insert(insertAt, body);
    return lines.join(QLatin1Char(' '));
}

QString BookCoreHTMLReports::reportForImportCandidates(const QList<ImportCandidate>& candidates)
{
    const auto heading = [](const QString& text) {
        return QString(QStringLiteral("<strong>") + text + QStringLiteral("</strong>"));
    };
    const QString sizeKey = reportString("Size (^0)");
    // Puts the unit in place of the two characters ^0 in the localised heading: "Size (^0)" with
    // KB becomes "Size (KB)". A translation without that mark is used as it stands.
    const auto sizeHeading = [&](const char* unit) {
        QString text = sizeKey;
        const qsizetype at = text.indexOf(QLatin1String("^0"));
        if (at >= 0)
            text.replace(at, 2, QLatin1String(unit));
        return heading(text);
    };
    // Slot 1 holds the formats, slot 2 the size heading and slot 3 the size. They are overwritten
    // by index below once there is something to show, so new entries may only be added at the end.
    QStringList blocks = {heading(reportString("Format")), QStringLiteral("n/a"), sizeHeading("KB"), QStringLiteral("n/a")};

    double totalKB = 0;
    qint64 totalPages = 0;
    QStringList entries;
    QSet<QString> listed;                            // the plain names listed, folded
    for (const ImportCandidate& candidate : candidates) {
        for (const DBResourceFormatRef& format : candidate.formats) {
            if (!format)
                continue;
            // Added before the tests on the name, so a format whose name is already listed still
            // counts towards the size, which the code below takes as kilobytes.
            totalKB += format->length();
            const QString name = format->format();
            // A link never equals a format's name, so each viewable record
            // adds its own link; a plain name is listed once.
            const QString folded = name.toCaseFolded();
            if (AppBookKinds::isBookFormatViewable(name)) {
                if (!listed.contains(folded))
                    entries.append(AppBook::htmlLinkForFormat(format, FolderItem()));
                continue;
            }
            if (listed.contains(folded))
                continue;
            // The folded name is the key, so names that differ only in case share one entry, shown
            // in capitals.
            listed.insert(folded);
            entries.append(name.toUpper());
        }
        // Pages are added once per candidate, outside the loop over its formats, so a book in two
        // formats does not count twice.
        totalPages += candidate.pages;
    }
    // The unit changes at 1024 KB: 1023 stays 1023.00 KB and 1536 becomes 1.50 MB.
    const bool inMB = totalKB / 1024.0 >= 1.0;
    const double total = inMB ? totalKB / 1024.0 : totalKB;
    if (!entries.isEmpty())
        blocks[1] = entries.join(QStringLiteral(", "));
    if (totalKB > 0) {
        QLocale locale;
        // Keeps the decimal sign of the locale but leaves out the thousands separators.
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        blocks[2] = sizeHeading(inMB ? "MB" : "KB");
        blocks[3] = locale.toString(total, 'f', 2);
    }
    if (totalPages >= 1)
        blocks << heading(reportString("Pages")) << QString::number(totalPages);
    return QStringLiteral("<p align='center'> ") + blocks.join(QStringLiteral("<br/><br/>")) + QStringLiteral(" </p>");
}

QString BookCoreHTMLReports::p_dateText(const std::optional<QDateTime>& date)
{
    // A missing date and an invalid one read alike, so callers pass the optional on without
    // testing it.
    if (!date || !date->isValid())
        return QStringLiteral("N/A");
    const QLocale locale;
    return locale.toString(date->date(), QLocale::LongFormat) + QStringLiteral(", ")
        + locale.toString(date->time(), QLocale::LongFormat);
}

QString BookCoreHTMLReports::dbRelevantDatesHTMLBlock(const std::shared_ptr<AppDatabaseSettings>& settings,
                                                      bool boldLabels)
{
    const auto label = [boldLabels](const char* key) {
        if (boldLabels)
            return QString(QStringLiteral("<strong>") + reportString(key) + QStringLiteral("</strong>: "));
        return QString(reportString(key) + QStringLiteral(": "));
    };
    QString out = QStringLiteral("<p>") + label("Last Import");
    // Without settings the paragraph is closed right after its first label, so the markup stays
    // balanced.
    if (!settings)
        return out + QStringLiteral("</p>");
    out += p_dateText(settings->lastImportDate());
    out += QStringLiteral("<br/>") + label("Last Backup") + p_dateText(settings->lastBackupDate());
    return out + QStringLiteral("</p>");
}

QString BookCoreHTMLReports::reportForDatabase(AppDatabase* database,
                                               const std::shared_ptr<AppDatabaseSettings>& givenSettings,
                                               bool brief, quint64 folderBytes)
{
    if (!database)
        return QString();
    // Settings handed in take precedence over the database's own. The result may still be null,
    // which is why each later use tests it.
    const std::shared_ptr<AppDatabaseSettings> settings = givenSettings ? givenSettings : database->dbSettings();
    QStringList pieces;
    pieces << QStringLiteral("<h3>")
           << htmlEscaped(AppDatabase::libraryName(settings ? settings->customName() : QString(), database->rootFolder()));
    const FolderItem file = database->source().value<FolderItem>();
    // Both branches close the heading opened above. Size, version and folder link appear only when
    // the source is an existing file; a source of another type converts to a default FolderItem.
    if (!file.isNull() && file.isFile()) {
        // A negative size is raised to 0 before the cast, since -1 would turn into a huge unsigned
        // number.
        pieces << QStringLiteral(" (") + size(quint64(std::max<qint64>(0, file.size()))) + QStringLiteral(") </h3>");
        pieces << QStringLiteral("<strong>") + reportString("Version") + QStringLiteral("</strong>: ")
                + QString::number(database->connection().dbUserVersion()) + QStringLiteral("<br/>");
        pieces << BookCoreHTMLBlocks::htmlLinkFromFolderitem(file.parent());
    } else {
        pieces << QStringLiteral("</h3>");
    }
    const QString description = settings ? settings->description() : QString();
    pieces << QStringLiteral("<p>") << QStringLiteral("<strong>") + reportString("Description") + QStringLiteral("</strong><br/>")
           << (description.isEmpty() ? QStringLiteral("N/A") : htmlEscaped(description)) << QStringLiteral("</p>");
    pieces << dbRelevantDatesHTMLBlock(settings, true);
    // The brief report ends before the statistics object is made, so none of the counts below are
    // run and folderBytes has no effect.
    if (brief)
        return pieces.join(QLatin1Char(' '));

    // Inside: the folder's own bytes (the stored sizes of formats name files
    // that may be gone, and leave out the database, covers and metadata).
    const quint64 inside = folderBytes;
    LibraryStatistics statistics(database->connection());
    const quint64 outside = statistics.bytesSizeOutsideLibrary();
    pieces << QStringLiteral("<h3>") + reportString("Space Usage") + QStringLiteral("</h3>") << QStringLiteral("<p>")
           << QStringLiteral("<strong>") + reportString("Inside Library Folder") + QStringLiteral(": ") + size(inside)
                  + QStringLiteral("</strong><br/>")
           << QStringLiteral("<strong>") + reportString("Outside Library Folder") + QStringLiteral(": ") + size(outside)
                  + QStringLiteral("</strong><br/>")
           << QStringLiteral("</p>");

    // The kinds of the side bar's shelves, each counted as its shelf lists it.
    const QStringList counts = {QString::number(statistics.countEBooks()), reportString("E-Books") + QLatin1Char(','),
                                QString::number(statistics.countPDFs()), reportString("PDFs") + QLatin1Char(','),
                                QString::number(statistics.countTexts()), reportString("Texts") + QLatin1Char(','),
                                QString::number(statistics.countComics()), reportString("Comics")};
    // Numbers and labels alternate in the list and the commas belong to the labels, so joining
    // with spaces reads like "12 E-Books, 3 PDFs, 0 Texts, 4 Comics".
    pieces << QStringLiteral("<h3>") + reportString("Contents") + QStringLiteral("</h3>") << QStringLiteral("<p>")
           << QStringLiteral("<strong>") + reportString("Format") + QStringLiteral("</strong>:")
           << counts.join(QLatin1Char(' ')) << QStringLiteral("</p>");

    const QString tableClass = BookCoreHTMLBlocks::htmlStyleClassAndID(QStringLiteral("dbreport"));
    // An outer table of two columns holds one inner table per cell. The left inner table is still
    // open after this statement, and the row calls fill it.
    pieces << QStringLiteral("<table width='100%' ") + tableClass + QStringLiteral(">") << QStringLiteral("<tr>")
           << QStringLiteral("<th align='left'>") + reportString("Statistics") + QStringLiteral("</th>")
           << QStringLiteral("<th align='left'>") + reportString("Status") + QStringLiteral("</th>") << QStringLiteral("</tr>")
           << QStringLiteral("<tr>") << QStringLiteral("<td width='50%'>")
           << QStringLiteral("<table ") + tableClass + QStringLiteral(">");
    // Appends one finished table row to pieces, so it may be called only while an inner table is
    // open. The order of the calls is the order on the page.
    const auto row = [&pieces](const char* key, qint64 count) {
        pieces << QStringLiteral("<tr>") << QStringLiteral("<td>") + reportString(key) + QStringLiteral(":</td>")
               << QStringLiteral("<td align='right'>") + QString::number(count) + QStringLiteral("</td>")
               << QStringLiteral("</tr>");
    };
    row("Books", database->countBooks());
    row("Collections", statistics.countCollections());
    row("Authors", statistics.countAuthors());
    row("Publishers", statistics.countPublishers());
    row("Genres", statistics.countCategories());
    // Closes the left inner table and opens the right one; rows added from here on appear in the
    // status column.
    pieces << QStringLiteral("</table>") << QStringLiteral("</td>") << QStringLiteral("<td width='50%'>")
           << QStringLiteral("<table ") + tableClass + QStringLiteral(">");
    // The label shown and the status counted have different names: Read counts Finished, and In
    // Reading counts InUse.
    row("Read", statistics.countBooksForStatus(AppBook::Finished));
    row("In Reading", statistics.countBooksForStatus(AppBook::InUse));
    row("Scheduled", statistics.countBooksForStatus(AppBook::Scheduled));
    row("Favorite", statistics.countBooksForStatus(AppBook::Favorite));
    row("Removable", statistics.countBooksForStatus(AppBook::Removable));
    // Closes the right inner table, its cell, the row and the outer table, in that order.
    pieces << QStringLiteral("</table>") << QStringLiteral("</td>") << QStringLiteral("</tr>") << QStringLiteral("</table>");
    return pieces.join(QLatin1Char(' '));
}
