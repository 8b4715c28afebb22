/*
 * Turns books, collections, contributors and web locations into HTML fragments, given as one
 * string or as a list of lines for the caller to join. Small builders for tags, anchors and
 * pictures feed the larger blocks for languages, formats, identifiers, reviews and collections.
 * Several blocks are chains of overloads: the form that takes a book looks up its database, root
 * folder or collections and hands them to the form that writes the markup. No state is kept
 * between calls, and missing input ends in an empty result early in each block.
 */
#include "reports/BookCoreHTMLBlocks.h"

#include "base/AppLocalizedLists.h"
#include "core/HtmlEscape.h"
#include "core/WebAddress.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/ZNTTextData.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "database/records/DBReviews.h"
#include "library/AppDatabase.h"
#include "library/LibraryCollections.h"
#include "model/book/AppModelEnvironment.h"

#include <QLocale>
#include <QBuffer>
#include <QPainter>
#include <QUrl>
#include <cmath>

namespace {

// A picture resource of the application, none when missing.
QImage imageResource(const QString& name)
{
    const FolderItem file = AppModelEnvironment::shared()->resource(name, QStringLiteral("png"), QString());
    return file.isNull() ? QImage() : QImage(file.path());
}

// Base64 in lines of 76 characters, CR LF between them (the MIME form).
QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray plain = bytes.toBase64();
    QByteArray out;
    // Reserves the text plus two bytes for each full line: 200 characters become lines of 76, 76
    // and 48 with two breaks between them, 204 bytes in all.
    out.reserve(plain.size() + plain.size() / 76 * 2);
    for (qsizetype i = 0; i < plain.size(); i += 76) {
        // The break is written before every line but the first, so the result never ends in one.
        if (i > 0)
            out += "\r\n";
        out += plain.mid(i, 76);
    }
    return out;
}

// <a href="address">text</a>, both escaped.
QString htmlAnchor(const QString& address, const QString& text)
{
    return QStringLiteral("<a href=\"") + htmlEscaped(address) + QStringLiteral("\">") + htmlTextEscaped(text)
         + QStringLiteral("</a>");
}

} // namespace

QString BookCoreHTMLBlocks::htmlStyleClassAndID(const QString& name)
{
    const QString value = htmlEscaped(name);
    return QStringLiteral("class='") + value + QStringLiteral("' id='") + value + QLatin1Char('\'');
}

QString BookCoreHTMLBlocks::htmlCreateTagWithClass(const QString& tag, const QString& className, const QString& content)
{
    if (tag.isEmpty())
        return QString();
    QString out = QLatin1Char('<') + tag;
    if (!className.isEmpty())
        out += QLatin1Char(' ') + htmlStyleClassAndID(className);
    out += QLatin1Char('>');
    // Empty content leaves the element open, and the caller must then write the closing tag
    // itself, as bookReviewsHTMLBlock does. Content is inserted unchanged, so plain text has to be
    // escaped before it comes here.
    if (!content.isEmpty())
        out += content + QStringLiteral("</") + tag + QLatin1Char('>');
    return out;
}

QString BookCoreHTMLBlocks::htmlLinkFromBook(qint64 bookID, const QString& title)
{
    if (title.isEmpty())
        return QString();
    // Escaped at this point because htmlCreateTagWithClass takes its content as finished markup.
    const QString text = htmlTextEscaped(title);
    const QString content = bookID > 0
        ? QStringLiteral("<a href='book://") + QString::number(bookID) + QStringLiteral("'>") + text
              + QStringLiteral("</a>")
        : text;
    return htmlCreateTagWithClass(QStringLiteral("p"), QStringLiteral("bookbeginsection"), content);
}

QString BookCoreHTMLBlocks::bookCollectionToLink(const AppBookCollectionRef& collection)
{
    if (!collection || !collection->collection())
        return QString();
    const DBCollectionRef record = collection->collection();
    const QString title = htmlTextEscaped(record->title());
    if (!record->exists())
        return title;
    return QStringLiteral("<a href='collection://") + QString::number(record->id()) + QStringLiteral("'>") + title
         + QStringLiteral("</a>");
}

QString BookCoreHTMLBlocks::bookContributorToLink(const AppBookContributorRef& contributor)
{
    if (!contributor || !contributor->contributor())
        return QString();
    const DBContributorRef record = contributor->contributor();
    const QString name = htmlTextEscaped(record->name());
    if (!record->exists())
        return name;
    // The underscore separates the id from the role: id 12 with the role editor gives 12_editor
    // after the scheme. The role stands inside the attribute, so it gets the attribute escaping,
    // while the name gets the one for element text.
    return QStringLiteral("<a href='contributor://") + QString::number(record->id()) + QLatin1Char('_')
         + htmlEscaped(contributor->role) + QStringLiteral("'>") + name + QStringLiteral("</a>");
}

QString BookCoreHTMLBlocks::htmlLinkFromUrlPath(const QString& url, const QString& label)
{
    const QStringList parts = url.split(QStringLiteral("://"));
    if (url.isEmpty() || parts.size() < 2)
        return QString();
    return htmlAnchor(url, label.isEmpty() ? parts.at(1) : label);
}

QString BookCoreHTMLBlocks::htmlLinkFromFolderitem(const FolderItem& file)
{
    if (file.isNull() || !file.exists())
        return QString();
    // The address is fully percent-encoded, so spaces and non-ASCII characters of the path fit in
    // the link, while the label shows the path in its readable form.
    return htmlLinkFromUrlPath(QUrl::fromLocalFile(file.path()).toString(QUrl::FullyEncoded), file.path());
}

QString BookCoreHTMLBlocks::htmlImageFromPicture(const QImage& picture, const std::optional<QSize>& size,
                                                 const QString& alt, const QString& typeIdentifier)
{
    // The pieces are joined with single spaces at the end, so no attribute carries padding of its
    // own.
    QStringList pieces{QStringLiteral("<img")};
    if (!alt.isEmpty())
        pieces.append(QStringLiteral("alt='") + htmlEscaped(alt) + QLatin1Char('\''));
    const bool jpeg = typeIdentifier == QLatin1String("public.jpeg"); // an identifier: exact
    if (!picture.isNull() && size) {
        QImage target = ZNTCoreLib::zntPictureCreate(*size);
        // When no target picture can be made for the size, the element is still returned, only
        // without a src.
        if (!target.isNull()) {
            const QRect fitted = ZNTCoreLib::zntRectInRect(picture.rect(), target.rect());
            {
                // The painter has a block of its own so that it has finished with target before
                // target is saved or drawn below.
                QPainter painter(&target);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(fitted, picture);
            }
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (jpeg) {
                // JPEG has no transparency: the margins come out white, not black.
                QImage flat(target.size(), QImage::Format_RGB32);
                flat.fill(Qt::white);
                // This painter is a temporary that ends with the statement, so flat is complete
                // when it is saved on the next line.
                QPainter(&flat).drawImage(0, 0, target);
                flat.save(&buffer, "JPG");
            } else {
                target.save(&buffer, "PNG");
            }
            // If the encoder wrote nothing, the src is left out rather than written with empty
            // data.
            if (!bytes.isEmpty())
                pieces.append((jpeg ? QStringLiteral("src='data:image/jpg;base64,")
                                    : QStringLiteral("src='data:image/png;base64,"))
                              + QString::fromLatin1(base64Lines(bytes)) + QLatin1Char('\''));
        }
    }
    pieces.append(QStringLiteral("/>"));
    return pieces.join(QLatin1Char(' '));
}

QString BookCoreHTMLBlocks::htmlImageFromBookCover(const AppBookRef& book, const std::optional<QSize>& size,
                                                   const QString& alt)
{
    if (!book)
        return QString();
    // The empty type identifier does not match the JPEG one, so the cover is encoded as PNG and
    // keeps transparent margins.
    return htmlImageFromPicture(book->imageForCover(), size, alt, QString());
}

QString BookCoreHTMLBlocks::ratingHTMLBlock(qint64 wholeStars, double fraction)
{
    // Tested before the fraction is looked at: 0 whole stars with a fraction of 0.5 gives no row
    // at all, not a lone half star.
    if (wholeStars <= 0)
        return QString();
    const QSize cell(18, 18);
    // Each picture is encoded once and its markup reused for every cell. If the resource is
    // missing, the image has no src and only the alt text remains.
    const QString star = htmlImageFromPicture(imageResource(QStringLiteral("rating")), cell, QStringLiteral("ST"), {});
    const QString half = htmlImageFromPicture(imageResource(QStringLiteral("halfrating")), cell,
                                              QStringLiteral("HST"), {});
    const QString cellTemplate = QStringLiteral("<td align='center' valign='center' width='18'>%1</td>");
    QString cells;
    for (qint64 i = 0; i < wholeStars; ++i)
        cells += cellTemplate.arg(star);
    if (fraction > 0)
        cells += cellTemplate.arg(half);
    return QStringLiteral("<table  height='20'><tr>") + cells + QStringLiteral("</tr></table>");
}

QString BookCoreHTMLBlocks::ratingHTMLBlock(double rating)
{
    // Whatever is left above 0 counts as a half star: 4.1 splits into 4 and about 0.1 and shows
    // four stars and a half. A rating below 1 truncates to 0 and gives the empty text.
    const double whole = std::trunc(rating);
    return ratingHTMLBlock(qint64(whole), rating - whole);
}

QString BookCoreHTMLBlocks::htmlLabel(const QString& key)
{
    return QStringLiteral("<strong>") + htmlTextEscaped(environmentText(key)) + QStringLiteral("</strong>: ");
}

QString BookCoreHTMLBlocks::publicationYear(const ZNTEBookLib::ZNTEBookRef& record)
{
    // A missing record and a missing date both end as an empty optional, so one test covers the
    // two cases.
    const auto date = record ? record->pubblicationDate() : std::nullopt;
    return date ? QString::number(date->year()) : QString();
}

QString BookCoreHTMLBlocks::webLocationLink(const DBLocationRef& location)
{
    // A data-reference kind: compared exactly.
    if (!location || location->dataType() != QLatin1String("urlType"))
        return QString();
    // Absent content is read as empty bytes, which makes the stored address an empty string.
    const QString stored = QString::fromUtf8(location->content().value_or(QByteArray()));
    // Only a web page or a mail address is offered as a link; any other
    // stored address (javascript:, data:, a scheme of its own) is shown as
    // the text it is, and does nothing when clicked.
    const QString address = linkableWebAddress(stored);
    if (address.isEmpty())
        return htmlTextEscaped(stored);
    const QString label = location->label();
    // The link leads to the address that linkableWebAddress returned, not to the stored text.
    return htmlAnchor(address, label.isEmpty() ? environmentText(QStringLiteral("Show Url for Info")) : label);
}

QStringList BookCoreHTMLBlocks::bookLanguageHTMLBlock(const AppBookRef& book, bool brief, const FormatLinkMaker& link)
{
    QStringList lines;
    if (!book)
        return lines;
    const AppLocalizedLists& lists = AppModelEnvironment::shared()->localizedLists();
    // A book without a record gives an empty code. The label and the line break are written all
    // the same, with an empty text between them, so the block keeps its three leading lines.
    const QString code = book->book() ? book->book()->language() : QString();
    lines << htmlLabel(QStringLiteral("Language"))
          << (code.isEmpty() ? QString() : htmlTextEscaped(lists.longLanguageName(code))) << QStringLiteral("<br/>");
    QStringList items;
    for (const DBResourceFormatRef& copy : book->availableLocalizations()) {
        // The brief form never calls the link maker, and it adds a name for every copy, whereas
        // the link form drops copies whose link is empty.
        if (brief) {
            items.append(htmlTextEscaped(lists.longLanguageName(copy->localizedLanguage())));
            continue;
        }
        const QString item = link ? link(copy) : AppBook::htmlLinkForFormat(copy, FolderItem());
        if (!item.isEmpty())
            items.append(item);
    }
    if (!items.isEmpty())
        lines << htmlLabel(QStringLiteral("Other Languages")) << items.join(QStringLiteral(", ")) << QStringLiteral("<br/>");
    return lines;
}

QStringList BookCoreHTMLBlocks::bookFormatsHTMLBlock(const AppBookRef& book)
{
    if (!book)
        return {};
    // The root stays default-constructed unless the resource's owner is an AppDatabase; the links
    // are then built without a library folder.
    FolderItem root;
    const DBResourceRef record = book->resource();
    if (record)
        if (const auto library = std::dynamic_pointer_cast<AppDatabase>(record->owner()))
            root = library->rootFolder();
    return bookFormatsHTMLBlock(book->availableFormats(), root);
}

QStringList BookCoreHTMLBlocks::bookFormatsHTMLBlock(const QList<DBResourceFormatRef>& formats,
                                                     const FolderItem& rootFolder)
{
    QStringList links;
    for (const DBResourceFormatRef& format : formats) {
        const QString link = AppBook::htmlLinkForFormat(format, rootFolder);
        if (!link.isEmpty())
            links.append(link);
    }
    // Tested after the empty links were dropped, so a book whose formats all give no link produces
    // no empty paragraph.
    if (links.isEmpty())
        return {};
    return {QStringLiteral("<p>"), links.join(QStringLiteral(", ")), QStringLiteral("</p>")};
}

QStringList BookCoreHTMLBlocks::bookIdentifiersHTMLBlock(const ZNTEBookLib::ZNTEBookRef& record)
{
    if (!record)
        return {};
    QStringList items;
    // The left half of the pair is the type and the right half the value: isbn and 123 become
    // "isbn: 123". Each half is escaped on its own.
    for (const Pair& pair : record->identifiers())
        items.append(htmlTextEscaped(pair.left.toString()) + QStringLiteral(": ")
                     + htmlTextEscaped(pair.right.toString()));
    if (items.isEmpty())
        return {};
    return {QStringLiteral("<p>"), items.join(QStringLiteral("<br/>")), QStringLiteral("</p>")};
}

QStringList BookCoreHTMLBlocks::bookReviewsHTMLBlock(const AppBookRef& book, bool brief)
{
    if (!book)
        return {};
    const auto& reviews = book->availableReviews();
    const QString heading = htmlTextEscaped(environmentText(QStringLiteral("Review")));
    // The brief form returns before the test for an empty list, so a book without reviews still
    // shows the count 0.
    if (brief)
        return {QStringLiteral("<strong>") + heading + QStringLiteral("</strong>:"), QString::number(reviews.size())};
    if (reviews.isEmpty())
        return {};
    QStringList lines{htmlCreateTagWithClass(QStringLiteral("p"), QStringLiteral("bookbeginsection"), heading)};
    for (const DBReviewsRef& review : reviews) {
        // Both calls with empty content give opening tags only. The last two lines of the review
        // close them in reverse order, the strong element first and then the paragraph, so
        // dropping or moving one of these lines unbalances the markup.
        lines << htmlCreateTagWithClass(QStringLiteral("p"), QStringLiteral("bookreview"), QString())
              << QStringLiteral("<i>") + htmlTextEscaped(review->content()) + QStringLiteral("</i>")
              << QStringLiteral("<br/>")
              << htmlCreateTagWithClass(QStringLiteral("strong"), QStringLiteral("bookreviewsource"), QString())
              << htmlTextEscaped(review->source()) << QStringLiteral("</strong>") << QStringLiteral("</p>");
    }
    return lines;
}

QString BookCoreHTMLBlocks::p_seriesItem(const QString& series, double index)
{
    // The shortest form drops needless decimals and does not depend on the locale: index 2.0 gives
    // "Name (2)" and 2.5 gives "Name (2.5)".
    return htmlTextEscaped(series) + QStringLiteral(" (") + QString::number(index, 'g', QLocale::FloatingPointShortest) + QLatin1Char(')');
}

QStringList BookCoreHTMLBlocks::bookCollectionHTMLBlock(const AppBookRef& book, bool links)
{
    // Every step passes null on, so a book without a record, a resource or an AppDatabase as owner
    // reaches the next form with no library and falls back to its record's series.
    const DBResourceRef row = book && book->book() ? book->resource() : nullptr;
    const auto owner = row ? std::dynamic_pointer_cast<AppDatabase>(row->owner()) : nullptr;
    // The shared pointer stays in this scope and keeps the database alive while the raw pointer is
    // in use.
    return bookCollectionHTMLBlock(book, owner.get(), links);
}

QStringList BookCoreHTMLBlocks::bookCollectionHTMLBlock(const AppBookRef& book, AppDatabase* library, bool links)
{
    if (!book || !book->book())
        return {};
    const ZNTEBookLib::ZNTEBookRef record = book->book();
    // The series name of the record decides whether there is a block at all, and it is tested
    // before the library is read. A book without one gets no lines and costs no query.
    if (record->ownerCollection().isEmpty())
        return {};
    if (!library)
        return bookCollectionHTMLBlock(record);
    return bookCollectionHTMLBlock(book, LibraryCollections(*library).listOfCollectionsForBook(book, BookDetail::Full), links);
}

QStringList BookCoreHTMLBlocks::bookCollectionHTMLBlock(const AppBookRef& book,
                                                        const QList<AppBookCollectionRef>& collections, bool links)
{
    // This form can also be called directly with a ready list, so it makes the same tests as the
    // form above.
    if (!book || !book->book() || book->book()->ownerCollection().isEmpty())
        return {};
    QStringList items;
    for (const AppBookCollectionRef& collection : collections) {
        QString item = links ? bookCollectionToLink(collection)
                             : htmlTextEscaped(collection->collection() ? collection->collection()->title() : QString());
        // An index of -1 means that the book has no number in this collection and nothing is
        // added. Otherwise the number follows the title in brackets, outside the link: 3 appends "
        // (3)".
        if (collection->indexOfAssociatedBook() != -1)
            item += QStringLiteral(" (") + QString::number(collection->indexOfAssociatedBook(), 'g', QLocale::FloatingPointShortest) + QLatin1Char(')');
        items.append(item);
    }
    return {QStringLiteral("<br/>"), htmlLabel(QStringLiteral("Collection")), items.join(QStringLiteral(", "))};
}

QStringList BookCoreHTMLBlocks::bookCollectionHTMLBlock(const ZNTEBookLib::ZNTEBookRef& record)
{
    if (!record || record->ownerCollection().isEmpty())
        return {};
    // Here the number is written without a test for -1, unlike in the list of collections above.
    return {QStringLiteral("<br/>"), htmlLabel(QStringLiteral("Collection")),
            p_seriesItem(record->ownerCollection(), record->indexInOwnerCollection())};
}
