#include "export/AppBookMetadataHTMLExporter.h"

#include "core/HtmlEscape.h"
#include "core/ThreadHandOver.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/ZNTTextData.h"
#include "export/MetadataExporterLib.h"
#include "library/AppDatabase.h"
#include "model/book/AppModelEnvironment.h"
#include "reports/BookCoreHTMLBlocks.h"
#include "reports/BookCoreHTMLReports.h"
#include "core/gui/PictureDecoding.h"

#include <QThread>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace MetadataExporterLib {

namespace {

// Characters, not UTF-16 units: a letter outside the basic plane counts once.
qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++count;
    return count;
}

// Where a book's cover comes from, worked out on the thread that owns the
// book's library: encoded bytes (the record's own cover, the picture the
// library stores), else the texts of its generated cover. Plain values: the
// pool never touches a book, so the caller may go on with the run's books
// while the covers are made.
struct CoverSource {
    std::optional<QByteArray> bytes;
    AppBook::DefaultCoverText drawn;
    QString title;
    bool here = false;                               // not for the pool: made on the caller's thread, from the book
};

// The text that stands for a cover: the title for the book's own picture.
QString coverAlt(const QString& title, bool own)
{
    return own && !title.trimmed().isEmpty() ? title : QString(AppBookMetadataHTMLExporter::kCoverAlt);
}

CoverSource coverSourceOf(const AppBookRef& book)
{
    CoverSource source;
    if (!book) {
        source.here = true;                          // nothing to draw: the book is refused when written
        return source;
    }
    if (book->book()) {
        source.bytes = book->book()->cover();
        source.title = book->book()->title();
    }
    if (!source.bytes && book->existsInDB()) {
        const auto record = book->currentRecord();
        if (const auto library = std::dynamic_pointer_cast<AppDatabase>(record->owner())) {
            const QByteArray stored = library->pictureBytesByID(record->pictureID());
            if (!stored.isEmpty())
                source.bytes = stored;
        } else {
            // Another kind of owner answers only with pictures: ask it there.
            source.here = true;
            return source;
        }
    }
    source.drawn = AppBook::defaultCoverText(book.get());
    return source;
}

// The cover piece of a prepared source: its own picture, else the drawn cover.
QString coverPieceOf(const CoverSource& source)
{
    if (source.bytes) {
        const QImage picture = ZNTCoreLib::zntPictureFromBytes(*source.bytes);
        if (!picture.isNull() && !ZNTCoreLib::zntPictureIsPlaceholder(picture.size()))
            return AppBookMetadataHTMLExporter::coverPiece(picture, coverAlt(source.title, true));
    }
    return AppBookMetadataHTMLExporter::coverPiece(AppBook::bookCoverDefault(source.drawn), coverAlt(QString(), false));
}

} // namespace

AppBookMetadataHTMLExporter::AppBookMetadataHTMLExporter()
    : AppBookMetadataExporter(html)
{
}

AppBookMetadataHTMLExporter::~AppBookMetadataHTMLExporter()
{
    pp_endCovers();
}

QString AppBookMetadataHTMLExporter::pageTitle(const AppBookRef& first)
{
    const auto environment = AppModelEnvironment::shared();
    QString name = environment->bundleName();
    const DBResourceRef record = first ? first->resource() : nullptr;
    if (const auto library = record ? std::dynamic_pointer_cast<AppDatabase>(record->owner()) : nullptr)
        name = library->libraryName();
    return QStringLiteral("Selection of Books from ") + name;
}

QString AppBookMetadataHTMLExporter::coverPiece(const QImage& cover, const QString& alt)
{
    return BookCoreHTMLBlocks::htmlImageFromPicture(cover, kCoverSize, alt, QStringLiteral("public.jpeg"));
}

QString AppBookMetadataHTMLExporter::coverPiece(const AppBookRef& book)
{
    const QImage cover = book->imageForCover();
    // Its own picture: the record's (not a placeholder) or the one its library stores.
    bool own = false;
    if (const auto record = book->book()) {
        if (const auto bytes = record->cover()) {
            const QImage picture = ZNTCoreLib::zntPictureFromBytes(*bytes);
            own = !picture.isNull() && !ZNTCoreLib::zntPictureIsPlaceholder(picture.size());
        }
    }
    if (!own && book->existsInDB())
        own = book->resource()->pictureID() > 0;
    return coverPiece(cover, coverAlt(book->book() ? book->book()->title() : QString(), own));
}

QString AppBookMetadataHTMLExporter::pp_createHTMLBookForm(const AppBookRef& book)
{
    if (!book || !book->book())
        return QString();
    return bookForm(book, coverPiece(book), 0);
}

QString AppBookMetadataHTMLExporter::pp_text(const char* key, const std::function<QString()>& make) const
{
    auto found = mTexts.constFind(key);
    if (found == mTexts.cend())
        found = mTexts.insert(key, make());
    return found.value();
}

QString AppBookMetadataHTMLExporter::pp_label(const char* key) const
{
    return pp_text(key, [key] { return BookCoreHTMLBlocks::htmlLabel(QString::fromLatin1(key)); });
}

QString AppBookMetadataHTMLExporter::bookForm(const AppBookRef& book, const QString& cover, qint64 position) const
{
    // The ids of a form carry its position: an id names one element of a page.
    const QString suffix = position > 0 ? QLatin1Char('-') + QString::number(position) : QString();
    const ZNTEBookLib::ZNTEBookRef record = book->book();
    QString title = BookCoreHTMLBlocks::htmlLinkFromBook(0, record->title());
    if (!suffix.isEmpty())
        title.replace(QStringLiteral("id='bookbeginsection'"), QStringLiteral("id='bookbeginsection") + suffix + u'\'');
    QStringList pieces;
    pieces << QStringLiteral("<div class='bookform' id='bookform") + suffix + QStringLiteral("'>") << cover << title
           << QStringLiteral("<p>");

    QStringList authors = record->authors();
    for (QString& author : authors)
        author = htmlTextEscaped(author);
    pieces << pp_label("Author(s)") << authors.join(QStringLiteral(", ")) << QStringLiteral("<br/>");
    pieces << pp_label("Publisher") << htmlTextEscaped(record->publisher()) << QStringLiteral("<br/>");
    const auto date = record->pubblicationDate();
    pieces << pp_label("Published") << (date ? QString::number(date->year()) : QString()) << QStringLiteral("<br/>");
    pieces << BookCoreHTMLBlocks::bookLanguageHTMLBlock(book, true).join(QLatin1Char(' '));
    pieces << pp_label("Genre") << htmlTextEscaped(record->category());
    bool inLibrary = false;
    const QList<AppBookCollectionRef> collections = p_collectionsOf(book, inLibrary);
    pieces << (inLibrary ? BookCoreHTMLBlocks::bookCollectionHTMLBlock(book, collections, false)
                         : BookCoreHTMLBlocks::bookCollectionHTMLBlock(book->book()))
                  .join(QLatin1Char(' '));
    // The paragraph ends before the rating's table: a table cannot stand in a paragraph.
    pieces << QStringLiteral("</p>");
    const double rating = record->rating();
    const qint64 stars = std::isfinite(rating) ? qint64(std::trunc(rating)) : 0;
    // A rating row holds its star pictures: each is made once per export.
    auto row = mRatingRows.constFind(stars);
    if (row == mRatingRows.cend())
        row = mRatingRows.insert(stars, BookCoreHTMLBlocks::ratingHTMLBlock(stars, 0));
    pieces << row.value();

    const QString synopsis = ZNTTextData::textToPlainText(record->synopsis());
    if (characterCount(synopsis) > 1)
        pieces << QStringLiteral("<p>")
               << QStringLiteral("<strong>")
                      + pp_text("Synopsis", [] {
                            return htmlTextEscaped(AppModelEnvironment::shared()->localizedString(QStringLiteral("Synopsis")));
                        })
                      + QStringLiteral("</strong>")
               << QStringLiteral("</p>") << QStringLiteral("<p class='synopsis' id='synopsis") + suffix + QStringLiteral("'>")
               << htmlTextEscaped(synopsis) << QStringLiteral("</p>");

    QStringList formats;
    for (const DBResourceFormatRef& format : book->availableFormats())
        formats.append(htmlTextEscaped(format->format().toUpper()));
    pieces << formats.join(QStringLiteral(", ")) << QStringLiteral("</div>");
    return pieces.join(QString());
}

// The covers of one run, made on the application's pool while the caller
// writes the run's forms: a task per pool thread takes the next cover until
// none is left (or the run is dropped), and the caller, when the cover it
// needs next is not made yet, takes covers too rather than wait. Shared
// with the tasks, which may still be leaving when the caller is done.
struct AppBookMetadataHTMLExporter::CoverRun {
    enum : int { Waiting, Taken, Made };
    explicit CoverRun(std::vector<CoverSource> from)
        : sources(std::move(from)), pieces(sources.size()), states(new std::atomic<int>[sources.size()])
    {
        for (std::size_t i = 0; i < sources.size(); ++i)
            states[i].store(sources[i].here ? int(Made) : int(Waiting), std::memory_order_relaxed);
    }

    // Makes the next cover nobody took; false when none is left.
    bool makeNext()
    {
        std::size_t i = next.fetch_add(1);
        while (i < sources.size() && states[i].load(std::memory_order_acquire) != Waiting)
            i = next.fetch_add(1);
        if (i >= sources.size() || dropped.load(std::memory_order_relaxed))
            return false;
        states[i].store(Taken, std::memory_order_relaxed);
        pieces[i] = coverPieceOf(sources[i]);
        ThreadHandOver::give(&states[i]);
        {
            const std::lock_guard lock(mutex);
            states[i].store(Made, std::memory_order_release);
        }
        made.notify_all();
        return true;
    }

    // The cover piece of source i, once made (by whichever thread).
    QString take(std::size_t i)
    {
        while (states[i].load(std::memory_order_acquire) != Made) {
            if (makeNext())
                continue;
            std::unique_lock lock(mutex);
            made.wait(lock, [&] { return states[i].load(std::memory_order_acquire) == Made; });
        }
        ThreadHandOver::take(&states[i]);
        return std::move(pieces[i]);
    }

    const std::vector<CoverSource> sources;
    std::vector<QString> pieces;
    const std::unique_ptr<std::atomic<int>[]> states;
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> dropped = false;
    // The standard library's lock and condition, whose waits the thread
    // sanitizer sees (a QWaitCondition unlocks its QMutex out of its sight).
    std::mutex mutex;
    std::condition_variable made;
    QSemaphore tasksDone;
};

void AppBookMetadataHTMLExporter::p_prepare(const QList<AppBookRef>& books)
{
    pp_endCovers();
    AppBookMetadataExporter::p_prepare(books);
    // On this thread: what needs the library. On the pool: the pictures.
    std::vector<CoverSource> sources;
    sources.reserve(std::size_t(books.size()));
    for (const AppBookRef& book : books)
        sources.push_back(coverSourceOf(book));
    mCovers = std::make_shared<CoverRun>(std::move(sources));
    mNextCover = 0;
    // The covers are drawn on the application's pool: Qt splits a large
    // image's conversions and scaling over that pool unless the caller is
    // one of its threads, and drawing from threads of another pool would
    // have each cover wait for those pieces. A core is left to this thread,
    // which writes the forms and makes covers itself when it would wait (a
    // task for every core as well held the interface thread longer).
    QThreadPool* pool = QThreadPool::globalInstance();
    mCoverTasks = std::max(1, std::min(pool->maxThreadCount(), QThread::idealThreadCount()) - 1);
    for (int task = 0; task < mCoverTasks; ++task) {
        pool->start(ThreadHandOver::task([covers = mCovers] {
            while (covers->makeNext()) {
            }
            ThreadHandOver::give(&covers->tasksDone);
            covers->tasksDone.release();
        }));
    }
}

void AppBookMetadataHTMLExporter::pp_endCovers()
{
    if (!mCovers)
        return;
    // No task is left drawing for a run that is over (or dropped half-way).
    mCovers->dropped = true;
    mCovers->tasksDone.acquire(mCoverTasks);
    ThreadHandOver::take(&mCovers->tasksDone);
    mCovers.reset();
}

void AppBookMetadataHTMLExporter::p_writeOpening(Sink& out, const AppBookRef& first)
{
    int insertAt = 0;
    QStringList lines = BookCoreHTMLReports::htmlCreateSkeleton(pageTitle(first), QString(kSectionName), insertAt);
    // The page names its generator after the charset line (the report frame does not).
    lines.insert(4, QStringLiteral("<meta name=\"generator\" content=\"")
                        + htmlEscaped(AppModelEnvironment::shared()->bundleName()) + QStringLiteral("\" />"));
    ++insertAt;
    mPosition = 0;
    mTexts.clear();                                  // looked up again for every page
    out.append(lines.mid(0, insertAt).join(QString()));
    mClosing = lines.mid(insertAt).join(QString());
}

bool AppBookMetadataHTMLExporter::p_writeBook(Sink& out, const AppBookRef& book)
{
    const std::size_t index = mNextCover++;
    if (!p_readable(book))
        return false;
    const QString cover = mCovers && index < mCovers->sources.size() ? mCovers->take(index) : QString();
    out.append(bookForm(book, cover.isEmpty() ? coverPiece(book) : cover, ++mPosition));
    return true;
}

void AppBookMetadataHTMLExporter::p_writeClosing(Sink& out)
{
    out.append(mClosing);
    pp_endCovers();
}

} // namespace MetadataExporterLib
