// ImportRows: the import pane's rows and what their commands do to the
// items (see the header).
#include "ui/import/ImportRows.h"

#include "core/FileUtilities.h"
#include "core/WorkerCall.h"
#include "staging/AppImportDatabase.h"
#include "staging/AppImportStaging.h"
#include "staging/ImportScanSession.h"
#include "ui/import/ImportTexts.h"

#include <algorithm>
#include <functional>
#include <utility>

ImportRows::ImportRows(ImportScanSession* session, QObject* parent) : QAbstractListModel(parent), mSession(session)
{
    // The connection goes with the rows: a batch staged after them reaches no one.
    connect(mSession, &ImportScanSession::staged, this, &ImportRows::append);
}

int ImportRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mIds.size());
}

QVariant ImportRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() >= mIds.size())
        return {};
    // The pane paints the row from its item: the text stays empty.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString();
    return {};
}

Qt::ItemFlags ImportRows::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() != 0 || index.row() >= mIds.size())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool ImportRows::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > mIds.size())
        return false;
    pp_changed();
    beginRemoveRows({}, row, row + count - 1);
    mIds.remove(row, count);
    endRemoveRows();
    return true;
}

void ImportRows::pp_hold(const DBResourceForImportRef& item) const
{
    mHeld.insert(item->id(), item);
    // Asked for again, an item moves to the end rather than being kept
    // twice: rows painted over and over do not push out those read ahead.
    if (const auto at = mRecentAt.constFind(item->id()); at != mRecentAt.constEnd()) {
        **at = item;
        mRecent.splice(mRecent.end(), mRecent, *at);
        return;
    }
    mRecentAt.insert(item->id(), mRecent.insert(mRecent.end(), item));
    if (mRecent.size() <= kRecent)
        return;
    mRecentAt.remove(mRecent.front()->id());
    mRecent.pop_front();
    // The ids of items nobody holds any more go now and then, so that the
    // table grows with what is held, not with every row ever shown.
    if (size_t(mHeld.size()) > 4 * kRecent) {
        for (auto it = mHeld.begin(); it != mHeld.end();)
            it = it.value().expired() ? mHeld.erase(it) : std::next(it);
    }
}

DBResourceForImportRef ImportRows::pp_heldItem(qint64 id) const
{
    DBResourceForImportRef held = mHeld.value(id).lock();
    if (held && (mRecent.empty() || mRecent.back() != held))
        pp_hold(held);                               // the latest asked for
    return held;
}

DBResourceForImportRef ImportRows::itemAt(int row) const
{
    const qint64 id = idAt(row);
    if (id <= 0)
        return nullptr;
    if (DBResourceForImportRef held = pp_heldItem(id))
        return held;
    const AppImportDatabaseRef database = mSession->database();
    const DBResourceForImportRef read = database ? database->resourcesWithIds({id}).value(0) : nullptr;
    if (read)
        pp_hold(read);
    return read;
}

DBResourceForImportRef ImportRows::itemAtHand(int row)
{
    const qint64 id = idAt(row);
    if (id <= 0)
        return nullptr;
    if (DBResourceForImportRef held = pp_heldItem(id))
        return held;
    pp_readAround(row);
    return nullptr;
}

void ImportRows::pp_readAround(int row)
{
    if (mReading) {
        mWantedRow = row;
        return;
    }
    const AppImportDatabaseRef database = mSession->database();
    if (!database)
        return;
    // The rows in view and a screenful or two below them (scrolling goes
    // down more often than up), those not at hand.
    const int first = std::max(0, row - 32);
    const int last = std::min(int(mIds.size()), row + 224) - 1;
    QList<qint64> ids;
    for (int i = first; i <= last; ++i) {
        if (!mHeld.value(mIds.at(i)).lock())
            ids.append(mIds.at(i));
    }
    if (ids.isEmpty())
        return;
    mReading = true;
    const quint64 generation = mGeneration;
    runOnWorker(
        this, [database, ids] { return database->resourcesWithIds(ids); },
        [this, generation, first, last](const QList<DBResourceForImportRef>& items) {
            pp_readArrived(generation, first, last, items);
        });
}

void ImportRows::pp_readArrived(quint64 generation, int first, int last, const QList<DBResourceForImportRef>& items)
{
    mReading = false;
    if (generation == mGeneration) {
        for (const DBResourceForImportRef& item : items) {
            if (item && !mHeld.value(item->id()).lock())
                pp_hold(item);
        }
    }
    const int wanted = std::exchange(mWantedRow, -1);
    last = std::min(last, int(mIds.size()) - 1);
    if (first <= last)
        Q_EMIT dataChanged(index(first), index(last));
    if (wanted >= 0 && wanted < mIds.size() && !mHeld.value(mIds.at(wanted)).lock())
        pp_readAround(wanted);
}

QList<DBResourceForImportRef> ImportRows::takeHeld()
{
    QList<DBResourceForImportRef> held(mRecent.cbegin(), mRecent.cend());
    mRecent.clear();
    mRecentAt.clear();
    mHeld.clear();
    return held;
}

int ImportRows::rowOf(const DBResourceForImport* item) const
{
    return item ? rowOfId(item->id()) : -1;
}

int ImportRows::rowOfId(qint64 id) const
{
    return id > 0 ? int(mIds.indexOf(id)) : -1;
}

void ImportRows::append(const QList<DBResourceForImportRef>& items)
{
    QList<qint64> ids;
    ids.reserve(items.size());
    for (const DBResourceForImportRef& item : items) {
        if (item && item->id() > 0) {
            ids.append(item->id());
            pp_hold(item);
        }
    }
    if (ids.isEmpty())
        return;
    pp_changed();
    const int first = int(mIds.size());
    beginInsertRows({}, first, first + int(ids.size()) - 1);
    mIds.append(ids);
    endInsertRows();
}

void ImportRows::removeRows(QList<int> rows)
{
    // Each row once, in range, the highest first (the walk below takes them
    // from the end of the list).
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int row) { return row < 0 || row >= mIds.size(); }),
               rows.end());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;
    if (rows.first() - rows.last() + 1 == rows.size()) {
        removeRows(rows.last(), int(rows.size()));   // one run of neighbours
        return;
    }
    // Rows scattered over the list go in one change of its layout: removed a
    // run at a time, each run would move every row after it and have the
    // view and its selection follow, thousands of times over a long list.
    // The rows that stay keep their selection and the current row.
    pp_changed();
    Q_EMIT layoutAboutToBeChanged();
    QList<int> rowNow(mIds.size(), -1);              // a row's place after the change; -1: it goes
    QList<qint64> kept;
    kept.reserve(mIds.size() - rows.size());
    for (int row = 0, next = int(rows.size()) - 1; row < mIds.size(); ++row) {
        if (next >= 0 && rows.at(next) == row) {
            --next;
            continue;
        }
        rowNow[row] = int(kept.size());
        kept.append(mIds.at(row));
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const int row = rowNow.value(index.row(), -1);
        after.append(row < 0 ? QModelIndex() : createIndex(row, index.column()));
    }
    mIds = std::move(kept);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void ImportRows::clear()
{
    if (mIds.isEmpty())
        return;
    pp_changed();
    beginResetModel();
    mIds.clear();
    endResetModel();
}

void ImportRows::leaveIds(const QSet<qint64>& ids)
{
    if (ids.isEmpty())
        return;
    pp_changed();
    QList<int> rows;
    QList<qint64> leaving;
    for (int row = 0; row < mIds.size(); ++row) {
        const qint64 id = mIds.at(row);
        if (!ids.contains(id))
            continue;
        if (mSession->staging())
            mSession->staging()->forget(id);
        mEditedIds.remove(id);
        rows.append(row);
        leaving.append(id);
    }
    removeRows(rows);
    for (const qint64 id : std::as_const(leaving))
        mHeld.remove(id);
    if (const AppImportDatabaseRef database = mSession->database(); database && !leaving.isEmpty())
        database->removeResourcesWithIds(leaving);
}

void ImportRows::leave(const QSet<const DBResourceForImport*>& items)
{
    QSet<qint64> ids;
    for (const DBResourceForImport* item : items) {
        if (item && item->id() > 0)
            ids.insert(item->id());
    }
    leaveIds(ids);
}

void ImportRows::leaveAll()
{
    leaveIds(QSet<qint64>(mIds.cbegin(), mIds.cend()));
    clear();
}

void ImportRows::filter(const QString& key)
{
    storeEdits();
    clear();
    const AppImportDatabaseRef database = mSession->database();
    const QList<qint64> ids = database ? database->idsForKey(key) : QList<qint64>();
    if (ids.isEmpty())
        return;
    pp_changed();
    beginInsertRows({}, 0, int(ids.size()) - 1);
    mIds = ids;
    endInsertRows();
}

bool ImportRows::storeEdits()
{
    const AppImportDatabaseRef database = mSession->database();
    if (!database)
        return false;
    bool stored = false;
    while (!mEditing.isEmpty()) {
        const DBResourceForImportRef item = mEditing.takeLast();
        if (item->contentsChanged() && database->updateResource(item)) {
            pp_changed();
            stored = true;
            mEditedIds.insert(item->id());
        }
        item->exitEditMode();
    }
    return stored;
}

void ImportRows::dropFromEditing(const DBResourceForImportRef& item)
{
    if (mEditing.removeAll(item) > 0)
        item->exitEditMode();
}

void ImportRows::storeChanged(const DBResourceForImportRef& item)
{
    if (const AppImportDatabaseRef database = mSession->database(); database && item) {
        pp_changed();
        database->updateResource(item);
    }
}

bool ImportRows::merge(int receivingRow, const QList<int>& selected)
{
    const DBResourceForImportRef receiving = itemAt(receivingRow);
    if (!receiving)
        return false;
    QList<int> rows;
    QList<DBResourceForImportRef> merged;
    for (const int row : selected) {
        if (row == receivingRow)
            continue;                                // never into itself
        const DBResourceForImportRef other = itemAt(row);
        if (!other)
            continue;
        // The same book in another language joins as its translated copy,
        // keeping its language.
        const QString language = receiving->languageCode();
        const QString otherLanguage = other->languageCode();
        if (!language.isEmpty() && !otherLanguage.isEmpty() && language != otherLanguage) {
            if (!receiving->mergeAsTranslation(*other))
                continue;                            // a copy of that kind is there already
        } else {
            // The receiving item's formats grow with each merge. An item
            // without a file (found on the web) brings no format.
            const QStringList extensions = receiving->formatsExtensionsList();
            const FolderItem file = other->file();
            const QString extension = file.isNull() ? QString() : ZNTCoreLib::fileExtension(file);
            if (!extensions.isEmpty() && extensions.contains(extension, Qt::CaseInsensitive))
                continue;
            receiving->merge(*other);
        }
        rows.append(row);
        merged.append(other);
    }
    if (merged.isEmpty())
        return false;
    // A merged item leaves the form unstored (its edits went into the
    // receiving item or nowhere).
    for (const DBResourceForImportRef& item : std::as_const(merged))
        dropFromEditing(item);
    pp_changed();
    if (const AppImportDatabaseRef database = mSession->database()) {
        database->removeResources(merged);
        database->updateResource(receiving);
    }
    removeRows(rows);
    for (const DBResourceForImportRef& item : std::as_const(merged))
        mHeld.remove(item->id());
    return true;
}

void ImportRows::remove(const QList<int>& rows)
{
    QSet<qint64> removed;
    for (const int row : rows) {
        if (const qint64 id = idAt(row); id > 0)
            removed.insert(id);
    }
    // Their pending edits go with them.
    for (const DBResourceForImportRef& item : QList<DBResourceForImportRef>(mEditing)) {
        if (removed.contains(item->id()))
            dropFromEditing(item);
    }
    leaveIds(removed);
}

QString ImportRows::totalsLine(qint64 selected) const
{
    QSet<qint64> edited = mEditedIds;
    for (const DBResourceForImportRef& item : mEditing) {
        if (item->contentsChanged())
            edited.insert(item->id());
    }
    return importText(QStringLiteral("Total Books: ^0, Selected: ^1, Edited: ^2"),
                      {QString::number(count()), QString::number(selected), QString::number(edited.size())});
}
