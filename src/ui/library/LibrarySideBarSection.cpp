// LibrarySideBar: the organised section (its refills, a slice of rows at a
// time, and the rows of collections kept in sort order).
#include "ui/library/LibrarySideBar.h"
#include "ui/library/LibrarySideBarRows.h"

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
#include "library/AppDatabase.h"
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

using namespace LibrarySideBarRows;

namespace {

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

// The object of a row: the one kept in the row, or the one make builds from
// the row's light entry and text (none: it is no such row), kept in the row
// from then on.
template <typename Object, typename Make>
std::shared_ptr<Object> rowObject(ZNTSideBarList* list, qint64 row, Make make)
{
    if (row < 0 || row >= list->rowCount())
        return nullptr;
    const QVariant data = list->rowUserData(row);
    if (auto kept = variantObject<Object>(data))
        return kept;
    std::shared_ptr<Object> made = make(data, list->rowText(row));
    if (made)
        list->setRowUserData(row, objectVariant(made));
    return made;
}

} // namespace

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
    mHost.organizeTypeChanged(type);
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
        // The states' rows are made here at once: the row is selected now.
        if (row != -1) {
            list->setListIndex(pp_selectableOr(row, 0));
            if (generation != mGeneration || mClosed)
                return;                              // the selection's handlers refilled or closed
        }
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
        list->setListIndex(pp_selectableOr(row, 0));
    }
    Q_EMIT filled();
}

qint64 LibrarySideBar::pp_selectableOr(qint64 row, qint64 fallback) const
{
    const ZNTSideBarList* list = mW.list;
    return row >= 0 && row < list->rowCount() && !list->isSeparator(row) ? row : fallback;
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
    return rowObject<AppBookContributor>(mW.list, row, [this](const QVariant& data, const QString& name) {
        if (data.metaType() != QMetaType::fromType<ContributorRow>() || !mLibrary)
            return AppBookContributorRef();
        // What the list read: enough to ask for the contributor's books and
        // to name it; its forms and file read the whole record on a reader.
        const ContributorRow entry = data.value<ContributorRow>();
        auto record = std::make_shared<DBContributor>(name);
        record->setId(entry.id);
        record->setPictureID(entry.pictureID);
        record->setOwner(mLibrary);
        auto contributor = std::make_shared<AppBookContributor>(record);
        contributor->role = entry.role;
        return contributor;
    });
}

AppBookCollectionRef LibrarySideBar::collectionAt(qint64 row)
{
    return rowObject<AppBookCollection>(mW.list, row, [this](const QVariant& data, const QString& title) {
        if (!isCollectionEntry(data) || !mLibrary)
            return AppBookCollectionRef();
        return pp_collectionOf(data.value<CollectionListEntry>(), title);
    });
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
