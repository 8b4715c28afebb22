#pragma once
// AppBookMetadataHTMLExporter: the books as one HTML5 page (export type 4,
// ".html"), titled "Selection of Books from " and the library's name (the
// custom name of the library that holds the first book; the application's
// name for a book of no library), with the book-form style sheet inline and
// one book form per book: cover, title, authors, publisher, year,
// languages, genre, collections, rating, synopsis and formats.
//
// The page is the report frame (BookCoreHTMLReports::htmlCreateSkeleton)
// with a generator line after the charset, its lines and the forms joined
// with nothing between them. The forms are built of the report blocks
// (BookCoreHTMLBlocks): the cover drawn into 68 x 90 as JPEG with the
// alternate text "No cover available", the title paragraph without a link,
// the short language lines, the Collection lines without links, whole stars
// only (the rating cut toward zero). Every text that comes from the library
// is escaped where it goes in (authors and the synopsis too), so a value is
// never markup. A book without a date shows no year.
//
// Covers are the slow part (a stored picture decoded, or the generated one
// drawn, then scaled and encoded): each run of books has its covers made on
// the application's thread pool while the caller writes the forms in order,
// making covers itself where it would wait for one. The caller's thread
// reads what needs the library's connection (stored picture bytes, the
// generated covers' texts, collections); the pool touches no book.

#include "export/AppBookMetadataExporter.h"

#include <QHash>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace MetadataExporterLib {

class AppBookMetadataHTMLExporter : public AppBookMetadataExporter {
public:
    static constexpr QSize kCoverSize{68, 90};
    static constexpr QLatin1String kCoverAlt{"No cover available"};
    static constexpr QLatin1String kSectionName{"reportsection"};

    AppBookMetadataHTMLExporter();
    ~AppBookMetadataHTMLExporter() override;

    // The page's title for books whose first is first.
    static QString pageTitle(const AppBookRef& first);
    // The form of one book (its cover made here, on the calling thread).
    QString pp_createHTMLBookForm(const AppBookRef& book);
    // The form with its cover piece made already; position (from 1) numbers
    // the form's ids, 0 leaves them plain.
    QString bookForm(const AppBookRef& book, const QString& coverPiece, qint64 position) const;
    // The cover piece of a book's cover picture: a cover of its own is
    // described by the book's title, a drawn one by kCoverAlt.
    static QString coverPiece(const QImage& cover, const QString& alt);
    // The cover piece of the book's cover as imageForCover() gives it.
    static QString coverPiece(const AppBookRef& book);

protected:
    void p_prepare(const QList<AppBookRef>& books) override;
    void p_writeOpening(Sink& out, const AppBookRef& first) override;
    bool p_writeBook(Sink& out, const AppBookRef& book) override;
    void p_writeClosing(Sink& out) override;

private:
    struct CoverRun;
    // Waits for the run's cover tasks to leave (dropping what they had not begun).
    void pp_endCovers();

    // The page's fixed texts (labels in the user's language), looked up once
    // per page: the look-up asks the resource folder every time.
    QString pp_text(const char* key, const std::function<QString()>& make) const;
    QString pp_label(const char* key) const;

    mutable QHash<qint64, QString> mRatingRows;       // by whole stars
    mutable QHash<const char*, QString> mTexts;       // by key (the literals' addresses)
    std::shared_ptr<CoverRun> mCovers;               // the covers of the run being written, in its order
    int mCoverTasks = 0;
    std::size_t mNextCover = 0;
    qint64 mPosition = 0;                            // of the last form written
    QString mClosing;                                // the page's lines after the forms
};

} // namespace MetadataExporterLib
