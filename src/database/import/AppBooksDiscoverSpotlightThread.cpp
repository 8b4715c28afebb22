// AppBooksDiscoverSpotlightThread: books from the file search (see the header).
#include "database/import/AppBooksDiscoverSpotlightThread.h"

#include "database/import/AppImportStaging.h"

#include "core/Pair.h"
#include "core/Variant.h"
#include "core/ZNTException.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFPage.h"

#include <QFileInfo>

#include <cmath>

namespace {

// canonicalFilePath() resolves links but is empty for a path that does not exist, so the absolute
// path stands in. Forbidden folders and file folders both pass through here, which lets a folder
// reached through a link match its real path.
QString canonicalFolder(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

bool isText(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString;
}

// Judged by the stored type, not by whether it converts: the text "4" is no number here, and
// neither is a bool.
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

// No value means "not a list of texts", which differs from an empty list. One element of another
// type rejects the whole list: {"a", 3} gives no value, not {"a"}.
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
    : ZNTGUIThread(parent), mmMDQuery(std::make_unique<ZNTSpotlightLib::ZNTMDQuery>())
{
    // onRun() asks for the count straight after run(), so the query has to be finished when run()
    // returns.
    mmMDQuery->setSynchronous(true);
}

AppBooksDiscoverSpotlightThread::~AppBooksDiscoverSpotlightThread()
{
    // The run uses the query and the forbidden paths, so it has to end before these members are
    // destroyed.
    kill();
    wait();
}

void AppBooksDiscoverSpotlightThread::setForbiddenPaths(const QList<FolderItem>& items)
{
    if (isRunning())
        return;
    // The new list replaces the former one; null items and items that are no folder are left out.
    mForbiddenPaths.clear();
    for (const FolderItem& item : items)
        if (!item.isNull() && item.isFolder())
            mForbiddenPaths.append(canonicalFolder(item.path()));
}

// Gives the canonical paths, which can differ from the ones set when those went through a link.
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
    // The file's folder is compared, not the file itself, so a link inside an allowed folder is
    // judged by where the link lies.
    const QString folder = canonicalFolder(file.parent().path());
    // With "/a/b" forbidden, "/a/b/c" has "/" at position 4 and is refused, while "/a/bc" has "c"
    // there and is allowed. Equality is tested first, so a folder that reaches at() is longer than
    // the prefix and the position exists. A forbidden "/" already ends in a slash and refuses
    // every folder.
    for (const QString& forbidden : mForbiddenPaths) {
        // Whole components: equal, or below it (the next character is "/").
        // Paths compare exactly: these file systems tell letter case apart.
        if (folder == forbidden
            || (folder.startsWith(forbidden)
                && (forbidden.endsWith(u'/') || folder.at(forbidden.size()) == u'/')))
            return false;
    }
    return true;
}

// For a PDF the page count decides: none fails and two or more pass. A single page passes only
// when it holds text other than white space, so a one-page scan without text is refused.
bool AppBooksDiscoverSpotlightThread::pp_checkEBook(const FolderItem& file)
{
    if (!AppBook::isPDFBook(file))
        return AppBook::isEBook(file);
    const ZNTPDFLib::ZNTPDFDocument document(file);
    if (!document.isValid())
        return false;
    const quint32 pages = document.pageCount();
    if (pages != 1)
        return pages > 1;
    // Page numbers start at 1.
    const auto page = document.page(1);
    return page && !page->text().trimmed().isEmpty();
}

// An invalid variant means "no book" whatever the reason, so onRun() needs only one test. Other
// exception types than the one caught pass through to the caller.
QVariant AppBooksDiscoverSpotlightThread::itemCheck(qint64 index) const
{
    if (index < 0 || index >= mmMDQuery->count())
        return {};
    try {
        const auto result = mmMDQuery->item(index);
        return result ? pp_itemCheck(*result) : QVariant();
    } catch (const ZNTCoreLib::ZNTException&) {
        return {};                                   // a result out of range
    }
}

QVariant AppBooksDiscoverSpotlightThread::pp_itemCheck(const ZNTSpotlightLib::ZNTMDItem& result) const
{
    const FolderItem file = result.file();
    // The order matters: a file in a forbidden folder is turned away before the book tests look at
    // it.
    if (file.isNull() || !p_isPathAllowed(file) || !(AppBook::isComicBook(file) || AppBook::isEBook(file)))
        return {};
    const AppBookRef book = AppBook::bookForFile(file, false);
    if (!book)
        return {};
    // A book without a record skips the search's values and goes straight to the validity test.
    if (const ZNTEBookLib::ZNTEBookRef record = book->book()) {
        for (const QString& name : result.keys()) {
            const QVariant value = result.value(name);
            // A known name with a value of the wrong type falls through to the list branch,
            // matches no name there and is ignored.
            if (sameName(name, "kMDItemTitle") && isText(value)) {
                record->setTitle(value.toString());
            } else if (sameName(name, "kMDItemDisplayName") && isText(value)) {
                // The display name only fills an empty title, while kMDItemTitle always
                // overwrites. A real title therefore wins in whichever order the keys come.
                if (record->title().isEmpty())
                    record->setTitle(value.toString());
            } else if (sameName(name, "kMDItemStarRating") && isNumber(value)) {
                record->setRating(value.toDouble());
            } else if (sameName(name, "kMDItemNumberOfPages") && isNumber(value)) {
                // The fraction is cut off, not rounded: 12.9 gives 12 pages.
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
                // An empty list still counts as a value here and clears the keywords or authors;
                // for languages it is skipped, since first() needs an element. The record takes
                // one language, so the first is used, while publishers and audiences are joined:
                // "A" and "B" become "A;B".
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
    // Validity is asked after the search's values have been written into the record, so the test
    // sees the completed book.
    return book->isValid() ? objectVariant(book) : QVariant();
}

void AppBooksDiscoverSpotlightThread::onRun()
{
    if (runHandler) {                                // an owner that runs the query by itself
        runHandler();
        return;
    }
    mmMDQuery->run();
    const qint64 count = mmMDQuery->count();
    // An empty result ends the run without any message, not even a count of 0.
    if (count <= 0)
        return;
    // Counts the raw results before any is checked, so it is an upper figure: 10 results of which
    // 7 give books send a count of 10 and then 7 found items.
    updateUI({Pair(QString(kItemFoundCount), count)});
    for (qint64 index = 0; index < mmMDQuery->count(); ++index) {
        // A stop is looked for once per result, before the next file is opened.
        checkStop();
        // Results that give no book are not reported: the owner would drop them.
        const QVariant book = itemCheck(index);
        if (book.isValid())
            updateUI({Pair(QString(kItemFound), book)});
    }
}

void AppBooksDiscoverSpotlightThread::setExcludedFolders(const QStringList& folders)
{
    if (isRunning())
        return;
    // Replaces the whole list, so an empty argument clears it. During a run the call changes
    // nothing.
    mExcludedFolders.clear();
    for (const QString& folder : folders)
        if (!folder.isEmpty())
            mExcludedFolders.append(AppImportStaging::canonicalPath(folder));
}
