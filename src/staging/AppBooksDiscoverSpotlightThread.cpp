// AppBooksDiscoverSpotlightThread: books from the file search (see the header).
#include "staging/AppBooksDiscoverSpotlightThread.h"

#include "model/book/AppBookKinds.h"
#include "staging/AppImportScreening.h"
#include "staging/AppImportStaging.h"

#include "core/Variant.h"
#include "core/ZNTException.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFPage.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

namespace {

// The folder a file lies in, links resolved (the file's own link too).
QString canonicalParent(const FolderItem& file)
{
    // canonicalFilePath is empty for a missing file or a dangling link; the folder as the search
    // gave it is then resolved instead. For a link /home/u/a.epub to /srv/x/a.epub the answer is
    // /srv/x, so the real place of the bytes is what gets compared.
    const QString canonical = QFileInfo(file.path()).canonicalFilePath();
    if (!canonical.isEmpty())
        return QFileInfo(canonical).path();
    return AppImportStaging::canonicalPath(file.parent().path());
}

// What no search result may come from, whoever runs the search: the user's
// cache and trash.
QStringList systemExcludedFolders()
{
    // A location Qt cannot name comes back empty and must be passed over before anything is
    // appended to it: an empty data folder would otherwise turn into "/Trash" at the root.
    QStringList folders;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!cache.isEmpty())
        folders.append(AppImportStaging::canonicalPath(cache));
    if (!data.isEmpty())
        folders.append(AppImportStaging::canonicalPath(data + QStringLiteral("/Trash")));
    return folders;
}

// Tests the stored type itself, since a QVariant holding a number would also convert to a string
// and a rating could end up as a title.
bool isText(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString;
}

// Bool is left out on purpose of the switch: true would convert to 1.0 and be taken for a rating
// or a page count.
bool isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// All or nothing: one element that is no string makes the whole list none. An empty list is still
// a list, so callers that take the first element must test for that themselves.
std::optional<QStringList> textsOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList();
    if (value.metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList texts;
    for (const QVariant& element : value.toList()) {
        if (!isText(element))
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

AppBooksDiscoverSpotlightThread::AppBooksDiscoverSpotlightThread(QObject* parent)
    : ZNTTypedGUIThread(parent), mmMDQuery(std::make_unique<ZNTSpotlightLib::ZNTMDQuery>())
{
    // onRun counts the results straight after run(), so run() must not return before the search is
    // through.
    mmMDQuery->setSynchronous(true);
}

AppBooksDiscoverSpotlightThread::~AppBooksDiscoverSpotlightThread()
{
    // The worker runs this class's onRun and uses mmMDQuery and the folder lists, so it has to be
    // finished here, before the members are destroyed.
    kill();
    wait();
}

void AppBooksDiscoverSpotlightThread::setForbiddenPaths(const QList<FolderItem>& items)
{
    // A call during a run is dropped without notice: the worker reads this list without a lock.
    // Otherwise the new list replaces the old one, it does not add to it.
    if (isRunning())
        return;
    mForbiddenPaths.clear();
    for (const FolderItem& item : items)
        if (!item.isNull() && item.isFolder())
            mForbiddenPaths.append(AppImportStaging::canonicalPath(item.path()));
}

// Gives back the canonical paths that were kept, so a folder set through a link returns as the
// folder the link leads to.
QList<FolderItem> AppBooksDiscoverSpotlightThread::forbiddenPaths() const
{
    QList<FolderItem> items;
    for (const QString& path : mForbiddenPaths)
        if (!path.isEmpty())
            items.append(FolderItem(path));
    return items;
}

bool AppBooksDiscoverSpotlightThread::p_isPathAllowed(const FolderItem& file) const
{
    if (file.isNull())
        return false;
    // Whole components, exactly: these file systems tell letter case apart.
    const QString folder = canonicalParent(file);
    // Both lists must hold canonical paths by now, because the folder compared with them is
    // canonical; onRun sees to that for the excluded ones.
    for (const QStringList* list : {&mForbiddenPaths, &mExcludedFolders})
        for (const QString& forbidden : *list)
            if (AppImportStaging::isBelow(folder, forbidden))
                return false;
    for (const QString& forbidden : systemExcludedFolders())
        if (AppImportStaging::isBelow(folder, forbidden))
            return false;
    return true;
}

bool AppBooksDiscoverSpotlightThread::pp_checkEBook(const FolderItem& file)
{
    // Only a PDF is opened. No pages gives false, two or more give true without loading a page,
    // and exactly one page counts only if its text is more than white space.
    if (!AppBookKinds::isPDFBook(file))
        return AppBookKinds::isEBook(file);
    const ZNTPDFLib::ZNTPDFDocument document(file);
    if (!document.isValid())
        return false;
    const quint32 pages = document.pageCount();
    if (pages != 1)
        return pages > 1;
    const auto page = document.page(1);
    return page && !page->text().trimmed().isEmpty();
}

AppBooksFinder::Checked AppBooksDiscoverSpotlightThread::itemCheck(qint64 index) const
{
    // The range is tested first and the query's exception is caught as well, so a result that
    // cannot be had becomes none and the loop in onRun goes on to the next one.
    if (index < 0 || index >= mmMDQuery->count())
        return std::nullopt;
    try {
        const auto result = mmMDQuery->item(index);
        return result ? pp_itemCheck(*result) : std::nullopt;
    } catch (const ZNTCoreLib::ZNTException&) {
        return std::nullopt;                         // a result out of range
    }
}

AppBooksFinder::Checked AppBooksDiscoverSpotlightThread::pp_itemCheck(const ZNTSpotlightLib::ZNTMDItem& result) const
{
    const FolderItem file = result.file();
    // Place and kind are settled before the file is screened: a damaged file in a forbidden
    // folder, or one that is no book, gives none and not a rejection.
    if (file.isNull() || !p_isPathAllowed(file) || !(AppBookKinds::isComicBook(file) || AppBookKinds::isEBook(file)))
        return std::nullopt;
    if (const auto problem = AppImportScreening::fileProblem(file))
        return AppBooksFinder::ItemRejected{{file.path(), *problem}};
    const AppBookRef book = AppBookKinds::bookForFile(file, false);
    if (!book)
        return std::nullopt;
    // Without a record the attributes are passed over, but the book still goes on to itemForBook
    // below.
    if (const ZNTEBookLib::ZNTEBookRef record = book->book()) {
        // The order of the keys must not decide the title: a display name fills an empty title
        // only, while kMDItemTitle overwrites what is there. Text content gives way to the
        // description in the same manner.
        for (const QString& name : result.keys()) {
            const QVariant value = result.value(name);
            if (sameName(name, "kMDItemTitle") && isText(value)) {
                record->setTitle(value.toString());
            } else if (sameName(name, "kMDItemDisplayName") && isText(value)) {
                if (record->title().isEmpty())
                    record->setTitle(value.toString());
            } else if (sameName(name, "kMDItemStarRating") && isNumber(value)) {
                record->setRating(value.toDouble());
            } else if (sameName(name, "kMDItemNumberOfPages") && isNumber(value)) {
                // A fraction is cut off, not rounded: 12.9 pages become 12.
                record->setNumberOfPages(qint64(std::trunc(value.toDouble())));
            } else if (sameName(name, "kMDItemKind") && isText(value)) {
                record->setType(value.toString());
            } else if (sameName(name, "kMDItemSubject") && isText(value)) {
                record->setCategory(value.toString());
            } else if (sameName(name, "kMDItemDescription") && isText(value)) {
                record->setSynopsis(value.toString());
            } else if (sameName(name, "kMDItemTextContent") && isText(value)) {
                if (record->synopsis().isEmpty())
                    record->setSynopsis(value.toString());
            } else if (const auto texts = textsOf(value)) {
                // A value reaches this branch after failing the tests above, so a title that came
                // as a list lands here too, matches none of these names and changes nothing.
                // Languages need the test for an empty list because first() requires an element.
                if (sameName(name, "kMDItemKeywords"))
                    record->setKeywords(*texts);
                else if (sameName(name, "kMDItemAuthors"))
                    record->setAuthors(*texts);
                else if (sameName(name, "kMDItemLanguages") && !texts->isEmpty())
                    record->setLanguage(texts->first());
                else if (sameName(name, "kMDItemPublishers"))
                    record->setPublisher(texts->join(u';'));
                else if (sameName(name, "kMDItemAudiences"))
                    record->setAudience(texts->join(u';'));
            }
        }
    }
    // A book that is not valid makes no item.
    if (DBResourceForImportRef item = AppImportStaging::itemForBook(book))
        return AppBooksFinder::ItemFound{std::move(item)};
    return std::nullopt;
}

void AppBooksDiscoverSpotlightThread::onRun()
{
    // Done before the handler is called, so that an owner's own loop and the loop below both check
    // results against canonical folders.
    mExcludedFolders = AppImportStaging::canonicalPaths(mExcludedFolders);
    if (runHandler) {                                // an owner that runs the query by itself
        runHandler();
        return;
    }
    mmMDQuery->run();
    const qint64 count = mmMDQuery->count();
    if (count <= 0)
        return;
    updateUI(AppBooksFinder::ItemFoundCount{count});
    // The count is asked for again on each pass, so the loop keeps to the results the query holds
    // at that moment, not to the number reported above.
    for (qint64 index = 0; index < mmMDQuery->count(); ++index) {
        // The loop's stopping point lies between results: a check that has begun is finished
        // first.
        checkStop();
        // Results that are no books are not reported: the owner would drop
        // them; book files that give none are, with their reason.
        if (AppBooksFinder::Checked report = itemCheck(index))
            updateUI(std::move(*report));
    }
}

void AppBooksDiscoverSpotlightThread::setExcludedFolders(const QStringList& folders)
{
    // Ignored during a run, since the worker rewrites and reads this list.
    if (isRunning())
        return;
    mExcludedFolders = folders;                      // made canonical by the run, on the worker
}
