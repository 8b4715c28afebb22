// The reports of one book, one collection and one contributor.
#include "reports/BookCoreHTMLReports.h"

#include "core/HtmlEscape.h"
#include "core/gui/ZNTTextData.h"
#include "library/AppDatabase.h"
#include "library/LibraryContributors.h"
#include "model/book/AppModelEnvironment.h"
#include "reports/BookCoreHTMLBlocks.h"

#include <QUrl>

namespace {

// The key is read as UTF-8 and the answer is plain text, not markup. Callers that set it straight
// between tags wrap it in htmlTextEscaped, and a new caller must do the same.
QString itemReportText(const char* key)
{
    return AppModelEnvironment::shared()->localizedString(QString::fromUtf8(key));
}

// A picture resource of the application; none when missing.
QImage itemReportPicture(const QString& name)
{
    // A missing file and a file that Qt cannot decode both end as a null QImage, so a caller needs
    // just one isNull() test.
    const FolderItem file = AppModelEnvironment::shared()->resource(name, QStringLiteral("png"), QString());
    return file.isNull() ? QImage() : QImage(file.path());
}

// The stored picture of that id, when the item holds none and its library is given.
QImage itemReportStoredPicture(const QImage& held, AppDatabase* library, qint64 pictureID)
{
    // The held picture goes back even when it is null, for instance for a pictureID of 0 or
    // without a library. Callers therefore test the result again before they use it.
    if (!held.isNull() || !library || pictureID < 1)
        return held;
    return library->imageByID(pictureID);
}

// The opening of the two-cell table of a collection's or contributor's
// report: the picture in the narrow left cell, the right cell left open.
void appendPictureCellOpening(QStringList& pieces, const QImage& picture)
{
    // The table tag is spread over three pieces that become one tag when the report is joined with
    // spaces, so nothing may be put between them. The row and table stay open here:
    // appendItemReportTail closes them, and both must depend on the same Picture flag.
    pieces << QStringLiteral("<table width='100%'") << BookCoreHTMLBlocks::htmlStyleClassAndID(QStringLiteral("dbreport"))
           << QStringLiteral("> <tr><td width='105' height='100%' align='center' valign='top'>")
           << BookCoreHTMLBlocks::htmlImageFromPicture(picture, QSize(100, 100), QStringLiteral("Collection's Image"),
                                                       QString())
           << QStringLiteral("</td><td>");
}

// The description as the full item reports show it: the whole stored text
// as HTML.
QString itemReportDescription(const QString& stored)
{
    // The result is already HTML and is inserted as it stands. Escaping it again would show its
    // tags as text.
    return ZNTTextData::textToHTML(stored);
}

// A collection's or contributor's description in the short report: its
// plain text up to its first line break, else up to its first full stop,
// followed by " (...)" (the break or stop itself left out); whole when it
// has neither. "!" and "?" end no sentence here. The line breaks a rich
// text's last paragraph ends with are no break.
QString briefItemDescription(const QString& stored)
{
    // The text is made plain before it is cut, so that a cut cannot fall inside a tag or leave one
    // open.
    QString text = ZNTTextData::textToPlainText(stored);
    // Without this, "One line\n" would be cut at its last character and shown as "One line (...)",
    // although nothing follows.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // A line break wins over an earlier full stop: "A. B\nC" gives "A. B (...)", while "First.
    // Second" has no break and gives "First (...)".
    qsizetype cut = text.indexOf(QLatin1Char('\n'));
    if (cut < 0)
        cut = text.indexOf(QLatin1Char('.'));
    // Escaping comes last and covers both outcomes, since plain text may itself hold "<" or "&".
    // The suffix belongs to the cut text only.
    return htmlTextEscaped(cut < 0 ? text : text.left(cut) + QStringLiteral(" (...)"));
}

// Everything after the item's picture cell: the web link, then the
// caller's details, the end of the table and the description paragraph
// (only for a text of two characters or more).
void appendItemReportTail(QStringList& pieces, const DBLocationRef& location, const QStringList& details,
                          ReportForms form, const QString& description)
{
    // An empty link is left out, as an empty piece would still add a space to the joined report.
    const QString link = BookCoreHTMLBlocks::webLocationLink(location);
    if (!link.isEmpty())
        pieces << link;
    // An empty list adds nothing, which is how the contributor report does without a details
    // paragraph.
    pieces << details;
    // Closes what appendPictureCellOpening left open. The description is added after this, so it
    // runs below the table at full width and not in the right cell.
    if (form.testFlag(ReportForm::Picture))
        pieces << QStringLiteral("</td></tr></table>");
    // The size is that of the finished text, markup and escapes included. An empty stored
    // description stays empty in the short form, gets no " (...)" and so makes no paragraph.
    if (description.size() > 1)
        pieces << QStringLiteral("<p>") + description + QStringLiteral("</p>");
}

} // namespace

QString BookCoreHTMLReports::reportForBook(const AppBookRef& book, AppDatabase* library, ReportForms form,
                                           int viewerWidth)
{
    // Both the book object and its metadata record are needed, because the record is dereferenced
    // throughout the report.
    if (!book || !book->book())
        return QString();
    // Full is 0x0 and has no bit to test, so the long form is simply the absence of Brief. Brief
    // and Picture may be set together (0x3), which gives the short form with the cover.
    const bool brief = form.testFlag(ReportForm::Brief);
    const ZNTEBookLib::ZNTEBookRef record = book->book();
    const qint64 id = book->resource()->id();
    // The block builders answer lists of lines. They are joined with the same single space as the
    // whole report, so a block reads as if its lines had been added one by one.
    const auto block = [](const QStringList& lines) { return lines.join(QLatin1Char(' ')); };

    QStringList pieces;
    // viewerWidth matters only here. The product is cut to whole pixels: a width of 1000 gives
    // 850, and 101 gives 85 (from 85.85).
    if (form.testFlag(ReportForm::Picture))
        pieces << QStringLiteral("<center>")
               << BookCoreHTMLBlocks::htmlImageFromBookCover(book, QSize(int(viewerWidth * 0.85), 282),
                                                             QStringLiteral("No cover available"))
               << QStringLiteral("</center>");
    pieces << BookCoreHTMLBlocks::htmlLinkFromBook(id, record->title()) << QStringLiteral("<strong>ID</strong>: ")
           << QString::number(id);
    // Without a library an empty FolderItem stands in for the root folder, so the formats are
    // still listed for a book of no library.
    if (!brief)
        pieces << block(BookCoreHTMLBlocks::bookFormatsHTMLBlock(book->availableFormats(),
                                                                 library ? library->rootFolder() : FolderItem()));
    pieces << block(BookCoreHTMLBlocks::bookIdentifiersHTMLBlock(record));

    QStringList authors;
    QStringList publishers;
    // The library decides where the names come from: linked contributors when it is given, else
    // the plain names in the record, which have no contributor objects to link to and are escaped
    // here.
    if (library) {
        for (const AppBookContributorRef& author :
             LibraryContributors(*library).listOfContributorsForBook(book, QString(AppBookContributor::kRoleAuthor), BookDetail::Full))
            authors << BookCoreHTMLBlocks::bookContributorToLink(author);
        // A record without a publisher hides the publishers linked to it.
        if (!record->publisher().isEmpty()) {
            for (const AppBookContributorRef& publisher : LibraryContributors(*library).listOfContributorsForBook(
                     book, QString(AppBookContributor::kRolePublisher), BookDetail::Full))
                publishers << BookCoreHTMLBlocks::bookContributorToLink(publisher);
        }
    } else {
        for (const QString& name : record->authors())
            authors << htmlTextEscaped(name);
        publishers << htmlTextEscaped(record->publisher());
    }
    // These labels are written even when their value is empty, unlike the genre and pages in
    // reportForEBook.
    pieces << QStringLiteral("<p>") << BookCoreHTMLBlocks::htmlLabel(QStringLiteral("Author(s)"))
           << authors.join(QStringLiteral(", ")) << QStringLiteral("<br/>")
           << BookCoreHTMLBlocks::htmlLabel(QStringLiteral("Publisher")) << publishers.join(QStringLiteral(", "))
           << QStringLiteral("<br/>") << BookCoreHTMLBlocks::htmlLabel(QStringLiteral("Published"))
           << BookCoreHTMLBlocks::publicationYear(record) << QStringLiteral("<br/>")
           << block(BookCoreHTMLBlocks::bookLanguageHTMLBlock(book, brief))
           << BookCoreHTMLBlocks::htmlLabel(QStringLiteral("Genre")) << htmlTextEscaped(record->category())
           << block(BookCoreHTMLBlocks::bookCollectionHTMLBlock(book, library))
           << BookCoreHTMLBlocks::ratingHTMLBlock(record->rating()) << QStringLiteral("</p>");
    if (!brief) {
        // The synopsis comes back as HTML and is added unescaped, whereas its localized heading is
        // plain text and is escaped.
        const QString synopsis = ZNTTextData::textToHTML(record->synopsis());
        if (synopsis.size() > 1)
            pieces << BookCoreHTMLBlocks::htmlCreateTagWithClass(QStringLiteral("p"), QStringLiteral("bookbeginsection"),
                                                                 htmlTextEscaped(itemReportText("Synopsis")))
                   << synopsis;
    }
    pieces << block(BookCoreHTMLBlocks::bookReviewsHTMLBlock(book, brief));
    return pieces.join(QLatin1Char(' '));
}

QString BookCoreHTMLReports::reportForCollection(const AppBookCollectionRef& collection, AppDatabase* library,
                                                 ReportForms form)
{
    if (!collection || !collection->collection())
        return QString();
    const DBCollectionRef record = collection->collection();
    // Both forms arrive ready to insert: the short one escaped, the long one as HTML.
    // appendItemReportTail adds no escaping of its own.
    const QString description = form.testFlag(ReportForm::Brief) ? briefItemDescription(collection->description())
                                                                 : itemReportDescription(collection->description());
    QStringList pieces;
    if (form.testFlag(ReportForm::Picture)) {
        // The order is the collection's own picture, then the stored one, then the placeholder.
        // The library is asked only when the first is null.
        QImage picture = itemReportStoredPicture(collection->image(), library, record->pictureID());
        if (picture.isNull())
            picture = itemReportPicture(QStringLiteral("mycollection_512"));
        appendPictureCellOpening(pieces, picture);
    }
    // The heading is glued with "+" into one piece, so the final join puts no spaces between the
    // tags and the title.
    pieces << QStringLiteral("<h4>")
                  + (form.testFlag(ReportForm::Brief) ? BookCoreHTMLBlocks::bookCollectionToLink(collection)
                                                      : htmlTextEscaped(record->title()))
                  + QStringLiteral("</h4>");

    const AppLocalizedLists& lists = AppModelEnvironment::shared()->localizedLists();
    QStringList details{QStringLiteral("<p>"), BookCoreHTMLBlocks::ratingHTMLBlock(record->rating())};
    // The record holds a type, not a text for the reader, so it is turned into its label first and
    // the label is then escaped. An empty type drops the whole line.
    if (!record->accrualPolicy().isEmpty())
        details << htmlTextEscaped(itemReportText("Status")) + QStringLiteral(": ")
                << htmlTextEscaped(lists.accrualPolicyLabelForType(record->accrualPolicy())) << QStringLiteral("<br/>");
    if (!record->accrualPeriodicity().isEmpty())
        details << htmlTextEscaped(itemReportText("Periodicity")) + QStringLiteral(": ")
                << htmlTextEscaped(lists.accrualPeriodLabelForType(record->accrualPeriodicity()));
    details << QStringLiteral("</p>");
    appendItemReportTail(pieces, collection->location(), details, form, description);
    return pieces.join(QLatin1Char(' '));
}

QString BookCoreHTMLReports::reportForContributor(const AppBookContributorRef& contributor, AppDatabase* library,
                                                  ReportForms form)
{
    if (!contributor || !contributor->contributor())
        return QString();
    const DBContributorRef record = contributor->contributor();
    const QString description = form.testFlag(ReportForm::Brief) ? briefItemDescription(contributor->description)
                                                                 : itemReportDescription(contributor->description);
    QStringList pieces;
    if (form.testFlag(ReportForm::Picture)) {
        QImage picture = itemReportStoredPicture(contributor->image(), library, record->pictureID());
        if (picture.isNull()) {
            // The role matters only for choosing a placeholder. It is compared without regard to
            // case, and a role that is neither of the two gets "dottedrect".
            const QString& role = contributor->role;
            const bool author = role.compare(AppBookContributor::kRoleAuthor, Qt::CaseInsensitive) == 0;
            const bool publisher = role.compare(AppBookContributor::kRolePublisher, Qt::CaseInsensitive) == 0;
            picture = itemReportPicture(author      ? QStringLiteral("author")
                                        : publisher ? QStringLiteral("publisher")
                                                    : QStringLiteral("dottedrect"));
        }
        appendPictureCellOpening(pieces, picture);
    }
    pieces << QStringLiteral("<h4>")
                  + (form.testFlag(ReportForm::Brief) ? BookCoreHTMLBlocks::bookContributorToLink(contributor)
                                                      : htmlTextEscaped(record->name()))
                  + QStringLiteral("</h4>");
    // With no details, the web link is followed directly by the end of the table, if there is one,
    // and the description.
    appendItemReportTail(pieces, contributor->location(), {}, form, description);
    return pieces.join(QLatin1Char(' '));
}

QString BookCoreHTMLReports::reportForEBook(const ZNTEBookLib::ZNTEBookRef& record)
{
    if (!record)
        return QString();
    const auto block = [](const QStringList& lines) { return lines.join(QLatin1Char(' ')); };
    // A bare record has no id in a library, so 0 is passed where reportForBook passes the book's
    // id.
    QStringList pieces{BookCoreHTMLBlocks::htmlLinkFromBook(0, record->title())};
    // A file path is no page to visit, and no other scheme is offered.
    const QString location = record->location();
    const QString scheme = QUrl(location).scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        const QString link = BookCoreHTMLBlocks::htmlLinkFromUrlPath(location, itemReportText("Show Url for Info"));
        if (!link.isEmpty())
            pieces << QStringLiteral("<p>") << link << QStringLiteral("</p>");
    }
    pieces << block(BookCoreHTMLBlocks::bookIdentifiersHTMLBlock(record));

    QStringList authors;
    for (const QString& name : record->authors())
        authors << htmlTextEscaped(name);
    const AppLocalizedLists& lists = AppModelEnvironment::shared()->localizedLists();
    pieces << QStringLiteral("<p>") << BookCoreHTMLBlocks::htmlLabel(QStringLiteral("Author(s)"))
           << authors.join(QStringLiteral(", ")) << QStringLiteral("<br/>")
           << BookCoreHTMLBlocks::htmlLabel(QStringLiteral("Publisher")) << htmlTextEscaped(record->publisher())
           << QStringLiteral("<br/>") << BookCoreHTMLBlocks::htmlLabel(QStringLiteral("Published"))
           << BookCoreHTMLBlocks::publicationYear(record) << QStringLiteral("<br/>")
           << BookCoreHTMLBlocks::htmlLabel(QStringLiteral("Language"))
           << htmlTextEscaped(lists.longLanguageName(record->language())) << QStringLiteral("<br/>");
    // Each optional line brings its own "<br/>", so leaving one out leaves no blank line in the
    // paragraph.
    if (!record->category().isEmpty())
        pieces << BookCoreHTMLBlocks::htmlLabel(QStringLiteral("Genre")) << htmlTextEscaped(record->category())
               << QStringLiteral("<br/>");
    if (record->numberOfPages() > 0)
        pieces << BookCoreHTMLBlocks::htmlLabel(QStringLiteral("Pages")) << QString::number(record->numberOfPages())
               << QStringLiteral("<br/>");
    pieces << block(BookCoreHTMLBlocks::bookCollectionHTMLBlock(record)) << QStringLiteral("</p>");
    // Plain text is escaped on its way to HTML.
    const QString synopsis = ZNTTextData::textToHTML(record->synopsis());
    if (synopsis.size() > 1)
        pieces << QStringLiteral("<p>") << QStringLiteral("<strong>") + htmlTextEscaped(itemReportText("Synopsis")) + QStringLiteral("</strong>")
               << QStringLiteral("</p>") << synopsis;
    // The conversion drops any fraction, so 3.8 would count as 3. The rating stands after the
    // synopsis here, outside the details paragraph that holds it in the book report.
    pieces << BookCoreHTMLBlocks::ratingHTMLBlock(qint64(record->rating()), 0.0);
    return pieces.join(QLatin1Char(' '));
}
