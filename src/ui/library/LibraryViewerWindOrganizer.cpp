// The library window's side bar: its fixed rows, the organised section
// (collections, authors, publishers, genres or reading states), the filter
// field above it, the list requests its selection makes and the reports of
// the window's database task, and the book drawer's reads.
//
// Nothing here reads the library on the event-loop thread: lists, row
// pictures, the Add To Collection entries and the drawer's book are read on
// the library's readers (connections of their own), their records handed to
// the window's library before they come back, and every answer carries the
// generation it was asked for, so a newer refill or selection wins. Authors
// and publishers are read as names and ids only (a library may hold tens of
// thousands); a row's contributor object is made when the row is used.
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/LibraryLookups.h"

#include "base/ZNTBundledApp.h"
#include "services/AppBookFiles.h"
#include "core/ErrorReport.h"
#include "core/TextCollation.h"
#include "core/Variant.h"
#include "library/AppLibraryStatus.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryWriter.h"
#include "library/BookDetail.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "database/records/DBResource.h"
#include "ui/controls/BottomHeaderView.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MetadataForms.h"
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

// The fixed and smart rows: title, picture, list key, the shelf it shows; a
// separator after the fourth kind.
struct FixedRow {
    const char* title;
    const char* icon;
    const char* key;
    AppDatabaseTask::Shelf shelf;
};
using Shelf = AppDatabaseTask::Shelf;
constexpr FixedRow kFixedRows[] = {
    {"My Library", "mylibrary", "all", Shelf::AllBooks},
    {"Books", "mybooks", "ebooks", Shelf::EBooks},
    {"PDFs", "mypdf", "pdfs", Shelf::PDFDocuments},
    {"Texts", "mytext", "texts", Shelf::TextDocuments},
    {"Comics", "mycomics", "comics", Shelf::ComicBooks},
    {"Last Import", "smartsearch", "lastimport", Shelf::LastImport},
    {"Recently Added", "smartsearch", "recentadditions", Shelf::RecentAdditions},
    {"Favorite", "smartsearch", "listfavorites", Shelf::Favorites},
    {"Wish list", "smartsearch", "listwished", Shelf::Wished},
    {"Removable", "smartsearch", "listremovable", Shelf::Removable},
};
constexpr int kSeparatorAfter = 4;                   // "Comics"

// The shelf a fixed row's list key shows; none for any other text.
std::optional<Shelf> shelfOfRow(const QString& key)
{
    for (const FixedRow& row : kFixedRows)
        if (key == QLatin1String(row.key))
            return row.shelf;
    return std::nullopt;
}

// The side bar's filter field's height.
constexpr int kListSearchHeight = 20;

// How many rows one turn of the event loop appends.
constexpr int kRowsPerSlice = 5000;
// How many rows one turn removes: the view takes a run of rows out in one
// step, and freeing an organised section of a few hundred thousand plain
// rows takes a few milliseconds, less than waiting a turn per slice.
constexpr qint64 kRowsRemovedPerTurn = 1000000;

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

// The record id of a collection or contributor held in a row; 0 for anything else.
template <class T>
qint64 recordIdOf(const QVariant& data)
{
    if constexpr (std::is_same_v<T, AppBookCollection>) {
        const auto c = variantObject<AppBookCollection>(data);
        return c && c->collection() ? c->collection()->id() : 0;
    } else {
        if (data.metaType() == QMetaType::fromType<LibraryViewerWind::ContributorRow>())
            return data.value<LibraryViewerWind::ContributorRow>().id;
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

// Either kind: the organised section holds one kind at a time.
qint64 sideBarRecordId(const QVariant& data)
{
    const qint64 collection = recordIdOf<AppBookCollection>(data);
    return collection != 0 ? collection : recordIdOf<AppBookContributor>(data);
}

qint64 sideBarRowOf(ZNTSideBarList* list, qint64 id)
{
    const qint64 row = rowStandingFor<AppBookCollection>(list, id);
    return row >= 0 ? row : rowStandingFor<AppBookContributor>(list, id);
}

QString sortKeyOf(const AppBookCollectionRef& c)
{
    const QString sort = c->collection()->sort();
    return sort.isEmpty() ? c->collection()->title() : sort;
}

} // namespace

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
    const qint64 id = sideBarRecordId(data);
    if (data.metaType() == QMetaType::fromType<ContributorRow>())
        pictureID = data.value<ContributorRow>().pictureID;
    else if (auto contributor = variantObject<AppBookContributor>(data); contributor && contributor->contributor())
        pictureID = contributor->contributor()->pictureID();
    else if (auto collection = variantObject<AppBookCollection>(data); collection && collection->collection()) {
        if (!collection->image().isNull())
            return collection->image();
        pictureID = collection->collection()->pictureID();
    }
    // No picture, or asked already since the last refill: the default one is
    // drawn. A refill shows one kind of record, so the id names the row.
    AppLibraryReaders* readers = mReaders.get();
    if (pictureID <= 0 || id == 0 || !readers || mOrganizer.pictureLookups.contains(id))
        return QImage();
    mOrganizer.pictureLookups.insert(id);
    const quint64 generation = mOrganizer.generation;
    readers->start([this, readers, pictureID, generation, row, id](AppDatabase* db) {
        const QImage picture = db ? db->imageByID(pictureID) : QImage();
        if (picture.isNull())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, readers, picture, generation, row, id] {
                if (mReaders.get() != readers || mClosed || generation != mOrganizer.generation)
                    return;
                // The row is where it was unless rows were removed since.
                const qint64 at = sideBarRecordId(mListOrganizer->rowUserData(row)) == id
                                      ? row
                                      : sideBarRowOf(mListOrganizer, id);
                if (at < 0)
                    return;
                const QVariant held = mListOrganizer->rowUserData(at);
                if (auto c = variantObject<AppBookCollection>(held))
                    c->setImage(picture);
                else if (auto c = variantObject<AppBookContributor>(held))
                    c->setImage(picture);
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
    mOrganizer.pending = {};
    mOrganizer.pictureLookups.clear();
    mOrganizer.filling = false;
    pp_organizerClearSlice(mOrganizer.generation, type, filter, row);
}

void LibraryViewerWind::pp_organizerClearSlice(quint64 generation, const QString& type, const QString& filter,
                                               qint64 row)
{
    if (generation != mOrganizer.generation || mClosed)
        return;
    // A very long section goes a slice per turn, its last rows first, so
    // freeing its rows never holds the event loop long.
    if (!mListOrganizer->DeleteRemovableRows(kRowsRemovedPerTurn)) {
        mOrganizer.filling = true;
        QTimer::singleShot(0, this, [this, generation, type, filter, row] {
            runGuarded(QStringLiteral("side bar refill"),
                       [&] { pp_organizerClearSlice(generation, type, filter, row); });
        });
        return;
    }
    mOrganizer.filling = false;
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
    const AppDatabaseRef library = mLibraryDB;
    const QString kind = type.toLower();
    readers->start([this, readers, generation, library, kind, filter](AppDatabase* db) {
        // The rows are made as they go in: here only what was read.
        OrganizerState::PendingRows rows;
        QList<AppBookCollectionRef> collections;
        if (db && kind == QLatin1String("collection")) {
            collections = db->listOfCollections(filter, BookDetail::Basic);
            adoptCollections(library, collections);
            QList<AppBookCollectionRef> shown = collections;
            shown.removeIf([](const AppBookCollectionRef& c) { return !c || !c->isValid(); });
            rows.count = shown.size();
            rows.rowAt = [shown](qsizetype at) {
                const AppBookCollectionRef& c = shown.at(at);
                return QPair<QString, QVariant>(c->collection()->title(), objectVariant(c));
            };
        } else if (db && (kind == QLatin1String("author") || kind == QLatin1String("publisher"))) {
            const QString role = kind == QLatin1String("author") ? QString(AppBookContributor::kRoleAuthor)
                                                                  : QString(AppBookContributor::kRolePublisher);
            const QList<ContributorListEntry> entries = AppLibraryReaders::contributorEntries(*db, role, filter);
            rows.count = entries.size();
            rows.rowAt = [entries, role](qsizetype at) {
                const ContributorListEntry& e = entries.at(at);
                return QPair<QString, QVariant>(e.name, QVariant::fromValue(ContributorRow{e.id, e.pictureID, role}));
            };
        } else if (db) {
            const QStringList genres = db->listOfGenres(filter);
            rows.count = genres.size();
            rows.rowAt = [genres](qsizetype at) { return QPair<QString, QVariant>(genres.at(at), genres.at(at)); };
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

void LibraryViewerWind::pp_organizerArrived(quint64 generation, const QString& type, OrganizerState::PendingRows rows,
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
    if (rows.count > 0)
        mListOrganizer->AddSeparator();
    mListOrganizer->ReserveRows(rows.count);
    mOrganizer.pending = std::move(rows);
    pp_organizerAppendSlice(generation);
}

void LibraryViewerWind::pp_organizerAppendSlice(quint64 generation)
{
    if (generation != mOrganizer.generation || mClosed)
        return;
    OrganizerState::PendingRows& pending = mOrganizer.pending;
    const qsizetype end = std::min<qsizetype>(pending.next + kRowsPerSlice, pending.count);
    mListOrganizer->setUpdatesEnabled(false);
    // Authors, publishers and genres go in as one insertion per slice.
    QList<std::pair<QString, QVariant>> plain;
    plain.reserve(end - pending.next);
    for (; pending.next < end; ++pending.next) {
        auto [title, data] = pending.rowAt(pending.next);
        if (auto c = variantObject<AppBookCollection>(data))
            p_addCollectionToList(c);
        else if (!title.isEmpty())
            plain.append({std::move(title), std::move(data)});
    }
    mListOrganizer->AddRows(plain, true);
    mListOrganizer->setUpdatesEnabled(true);
    if (pending.next < pending.count) {
        QTimer::singleShot(0, this, [this, generation] {
            runGuarded(QStringLiteral("side bar refill"), [&] { pp_organizerAppendSlice(generation); });
        });
        return;
    }
    pending = {};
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
    pp_putCollectionRow(collection, -1);
}

void LibraryViewerWind::pp_insertCollectionInOrder(const AppBookCollectionRef& collection)
{
    if (!collection || !collection->isValid())
        return;
    // Before the first collection row that sorts after it, as the list was read.
    const QString key = sortKeyOf(collection);
    for (qint64 row = 0; row < mListOrganizer->rowCount(); ++row) {
        const auto shown = variantObject<AppBookCollection>(mListOrganizer->rowUserData(row));
        if (shown && shown->collection() && mListOrganizer->rowRemovable(row)
            && TextCollation::compare(sortKeyOf(shown), key) > 0) {
            pp_putCollectionRow(collection, row);
            return;
        }
    }
    pp_putCollectionRow(collection, -1);
}

void LibraryViewerWind::pp_putCollectionRow(const AppBookCollectionRef& collection, qint64 row)
{
    if (!collection || !collection->isValid())
        return;
    if (row < 0) {
        mListOrganizer->AddRow({collection->collection()->title()});
        row = mListOrganizer->rowCount() - 1;
    } else {
        mListOrganizer->InsertRow(row, collection->collection()->title(), 0);
    }
    if (!collection->image().isNull())
        mListOrganizer->setRowPicture(row, collection->image());
    mListOrganizer->setRowRemovable(row, true);
    mListOrganizer->setRowUserData(row, objectVariant(collection));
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
        mOrganizer.pictureLookups.remove(contributor->contributor()->id());
    mListOrganizer->setRowRemovable(last, true);
    mListOrganizer->setRowUserData(last, objectVariant(contributor));
}

AppBookContributorRef LibraryViewerWind::pp_contributorAt(qint64 row)
{
    if (row < 0 || row >= mListOrganizer->rowCount())
        return nullptr;
    const QVariant data = mListOrganizer->rowUserData(row);
    if (auto contributor = variantObject<AppBookContributor>(data))
        return contributor;
    if (data.metaType() != QMetaType::fromType<ContributorRow>() || !mLibraryDB)
        return nullptr;
    // What the list read: enough to ask for the contributor's books and to
    // name it; its forms and file read the whole record on a reader.
    const ContributorRow entry = data.value<ContributorRow>();
    auto record = std::make_shared<DBContributor>(mListOrganizer->rowText(row));
    record->setId(entry.id);
    record->setPictureID(entry.pictureID);
    record->setOwner(mLibraryDB);
    auto contributor = std::make_shared<AppBookContributor>(record);
    contributor->role = entry.role;
    mListOrganizer->setRowUserData(row, objectVariant(contributor));
    return contributor;
}

void LibraryViewerWind::p_addCategoryToList(const QString& genre)
{
    if (!genre.isEmpty())
        mListOrganizer->AddRows({{genre, genre}}, true);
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
    mOrganizer.menuFirstEntry.reset();
    for (const AppBookCollectionRef& c : mOrganizer.menuCollections) {
        if (!c || !c->collection())
            continue;
        MenuItemRef entry = MenuItem::create(c->collection()->title(), objectVariant(c));
        entry->actionHandler = [this](MenuItem& chosen) { return p_handleMenuAction(chosen); };
        head->append(entry);
        if (mOrganizer.menuFirstEntry.expired())
            mOrganizer.menuFirstEntry = entry;
    }
    head->submenu = true;
    head->enabled = head->count() > 0;
    head->sync();
}

void LibraryViewerWind::pp_forgetCollectionsMenu()
{
    ++mOrganizer.menuGeneration;                     // a read still running is dropped
    mOrganizer.menuCollections.clear();
    const MenuItemRef first = std::exchange(mOrganizer.menuFirstEntry, {}).lock();
    const MenuItemRef head = MainMenuBar::shared().find(QStringLiteral("FileAddBooksToCollection"));
    if (!first || !head || head->count() == 0 || head->child(0) != first)
        return;                                      // another window has filled it since
    head->removeAll();
    head->enabled = false;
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
    // Deselected: the list stays empty; whoever deselected asks for its books.
    const qint64 index = mListOrganizer->listIndex();
    if (index != -1) {
        using T = AppDatabaseTask;
        mZNTSearchLibrary->setText(QString());
        pp_contributorAt(index);
        const QVariant data = mListOrganizer->rowUserData(index);
        if (auto collection = variantObject<AppBookCollection>(data)) {
            p_dbTaskAsync(T::BooksInCollection{collection->collection() ? collection->collection()->title() : QString()},
                          QString());
            enable = true;
        } else if (auto contributor = variantObject<AppBookContributor>(data)) {
            p_dbTaskAsync(T::BooksOfContributor{contributor}, QString());
            enable = true;
        } else if (isInteger(data)) {
            p_dbTaskAsync(T::BooksWithStatus{data.toLongLong()}, QString());
        } else if (variantIsText(data)) {
            const QString key = data.toString();
            if (key == QLatin1String("lastimport") && !mHandedImport.isEmpty())
                pp_showHandedImport(std::exchange(mHandedImport, {}));
            else if (const std::optional<Shelf> shelf = shelfOfRow(key))
                p_dbTaskAsync(T::ShelfBooks{*shelf}, QString());
            else if (sameText(mCurFilterList, "genre"))
                p_dbTaskAsync(T::BooksOfGenre{key}, QString());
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

void LibraryViewerWind::pp_quickSearch(const QString& text, bool withDescriptions)
{
    p_dbTaskAsync(AppDatabaseTask::QuickSearch{text, withDescriptions}, QString());
}

void LibraryViewerWind::pp_deselectSideBar()
{
    // The side bar's change empties the books shown; with no row selected
    // they are emptied here.
    if (mListOrganizer->listIndex() != -1)
        mListOrganizer->setListIndex(-1);
    else if (mCurBooksContainer)
        mCurBooksContainer->removeAll();
}

void LibraryViewerWind::pp_showHandedImport(const QList<AppBookRef>& books)
{
    mCurFilterBooks = QString();
    ++mOrganizer.requestSerial;                      // a list request under way reports stale
    QList<ZNTViewableItemRef> items;
    items.reserve(books.size());
    for (const AppBookRef& book : books)
        items.append(book);
    mCurBooksContainer->addItem(items);
    mCurBooksContainer->firstItem();
    p_guiHandleReportDisplay(false);
}

void LibraryViewerWind::p_dbTaskAsync(const AppDatabaseTask::Request& request, const QString& filter)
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
    mTask->performTask(request);
}

void LibraryViewerWind::pp_taskRunReported()
{
    if (mOrganizer.keptSerial) {
        mOrganizer.runningSerial = mOrganizer.keptSerial;
        mOrganizer.keptSerial = 0;
    }
    // The task is idle once this report is through, unless a kept request starts.
    if (mDropImport->hasQueued())
        QTimer::singleShot(0, this, [this] { mDropImport->handOnQueued(); });
}

void LibraryViewerWind::DBTaskThread_Begin(qint64 task)
{
    mFloatingViews.showBusyOverlay(this, task == AppDatabaseTask::optimizeLibrary ? localized("Optimizing Database\u2026")
                                                                 : localized("Loading\u2026"));
}

void LibraryViewerWind::pp_closeProgressView()
{
    mFloatingViews.handle(mFloatingViews.active(progressView), true);
}

void LibraryViewerWind::DBTaskThread_Killed(qint64)
{
    pp_closeProgressView();
}

void LibraryViewerWind::p_dbTaskListFinished(const AppDatabaseTask::Outcome& outcome)
{
    if (outcome.task == AppDatabaseTask::backupLibrary || outcome.task == AppDatabaseTask::optimizeLibrary) {
        if (!outcome.success)
            reportError(AppLibraryStatus::report(outcome.status, outcome.message, QStringLiteral("LibraryViewerWind")));
        return;
    }
    if (!outcome.success || mOrganizer.reportStale || !mCurBooksContainer)
        return;
    if (!outcome.books.isEmpty()) {
        QList<ZNTViewableItemRef> items;
        items.reserve(outcome.books.size());
        for (const AppBookRef& book : outcome.books)
            items.append(book);
        // The list learns which rows it reads from the library from the
        // worker that made them.
        if (mCurBooksContainer == static_cast<ZNTViewableItemCollector*>(mListResources))
            mListResources->addItem(items, outcome.libraryIDs);
        else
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
        // A new row only among collections, in its place as in the submenu.
        if (sameText(mCurFilterList, "collection"))
            pp_insertCollectionInOrder(collection);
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
            return c && c->collection() && TextCollation::compare(sortKeyOf(c), key) > 0;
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
    if (!collection->existsInDB())
        return;
    // The writer gets ids only; its stand-ins belong to its own connection.
    const qint64 collectionID = collection->collection()->id();
    QList<qint64> bookIDs;
    for (const AppBookRef& book : books)
        if (book->existsInDB())
            bookIDs.append(book->resource()->id());
    pp_write(
        QStringLiteral("The books could not be added to the collection"),
        [collectionID, bookIDs](AppDatabase& db) {
            const auto owner = db.shared_from_this();
            auto record = std::make_shared<DBCollection>();
            record->setId(collectionID);
            record->setOwner(owner);
            QList<AppBookRef> standIns;
            for (const qint64 id : bookIDs) {
                auto resource = std::make_shared<DBResource>();
                resource->setId(id);
                resource->setOwner(owner);
                standIns.append(std::make_shared<AppBook>(resource, true));
            }
            return db.collectionsLinkToBooks({std::make_shared<AppBookCollection>(record)}, standIns);
        },
        nullptr);
}

AppLibraryWriter* LibraryViewerWind::pp_writer()
{
    if (!mLibraryDB || mFolder.isNull())
        return nullptr;
    if (!mWriter || mWriter->libraryFolder() != mFolder)
        mWriter = std::make_unique<AppLibraryWriter>(mFolder);
    return mWriter.get();
}

void LibraryViewerWind::pp_write(const QString& what, std::function<bool(AppDatabase& db)> write,
                                 std::function<void(bool ok)> done)
{
    const bool started = pp_writeThen(std::move(write), [this, what, done = std::move(done)](bool ok, qint64 code) {
        --mOrganizer.writesPending;
        if (!ok)
            reportError(AppLibraryStatus::report(code, what, QStringLiteral("LibraryViewerWind")));
        else if (done)
            runGuarded(what, [&] { done(true); });
    });
    if (started)
        ++mOrganizer.writesPending;
    else
        reportError(AppLibraryStatus::report(AppDatabase::kStatusNotOpen, what, QStringLiteral("LibraryViewerWind")));
}

bool LibraryViewerWind::pp_writeThen(std::function<bool(AppDatabase& db)> write,
                                     std::function<void(bool ok, qint64 code)> done)
{
    AppLibraryWriter* writer = pp_writer();
    if (!writer)
        return false;
    writer->start(this, std::move(write), [this, writer, done = std::move(done)](bool ok, qint64 code) {
        if (mWriter.get() == writer && !mClosed)
            done(ok, code);
    });
    return true;
}

void LibraryViewerWind::pp_removedFromLibrary(qint64 collectionID, qint64 contributorID)
{
    const qint64 row = collectionID != 0 ? rowStandingFor<AppBookCollection>(mListOrganizer, collectionID)
                                         : rowStandingFor<AppBookContributor>(mListOrganizer, contributorID);
    if (row < 0)
        return;
    mListOrganizer->RemoveRow(row);
}

void LibraryViewerWind::p_displayCollectionForm(const QList<AppBookCollectionRef>& collections,
                                                const QList<AppBookRef>& books)
{
    MetadataForms* forms = MetadataForms::instance();
    if (!forms || !mLibraryDB || mClosed)
        return;
    mFloatingViews.cleanup();
    // The sheet's title: the one collection's, else what several or none are.
    const AppBookCollectionRef first = collections.value(0);
    const QString title = collections.size() == 1 && first && first->collection()
                              ? first->collection()->title()
                              : localized(collections.size() > 1 ? "Edit Metadata for Selection" : "Untitled");
    pp_showFormSheet(forms->newCollectionForm(mLibraryDB, collections, books), title);
}

void LibraryViewerWind::p_displayContributorForm(const AppBookContributorRef& contributor)
{
    MetadataForms* forms = MetadataForms::instance();
    if (!forms || !contributor || !mLibraryDB || mClosed)
        return;
    mFloatingViews.cleanup();
    const DBContributorRef record = contributor->contributor();
    pp_showFormSheet(forms->newContributorForm(mLibraryDB, contributor), record ? record->name() : QString());
}

void LibraryViewerWind::pp_showFormSheet(QWidget* form, const QString& title)
{
    AppShell* shell = AppShell::instance();
    QDialog* sheet = shell && form ? shell->windowFormCreate(title, form, QColor(Qt::white), this) : nullptr;
    if (!sheet) {
        delete form;
        return;
    }
    LibraryLookups::openSheet(sheet);
}

void LibraryViewerWind::p_handleBookCollection(const QString& title)
{
    const auto shown = [this](const QString& title) {
        for (qint64 row = 0; row < mListOrganizer->rowCount(); ++row) {
            const auto c = variantObject<AppBookCollection>(mListOrganizer->rowUserData(row));
            if (c && c->collection() && mListOrganizer->rowRemovable(row)
                && c->collection()->title().compare(title, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    if (title.isEmpty() || shown(title))
        return;
    AppLibraryReaders* readers = pp_readers();
    if (!readers || !mLibraryDB)
        return;
    const AppDatabaseRef library = mLibraryDB;
    readers->start([this, readers, library, title, shown](AppDatabase* db) {
        AppBookCollectionRef found = db ? db->collection(title, BookDetail::Cover) : nullptr;
        if (!found || !found->collection())
            return;
        adoptCollections(library, {found});
        QMetaObject::invokeMethod(
            this,
            [this, readers, found, shown, title] {
                // Asked twice, or added meanwhile: one row.
                if (pp_readers() != readers || mClosed || shown(title))
                    return;
                pp_insertCollectionInOrder(found);
                pp_guiMenuCollectionsChanged(found, false);
            },
            Qt::QueuedConnection);
    });
}

void LibraryViewerWind::pp_readWholeContributor(const AppBookContributorRef& contributor,
                                                std::function<void(const AppBookContributorRef&)> then)
{
    AppLibraryReaders* readers = mReaders.get();
    if (!contributor || !contributor->existsInDB() || !readers || !mLibraryDB) {
        if (contributor)
            then(contributor);
        return;
    }
    const qint64 id = contributor->contributor()->id();
    const QString role = contributor->role;
    const AppDatabaseRef library = mLibraryDB;
    readers->start([this, readers, library, id, role, then = std::move(then)](AppDatabase* db) {
        const AppBookContributorRef whole = db ? db->contributorByID(id, role) : nullptr;
        if (!whole)
            return;                                  // removed meanwhile: nothing to show
        adoptContributors(library, {whole});
        QMetaObject::invokeMethod(
            this,
            [this, readers, whole, then] {
                if (mReaders.get() != readers || mClosed)
                    return;
                runGuarded(QStringLiteral("side bar command"), [&] { then(whole); });
            },
            Qt::QueuedConnection);
    });
}
