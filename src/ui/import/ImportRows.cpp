// ImportRows: the import pane's rows and what their commands do to the
// items (see the header).
#include "ui/import/ImportRows.h"

#include "core/FileUtilities.h"
#include "staging/AppImportDatabase.h"
#include "staging/AppImportStaging.h"
#include "staging/ImportScanSession.h"
#include "ui/import/ImportTexts.h"

#include <algorithm>
#include <functional>

ImportRows::ImportRows(ImportScanSession* session, QObject* parent) : QAbstractListModel(parent), mSession(session) {}

int ImportRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mItems.size());
}

QVariant ImportRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() >= mItems.size())
        return {};
    // The pane paints the row from its item: the text stays empty.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString();
    return {};
}

Qt::ItemFlags ImportRows::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() != 0 || index.row() >= mItems.size())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool ImportRows::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > mItems.size())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    mItems.remove(row, count);
    endRemoveRows();
    return true;
}

DBResourceForImportRef ImportRows::itemAt(int row) const
{
    return row >= 0 && row < mItems.size() ? mItems.at(row) : nullptr;
}

int ImportRows::rowOf(const DBResourceForImport* item) const
{
    for (int row = 0; row < mItems.size(); ++row) {
        if (mItems.at(row).get() == item)
            return row;
    }
    return -1;
}

void ImportRows::append(const QList<DBResourceForImportRef>& items)
{
    if (items.isEmpty())
        return;
    const int first = int(mItems.size());
    beginInsertRows({}, first, first + int(items.size()) - 1);
    mItems.append(items);
    endInsertRows();
}

void ImportRows::removeRows(QList<int> rows)
{
    // Each row once, in range, the highest first: a removal never moves a
    // row still to be removed.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int row) { return row < 0 || row >= mItems.size(); }),
               rows.end());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int i = 0; i < rows.size();) {
        int first = rows.at(i);
        const int last = first;
        for (++i; i < rows.size() && rows.at(i) == first - 1; ++i)
            first = rows.at(i);
        removeRows(first, last - first + 1);
    }
}

void ImportRows::clear()
{
    if (mItems.isEmpty())
        return;
    beginResetModel();
    mItems.clear();
    endResetModel();
}

void ImportRows::leave(const QSet<const DBResourceForImport*>& items)
{
    if (items.isEmpty())
        return;
    QList<int> rows;
    QList<DBResourceForImportRef> leaving;
    for (int row = 0; row < mItems.size(); ++row) {
        const DBResourceForImportRef& item = mItems.at(row);
        if (!item || !items.contains(item.get()))
            continue;
        if (mSession->staging())
            mSession->staging()->forget(item);
        mEditedUids.remove(item->uid());
        rows.append(row);
        leaving.append(item);
    }
    removeRows(rows);
    if (const AppImportDatabaseRef database = mSession->database(); database && !leaving.isEmpty())
        database->removeResources(leaving);
}

void ImportRows::leaveAll()
{
    QSet<const DBResourceForImport*> all;
    for (const DBResourceForImportRef& item : std::as_const(mItems)) {
        if (item)
            all.insert(item.get());
    }
    leave(all);
    clear();
}

void ImportRows::filter(const QString& key)
{
    storeEdits();
    clear();
    if (const AppImportDatabaseRef database = mSession->database())
        append(database->resourcesForKey(key));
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
            stored = true;
            mEditedUids.insert(item->uid());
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
    if (const AppImportDatabaseRef database = mSession->database(); database && item)
        database->updateResource(item);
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
    if (const AppImportDatabaseRef database = mSession->database()) {
        database->removeResources(merged);
        database->updateResource(receiving);
    }
    removeRows(rows);
    return true;
}

void ImportRows::remove(const QList<int>& rows)
{
    QSet<const DBResourceForImport*> removed;
    for (const int row : rows) {
        if (const DBResourceForImportRef item = itemAt(row)) {
            removed.insert(item.get());
            dropFromEditing(item);                   // its pending edits go with it
        }
    }
    leave(removed);
}

QString ImportRows::totalsLine(qint64 selected) const
{
    QSet<QString> edited = mEditedUids;
    for (const DBResourceForImportRef& item : mEditing) {
        if (item->contentsChanged())
            edited.insert(item->uid());
    }
    return importText(QStringLiteral("Total Books: ^0, Selected: ^1, Edited: ^2"),
                      {QString::number(count()), QString::number(selected), QString::number(edited.size())});
}
