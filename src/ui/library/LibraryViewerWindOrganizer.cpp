// The library window's side bar: its fixed rows, the organised section
// (collections, authors, publishers, genres or reading states), the filter
// field above it, the list requests its selection makes and the reports of
// the window's database task, and the book drawer's reads.
//
// Nothing here reads the library on the event-loop thread: lists, row
// pictures, the Add To Collection entries and the drawer's book are read on
// the library's readers (connections of their own), their records handed to
// the window's library before they come back, and every answer carries the
// generation it was asked for, so a newer refill or selection wins.
#include "ui/library/LibraryViewerWind.h"

#include "app/base/ZNTBundledApp.h"
#include "app/services/AppBookFiles.h"
#include "core/gui/DialogService.h"
#include "core/ErrorReport.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "library/AppLibraryReaders.h"
#include "library/BookDetail.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "ui/controls/BottomHeaderView.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/ReportView.h"

#include <QMenu>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>

namespace {

ZNTApplicationLib::ZNTBundledApp& app()
{
    return ZNTApplicationLib::ZNTBundledApp::shared();
}

QString localized(const char* key)
{
    return app().localizedString(QString::fromUtf8(key));
}

bool sameText(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The fixed and smart rows: title, picture, list key; a separator after the fourth kind.
struct FixedRow {
    const char* title;
    const char* icon;
    const char* key;
};
constexpr FixedRow kFixedRows[] = {
    {"My Library", "mylibrary", "all"},
    {"Books", "mybooks", "ebooks"},
    {"PDFs", "mypdf", "pdfs"},
    {"Texts", "mytext", "texts"},
    {"Comics", "mycomics", "comics"},
    {"Last Import", "smartsearch", "lastimport"},
    {"Recently Added", "smartsearch", "recentadditions"},
    {"Favorite", "smartsearch", "listfavorites"},
    {"Wish list", "smartsearch", "listwished"},
    {"Removable", "smartsearch", "listremovable"},
};
constexpr int kSeparatorAfter = 4;                   // "Comics"

// The side bar's filter field's height.
constexpr int kListSearchHeight = 20;

// How many rows one turn of the event loop appends.
constexpr int kRowsPerSlice = 1500;

// The organise-by types and their default pictures.
QString defaultPictureOf(const QString& type)
{
    if (sameText(type, "collection"))
        return QStringLiteral("mycollection");
    if (sameText(type, "author"))
        return QStringLiteral("author");
    if (sameText(type, "publisher"))
        return QStringLiteral("publisher");
    if (sameText(type, "genre"))
        return QStringLiteral("genre");
    return QString();
}

// Records read on a reader belong to the window's library from now on.
void adoptRecord(const std::shared_ptr<ZNTDatabaseLib::ZNTDBController>& owner,
                 const std::shared_ptr<ZNTDatabaseLib::ZNTDBStorable>& record)
{
    if (record && record->owner() && record->owner() != owner)
        record->setOwner(owner);
}

void adoptCollections(const AppDatabaseRef& library, const QList<AppBookCollectionRef>& collections)
{
    const std::shared_ptr<ZNTDatabaseLib::ZNTDBController> owner = library;
    for (const AppBookCollectionRef& c : collections) {
        if (!c)
            continue;
        adoptRecord(owner, c->collection());
        adoptRecord(owner, c->location());
        for (const auto& note : c->annotations())
            adoptRecord(owner, note);
        for (const auto& review : c->availableReviews())
            adoptRecord(owner, review);
    }
}

void adoptContributors(const AppDatabaseRef& library, const QList<AppBookContributorRef>& contributors)
{
    const std::shared_ptr<ZNTDatabaseLib::ZNTDBController> owner = library;
    for (const AppBookContributorRef& c : contributors) {
        if (!c)
            continue;
        adoptRecord(owner, c->contributor());
        adoptRecord(owner, c->location());
    }
}

bool isInteger(const QVariant& v)
{
    const int id = v.typeId();
    return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::ULongLong;
}

// The task request of a window key and its parameter.
AppDatabaseTask::Request requestFor(const QVariant& key, const QVariant& data)
{
    using T = AppDatabaseTask;
    const qint64 code = T::taskTypeForKey(key);
    switch (code) {
    case T::backupLibrary: return T::BackupLibrary{data.value<FolderItem>()};
    case T::optimizeLibrary: return T::OptimizeLibrary{};
    case T::booksOfGenre: return T::BooksOfGenre{data.toString()};
    case T::quickSearch:
        if (data.metaType() == QMetaType::fromType<Pair>()) {
            const Pair pair = data.value<Pair>();
            return T::QuickSearch{pair.left.toString(), pair.right.toBool()};
        }
        return T::QuickSearch{data.toString(), false};
    case T::advancedSearch:
        if (data.metaType() == QMetaType::fromType<AppDatabase::AdvancedQuery>())
            return T::AdvancedSearch{data.value<AppDatabase::AdvancedQuery>()};
        return T::NoTask{};
    case T::booksWithStatus: return T::BooksWithStatus{data.toLongLong()};
    case T::booksInCollection: return T::BooksInCollection{data.toString()};
    case T::booksOfContributor: {
        auto contributor = variantObject<AppBookContributor>(key);
        if (!contributor)
            contributor = variantObject<AppBookContributor>(data);
        return T::BooksOfContributor{contributor};
    }
    default:
        if (code >= T::allBooks && code <= T::wishedBooks)
            return T::ShelfBooks{AppDatabaseTask::Shelf(code)};
        return T::NoTask{};
    }
}

} // namespace

const QStringList& LibraryViewerWind::listKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const FixedRow& row : kFixedRows)
            list << QString::fromLatin1(row.key);
        return list;
    }();
    return keys;
}

// ---- Fixed rows and the width

void LibraryViewerWind::ListOrganizer_Open()
{
    mListOrganizer->minWidth = 100;
    QFont font = mListOrganizer->font();
    font.setPointSize(11);
    mListOrganizer->setFont(font);
    mListOrganizer->setDefaultRowHeight(24);
    int index = 0;
    for (const FixedRow& row : kFixedRows) {
        mListOrganizer->AddRow({localized(row.title)});
        const qint64 last = mListOrganizer->rowCount() - 1;
        mListOrganizer->setRowRemovable(last, false);
        mListOrganizer->setRowPicture(last, p_imageResource(QString::fromLatin1(row.icon)));
        mListOrganizer->setRowUserData(last, QString::fromLatin1(row.key));
        if (index++ == kSeparatorAfter) {
            mListOrganizer->AddSeparator();
            mListOrganizer->setRowRemovable(mListOrganizer->rowCount() - 1, false);
        }
    }
    mListOrganizer->installEventFilter(this);
    mListOrganizer->viewport()->installEventFilter(this);
}

void LibraryViewerWind::ListOrganizer_Resized()
{
    const int w = mListOrganizer->width();
    mBottomList->resize(w, mBottomList->height());
    if (!mZNTSearchLists->isHidden())
        mZNTSearchLists->resize(w - 4, mZNTSearchLists->height());
    const int contentWidth = mContent->width();
    mLibraryToolbarView->setGeometry(w, mLibraryToolbarView->y(), contentWidth - w, mLibraryToolbarView->height());
    const int right = mmBookDetails ? mmBookDetails->x() : contentWidth;
    QWidget* books = nullptr;
    if (!mLibraryTeque->isHidden())
        books = mLibraryTeque;
    else if (!mListResources->isHidden())
        books = mListResources;
    if (books)
        books->setGeometry(w, books->y(), right - w, books->height());
}

QImage LibraryViewerWind::ListOrganizer_PictureRequired(qint64 row)
{
    const QVariant data = mListOrganizer->rowUserData(row);
    qint64 pictureID = 0;
    const void* identity = variantObjectIdentity(data);
    std::shared_ptr<AppBookCollection> collection = variantObject<AppBookCollection>(data);
    std::shared_ptr<AppBookContributor> contributor = variantObject<AppBookContributor>(data);
    if (contributor && contributor->contributor())
        pictureID = contributor->contributor()->pictureID();
    else if (collection && collection->collection()) {
        if (!collection->image().isNull())
            return collection->image();
        pictureID = collection->collection()->pictureID();
    }
    // No picture, or asked already since the last refill: the default one is drawn.
    AppLibraryReaders* readers = mReaders.get();
    if (pictureID <= 0 || !identity || !readers || mOrganizer.pictureLookups.contains(identity))
        return QImage();
    mOrganizer.pictureLookups.insert(identity);
    const quint64 generation = mOrganizer.generation;
    readers->start([this, readers, pictureID, generation, row, data](AppDatabase* db) {
        const QImage picture = db ? db->imageByID(pictureID) : QImage();
        if (picture.isNull())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, readers, picture, generation, row, data] {
                if (mReaders.get() != readers || mClosed || generation != mOrganizer.generation)
                    return;
                const void* identity = variantObjectIdentity(data);
                if (auto c = variantObject<AppBookCollection>(data))
                    c->setImage(picture);
                else if (auto c = variantObject<AppBookContributor>(data))
                    c->setImage(picture);
                // The row is where it was unless rows were removed since.
                qint64 at = row;
                if (variantObjectIdentity(mListOrganizer->rowUserData(at)) != identity) {
                    at = -1;
                    for (qint64 i = 0; i < mListOrganizer->rowCount() && at < 0; ++i)
                        if (variantObjectIdentity(mListOrganizer->rowUserData(i)) == identity)
                            at = i;
                }
                if (at >= 0)
                    mListOrganizer->setRowPicture(at, picture);
            },
            Qt::QueuedConnection);
    });
    return QImage();
}

// ---- The organised section

void LibraryViewerWind::pp_ListOrganizerTypesChange(const QString& type, const QString& filter, qint64 row)
{
    ++mOrganizer.generation;
    mOrganizer.pending.clear();
    mOrganizer.pictureLookups.clear();
    mOrganizer.filling = false;
    mListOrganizer->DeleteAllRows(true);
    mListOrganizer->scrollToTop();

    const bool listed = sameText(type, "collection") || sameText(type, "author") || sameText(type, "publisher")
                        || sameText(type, "genre");
    if (sameText(type, "status")) {
        mListOrganizer->AddSeparator();
        p_addStatusFlagsToList();
    } else if (listed) {
        mListOrganizer->setDefaultImage(p_imageResource(defaultPictureOf(type)));
    }
    if (type != mCurFilterList)
        p_guiHandleTypeChange(type);
    if (!listed) {
        if (organizerFilledHandler)
            organizerFilledHandler();
        return;
    }

    AppLibraryReaders* readers = mReaders.get();
    if (!readers || !mLibraryDB)
        return;
    mOrganizer.filling = true;
    mOrganizer.rowToSelect = row;
    const quint64 generation = mOrganizer.generation;
    const AppDatabaseRef library = mLibraryDB;
    const QString kind = type.toLower();
    readers->start([this, readers, generation, library, kind, filter](AppDatabase* db) {
        QList<QPair<QString, QVariant>> rows;
        QList<AppBookCollectionRef> collections;
        if (db && kind == QLatin1String("collection")) {
            collections = db->listOfCollections(filter, BookDetail::Basic);
            adoptCollections(library, collections);
            for (const AppBookCollectionRef& c : collections)
                if (c && c->isValid())
                    rows.append({c->collection()->title(), objectVariant(c)});
        } else if (db && (kind == QLatin1String("author") || kind == QLatin1String("publisher"))) {
            const QString role = kind == QLatin1String("author") ? QString(AppBookContributor::kRoleAuthor)
                                                                  : QString(AppBookContributor::kRolePublisher);
            const QList<AppBookContributorRef> contributors = db->listOfContributors(role, filter, BookDetail::Basic);
            adoptContributors(library, contributors);
            for (const AppBookContributorRef& c : contributors)
                if (c && c->isValid())
                    rows.append({c->contributor()->name(), objectVariant(c)});
        } else if (db) {
            for (const QString& genre : db->listOfGenres(filter))
                rows.append({genre, genre});
        }
        QMetaObject::invokeMethod(
            this,
            [this, readers, generation, kind, rows, collections, filter] {
                if (mReaders.get() != readers || mClosed)
                    return;
                runGuarded(QStringLiteral("side bar refill"), [&] {
                    pp_organizerArrived(generation, kind, rows, collections, filter.isEmpty());
                });
            },
            Qt::QueuedConnection);
    });
}

void LibraryViewerWind::pp_organizerArrived(quint64 generation, const QString& type,
                                            const QList<QPair<QString, QVariant>>& rows,
                                            const QList<AppBookCollectionRef>& allCollections, bool wholeList)
{
    if (generation != mOrganizer.generation)
        return;
    // The submenu lists every collection: only an unfiltered refill replaces it.
    if (type == QLatin1String("collection") && wholeList) {
        mOrganizer.menuCollections = allCollections;
        ++mOrganizer.menuGeneration;
        pp_rebuildCollectionsMenu();
    }
    // A genre list of empty values still gets its separator.
    if (!rows.isEmpty())
        mListOrganizer->AddSeparator();
    mOrganizer.pending = rows;
    pp_organizerAppendSlice(generation);
}

void LibraryViewerWind::pp_organizerAppendSlice(quint64 generation)
{
    if (generation != mOrganizer.generation || mClosed)
        return;
    const qsizetype n = std::min<qsizetype>(kRowsPerSlice, mOrganizer.pending.size());
    mListOrganizer->setUpdatesEnabled(false);
    for (qsizetype i = 0; i < n; ++i) {
        const auto& [title, data] = mOrganizer.pending.at(i);
        if (auto c = variantObject<AppBookCollection>(data))
            p_addCollectionToList(c);
        else if (auto c = variantObject<AppBookContributor>(data))
            p_addContributorToList(c, false);
        else
            p_addCategoryToList(title);
    }
    mListOrganizer->setUpdatesEnabled(true);
    mOrganizer.pending.remove(0, n);
    if (!mOrganizer.pending.isEmpty()) {
        QTimer::singleShot(0, this, [this, generation] {
            runGuarded(QStringLiteral("side bar refill"), [&] { pp_organizerAppendSlice(generation); });
        });
        return;
    }
    mOrganizer.filling = false;
    const qint64 row = mOrganizer.rowToSelect;
    if (row != -1) {
        // A stored row past the rows (collections removed since) selects "My Library".
        const bool selectable = row >= 0 && row < mListOrganizer->rowCount() && !mListOrganizer->isSeparator(row);
        mListOrganizer->setListIndex(selectable ? row : 0);
    }
    if (organizerFilledHandler)
        organizerFilledHandler();
}

void LibraryViewerWind::p_addCollectionToList(const AppBookCollectionRef& collection)
{
    if (!collection || !collection->isValid())
        return;
    mListOrganizer->AddRow({collection->collection()->title()});
    const qint64 last = mListOrganizer->rowCount() - 1;
    if (!collection->image().isNull())
        mListOrganizer->setRowPicture(last, collection->image());
    mListOrganizer->setRowRemovable(last, true);
    mListOrganizer->setRowUserData(last, objectVariant(collection));
}

void LibraryViewerWind::p_addContributorToList(const AppBookContributorRef& contributor, bool withPicture)
{
    if (!contributor || !contributor->isValid())
        return;
    mListOrganizer->AddRow({contributor->contributor()->name()});
    const qint64 last = mListOrganizer->rowCount() - 1;
    // The picture is read when the row is drawn (on a reader): a row shown
    // with its picture is asked for it once more even after a look-up.
    if (withPicture)
        mOrganizer.pictureLookups.remove(variantObjectIdentity(objectVariant(contributor)));
    mListOrganizer->setRowRemovable(last, true);
    mListOrganizer->setRowUserData(last, objectVariant(contributor));
}

void LibraryViewerWind::p_addCategoryToList(const QString& genre)
{
    if (genre.isEmpty())
        return;
    mListOrganizer->AddRow({genre});
    const qint64 last = mListOrganizer->rowCount() - 1;
    mListOrganizer->setRowRemovable(last, true);
    mListOrganizer->setRowUserData(last, genre);
}

void LibraryViewerWind::p_addStatusFlagsToList()
{
    struct StatusRow {
        const char* title;
        qint64 flag;
    };
    static const StatusRow rows[] = {
        {"Read", AppBook::Finished}, {"In Reading", AppBook::InUse}, {"Scheduled", AppBook::Scheduled}};
    for (const StatusRow& r : rows) {
        mListOrganizer->AddRow({localized(r.title)});
        const qint64 last = mListOrganizer->rowCount() - 1;
        mListOrganizer->setRowPicture(last, AppBook::iconForStatus(r.flag));
        mListOrganizer->setRowRemovable(last, true);
        mListOrganizer->setRowUserData(last, QVariant::fromValue<qint64>(r.flag));
    }
}

void LibraryViewerWind::p_handleOrganizeByMenuAction(const QString& type)
{
    mZNTSearchLists->setText(QString());
    if (!type.isEmpty() && type.compare(mCurFilterList, Qt::CaseInsensitive) != 0)
        pp_ListOrganizerTypesChange(type, QString(), 0);
}

void LibraryViewerWind::pp_bindOrganizerCommands()
{
    static const struct {
        const char* entry;
        const char* type;
    } kEntries[] = {{"OrganizeByCollections", "collection"},
                    {"OrganizeByGenres", "genre"},
                    {"OrganizeByAuthors", "author"},
                    {"OrganizeByPublishers", "publisher"},
                    {"OrganizeByStatus", "status"}};
    for (const auto& e : kEntries) {
        const QString type = QString::fromLatin1(e.type);
        mMenuHandlers.bind(QString::fromLatin1(e.entry), [this, type] {
            p_handleOrganizeByMenuAction(type);
            return true;
        });
    }
}

// ---- Add To Collection

void LibraryViewerWind::pp_rebuildCollectionsMenu()
{
    // The submenu is the front window's: another window's library never shows in it.
    if (MenuCommands::frontWindow() != this)
        return;
    const MenuItemRef head = MainMenuBar::shared().find(QStringLiteral("FileAddBooksToCollection"));
    if (!head)
        return;
    head->removeAll();
    for (const AppBookCollectionRef& c : mOrganizer.menuCollections) {
        if (!c || !c->collection())
            continue;
        MenuItemRef entry = MenuItem::create(c->collection()->title(), objectVariant(c));
        entry->actionHandler = [this](MenuItem& chosen) { return p_handleMenuAction(chosen); };
        head->append(entry);
    }
    head->submenu = true;
    head->enabled = head->count() > 0;
    head->sync();
}

void LibraryViewerWind::pp_guiMenuCollectionsInit()
{
    pp_rebuildCollectionsMenu();
    AppLibraryReaders* readers = mReaders.get();
    if (!readers || !mLibraryDB)
        return;
    const quint64 generation = ++mOrganizer.menuGeneration;
    const AppDatabaseRef library = mLibraryDB;
    readers->start([this, readers, library, generation](AppDatabase* db) {
        if (!db)
            return;
        QList<AppBookCollectionRef> collections = db->listOfCollections(QString(), BookDetail::Basic);
        adoptCollections(library, collections);
        QMetaObject::invokeMethod(
            this,
            [this, readers, generation, collections] {
                if (mReaders.get() != readers || mClosed || generation != mOrganizer.menuGeneration)
                    return;
                mOrganizer.menuCollections = collections;
                pp_rebuildCollectionsMenu();
            },
            Qt::QueuedConnection);
    });
}

// ---- Selection and list requests

void LibraryViewerWind::ListOrganizer_Change()
{
    pp_ListOrganizerHandleChange();
}

void LibraryViewerWind::pp_ListOrganizerHandleChange()
{
    if (!mCurBooksContainer)
        return;
    mCurBooksContainer->removeAll();
    bool enable = false;
    const qint64 index = mListOrganizer->listIndex();
    if (index == -1) {
        const QString text = mZNTSearchLibrary->text();
        if (!text.isEmpty())
            p_dbTaskAsync(QStringLiteral("searchKey"), text, QString());
    } else {
        mZNTSearchLibrary->setText(QString());
        const QVariant data = mListOrganizer->rowUserData(index);
        if (auto collection = variantObject<AppBookCollection>(data)) {
            p_dbTaskAsync(data, collection->collection() ? collection->collection()->title() : QString(), QString());
            enable = true;
        } else if (auto contributor = variantObject<AppBookContributor>(data)) {
            p_dbTaskAsync(data, data, QString());
            enable = true;
        } else if (isInteger(data)) {
            p_dbTaskAsync(QStringLiteral("searchStatus"), QVariant::fromValue<qint64>(data.toLongLong()), QString());
        } else if (variantIsText(data)) {
            const QString key = data.toString();
            if (listKeys().contains(key))
                p_dbTaskAsync(key, QVariant(), QString());
            else if (sameText(mCurFilterList, "genre"))
                p_dbTaskAsync(QStringLiteral("genre"), key, QString());
        }
    }
    if (QMenu* menu = mZNTButtonOptions->menu()) {
        static const QStringList kRowCommands = {QStringLiteral("edit"), QStringLiteral("del"), QStringLiteral("info"),
                                                 QStringLiteral("import"), QStringLiteral("export")};
        for (QAction* item : menu->actions())
            if (kRowCommands.contains(item->data().toString()))
                item->setEnabled(enable);
    }
}

void LibraryViewerWind::p_dbTaskAsync(const QVariant& key, const QVariant& data, const QString& filter)
{
    mCurFilterBooks = filter;
    if (!mTask)
        return;
    if (mTask->activeDB()) {
        if (mTask->activeTask() != AppDatabaseTask::none)
            mTask->kill();                           // a backup or an optimisation goes on
    } else {
        mTask->setActiveDB(mLibraryDB);
    }
    const quint64 serial = ++mOrganizer.requestSerial;
    // The task runs it now when idle, else keeps it (the newest wins) for
    // when the going run has reported.
    if (mTask->activeTask() == AppDatabaseTask::none)
        mOrganizer.runningSerial = serial;
    else
        mOrganizer.keptSerial = serial;
    mTask->performTask(requestFor(key, data));
}

void LibraryViewerWind::pp_taskRunReported()
{
    if (mOrganizer.keptSerial) {
        mOrganizer.runningSerial = mOrganizer.keptSerial;
        mOrganizer.keptSerial = 0;
    }
    // The task is idle once this report is through, unless a kept request starts.
    if (!mDroppedItems.isEmpty())
        QTimer::singleShot(0, this, [this] { pp_handOnDroppedItems(); });
}

void LibraryViewerWind::DBTaskThread_Begin(qint64 task)
{
    auto* view = new ZNTProgressOpView(0, QString());
    pp_floatingViewHandle(view, false);
    const int width = view->width() - int(double(view->width()) / 3.0);
    view->resize(width, view->height());
    view->setBackColor(QColor(0xDD, 0xDD, 0xEE));
    view->setAlpha(0.75);
    view->setWheelEnabled(true);
    view->updateInfo(task == AppDatabaseTask::optimizeLibrary ? localized("Optimizing Database\u2026")
                                                               : localized("Loading\u2026"));
    view->displayCenteredWithin(this);
}

void LibraryViewerWind::pp_closeProgressView()
{
    pp_floatingViewHandle(pp_floatingViewActive(progressView), true);
}

void LibraryViewerWind::DBTaskThread_Killed(qint64)
{
    pp_closeProgressView();
}

void LibraryViewerWind::p_dbTaskListFinished(const AppDatabaseTask::Outcome& outcome)
{
    if (outcome.task == AppDatabaseTask::backupLibrary || outcome.task == AppDatabaseTask::optimizeLibrary) {
        if (!outcome.success)
            app().localizedDialogErrorCode(outcome.status, QString());
        return;
    }
    if (!outcome.success || mOrganizer.reportStale || !mCurBooksContainer)
        return;
    if (!outcome.books.isEmpty()) {
        QList<ZNTViewableItemRef> items;
        items.reserve(outcome.books.size());
        for (const AppBookRef& book : outcome.books)
            items.append(book);
        mCurBooksContainer->addItem(items);
        mCurBooksContainer->firstItem();
    }
    p_guiHandleReportDisplay(mListOrganizer->listIndex() == -1 && !mZNTSearchLibrary->text().isEmpty());
}

// ---- The filter field

void LibraryViewerWind::ZNTButtonToggleSearch_Open()
{
    const auto picture = [](const char* name) {
        const FolderItem file = app().resource(QString::fromLatin1(name), QStringLiteral("tif"), QString());
        return file.isNull() ? QImage() : QImage(file.path());
    };
    mZNTButtonToggleSearch->setIcons(picture("reveal-N"), picture("reveal-P"));
    mZNTButtonToggleSearch->setStyle(ZNTButtonIconView::kStyleToggle);
}

void LibraryViewerWind::ZNTButtonToggleSearch_Action()
{
    p_toggleListSearchFieldDisplay();
}

void LibraryViewerWind::p_toggleListSearchFieldDisplay()
{
    const bool shown = !mZNTSearchLists->isHidden();
    int top = 0;
    if (shown) {
        if (!mZNTSearchLists->text().isEmpty())
            pp_ListOrganizerTypesChange(mCurFilterList, QString(), -1);
        pp_clearFocus();
    } else {
        // The field is drawn lower than the toolbar's, to sit above the side bar.
        mZNTSearchLists->setFixedHeight(kListSearchHeight);
        top = mZNTSearchLists->height() + 8;
        mZNTSearchLists->setGeometry(2, 4, mListOrganizer->width() - 4, mZNTSearchLists->height());
    }
    mListOrganizer->setGeometry(mListOrganizer->x(), top, mListOrganizer->width(), mBottomList->y() - top);
    mZNTSearchLists->setVisible(!shown);
    if (!shown)
        mZNTSearchLists->setFocus();
}

void LibraryViewerWind::ZNTSearchLists_Search()
{
    pp_ListOrganizerTypesChange(mCurFilterList, mZNTSearchLists->text(), -1);
    pp_clearFocus();
}

void LibraryViewerWind::ZNTSearchLists_Reset()
{
    pp_ListOrganizerTypesChange(mCurFilterList, QString(), 0);
    pp_clearFocus();
}

// ---- The drawer's book

void LibraryViewerWind::p_drawerShowBook(const AppBookRef& book)
{
    const quint64 generation = ++mOrganizer.drawerGeneration;
    if (!mmBookDetails || !book)
        return;
    AppLibraryReaders* readers = mReaders.get();
    // A book read in full, or one not stored, is shown as it is.
    if (!book->isBasic() || !book->existsInDB() || !readers || !mLibraryDB) {
        mmBookDetails->display(objectVariant(book), false, true);
        return;
    }
    const qint64 id = book->resource()->id();
    const AppDatabaseRef library = mLibraryDB;
    readers->start([this, readers, library, id, generation](AppDatabase* db) {
        AppBookRef full = db ? db->bookByID(id) : nullptr;
        if (full)
            library->adoptBooks({full});
        QMetaObject::invokeMethod(
            this,
            [this, readers, full, generation] {
                if (mReaders.get() != readers || mClosed || generation != mOrganizer.drawerGeneration)
                    return;
                if (mmBookDetails && full)
                    mmBookDetails->display(objectVariant(full), false, true);
            },
            Qt::QueuedConnection);
    });
}

// ---- Changes of collections and contributors

namespace {

// The record id of a collection or contributor held in a row or an entry; 0 for anything else.
template <class T>
qint64 recordIdOf(const QVariant& data)
{
    if constexpr (std::is_same_v<T, AppBookCollection>) {
        const auto c = variantObject<AppBookCollection>(data);
        return c && c->collection() ? c->collection()->id() : 0;
    } else {
        const auto c = variantObject<AppBookContributor>(data);
        return c && c->contributor() ? c->contributor()->id() : 0;
    }
}

template <class T>
qint64 rowStandingFor(ZNTSideBarList* list, qint64 id)
{
    if (id == 0)
        return -1;
    for (qint64 row = 0; row < list->rowCount(); ++row)
        if (recordIdOf<T>(list->rowUserData(row)) == id)
            return row;
    return -1;
}

QString sortKeyOf(const AppBookCollectionRef& c)
{
    const QString sort = c->collection()->sort();
    return sort.isEmpty() ? c->collection()->title() : sort;
}

} // namespace

void LibraryViewerWind::p_handleCollectionChanged(const QVariant& data)
{
    if (data.metaType() != QMetaType::fromType<QVariantList>())
        return;
    for (const QVariant& item : data.toList()) {
        const auto collection = variantObject<AppBookCollection>(item);
        if (!collection || !collection->collection())
            continue;
        // The cover file is written off the interface thread.
        QThreadPool::globalInstance()->start([collection] { AppBookFiles().bookCoverSave(collection); });
        const qint64 row = rowStandingFor<AppBookCollection>(mListOrganizer, collection->collection()->id());
        if (row >= 0) {
            const bool renamed = mListOrganizer->rowText(row) != collection->collection()->title();
            mListOrganizer->setRowText(row, collection->collection()->title());
            if (!collection->image().isNull())
                mListOrganizer->setRowPicture(row, collection->image());
            if (renamed)
                pp_guiMenuCollectionsChanged(collection, false);
            continue;
        }
        // A new row only among collections; the submenu takes it in its place.
        if (sameText(mCurFilterList, "collection"))
            p_addCollectionToList(collection);
        pp_guiMenuCollectionsChanged(collection, false);
    }
}

void LibraryViewerWind::p_handleContributorChanged(const QVariant& data)
{
    const auto contributor = variantObject<AppBookContributor>(data);
    if (!contributor || !contributor->contributor())
        return;
    const qint64 row = rowStandingFor<AppBookContributor>(mListOrganizer, contributor->contributor()->id());
    if (row < 0)
        return;
    // The form's contributor holds its picture (or none, when it was removed).
    mListOrganizer->setRowPicture(row, contributor->image());
    mListOrganizer->setRowText(row, contributor->contributor()->name());
}

void LibraryViewerWind::pp_guiMenuCollectionsChanged(const AppBookCollectionRef& collection, bool removed)
{
    if (!collection || !collection->collection())
        return;
    const qint64 id = collection->collection()->id();
    QList<AppBookCollectionRef>& list = mOrganizer.menuCollections;
    list.removeIf([id](const AppBookCollectionRef& c) { return c && c->collection() && c->collection()->id() == id; });
    if (!removed && id != 0) {
        const QString key = sortKeyOf(collection);
        const auto at = std::find_if(list.begin(), list.end(), [&key](const AppBookCollectionRef& c) {
            return c && c->collection() && QString::compare(sortKeyOf(c), key, Qt::CaseInsensitive) > 0;
        });
        list.insert(at, collection);
    }
    // A read of the whole list still going would bring the old names back.
    ++mOrganizer.menuGeneration;
    pp_rebuildCollectionsMenu();
}

void LibraryViewerWind::pp_handleBooksAndCollectionsLinking(const AppBookCollectionRef& collection)
{
    if (!mCurBooksContainer || mCurBooksContainer->selectedCount() < 1)
        return;
    QList<AppBookRef> books;
    for (const ZNTViewableItemRef& item : mCurBooksContainer->itemsSelected())
        if (auto book = std::dynamic_pointer_cast<AppBook>(item))
            books.append(book);
    if (!collection) {
        p_displayCollectionForm({std::make_shared<AppBookCollection>(localized("Untitled"))}, books);
        return;
    }
    if (mLibraryDB && !mLibraryDB->collectionsLinkToBooks({collection}, books))
        reportError(ErrorReport{mLibraryDB->error(), QStringLiteral("The books could not be added to the collection"),
                                QStringLiteral("LibraryViewerWind")});
}

void LibraryViewerWind::p_displayCollectionForm(const QList<AppBookCollectionRef>&, const QList<AppBookRef>&)
{
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Note;
    alert.message = localized("The collection form is not available yet.");
    if (auto dialogs = DialogService::installed())
        dialogs->showAlert(alert);
}

void LibraryViewerWind::p_displayContributorForm(const AppBookContributorRef&)
{
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Note;
    alert.message = localized("The contributor form is not available yet.");
    if (auto dialogs = DialogService::installed())
        dialogs->showAlert(alert);
}
