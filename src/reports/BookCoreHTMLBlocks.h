#pragma once
// BookCoreHTMLBlocks: the small HTML builders that every report shares (an
// element with a class, the paragraph that opens a book, links to books,
// collections, contributors, web pages and files, pictures as data URLs,
// the rating row) and the book detail blocks (languages, formats,
// identifiers, reviews, collections). The report viewer, the HTML export
// and the library web sharing build their pages with them, so their output
// is fixed to the character.
//
// Every text taken from the library is escaped where it is inserted: "&",
// "<" and ">" in element text, and the quote of the attribute as well in
// attribute values; so a title or a name never becomes markup. Attribute
// values stand between single quotes, except in links built the XML way
// (web and file links, format links), which use double quotes.
//
// Stateless: any thread may call them (the web sharing's generator calls
// them on its worker). They read the model objects handed to them and the
// application's texts, lists and picture resources through
// AppModelEnvironment. Absence gives the empty text (or an empty block).

#include "core/FolderItem.h"
#include "ebook/record/ZNTEBook.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "database/records/DBLocation.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AppDatabase;

class BookCoreHTMLBlocks {
public:
    // The link of one format (or localised copy): an element, or the empty
    // text to leave the format out. The default is AppBook::htmlLinkForFormat
    // with no root folder; the web pages pass their own.
    using FormatLinkMaker = std::function<QString(const DBResourceFormatRef& format)>;

    // --- Building blocks

    // "class='name' id='name'" (the name escaped).
    static QString htmlStyleClassAndID(const QString& name);
    // "<tag class=... id=...>content</tag>"; only the opening tag for an
    // empty content (the caller closes it); no attribute for an empty class;
    // empty for an empty tag. The content is markup and goes in as given.
    static QString htmlCreateTagWithClass(const QString& tag, const QString& className, const QString& content);
    // The paragraph "bookbeginsection" holding the escaped title, inside a
    // link to book://id when id is above 0; empty for an empty title.
    static QString htmlLinkFromBook(qint64 bookID, const QString& title);
    // A link to collection://id around the escaped title for a stored
    // record, else the title alone; empty for none.
    static QString bookCollectionToLink(const AppBookCollectionRef& collection);
    // A link to contributor://id_role around the escaped name for a stored
    // record, else the name alone; empty for none.
    static QString bookContributorToLink(const AppBookContributorRef& contributor);
    // <a href="url">label</a> (the label defaults to the address without its
    // scheme); empty for a URL without "://".
    static QString htmlLinkFromUrlPath(const QString& url, const QString& label);
    // The link of an existing file's URL labelled with its path; empty
    // otherwise.
    static QString htmlLinkFromFolderitem(const FolderItem& file);
    // <img alt='alt' src='data:...' /> with the picture fitted, centred, into
    // a transparent picture of size; the type "public.jpeg" gives JPEG
    // (media type image/jpg), any other PNG. No src for no picture or no
    // size; no alt for an empty alt text.
    static QString htmlImageFromPicture(const QImage& picture, const std::optional<QSize>& size, const QString& alt,
                                        const QString& typeIdentifier);
    // The same for a book's cover (PNG); empty for no book.
    static QString htmlImageFromBookCover(const AppBookRef& book, const std::optional<QSize>& size,
                                          const QString& alt);
    // A one-row table of star cells: wholeStars stars, then a half star when
    // fraction is above 0; empty for fewer than one whole star.
    static QString ratingHTMLBlock(qint64 wholeStars, double fraction);
    // The rating row of a rating: its whole stars (dropped toward zero) and
    // what is left of it as the fraction (3.5 gives three and a half stars).
    static QString ratingHTMLBlock(double rating);

    // --- Pieces the item reports share

    // A report label: "<strong>", the localised key (escaped), "</strong>: ".
    static QString htmlLabel(const QString& key);
    // The year of a record's publication date; empty for no record or no
    // readable date (never the current year).
    static QString publicationYear(const ZNTEBookLib::ZNTEBookRef& record);
    // The link of a web location (kind "urlType") whose address is http,
    // https or mailto (read as a browser reads it): labelled with its label,
    // else with the localised "Show Url for Info". Any other stored address
    // is its escaped text, no link; empty for no location or another kind.
    static QString webLocationLink(const DBLocationRef& location);

    // --- Book detail blocks: lists of lines that the caller joins.

    // "Language" label, the long name of the book's language, "<br/>"; then,
    // when the book has localised copies, "Other Languages", the copies
    // (brief: their language names; else their links, empty ones dropped)
    // joined with ", ", and "<br/>".
    static QStringList bookLanguageHTMLBlock(const AppBookRef& book, bool brief,
                                             const FormatLinkMaker& link = FormatLinkMaker());
    // "<p>", the format links joined with ", ", "</p>"; no lines when no
    // link is left. The book's form resolves files under the library folder
    // of the database that owns the book.
    static QStringList bookFormatsHTMLBlock(const AppBookRef& book);
    static QStringList bookFormatsHTMLBlock(const QList<DBResourceFormatRef>& formats, const FolderItem& rootFolder);
    // "<p>", "type: value" items joined with "<br/>", "</p>"; no lines without identifiers.
    static QStringList bookIdentifiersHTMLBlock(const ZNTEBookLib::ZNTEBookRef& record);
    // Brief: the "Review" label and the number of reviews. Else the heading
    // paragraph and seven lines per review; no lines without reviews.
    static QStringList bookReviewsHTMLBlock(const AppBookRef& book, bool brief);
    // "<br/>", the "Collection" label and the list line; no lines without a
    // series name. A library book lists its collections from its library
    // (with the book's number in each), each a link (bookCollectionToLink)
    // or, without links, its escaped title; a record names its series and
    // number.
    static QStringList bookCollectionHTMLBlock(const AppBookRef& book, bool links = true);
    // The same with the book's library given: its collections are read
    // through library (a connection of the calling thread); none lists the
    // record's series as for a book of no library.
    static QStringList bookCollectionHTMLBlock(const AppBookRef& book, AppDatabase* library, bool links = true);
    // The same with the book's collections read already.
    static QStringList bookCollectionHTMLBlock(const AppBookRef& book, const QList<AppBookCollectionRef>& collections,
                                               bool links);
    static QStringList bookCollectionHTMLBlock(const ZNTEBookLib::ZNTEBookRef& record);

private:
    static QString p_seriesItem(const QString& series, double index);
};
