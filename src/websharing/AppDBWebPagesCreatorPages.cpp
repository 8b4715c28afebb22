// AppDBWebPagesCreator: the list pages of a genre and the entry of a book.
#include "websharing/AppDBWebPagesCreator.h"

#include "core/HtmlEscape.h"
#include "core/ThreadHandOver.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/ZNTTextData.h"
#include "database/records/DBResource.h"
#include "database/records/DBResourceFormat.h"
#include "library/AppDatabase.h"
#include "library/BookTitleOrder.h"
#include "model/book/AppFileNames.h"
#include "model/book/AppModelEnvironment.h"
#include "base/AppLocalizedLists.h"
#include "reports/BookCoreHTMLBlocks.h"
#include "websharing/AppWebServerSession.h"
#include "core/gui/PictureDecoding.h"

#include <QBuffer>
#include <QDir>
#include <QScopeGuard>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <QTemporaryFile>
#include <filesystem>
#include <QUrl>

namespace {

// A localised text, escaped for the page.
QString escapedText(const char* key)
{
    return htmlTextEscaped(environmentText(key));
}

QString pageName(int page)
{
    return QStringLiteral("page_") + QString::number(page) + QStringLiteral(".html");
}

// A cover as the pages show it: 68 x 90, on white (JPEG keeps no transparency).
QByteArray coverJPEG(const QImage& cover)
{
    QImage flat(68, 90, QImage::Format_RGB32);
    flat.fill(Qt::white);
    if (!cover.isNull()) {
        QPainter painter(&flat);
        painter.drawImage(0, 0, ZNTCoreLib::zntPictureScaled(cover, 68, 90));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    flat.save(&buffer, "JPG");
    return bytes;
}

} // namespace

struct AppDBWebPagesCreator::CoverBatch {
    struct Cover {
        QByteArray own;                // the record's own picture
        QByteArray stored;             // the library's picture, when the record has none
        QString file;
        bool written = false;
    };
    QList<AppBookRef> books;
    QList<Cover> covers;               // one a book; its size fixed once the threads start
    QSemaphore done;                   // a release for each cover started
    int started = 0;
};

void AppDBWebPagesCreator::p_writeDefaultCover()
{
    p_writeFile(QDir(mWebFolder.path()).filePath(kDefaultCoverName), coverJPEG(AppBook::bookCoverDefault(nullptr)));
}

bool AppDBWebPagesCreator::p_writeFile(const QString& path, const QByteArray& bytes)
{
    // Whole or not at all: a visitor never reads half a page. Written beside
    // its place and renamed over it; not synced to the disk, since the
    // folder is made again from the library whenever sharing starts.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(true);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    // An ordinary file's permissions, not a temporary file's private ones.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    file.close();
    std::error_code failure;
    std::filesystem::rename(QFile::encodeName(file.fileName()).toStdString(), QFile::encodeName(path).toStdString(),
                            failure);
    if (failure)
        return false;
    file.setAutoRemove(false);                       // the name is the page's now
    p_fileChanged(path);
    return true;
}

AppDBWebPagesCreator::Build::~Build()
{
    // Covers still on their threads when the build goes are waited for:
    // they write with the worker's state.
    if (covers)
        covers->done.acquire(std::exchange(covers->started, 0));
}

AppDBWebPagesCreator::FirstPage AppDBWebPagesCreator::p_builtAnswer(const std::optional<QString>& genre) const
{
    FirstPage answer;
    answer.genre = genre;
    answer.snapshot = mSnapshot;
    const QString key = p_key(genre);
    const int pages = mBuilt.value(key, 0);
    answer.status = pages > 0 ? FirstPage::Status::Ready : FirstPage::Status::NoPages;
    if (pages > 0)
        answer.page = QString::fromLatin1(QUrl::toPercentEncoding(mFolders.value(key))) + QStringLiteral("/page_1.html");
    return answer;
}

std::unique_ptr<AppDBWebPagesCreator::Build> AppDBWebPagesCreator::p_beginBuild(const std::optional<QString>& genre)
{
    auto build = std::make_unique<Build>();
    build->genre = genre;
    build->key = p_key(genre);
    build->folderName = p_folderFor(genre);
    build->firstPage = QString::fromLatin1(QUrl::toPercentEncoding(build->folderName)) + QStringLiteral("/page_1.html");
    build->title = genre ? *genre : QString(kUncataloguedLabel);
    build->folder = AppFileNames::confinedChild(mWebFolder, build->folderName);
    if (build->folder.isNull() || (!build->folder.exists() && !QDir().mkdir(build->folder.path()))) {
        mBuilt.insert(build->key, 0);
        return nullptr;
    }
    // The order of the genre as ids, then one page of full books (with
    // covers) at a time.
    build->ids = genre ? BookTitleOrder::ofGenre(*mDB, *genre) : BookTitleOrder::withoutGenre(*mDB);
    build->pageCount = int((build->ids.size() + mBooksPerPage - 1) / mBooksPerPage);
    {
        const std::lock_guard lock(mMutex);
        mBuilding.insert(build->folderName, Writing{build->pageCount, 0});
        mBuildingCount.store(int(mBuilding.size()), std::memory_order_release);
    }
    if (build->pageCount > 0) {
        build->books = p_booksOfPage(*build, 1);
        build->covers = p_startCovers(build->books, build->folder);
    }
    return build;
}

QList<AppBookRef> AppDBWebPagesCreator::p_booksOfPage(const Build& build, int page)
{
    const QList<qint64> pageIDs = build.ids.mid(qsizetype(page - 1) * mBooksPerPage, mBooksPerPage);
    QHash<qint64, AppBookRef> byID;
    for (const AppBookRef& book : mDB->bookByIDs(pageIDs))
        byID.insert(book->resource()->id(), book);
    QList<AppBookRef> books;
    for (qint64 id : pageIDs) {
        if (const AppBookRef book = byID.value(id); book && book->book() && book->resource())
            books.append(book);
    }
    return books;
}

bool AppDBWebPagesCreator::p_stepBuild(Build& build)
{
    if (mStop || build.page > build.pageCount)
        return true;
    const int page = build.page;
    // While the covers of one page are made on their threads, the worker
    // reads the next page's books and pictures.
    QList<AppBookRef> nextBooks;
    std::shared_ptr<CoverBatch> nextCovers;
    if (page < build.pageCount) {
        nextBooks = p_booksOfPage(build, page + 1);
        nextCovers = p_startCovers(nextBooks, build.folder);
    }
    const QList<bool> covered = p_finishCovers(*build.covers);
    QString entries;
    for (qsizetype i = 0; i < build.books.size() && !mStop; ++i)
        entries += m_createBookForm(*build.books.at(i), covered.at(i));
    build.books = std::move(nextBooks);
    build.covers = std::move(nextCovers);
    build.page += 1;
    if (mStop)
        return true;
    if (mBeforePage)
        mBeforePage(build.folderName, page);
    if (m_createCategoryPage(entries, build.title, page, build.pageCount, build.folder))
        ++build.written;
    p_pageWritten(build.folderName, page);
    if (page == 1 && build.written > 0) {
        // The answer the whole genre will give: requests from now on need
        // not wait for the rest of a large genre.
        {
            const std::lock_guard lock(mMutex);
            mPublicBuilt.insert(build.key, build.firstPage);
        }
        FirstPage first;
        first.status = FirstPage::Status::Ready;
        first.genre = build.genre;
        first.page = build.firstPage;
        first.snapshot = mSnapshot;
        p_prepared(first);
        p_answerBuild(build, first);
    }
    return build.page > build.pageCount;
}

void AppDBWebPagesCreator::p_answerBuild(Build& build, const FirstPage& answer)
{
    for (const TicketRef& ticket : std::exchange(build.tickets, {}))
        p_answer(ticket, answer);
}

void AppDBWebPagesCreator::p_endBuild(Build& build)
{
    {
        const std::lock_guard lock(mMutex);
        mBuilding.remove(build.folderName);
        mBuildingCount.store(int(mBuilding.size()), std::memory_order_release);
    }
    p_pageWritten(build.folderName, kFolderEnded);   // those who wait for a file of it look once more
    if (mStop) {
        FirstPage stopped;
        p_answerBuild(build, stopped);
        return;
    }
    // Pages of an earlier build beyond the new count go.
    const QDir folder(build.folder.path());
    for (int page = build.pageCount + 1; QFile::exists(folder.filePath(pageName(page))); ++page) {
        const QString path = folder.filePath(pageName(page));
        QFile::remove(path);
        p_fileChanged(path);
    }
    mBuilt.insert(build.key, build.written > 0 ? build.pageCount : 0);
    {
        const std::lock_guard lock(mMutex);
        mPublicBuilt.insert(build.key, build.written > 0 ? build.firstPage : QString());
    }
    p_answerBuild(build, p_builtAnswer(build.genre));
}

bool AppDBWebPagesCreator::m_createCategoryPage(const QString& entries, const QString& title, int page, int pageCount,
                                                const FolderItem& folder)
{
    QString text = AppWebServerSession::beginHTMLPage(title, 1);
    text += QStringLiteral("<body><div class='booklistcontent' id='booklistcontent'><div class='navbar' id='navbar'>");
    if (page > 1)
        text += QStringLiteral("<prevlink><a href='") + pageName(page - 1)
              + QStringLiteral("'><img src='../prev.png'/></a></prevlink>");
    text += QStringLiteral("<desc>") + htmlTextEscaped(title) + QStringLiteral(" - Page ") + QString::number(page)
          + QLatin1Char('/') + QString::number(pageCount) + QStringLiteral("</desc>");
    if (page < pageCount)
        text += QStringLiteral("<nextlink><a href='") + pageName(page + 1)
              + QStringLiteral("'><img src='../next.png'/></a></nextlink>");
    text += QStringLiteral("</div>") + entries + QStringLiteral("</div></body></html>");
    if (!p_writeFile(QDir(folder.path()).filePath(pageName(page)), text.toUtf8()))
        return false;
    ++mPagesWritten;
    return true;
}

std::shared_ptr<AppDBWebPagesCreator::CoverBatch> AppDBWebPagesCreator::p_startCovers(const QList<AppBookRef>& books,
                                                                                        const FolderItem& folder)
{
    // The pictures are read here (the connection is the worker's), then
    // decoded, scaled, encoded and written on the cover threads, a book each.
    auto batch = std::make_shared<CoverBatch>();
    batch->books = books;
    batch->covers.resize(books.size());
    QList<CoverBatch::Cover>& covers = batch->covers;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const ZNTEBookLib::ZNTEBookRef record = books.at(i)->book();
        const DBResourceRef row = books.at(i)->resource();
        if (const auto bytes = record->cover())
            covers[i].own = *bytes;
        if (covers[i].own.isEmpty() && row->pictureID() > 0)
            covers[i].stored = mDB->pictureBytesByID(row->pictureID());
        covers[i].file = QDir(folder.path()).filePath(QString::number(row->id()) + QStringLiteral(".jpg"));
    }
    if (!mCoverThreads) {
        mCoverThreads = std::make_unique<QThreadPool>();
        mCoverThreads->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
    }
    // Counted rather than waitForDone(), which would end the threads.
    for (CoverBatch::Cover& cover : covers) {
        if (cover.own.isEmpty() && cover.stored.isEmpty())
            continue;
        ++batch->started;
        mCoverThreads->start(ThreadHandOver::task([this, &cover, batch] {
            const auto finished = qScopeGuard([&batch] {
                ThreadHandOver::give(batch.get());   // the cover, to p_finishCovers
                batch->done.release();
            });
            QImage image = ZNTCoreLib::zntPictureFromBytes(cover.own);
            if (image.isNull())
                image = ZNTCoreLib::zntPictureFromBytes(cover.stored);
            if (image.isNull())
                return;
            cover.written = true;      // named by the page even when the file fails
            p_writeFile(cover.file, coverJPEG(image));
        }));
    }
    return batch;
}

QList<bool> AppDBWebPagesCreator::p_finishCovers(CoverBatch& batch)
{
    batch.done.acquire(std::exchange(batch.started, 0));
    ThreadHandOver::take(&batch);
    const QList<AppBookRef>& books = batch.books;
    QList<CoverBatch::Cover>& covers = batch.covers;
    QList<bool> written;
    for (qsizetype i = 0; i < books.size(); ++i) {
        // A record's own picture that does not decode gives way to the
        // library's picture (read here, after the others).
        const DBResourceRef row = books.at(i)->resource();
        if (!covers.at(i).written && !covers.at(i).own.isEmpty() && row->pictureID() > 0) {
            const QImage image = mDB->imageByID(row->pictureID());
            if (!image.isNull()) {
                covers[i].written = true;
                p_writeFile(covers.at(i).file, coverJPEG(image));
            }
        }
        written.append(covers.at(i).written);
    }
    return written;
}

QString AppDBWebPagesCreator::m_createBookForm(AppBook& book, bool covered)
{
    const ZNTEBookLib::ZNTEBookRef record = book.book();
    const DBResourceRef row = book.resource();
    if (!record || !row)
        return QString();
    const qint64 id = row->id();
    QString text = QStringLiteral("<div class='bookform' id='bookform'>");

    // The cover (written by p_writeCovers), named by the book, so two books
    // never share one; books without a picture of their own share the
    // plain default cover.
    const QString coverName =
        covered ? QString(QString::number(id) + QStringLiteral(".jpg")) : QString(QStringLiteral("../") + kDefaultCoverName);
    text += QStringLiteral("<img src='") + coverName + QStringLiteral("' alt='No cover available'/>");

    text += BookCoreHTMLBlocks::htmlLinkFromBook(0, record->title());
    QStringList authors;
    for (const QString& author : record->authors())
        authors.append(htmlTextEscaped(author));
    const auto date = record->pubblicationDate();
    text += QStringLiteral("<p><strong>") + escapedText("Author(s)") + QStringLiteral("</strong>: ")
          + authors.join(QStringLiteral(", ")) + QStringLiteral("<br/><strong>") + escapedText("Publisher")
          + QStringLiteral("</strong>: ") + htmlTextEscaped(record->publisher()) + QStringLiteral("<br/><strong>")
          + escapedText("Published") + QStringLiteral("</strong>: ") + (date ? QString::number(date->year()) : QString())
          + QStringLiteral("<br/>");

    // Formats first, then localised copies: a format's place is its number in the links.
    const AppBook::FormatList formats = book.availableFormats();
    const AppBook::FormatList& copies = book.availableLocalizations();
    QHash<const DBResourceFormat*, int> places;
    for (int i = 0; i < formats.size(); ++i)
        places.insert(formats.at(i).get(), i);
    for (int i = 0; i < copies.size(); ++i)
        places.insert(copies.at(i).get(), int(formats.size()) + i);
    const auto link = [&](const DBResourceFormatRef& format) {
        return m_createFormatLink(id, places.value(format.get(), -1), format);
    };
    text += BookCoreHTMLBlocks::bookLanguageHTMLBlock(std::shared_ptr<AppBook>(std::shared_ptr<AppBook>(), &book),
                                                      false, link)
                .join(QLatin1Char(' '));
    // The same few blocks over and over (each draws and encodes its stars).
    const qint64 stars = qint64(record->rating());
    auto rating = mRatingBlocks.constFind(stars);
    if (rating == mRatingBlocks.constEnd())
        rating = mRatingBlocks.insert(stars, BookCoreHTMLBlocks::ratingHTMLBlock(stars, 0));
    text += *rating;
    text += QStringLiteral("</p>");

    // A description is markup from outside (a book's file, a web service):
    // shown as markup, with only what can neither load nor run. It may hold
    // paragraphs and lists, so its box is a div.
    const ZNTTextData synopsis(record->synopsis());
    if (synopsis.toPlainText().size() > 1)
        text += QStringLiteral("<p><strong>") + escapedText("Synopsis")
              + QStringLiteral("</strong></p><div class='synopsis' id='synopsis'>")
              + htmlSanitized(synopsis.isRTF() ? synopsis.toHTML() : synopsis.text()) + QStringLiteral("</div>");

    QStringList links;
    for (const DBResourceFormatRef& format : formats) {
        const QString one = link(format);
        if (!one.isEmpty())
            links.append(one);
    }
    text += links.join(QStringLiteral(", "));
    text += QStringLiteral("</div>");
    ++mBooksWritten;
    return text;
}

QString AppDBWebPagesCreator::m_createFormatLink(qint64 bookID, int place, const DBResourceFormatRef& format)
{
    if (!format || place < 0)
        return QString();
    const QString label = format->isLocalized()
        ? AppModelEnvironment::shared()->localizedLists().longLanguageName(format->localizedLanguage())
        : format->format().toUpper();
    const FolderItem file = AppBook::fileForFormat(format, mLibraryFolder);
    if (!file.isNull() && file.exists() && !file.isFolder()) {
        const PublishedFile published{file.path(), QFileInfo(file.path()).fileName()};
        {
            const std::lock_guard lock(mPublishedMutex);
            mPublished.insert(qMakePair(bookID, place), published);
        }
        const QString href = QStringLiteral("/book/") + QString::number(bookID) + QLatin1Char('/')
                           + QString::number(place) + QLatin1Char('/')
                           + QString::fromLatin1(QUrl::toPercentEncoding(published.name));
        return QStringLiteral("<a href=\"") + htmlEscaped(href) + QStringLiteral("\">") + htmlTextEscaped(label)
             + QStringLiteral("</a>");
    }
    {
        const std::lock_guard lock(mPublishedMutex);
        mPublished.remove(qMakePair(bookID, place));
    }
    if (format->format() == QLatin1String("???"))
        return QString();
    return QStringLiteral("<strong>") + htmlTextEscaped(label) + QStringLiteral("</strong>");
}
