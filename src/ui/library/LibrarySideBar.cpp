#include "ui/library/LibrarySideBar.h"

#include "base/AppFileTypes.h"
#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/TextCollation.h"
#include "core/ThreadHandOver.h"
#include "core/Variant.h"
#include "core/gui/PictureFile.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "database/records/DBResource.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryStatus.h"
#include "library/BookDetail.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "services/AppBookFiles.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryListRequests.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/FormFileExport.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MenuCommands.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

ZNTApplicationLib::ZNTBundledApp& sideBarApp()
{
    return ZNTApplicationLib::ZNTBundledApp::shared();
}

QString sideBarText(const char* key)
{
    return sideBarApp().localizedString(QString::fromUtf8(key));
}

bool sideBarSameText(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The fixed and smart rows: title, picture, list key, the shelf it shows; a
// separator after the fifth.
struct SideBarFixedRow {
    const char* title;
    const char* icon;
    const char* key;
    AppDatabaseTask::Shelf shelf;
};
using SideBarShelf = AppDatabaseTask::Shelf;
constexpr SideBarFixedRow kSideBarFixedRows[] = {
    {"My Library", "mylibrary", "all", SideBarShelf::AllBooks},
    {"Books", "mybooks", "ebooks", SideBarShelf::EBooks},
    {"PDFs", "mypdf", "pdfs", SideBarShelf::PDFDocuments},
    {"Texts", "mytext", "texts", SideBarShelf::TextDocuments},
    {"Comics", "mycomics", "comics", SideBarShelf::ComicBooks},
    {"Last Import", "smartsearch", "lastimport", SideBarShelf::LastImport},
    {"Recently Added", "smartsearch", "recentadditions", SideBarShelf::RecentAdditions},
    {"Favorite", "smartsearch", "listfavorites", SideBarShelf::Favorites},
    {"Wish list", "smartsearch", "listwished", SideBarShelf::Wished},
    {"Removable", "smartsearch", "listremovable", SideBarShelf::Removable},
};
constexpr int kSideBarSeparatorAfter = 4;            // "Comics"

// The shelf a fixed row's list key shows; none for any other text.
std::optional<SideBarShelf> shelfOfSideBarRow(const QString& key)
{
    for (const SideBarFixedRow& row : kSideBarFixedRows)
        if (key == QLatin1String(row.key))
            return row.shelf;
    return std::nullopt;
}

// The filter field's height.
constexpr int kFilterFieldHeight = 20;
// How many rows the first turn of the event loop appends (the first rows
// show at once), and how many times the rows already in each next turn
// appends: the view lays every row out again after each insertion, so a
// list of hundreds of thousands goes in a few insertions, not hundreds.
constexpr int kSideBarRowsPerSlice = 500;
constexpr int kSideBarSliceGrowth = 4;
// How many rows one turn removes: the view takes a run of rows out in one
// step, and freeing an organised section of a few hundred thousand plain
// rows takes a few milliseconds, less than waiting a turn per slice.
constexpr qint64 kSideBarRowsRemovedPerTurn = 1000000;

// The organise-by types and their default pictures.
QString defaultPictureOfType(const QString& type)
{
    if (sideBarSameText(type, "collection"))
        return QStringLiteral("mycollection");
    if (sideBarSameText(type, "author"))
        return QStringLiteral("author");
    if (sideBarSameText(type, "publisher"))
        return QStringLiteral("publisher");
    if (sideBarSameText(type, "genre"))
        return QStringLiteral("genre");
    return QString();
}

bool isOrganizeType(const QString& tag)
{
    static const QStringList types = {QStringLiteral("collection"), QStringLiteral("author"),
                                      QStringLiteral("publisher"), QStringLiteral("genre"), QStringLiteral("status")};
    return types.contains(tag, Qt::CaseInsensitive);
}

// Records read on a reader belong to the window's library from now on.
void adoptSideBarRecord(const std::shared_ptr<ZNTDatabaseLib::ZNTDBController>& owner,
                        const std::shared_ptr<ZNTDatabaseLib::ZNTDBStorable>& record)
{
    if (record && record->owner() && record->owner() != owner)
        record->setOwner(owner);
}

void adoptSideBarCollections(const AppDatabaseRef& library, const QList<AppBookCollectionRef>& collections)
{
    const std::shared_ptr<ZNTDatabaseLib::ZNTDBController> owner = library;
    for (const AppBookCollectionRef& c : collections) {
        if (!c)
            continue;
        adoptSideBarRecord(owner, c->collection());
        adoptSideBarRecord(owner, c->location());
        for (const auto& note : c->annotations())
            adoptSideBarRecord(owner, note);
        for (const auto& review : c->availableReviews())
            adoptSideBarRecord(owner, review);
    }
}

void adoptSideBarContributors(const AppDatabaseRef& library, const QList<AppBookContributorRef>& contributors)
{
    const std::shared_ptr<ZNTDatabaseLib::ZNTDBController> owner = library;
    for (const AppBookContributorRef& c : contributors) {
        if (!c)
            continue;
        adoptSideBarRecord(owner, c->contributor());
        adoptSideBarRecord(owner, c->location());
    }
}

bool isIntegerData(const QVariant& v)
{
    const int id = v.typeId();
    return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::ULongLong;
}

bool isCollectionEntry(const QVariant& data)
{
    return data.metaType() == QMetaType::fromType<CollectionListEntry>();
}

// Whether a row holds a collection: its entry as read, or the object made of it.
bool isCollectionData(const QVariant& data)
{
    if (isCollectionEntry(data))
        return true;
    const auto c = variantObject<AppBookCollection>(data);
    return c && c->collection();
}

// The record id of a collection or contributor held in a row; 0 for anything else.
template <class T>
qint64 sideBarRecordIdOf(const QVariant& data)
{
    if constexpr (std::is_same_v<T, AppBookCollection>) {
        if (isCollectionEntry(data))
            return data.value<CollectionListEntry>().id;
        const auto c = variantObject<AppBookCollection>(data);
        return c && c->collection() ? c->collection()->id() : 0;
    } else {
        if (data.metaType() == QMetaType::fromType<LibrarySideBar::ContributorRow>())
            return data.value<LibrarySideBar::ContributorRow>().id;
        const auto c = variantObject<AppBookContributor>(data);
        return c && c->contributor() ? c->contributor()->id() : 0;
    }
}

template <class T>
qint64 sideBarRowStandingFor(ZNTSideBarList* list, qint64 id)
{
    if (id == 0)
        return -1;
    for (qint64 row = 0; row < list->rowCount(); ++row)
        if (sideBarRecordIdOf<T>(list->rowUserData(row)) == id)
            return row;
    return -1;
}

// Either kind: the organised section holds one kind at a time.
qint64 sideBarRecordId(const QVariant& data)
{
    const qint64 collection = sideBarRecordIdOf<AppBookCollection>(data);
    return collection != 0 ? collection : sideBarRecordIdOf<AppBookContributor>(data);
}

qint64 sideBarRowOf(ZNTSideBarList* list, qint64 id)
{
    const qint64 row = sideBarRowStandingFor<AppBookCollection>(list, id);
    return row >= 0 ? row : sideBarRowStandingFor<AppBookContributor>(list, id);
}

QString collectionSortKey(const AppBookCollectionRef& c)
{
    const QString sort = c->collection()->sort();
    return sort.isEmpty() ? c->collection()->title() : sort;
}

// What a collection row sorts by; none for another row.
std::optional<QString> collectionSortKeyOf(const QVariant& data, const QString& rowText)
{
    if (isCollectionEntry(data)) {
        const CollectionListEntry entry = data.value<CollectionListEntry>();
        return entry.sort.isEmpty() ? rowText : entry.sort;
    }
    const auto c = variantObject<AppBookCollection>(data);
    if (!c || !c->collection())
        return std::nullopt;
    return collectionSortKey(c);
}

// The submenu's entry for a collection (the one saved or removed elsewhere).
CollectionListEntry collectionEntryOf(const AppBookCollection& collection)
{
    const DBCollection& record = *collection.collection();
    const QString sort = record.sort();
    return {record.id(), record.title(), sort == record.title() ? QString() : sort, record.uid(), record.pictureID()};
}

// The row commands, in menu order; a null text is a separator.
struct SideBarRowCommand {
    QString text;
    QString tag;
};
QList<SideBarRowCommand> sideBarRowCommands()
{
    const auto entry = [](const MenuItemRef& item) { return SideBarRowCommand{item->text, item->tag.toString()}; };
    return {
        {sideBarText("Show Summary"), QStringLiteral("info")},
        {sideBarText("Edit"), QStringLiteral("edit")},
        {},
        entry(AppMenuResources::menuFormExport(QVariant())),
        entry(AppMenuResources::menuFormImport(QVariant())),
        {},
        {sideBarText("Delete"), QStringLiteral("del")},
    };
}

} // namespace

// ---- Attaching

LibrarySideBar::LibrarySideBar(const Widgets& widgets, LibraryListRequests* requests, Host& host, QObject* parent)
    : QObject(parent), mW(widgets), mRequests(requests), mHost(&host), mWindow(qobject_cast<QWidget*>(parent))
{
    const auto guarded = [](const char* what, std::function<void()> work) {
        return [what, work = std::move(work)] { runGuarded(QString::fromLatin1(what), work); };
    };
    mW.list->openHandler = guarded("side bar", [this] { pp_open(); });
    mW.list->changeHandler = guarded("side bar selection", [this] { showRowBooks(); });
    mW.list->pictureRequiredHandler = [this](qint64 row) { return pp_pictureRequired(row); };
    mW.filterToggle->openHandler = guarded("search toggle", [this] { pp_openToggle(); });
    mW.filterToggle->actionHandler = [this](QAction*) {
        runGuarded(QStringLiteral("search toggle"), [&] { toggleFilterField(); });
    };
    mW.options->openHandler = guarded("options button", [this] { pp_openOptions(); });
    mW.options->actionHandler = [this](QAction* item) {
        runGuarded(QStringLiteral("options"), [&] { optionChosen(item); });
    };
    mW.filterField->searchHandler = guarded("side bar search", [this] { searchFilter(); });
    mW.filterField->resetHandler = guarded("side bar search reset", [this] { resetFilter(); });
}

LibrarySideBar::~LibrarySideBar() = default;

void LibrarySideBar::bind(const AppDatabaseRef& library, AppLibraryReaders* readers)
{
    mLibrary = library;
    mReaders = readers;
}

void LibrarySideBar::close()
{
    mClosed = true;
}

void LibrarySideBar::pp_clearFocus()
{
    // No control of the window keeps the keyboard focus.
    if (QWidget* focused = mWindow ? mWindow->focusWidget() : nullptr)
        focused->QWidget::clearFocus();
}

// ---- Fixed rows and pictures

void LibrarySideBar::pp_open()
{
    ZNTSideBarList* list = mW.list;
    list->minWidth = 100;
    QFont font = list->font();
    font.setPointSize(11);
    list->setFont(font);
    list->setDefaultRowHeight(24);
    int index = 0;
    for (const SideBarFixedRow& row : kSideBarFixedRows) {
        list->AddRow({sideBarText(row.title)});
        const qint64 last = list->rowCount() - 1;
        list->setRowRemovable(last, false);
        list->setRowPicture(last, ZNTControlDrawing::resourcePicture(QString::fromLatin1(row.icon)));
        list->setRowUserData(last, QString::fromLatin1(row.key));
        if (index++ == kSideBarSeparatorAfter) {
            list->AddSeparator();
            list->setRowRemovable(list->rowCount() - 1, false);
        }
    }
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
}

QImage LibrarySideBar::pp_pictureRequired(qint64 row)
{
    const QVariant data = mW.list->rowUserData(row);
    qint64 pictureID = 0;
    const qint64 id = sideBarRecordId(data);
    if (data.metaType() == QMetaType::fromType<ContributorRow>())
        pictureID = data.value<ContributorRow>().pictureID;
    else if (isCollectionEntry(data))
        pictureID = data.value<CollectionListEntry>().pictureID;
    else if (auto contributor = variantObject<AppBookContributor>(data); contributor && contributor->contributor())
        pictureID = contributor->contributor()->pictureID();
    else if (auto collection = variantObject<AppBookCollection>(data); collection && collection->collection()) {
        if (!collection->image().isNull())
            return collection->image();
        pictureID = collection->collection()->pictureID();
    }
    // No picture, or asked already since the last refill: the default one is
    // drawn. A refill shows one kind of record, so the id names the row.
    AppLibraryReaders* readers = mReaders;
    if (pictureID <= 0 || id == 0 || !readers || mPictureLookups.contains(id))
        return QImage();
    mPictureLookups.insert(id);
    const quint64 generation = mGeneration;
    readers->start([this, readers, pictureID, generation, row, id](AppDatabase* db) {
        const QImage picture = db ? db->imageByID(pictureID) : QImage();
        if (picture.isNull())
            return;
        ThreadHandOver::invoke(
            this,
            [this, readers, picture, generation, row, id] {
                if (!pp_alive(readers) || generation != mGeneration)
                    return;
                // The row is where it was unless rows were removed since.
                const qint64 at = sideBarRecordId(mW.list->rowUserData(row)) == id ? row : sideBarRowOf(mW.list, id);
                if (at < 0)
                    return;
                const QVariant held = mW.list->rowUserData(at);
                if (auto c = variantObject<AppBookCollection>(held))
                    c->setImage(picture);
                else if (auto c = variantObject<AppBookContributor>(held))
                    c->setImage(picture);
                mW.list->setRowPicture(at, picture);
            },
            Qt::QueuedConnection);
    });
    return QImage();
}

// ---- The organised section

void LibrarySideBar::setType(const QString& type)
{
    mType = type;
    const bool status = sideBarSameText(type, "status");
    if (status && mW.filterToggle->value())
        mW.filterToggle->setValue(false);            // its action hides the filter field
    if (QMenu* menu = mW.options->menu()) {
        const QList<QAction*> entries = menu->actions();
        if (!entries.isEmpty() && entries.first()->menu()) {
            for (QAction* child : entries.first()->menu()->actions()) {
                child->setCheckable(true);
                child->setChecked(child->data().toString().compare(type, Qt::CaseInsensitive) == 0);
            }
        }
        if (entries.size() > 1)
            entries.at(1)->setEnabled(!status);
    }
    mHost->organizeTypeChanged(type);
}

void LibrarySideBar::organizeBy(const QString& type, const QString& filter, qint64 row)
{
    ++mGeneration;
    mPending = {};
    mPictureLookups.clear();
    mFilling = false;
    pp_clearSlice(mGeneration, type, filter, row);
}

void LibrarySideBar::chooseOrganizeBy(const QString& type)
{
    mW.filterField->setText(QString());
    if (!type.isEmpty() && type.compare(mType, Qt::CaseInsensitive) != 0)
        organizeBy(type, QString(), 0);
}

void LibrarySideBar::pp_clearSlice(quint64 generation, const QString& type, const QString& filter, qint64 row)
{
    if (generation != mGeneration || mClosed)
        return;
    ZNTSideBarList* list = mW.list;
    // A very long section goes a slice per turn, its last rows first, so
    // freeing its rows never holds the event loop long.
    if (!list->DeleteRemovableRows(kSideBarRowsRemovedPerTurn)) {
        mFilling = true;
        QTimer::singleShot(0, this, [this, generation, type, filter, row] {
            runGuarded(QStringLiteral("side bar refill"), [&] { pp_clearSlice(generation, type, filter, row); });
        });
        return;
    }
    mFilling = false;
    list->scrollToTop();

    const bool listed = sideBarSameText(type, "collection") || sideBarSameText(type, "author")
                        || sideBarSameText(type, "publisher") || sideBarSameText(type, "genre");
    if (sideBarSameText(type, "status")) {
        list->AddSeparator();
        pp_addStatusRows();
    } else if (listed) {
        list->setDefaultImage(ZNTControlDrawing::resourcePicture(defaultPictureOfType(type)));
    }
    if (type != mType)
        setType(type);
    if (!listed) {
        Q_EMIT filled();
        return;
    }

    AppLibraryReaders* readers = mReaders;
    if (!readers || !mLibrary)
        return;
    mFilling = true;
    mRowToSelect = row;
    // A fixed row (My Library, a shelf) is there already: selected now, its
    // books are asked before the section is read, not after.
    if (row >= 0 && row < list->rowCount() && !list->rowRemovable(row) && !list->isSeparator(row)) {
        mRowToSelect = -1;
        list->setListIndex(row);
        if (generation != mGeneration || mClosed)
            return;                                  // the selection's handlers refilled or closed
    }
    const QString kind = type.toLower();
    readers->start([this, readers, generation, kind, filter](AppDatabase* db) {
        // The rows are made as they go in: here only what was read.
        PendingRows rows;
        ContributorEntries entries;
        QString role;
        QList<CollectionListEntry> collections;
        if (db && kind == QLatin1String("collection")) {
            collections = AppLibraryReaders::collectionEntries(*db, filter);
            rows.count = collections.size();
            rows.rowAt = [collections](qsizetype at) {
                const CollectionListEntry& c = collections.at(at);
                return QPair<QString, QVariant>(c.title, QVariant::fromValue(c));
            };
        } else if (db && (kind == QLatin1String("author") || kind == QLatin1String("publisher"))) {
            role = kind == QLatin1String("author") ? QString(AppBookContributor::kRoleAuthor)
                                                    : QString(AppBookContributor::kRolePublisher);
            entries = AppLibraryReaders::contributorEntries(*db, role, filter);
            rows.count = entries.size();
        } else if (db) {
            const QStringList genres = db->listOfGenres(filter);
            rows.plain.reserve(genres.size());
            for (const QString& genre : genres)
                if (!genre.isEmpty())
                    rows.plain.append({genre, genre});
            rows.count = genres.size();
        }
        // The contributors' rows from..to made here.
        const auto contributorRows = [&entries, &role](qsizetype from, qsizetype to) {
            QList<std::pair<QString, QVariant>> made;
            made.reserve(to - from);
            for (qsizetype at = from; at < to; ++at) {
                ContributorListEntry e = entries.at(at);
                if (!e.name.isEmpty())
                    made.append({std::move(e.name), QVariant::fromValue(ContributorRow{e.id, e.pictureID, role})});
            }
            return made;
        };
        const qsizetype firstSlice = std::min<qsizetype>(entries.size(), kSideBarRowsPerSlice);
        if (!entries.isEmpty()) {
            rows.plain = contributorRows(0, firstSlice);
            rows.more = firstSlice < entries.size();
        }
        ThreadHandOver::invoke(
            this,
            // Moved, not shared: the rows are then moved on into the list.
            [this, readers, generation, kind, rows = std::move(rows), collections, filter]() mutable {
                if (!pp_alive(readers))
                    return;
                runGuarded(QStringLiteral("side bar refill"),
                           [&] { pp_arrived(generation, kind, std::move(rows), collections, filter.isEmpty()); });
            },
            Qt::QueuedConnection);
        if (firstSlice >= entries.size())
            return;
        ThreadHandOver::invoke(
            this,
            [this, readers, generation, more = contributorRows(firstSlice, entries.size())]() mutable {
                if (!pp_alive(readers))
                    return;
                runGuarded(QStringLiteral("side bar refill"), [&] { pp_moreArrived(generation, std::move(more)); });
            },
            Qt::QueuedConnection);
    });
}

void LibrarySideBar::pp_arrived(quint64 generation, const QString& type, PendingRows rows,
                                const QList<CollectionListEntry>& allCollections, bool wholeList)
{
    if (generation != mGeneration)
        return;
    // The submenu lists every collection: only an unfiltered refill replaces it.
    if (type == QLatin1String("collection") && wholeList) {
        mMenuEntries = allCollections;
        ++mMenuGeneration;
        pp_rebuildCollectionsMenu();
    }
    // A genre list of empty values still gets its separator.
    if (rows.count > 0)
        mW.list->AddSeparator();
    mW.list->ReserveRows(rows.count);
    mPending = std::move(rows);
    pp_appendSlice(generation);
}

void LibrarySideBar::pp_appendSlice(quint64 generation)
{
    if (generation != mGeneration || mClosed)
        return;
    ZNTSideBarList* list = mW.list;
    PendingRows& pending = mPending;
    const qsizetype slice = std::max<qsizetype>(kSideBarRowsPerSlice, pending.next * kSideBarSliceGrowth);
    const qsizetype rows = pending.rowAt ? pending.count : pending.plain.size();
    const qsizetype end = std::min<qsizetype>(pending.next + slice, rows);
    list->setUpdatesEnabled(false);
    // Authors, publishers and genres go in as one insertion per slice,
    // moved from the rows the worker made; collections too, one insertion
    // per slice (a collection row of any title: a stored collection always
    // has its row).
    if (!pending.rowAt) {
        list->AddRowsMoved(std::span(pending.plain.data() + pending.next, size_t(end - pending.next)), true);
        pending.next = end;
    }
    QList<std::pair<QString, QVariant>> plain;
    for (; pending.next < end; ++pending.next) {
        auto [title, data] = pending.rowAt(pending.next);
        if (!title.isEmpty() || isCollectionEntry(data))
            plain.append({std::move(title), std::move(data)});
    }
    list->AddRows(plain, true);
    list->setUpdatesEnabled(true);
    if (pending.next < rows) {
        QTimer::singleShot(0, this, [this, generation] {
            runGuarded(QStringLiteral("side bar refill"), [&] { pp_appendSlice(generation); });
        });
        return;
    }
    if (pending.more)
        return;                                      // the rest goes in once made (pp_moreArrived)
    pending = {};
    mFilling = false;
    const qint64 row = mRowToSelect;
    if (row != -1) {
        // A stored row past the rows (collections removed since) selects "My Library".
        const bool selectable = row >= 0 && row < list->rowCount() && !list->isSeparator(row);
        list->setListIndex(selectable ? row : 0);
    }
    Q_EMIT filled();
}

void LibrarySideBar::pp_moreArrived(quint64 generation, QList<std::pair<QString, QVariant>> rows)
{
    if (generation != mGeneration || mClosed || !mPending.more)
        return;
    // Slices still to go from the first rows continue with these; else the
    // next slice goes now.
    const bool waiting = mPending.next >= mPending.plain.size();
    mPending.plain.append(std::move(rows));
    mPending.more = false;
    if (waiting)
        pp_appendSlice(generation);
}

void LibrarySideBar::pp_insertCollectionInOrder(const AppBookCollectionRef& collection)
{
    if (!collection || !collection->isValid())
        return;
    // Before the first collection row that sorts after it, as the list was read.
    const QString key = collectionSortKey(collection);
    for (qint64 row = 0; row < mW.list->rowCount(); ++row) {
        if (!mW.list->rowRemovable(row))
            continue;
        const std::optional<QString> shown = collectionSortKeyOf(mW.list->rowUserData(row), mW.list->rowText(row));
        if (shown && TextCollation::compare(*shown, key) > 0) {
            pp_putCollectionRow(collection, row);
            return;
        }
    }
    pp_putCollectionRow(collection, -1);
}

void LibrarySideBar::pp_putCollectionRow(const AppBookCollectionRef& collection, qint64 row)
{
    if (!collection || !collection->isValid())
        return;
    ZNTSideBarList* list = mW.list;
    if (row < 0) {
        list->AddRow({collection->collection()->title()});
        row = list->rowCount() - 1;
    } else {
        list->InsertRow(row, collection->collection()->title(), 0);
    }
    if (!collection->image().isNull())
        list->setRowPicture(row, collection->image());
    list->setRowRemovable(row, true);
    list->setRowUserData(row, objectVariant(collection));
}

void LibrarySideBar::pp_addStatusRows()
{
    struct StatusRow {
        const char* title;
        qint64 flag;
    };
    static const StatusRow rows[] = {
        {"Read", AppBook::Finished}, {"In Reading", AppBook::InUse}, {"Scheduled", AppBook::Scheduled}};
    for (const StatusRow& r : rows) {
        mW.list->AddRow({sideBarText(r.title)});
        const qint64 last = mW.list->rowCount() - 1;
        mW.list->setRowPicture(last, AppBook::iconForStatus(r.flag));
        mW.list->setRowRemovable(last, true);
        mW.list->setRowUserData(last, QVariant::fromValue<qint64>(r.flag));
    }
}

AppBookContributorRef LibrarySideBar::contributorAt(qint64 row)
{
    ZNTSideBarList* list = mW.list;
    if (row < 0 || row >= list->rowCount())
        return nullptr;
    const QVariant data = list->rowUserData(row);
    if (auto contributor = variantObject<AppBookContributor>(data))
        return contributor;
    if (data.metaType() != QMetaType::fromType<ContributorRow>() || !mLibrary)
        return nullptr;
    // What the list read: enough to ask for the contributor's books and to
    // name it; its forms and file read the whole record on a reader.
    const ContributorRow entry = data.value<ContributorRow>();
    auto record = std::make_shared<DBContributor>(list->rowText(row));
    record->setId(entry.id);
    record->setPictureID(entry.pictureID);
    record->setOwner(mLibrary);
    auto contributor = std::make_shared<AppBookContributor>(record);
    contributor->role = entry.role;
    list->setRowUserData(row, objectVariant(contributor));
    return contributor;
}

AppBookCollectionRef LibrarySideBar::collectionAt(qint64 row)
{
    ZNTSideBarList* list = mW.list;
    if (row < 0 || row >= list->rowCount())
        return nullptr;
    const QVariant data = list->rowUserData(row);
    if (auto collection = variantObject<AppBookCollection>(data))
        return collection;
    if (!isCollectionEntry(data) || !mLibrary)
        return nullptr;
    auto collection = pp_collectionOf(data.value<CollectionListEntry>(), list->rowText(row));
    list->setRowUserData(row, objectVariant(collection));
    return collection;
}

AppBookCollectionRef LibrarySideBar::pp_collectionOf(const CollectionListEntry& entry, const QString& title) const
{
    // What the list read: enough to ask for the collection's books, to name
    // it, to link books to it and to remove it (its cover file is named by
    // its uid); its card and forms read the whole record on a reader.
    Dictionary row = Dictionary::create();
    row.setValue(QStringLiteral("id"), entry.id);
    row.setValue(QString(DBCollection::kColumnTitle), title);
    if (!entry.sort.isEmpty())
        row.setValue(QString(DBCollection::kColumnSort), entry.sort);
    row.setValue(QString(DBCollection::kColumnUid), entry.uid);
    row.setValue(QString(DBCollection::kColumnPictureID), entry.pictureID);
    auto record = std::make_shared<DBCollection>(row);
    record->setOwner(mLibrary);
    return std::make_shared<AppBookCollection>(record);
}

QList<AppBookCollectionRef> LibrarySideBar::collectionsForMenu() const
{
    QList<AppBookCollectionRef> collections;
    if (!mLibrary)
        return collections;
    collections.reserve(mMenuEntries.size());
    for (const CollectionListEntry& entry : mMenuEntries)
        collections.append(pp_collectionOf(entry, entry.title));
    return collections;
}

// ---- Selection and list requests

void LibrarySideBar::showRowBooks()
{
    ZNTSideBarList* list = mW.list;
    // Deselected: the list stays empty; whoever deselected asks for its books.
    const qint64 index = list->listIndex();
    if (!mHost->clearBooks(index != -1))
        return;
    bool enable = false;
    if (index != -1) {
        using T = AppDatabaseTask;
        contributorAt(index);
        collectionAt(index);
        const QVariant data = list->rowUserData(index);
        if (auto collection = variantObject<AppBookCollection>(data)) {
            mRequests->ask(T::BooksInCollection{collection->collection() ? collection->collection()->title() : QString()},
                           QString());
            enable = true;
        } else if (auto contributor = variantObject<AppBookContributor>(data)) {
            mRequests->ask(T::BooksOfContributor{contributor}, QString());
            enable = true;
        } else if (isIntegerData(data)) {
            mRequests->ask(T::BooksWithStatus{data.toLongLong()}, QString());
        } else if (variantIsText(data)) {
            const QString key = data.toString();
            if (const std::optional<SideBarShelf> shelf = shelfOfSideBarRow(key)) {
                mRequests->ask(T::ShelfBooks{*shelf}, QString());
            } else if (sideBarSameText(mType, "genre")) {
                mRequests->ask(T::BooksOfGenre{key}, QString());
            }
        }
    }
    pp_enableRowCommands(enable);
}

void LibrarySideBar::pp_enableRowCommands(bool enable)
{
    if (QMenu* menu = mW.options->menu()) {
        static const QStringList kRowCommands = {QStringLiteral("edit"), QStringLiteral("del"), QStringLiteral("info"),
                                                 QStringLiteral("import"), QStringLiteral("export")};
        for (QAction* item : menu->actions())
            if (kRowCommands.contains(item->data().toString()))
                item->setEnabled(enable);
    }
}

void LibrarySideBar::deselect()
{
    // The list's change empties the books shown; with no row selected they
    // are emptied here.
    if (mW.list->listIndex() != -1)
        mW.list->setListIndex(-1);
    else
        mHost->clearBooks(false);
}

qint64 LibrarySideBar::pp_lastImportRow() const
{
    for (qint64 i = 0; i < mW.list->rowCount(); ++i) {
        const QVariant data = mW.list->rowUserData(i);
        if (!mW.list->rowRemovable(i) && variantIsText(data) && data.toString() == QLatin1String("lastimport"))
            return i;
    }
    return -1;
}

bool LibrarySideBar::selectLastImport()
{
    // The books just stored are the Last Import list (the import date is the
    // time before their first store): the window shows them as the import
    // named them, so the row is selected without asking the library again.
    const qint64 row = pp_lastImportRow();
    if (row == -1)
        deselect();
    else
        mW.list->setListIndexQuietly(row);
    pp_enableRowCommands(false);
    organizeBy(mType, mW.filterField->text(), -1);
    return row != -1;
}

bool LibrarySideBar::refillOnLastImport()
{
    const qint64 row = pp_lastImportRow();
    organizeBy(mType, mW.filterField->text(), row);
    return row != -1;
}

// ---- The filter field and the options button

void LibrarySideBar::pp_openToggle()
{
    const auto picture = [](const char* name) {
        const FolderItem file = sideBarApp().resource(QString::fromLatin1(name), QStringLiteral("tif"), QString());
        return file.isNull() ? QImage() : ZNTCoreLib::zntPictureFromFile(file.path());
    };
    mW.filterToggle->setIcons(picture("reveal-N"), picture("reveal-P"));
    mW.filterToggle->setStyle(ZNTButtonIconView::kStyleToggle);
}

void LibrarySideBar::toggleFilterField()
{
    ZNTSearchField* field = mW.filterField;
    const bool shown = !field->isHidden();
    int top = 0;
    if (shown) {
        if (!field->text().isEmpty())
            organizeBy(mType, QString(), -1);
        pp_clearFocus();
    } else {
        // The field is drawn lower than the toolbar's, to sit above the list.
        field->setFixedHeight(kFilterFieldHeight);
        top = field->height() + 8;
        field->setGeometry(2, 4, mW.list->width() - 4, field->height());
    }
    mW.list->setGeometry(mW.list->x(), top, mW.list->width(), mW.bottom->y() - top);
    field->setVisible(!shown);
    if (!shown)
        field->setFocus();
}

void LibrarySideBar::searchFilter()
{
    organizeBy(mType, mW.filterField->text(), -1);
    pp_clearFocus();
}

void LibrarySideBar::resetFilter()
{
    organizeBy(mType, QString(), 0);
    pp_clearFocus();
}

void LibrarySideBar::pp_openOptions()
{
    mW.options->setIcons(ZNTControlDrawing::resourcePicture(QStringLiteral("tb_options")));
    mW.options->setStyle(ZNTButtonIconView::kStyleMenuBelow);
    auto* menu = new QMenu(mWindow);
    // A copy of View > Organize By: its own check marks.
    const MenuItemRef organize = MainMenuBar::shared().find(QStringLiteral("ViewOrganizeBy"));
    QMenu* types = menu->addMenu(organize ? organize->plainText() : sideBarText("Organize By"));
    static const struct {
        const char* entry;
        const char* text;
        const char* tag;
    } kTypes[] = {{"OrganizeByCollections", "Collections", "collection"},
                  {"OrganizeByGenres", "Genres", "genre"},
                  {"OrganizeByAuthors", "Authors", "author"},
                  {"OrganizeByPublishers", "Publishers", "publisher"},
                  {"OrganizeByStatus", "Status", "status"}};
    for (const auto& t : kTypes) {
        const MenuItemRef item = MainMenuBar::shared().find(QString::fromLatin1(t.entry));
        QAction* action = types->addAction(item ? item->plainText() : sideBarText(t.text));
        action->setData(QString::fromLatin1(t.tag));
        action->setCheckable(true);
    }
    types->actions().first()->setChecked(true);
    const MenuItemRef refresh = AppMenuResources::menuRefresh(QVariant());
    menu->addAction(refresh->plainText())->setData(refresh->tag);
    menu->addSeparator();
    for (const SideBarRowCommand& command : sideBarRowCommands()) {
        if (command.text.isNull())
            menu->addSeparator();
        else
            menu->addAction(command.text)->setData(command.tag);
    }
    menu->addSeparator();
    // The button hands the chosen entry to its action handler, with its tag.
    mW.options->setMenu(menu);
    if (!mType.isEmpty())
        setType(mType);
}

void LibrarySideBar::optionChosen(QAction* item)
{
    if (!item)
        return;
    const QString tag = item->data().toString();
    if (isOrganizeType(tag))
        chooseOrganizeBy(tag);
    else if (tag == QLatin1String("refresh"))
        organizeBy(mType, QString(), mW.list->listIndex());
    else
        rowCommand(tag);
}

// ---- A row's commands

void LibrarySideBar::rowCommand(const QString& tag)
{
    ZNTSideBarList* list = mW.list;
    const qint64 index = list->listIndex();
    const auto collection = collectionAt(index);
    const auto contributor = collection ? nullptr : contributorAt(index);
    if (!collection && !contributor)
        return;
    if (tag == QLatin1String("info")) {
        const int rowHeight = list->defaultRowHeight() > 0 ? list->defaultRowHeight() : 24;
        const QModelIndex top = list->indexAt(QPoint(0, 0));
        const qint64 firstVisible = top.isValid() ? top.row() : 0;
        const QPoint origin = mWindow ? list->mapTo(mWindow, QPoint(0, 0)) : QPoint();
        const int x = origin.x() + list->width();
        const int y = int(std::trunc(double(origin.y()) + double(index - firstVisible) * rowHeight + rowHeight / 2.0));
        if (collection) {
            // The row holds the collection's own columns: its summary shows
            // its notes and reviews too.
            pp_readWholeCollection(collection, [this, x, y](const AppBookCollectionRef& whole) {
                mHost->showRowCard(objectVariant(whole), QPoint(x, y));
            });
            return;
        }
        // The row knows the contributor's name only: its summary needs the
        // stored description and picture.
        pp_readWholeContributor(contributor, [this, x, y](const AppBookContributorRef& whole) {
            mHost->showRowCard(objectVariant(whole), QPoint(x, y));
        });
    } else if (tag == QLatin1String("del")) {
        // The row goes when the library reports the removal done.
        if (collection)
            removeCollection(collection);
        else
            removeContributor(contributor);
    } else if (collection) {
        // A form and a form file hold the whole record: it is read first.
        if (tag == QLatin1String("edit") || tag == QLatin1String("export") || tag == QLatin1String("import"))
            pp_readWholeCollection(collection, [this, tag](const AppBookCollectionRef& whole) {
                pp_recordCommand(tag, whole, nullptr);
            });
    } else if (tag == QLatin1String("edit") || tag == QLatin1String("export") || tag == QLatin1String("import")) {
        // A form and a form file hold the whole record: it is read first.
        pp_readWholeContributor(contributor, [this, tag](const AppBookContributorRef& whole) {
            pp_recordCommand(tag, nullptr, whole);
        });
    }
}

void LibrarySideBar::pp_recordCommand(const QString& tag, const AppBookCollectionRef& collection,
                                      const AppBookContributorRef& contributor)
{
    const auto editForm = [this, &collection, &contributor] {
        if (collection)
            mHost->showCollectionForm({collection}, {});
        else
            mHost->showContributorForm(contributor);
    };
    if (tag == QLatin1String("edit")) {
        editForm();
    } else if (tag == QLatin1String("export")) {
        const FolderItem folder =
            sideBarApp().localizedDialogChooseFolder(sideBarText("Export Form"), QString(), mWindow);
        if (folder.isNull())
            return;
        exportFormFile(mWindow, collection ? collection->exportForm() : contributor->exportForm(), folder,
                       [](const FormFileExportOutcome& outcome) {
                           if (outcome.written.isNull() && !outcome.cancelled)
                               reportError(ErrorReport{1, sideBarText("The form file could not be written."),
                                                       QStringLiteral("LibrarySideBar"), outcome.failure});
                       });
    } else if (tag == QLatin1String("import")) {
        const FileType* forms = AppFileTypes::ApplicationForm();
        const QList<FolderItem> chosen = sideBarApp().localizedDialogChooseFile(
            sideBarText("Import Form"), QString(), forms ? forms->nameFilter() : QString(), false, mWindow);
        if (chosen.isEmpty() || chosen.first().isNull())
            return;
        if (collection ? collection->importFile(chosen.first()) : contributor && contributor->importFile(chosen.first()))
            editForm();
    }
}

bool LibrarySideBar::buildContextMenu(const MenuItemRef& base)
{
    ZNTSideBarList* list = mW.list;
    const qint64 index = list->listIndex();
    if (!base || index < 0 || !list->rowRemovable(index))
        return false;
    if (!isCollectionData(list->rowUserData(index)) && !contributorAt(index))
        return false;
    for (const SideBarRowCommand& command : sideBarRowCommands()) {
        if (command.text.isNull()) {
            base->append(MenuItem::separator());
            continue;
        }
        MenuItemRef entry = MenuItem::create(command.text, command.tag);
        entry->actionHandler = [this](MenuItem& chosen) {
            rowCommand(chosen.tag.toString());
            return true;
        };
        base->append(entry);
    }
    return true;
}

void LibrarySideBar::keyDown(const QKeyEvent* event)
{
    if (!event || (event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete))
        return;
    const qint64 index = mW.list->listIndex();
    if (index < 0 || !mW.list->rowRemovable(index))
        return;
    if (const auto collection = collectionAt(index))
        removeCollection(collection);
    else if (const auto contributor = contributorAt(index))
        removeContributor(contributor);
}

void LibrarySideBar::doubleClick()
{
    rowCommand(QStringLiteral("edit"));
}

bool LibrarySideBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != mW.list && watched != mW.list->viewport())
        return QObject::eventFilter(watched, event);
    bool handled = false;
    runGuarded(QStringLiteral("side bar"), [&] {
        switch (event->type()) {
        case QEvent::ContextMenu: {
            const auto* click = static_cast<QContextMenuEvent*>(event);
            const MenuItemRef base = MenuItem::create(QString());
            if (!buildContextMenu(base))
                return;
            // Kept until the next right click: its entries live while it is shown.
            mContextMenu = base;
            base->rebuildMenu();
            if (QMenu* menu = base->menu())
                menu->popup(click->globalPos());
            handled = true;
            return;
        }
        case QEvent::KeyPress:
            keyDown(static_cast<QKeyEvent*>(event));
            return;
        case QEvent::MouseButtonDblClick:
            // The list selects the row first; the row's form opens afterwards.
            ThreadHandOver::invoke(
                this, [this] { runGuarded(QStringLiteral("side bar double click"), [&] { doubleClick(); }); },
                Qt::QueuedConnection);
            return;
        default:
            return;
        }
    });
    return handled || QObject::eventFilter(watched, event);
}

// ---- Writes

void LibrarySideBar::pp_write(const QString& what, std::function<bool(AppDatabase& db)> write,
                              std::function<void()> done)
{
    const bool started =
        mHost->write(std::move(write), [this, what, done = std::move(done)](bool ok, AppLibraryStatus::Code code) {
            --mWritesPending;
            if (!ok)
                reportError(AppLibraryStatus::report(code, what, QStringLiteral("LibraryViewerWind")));
            else if (done)
                runGuarded(what, done);
        });
    if (started)
        ++mWritesPending;
    else
        reportError(AppLibraryStatus::report(AppLibraryStatus::NotOpen, what, QStringLiteral("LibraryViewerWind")));
}

bool LibrarySideBar::removeCollection(const AppBookCollectionRef& collection)
{
    if (!collection || !collection->collection() || !mLibrary)
        return false;
    const QString message = ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        sideBarText("Are you sure you want to delete the collection '^0'?"), {collection->collection()->title()});
    const QString explanation = ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        sideBarText("The collection will be removed by the library. The books associated to the collection are "
                    "still available in the '^0' collection"),
        {sideBarText("My Library")});
    if (!sideBarApp().localizedDialogConfirm(message, sideBarText("Delete"), sideBarText("Cancel"), explanation,
                                             mWindow))
        return false;
    if (!collection->existsInDB())
        return false;
    // The writer removes the record as its own connection reads it (with
    // its notes, reviews and location); the window's object is left alone.
    const qint64 id = collection->collection()->id();
    pp_write(
        QStringLiteral("The collection could not be removed"),
        [id](AppDatabase& db) {
            const AppBookCollectionRef stored = db.collectionByID(id);
            return stored && db.removeCollections(stored);
        },
        [this, collection, id] {
            pp_collectionMenuChanged(collection, true);
            pp_removedRow(id, 0);
            QThreadPool::globalInstance()->start(
                ThreadHandOver::task([collection] { AppBookFiles().bookCoverRemove(collection); }));
        });
    return true;
}

bool LibrarySideBar::removeContributor(const AppBookContributorRef& contributor)
{
    if (!contributor || !contributor->contributor() || !mLibrary)
        return false;
    const char* question = contributor->role == AppBookContributor::kRoleAuthor
                               ? "Are you sure you want to delete the author '^0'?"
                               : "Are you sure you want to delete the publisher '^0'?";
    const QString message = ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        sideBarText(question), {contributor->contributor()->name()});
    if (!sideBarApp().localizedDialogConfirm(message, sideBarText("Delete"), sideBarText("Cancel"),
                                             sideBarText("This action cannot be undone."), mWindow))
        return false;
    if (!contributor->existsInDB())
        return false;
    const qint64 id = contributor->contributor()->id();
    const QString role = contributor->role;
    pp_write(
        QStringLiteral("The contributor could not be removed"),
        [id, role](AppDatabase& db) {
            const AppBookContributorRef stored = db.contributorByID(id, role);
            return stored && db.removeContributors(stored);
        },
        [this, id] { pp_removedRow(0, id); });
    return true;
}

void LibrarySideBar::pp_removedRow(qint64 collectionID, qint64 contributorID)
{
    const qint64 row = collectionID != 0 ? sideBarRowStandingFor<AppBookCollection>(mW.list, collectionID)
                                         : sideBarRowStandingFor<AppBookContributor>(mW.list, contributorID);
    if (row >= 0)
        mW.list->RemoveRow(row);
}

void LibrarySideBar::linkSelectedBooks(const AppBookCollectionRef& collection)
{
    mHost->selectedBooks([this, collection](const QList<AppBookRef>& books) { pp_linkBooks(collection, books); });
}

void LibrarySideBar::pp_linkBooks(const AppBookCollectionRef& collection, const QList<AppBookRef>& books)
{
    if (books.isEmpty())
        return;
    if (!collection) {
        mHost->showCollectionForm({std::make_shared<AppBookCollection>(sideBarText("Untitled"))}, books);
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

// ---- Changes made elsewhere

void LibrarySideBar::showCollection(const QString& title)
{
    const auto shown = [this](const QString& title) {
        for (qint64 row = 0; row < mW.list->rowCount(); ++row) {
            if (mW.list->rowRemovable(row) && isCollectionData(mW.list->rowUserData(row))
                && mW.list->rowText(row).compare(title, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    if (title.isEmpty() || shown(title) || !mReaders || !mLibrary)
        return;
    pp_readThenShow([this, library = mLibrary, title, shown](AppDatabase* db) -> std::function<void()> {
        AppBookCollectionRef found = db ? db->collection(title, BookDetail::Cover) : nullptr;
        if (!found || !found->collection())
            return {};
        adoptSideBarCollections(library, {found});
        return [this, found, shown, title] {
            // Asked twice, or added meanwhile: one row.
            if (shown(title))
                return;
            pp_insertCollectionInOrder(found);
            pp_collectionMenuChanged(found, false);
        };
    });
}

void LibrarySideBar::collectionsChanged(const QVariant& data)
{
    if (data.metaType() != QMetaType::fromType<QVariantList>())
        return;
    for (const QVariant& item : data.toList()) {
        const auto collection = variantObject<AppBookCollection>(item);
        if (!collection || !collection->collection())
            continue;
        // The cover file is written off the interface thread.
        QThreadPool::globalInstance()->start(
            ThreadHandOver::task([collection] { AppBookFiles().bookCoverSave(collection); }));
        const qint64 row = sideBarRowStandingFor<AppBookCollection>(mW.list, collection->collection()->id());
        if (row >= 0) {
            const bool renamed = mW.list->rowText(row) != collection->collection()->title();
            // The row holds the saved collection from now on (its entry as
            // read would give the old sort text).
            if (isCollectionEntry(mW.list->rowUserData(row)))
                mW.list->setRowUserData(row, objectVariant(collection));
            mW.list->setRowText(row, collection->collection()->title());
            if (!collection->image().isNull())
                mW.list->setRowPicture(row, collection->image());
            if (renamed)
                pp_collectionMenuChanged(collection, false);
            continue;
        }
        // A new row only among collections, in its place as in the submenu.
        if (sideBarSameText(mType, "collection"))
            pp_insertCollectionInOrder(collection);
        pp_collectionMenuChanged(collection, false);
    }
}

void LibrarySideBar::contributorChanged(const QVariant& data)
{
    const auto contributor = variantObject<AppBookContributor>(data);
    if (!contributor || !contributor->contributor())
        return;
    const qint64 row = sideBarRowStandingFor<AppBookContributor>(mW.list, contributor->contributor()->id());
    if (row < 0)
        return;
    // The form's contributor holds its picture (or none, when it was removed).
    mW.list->setRowPicture(row, contributor->image());
    mW.list->setRowText(row, contributor->contributor()->name());
}

void LibrarySideBar::pp_readWholeContributor(const AppBookContributorRef& contributor,
                                             std::function<void(const AppBookContributorRef&)> then)
{
    if (!contributor || !contributor->existsInDB() || !mReaders || !mLibrary) {
        if (contributor)
            then(contributor);
        return;
    }
    const qint64 id = contributor->contributor()->id();
    const QString role = contributor->role;
    pp_readThenShow([library = mLibrary, id, role, then = std::move(then)](AppDatabase* db) -> std::function<void()> {
        const AppBookContributorRef whole = db ? db->contributorByID(id, role) : nullptr;
        if (!whole)
            return {};                               // removed meanwhile: nothing to show
        adoptSideBarContributors(library, {whole});
        return [whole, then] { then(whole); };
    });
}

void LibrarySideBar::pp_readWholeCollection(const AppBookCollectionRef& collection,
                                            std::function<void(const AppBookCollectionRef&)> then)
{
    if (!collection || !collection->existsInDB() || !mReaders || !mLibrary) {
        if (collection)
            then(collection);
        return;
    }
    const qint64 id = collection->collection()->id();
    pp_readThenShow([library = mLibrary, id, then = std::move(then)](AppDatabase* db) -> std::function<void()> {
        const AppBookCollectionRef whole = db ? db->collectionByID(id) : nullptr;
        if (!whole || !whole->collection())
            return {};                               // removed meanwhile: nothing to show
        adoptSideBarCollections(library, {whole});
        return [whole, then] { then(whole); };
    });
}

void LibrarySideBar::pp_readThenShow(std::function<std::function<void()>(AppDatabase*)> read)
{
    AppLibraryReaders* readers = mReaders;
    readers->start([this, readers, read = std::move(read)](AppDatabase* db) {
        std::function<void()> show = read(db);
        if (!show)
            return;
        ThreadHandOver::invoke(
            this,
            [this, readers, show = std::move(show)] {
                if (!pp_alive(readers))
                    return;
                runGuarded(QStringLiteral("side bar command"), show);
            },
            Qt::QueuedConnection);
    });
}

// ---- The Add To Collection submenu

void LibrarySideBar::pp_rebuildCollectionsMenu()
{
    // The submenu is the front window's: another window's library never shows in it.
    if (!mWindow || MenuCommands::frontWindow() != mWindow)
        return;
    const MenuItemRef head = MainMenuBar::shared().find(QStringLiteral("FileAddBooksToCollection"));
    if (!head)
        return;
    head->removeAll();
    mMenuFirstEntry.reset();
    for (const CollectionListEntry& c : std::as_const(mMenuEntries)) {
        // The entry's collection is made when it is chosen.
        MenuItemRef entry = MenuItem::create(c.title, c.id);
        entry->actionHandler = [this, c](MenuItem&) {
            linkSelectedBooks(pp_collectionOf(c, c.title));
            return true;
        };
        head->append(entry);
        if (mMenuFirstEntry.expired())
            mMenuFirstEntry = entry;
    }
    head->submenu = true;
    head->enabled = head->count() > 0;
    head->sync();
}

void LibrarySideBar::forgetCollectionsMenu()
{
    ++mMenuGeneration;                               // a read still running is dropped
    mMenuEntries.clear();
    const MenuItemRef first = std::exchange(mMenuFirstEntry, {}).lock();
    const MenuItemRef head = MainMenuBar::shared().find(QStringLiteral("FileAddBooksToCollection"));
    if (!first || !head || head->count() == 0 || head->child(0) != first)
        return;                                      // another window has filled it since
    head->removeAll();
    head->enabled = false;
    head->sync();
}

void LibrarySideBar::fillCollectionsMenu()
{
    pp_rebuildCollectionsMenu();
    AppLibraryReaders* readers = mReaders;
    if (!readers || !mLibrary)
        return;
    const quint64 generation = ++mMenuGeneration;
    readers->start([this, readers, generation](AppDatabase* db) {
        if (!db)
            return;
        const QList<CollectionListEntry> collections = AppLibraryReaders::collectionEntries(*db, QString());
        ThreadHandOver::invoke(
            this,
            [this, readers, generation, collections] {
                if (!pp_alive(readers) || generation != mMenuGeneration)
                    return;
                mMenuEntries = collections;
                pp_rebuildCollectionsMenu();
            },
            Qt::QueuedConnection);
    });
}

void LibrarySideBar::pp_collectionMenuChanged(const AppBookCollectionRef& collection, bool removed)
{
    if (!collection || !collection->collection())
        return;
    const qint64 id = collection->collection()->id();
    QList<CollectionListEntry>& list = mMenuEntries;
    list.removeIf([id](const CollectionListEntry& c) { return c.id == id; });
    if (!removed && id != 0) {
        const QString key = collectionSortKey(collection);
        const auto at = std::find_if(list.begin(), list.end(), [&key](const CollectionListEntry& c) {
            return TextCollation::compare(c.sortKey(), key) > 0;
        });
        list.insert(at, collectionEntryOf(*collection));
    }
    // A read of the whole list still going would bring the old names back.
    ++mMenuGeneration;
    pp_rebuildCollectionsMenu();
}
