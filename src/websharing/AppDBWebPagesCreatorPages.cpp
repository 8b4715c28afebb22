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

QString localized(const char* key)
{
    return htmlTextEscaped(AppModelEnvironment::shared()->localizedString(QLatin1String(key)));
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

AppDBWebPagesCreator::FirstPage AppDBWebPagesCreator::p_buildGenre(const std::optional<QString>& genre)
{
    FirstPage answer;
    answer.genre = genre;
    answer.snapshot = mSnapshot;
    const QString key = p_key(genre);
    const QString folderName = p_folderFor(genre);
    const QString firstPage = QString::fromLatin1(QUrl::toPercentEncoding(folderName)) + QStringLiteral("/page_1.html");
    const auto built = mBuilt.constFind(key);
    if (built != mBuilt.constEnd()) {
        answer.status = *built > 0 ? FirstPage::Status::Ready : FirstPage::Status::NoPages;
        if (*built > 0)
            answer.page = firstPage;
        return answer;
    }
    const FolderItem folder = AppFileNames::confinedChild(mWebFolder, folderName);
    if (folder.isNull() || (!folder.exists() && !QDir().mkdir(folder.path()))) {
        answer.status = FirstPage::Status::NoPages;
        return answer;
    }

    // The order of the genre as ids, then one page of full books (with
    // covers) at a time.
    const QList<qint64> ids = genre ? BookTitleOrder::ofGenre(*mDB, *genre) : BookTitleOrder::withoutGenre(*mDB);
    {
        const std::lock_guard lock(mMutex);
        mBuilding = folderName;
    }
    const auto doneBuilding = qScopeGuard([this] {
        const std::lock_guard lock(mMutex);
        mBuilding.clear();
        mAnswered.notify_all();
    });
    const int perPage = mBooksPerPage;
    const int pageCount = int((ids.size() + perPage - 1) / perPage);
    const QString title = genre ? *genre : QString(kUncataloguedLabel);
    int written = 0;
    // A page's books, as the library has them.
    const auto booksOfPage = [&](int page) {
        const QList<qint64> pageIDs = ids.mid((page - 1) * perPage, perPage);
        QHash<qint64, AppBookRef> byID;
        for (const AppBookRef& book : mDB->bookByIDs(pageIDs))
            byID.insert(book->resource()->id(), book);
        QList<AppBookRef> books;
        for (qint64 id : pageIDs) {
            if (const AppBookRef book = byID.value(id); book && book->book() && book->resource())
                books.append(book);
        }
        return books;
    };
    // While the covers of one page are made on their threads, the worker
    // reads the next page's books and pictures.
    QList<AppBookRef> books;
    std::shared_ptr<CoverBatch> covers;
    // Covers still on their threads when the build stops are waited for:
    // they write with this worker's state.
    const auto drain = qScopeGuard([&covers] {
        if (covers)
            covers->done.acquire(std::exchange(covers->started, 0));
    });
    if (pageCount > 0 && !mStop) {
        books = booksOfPage(1);
        covers = p_startCovers(books, folder);
    }
    for (int page = 1; page <= pageCount && !mStop; ++page) {
        QList<AppBookRef> nextBooks;
        std::shared_ptr<CoverBatch> nextCovers;
        if (page < pageCount) {
            nextBooks = booksOfPage(page + 1);
            nextCovers = p_startCovers(nextBooks, folder);
        }
        const QList<bool> covered = p_finishCovers(*covers);
        const auto moveOn = qScopeGuard([&] {
            books = std::move(nextBooks);
            covers = std::move(nextCovers);
        });
        QString entries;
        for (qsizetype i = 0; i < books.size(); ++i) {
            if (mStop)
                break;
            entries += m_createBookForm(*books.at(i), covered.at(i));
        }
        if (mStop)
            break;
        if (m_createCategoryPage(entries, title, page, pageCount, folder))
            ++written;
        if (page == 1) {
            p_answerQueued(key, firstPage);          // whoever waits for this genre has it now
            if (written > 0) {
                // The answer the whole genre will give: requests from now on
                // need not wait for the rest of a large genre.
                {
                    const std::lock_guard lock(mMutex);
                    mPublicBuilt.insert(key, firstPage);
                }
                FirstPage first;
                first.status = FirstPage::Status::Ready;
                first.genre = genre;
                first.page = firstPage;
                first.snapshot = mSnapshot;
                p_prepared(first);
            }
        }
    }
    if (mStop) {
        answer.status = FirstPage::Status::Stopped;
        return answer;
    }
    // Pages of an earlier build beyond the new count go.
    for (int page = pageCount + 1; QFile::exists(QDir(folder.path()).filePath(pageName(page))); ++page) {
        const QString path = QDir(folder.path()).filePath(pageName(page));
        QFile::remove(path);
        p_fileChanged(path);
    }
    mBuilt.insert(key, written > 0 ? pageCount : 0);
    {
        const std::lock_guard lock(mMutex);
        mPublicBuilt.insert(key, written > 0 ? firstPage : QString());
    }
    answer.status = written > 0 ? FirstPage::Status::Ready : FirstPage::Status::NoPages;
    if (written > 0)
        answer.page = firstPage;
    return answer;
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
            QImage image = QImage::fromData(cover.own);
            if (image.isNull())
                image = QImage::fromData(cover.stored);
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
    text += QStringLiteral("<p><strong>") + localized("Author(s)") + QStringLiteral("</strong>: ")
          + authors.join(QStringLiteral(", ")) + QStringLiteral("<br/><strong>") + localized("Publisher")
          + QStringLiteral("</strong>: ") + htmlTextEscaped(record->publisher()) + QStringLiteral("<br/><strong>")
          + localized("Published") + QStringLiteral("</strong>: ") + (date ? QString::number(date->year()) : QString())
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
        text += QStringLiteral("<p><strong>") + localized("Synopsis")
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
