/*
 * Serves a flat table from one of two sources: when mIDRows is set it supplies the rows, otherwise
 * mRows and mIds do, index for index. Reads go through total() and item(), which pick the source,
 * and pp_data answers single roles for both data and multiData. Changes of source or content are
 * wrapped in resets or inserts, except applyOrder, which only moves the persistent indexes.
 */
#include "ui/library/ListBooksModel.h"

#include "core/Variant.h"
#include "library/BookListIDs.h"
#include "model/book/AppBook.h"
#include "platform/gui/ZNTCoreListModel.h"
#include "ui/library/ListBooks.h"

#include <utility>

ListBooksModel::ListBooksModel(ListBooks* list)
    : QAbstractTableModel(list), mList(list)
{
}

int ListBooksModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ListBooks::columnCount;
}

QModelIndex ListBooksModel::index(int row, int column, const QModelIndex& parent) const
{
    // Positions outside the current rows and columns give an invalid index, which applyOrder
    // relies on when it maps old rows to new ones.
    const bool inside = !parent.isValid() && row >= 0 && row < total() && column >= 0 && column < ListBooks::columnCount;
    return inside ? createIndex(row, column) : QModelIndex();
}

QVariant ListBooksModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= total())
        return {};
    if (mIDRows)
        mList->pp_rowAsked(index.row());
    return pp_data(index, role, nullptr);
}

void ListBooksModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const
{
    if (!index.isValid() || index.row() >= total()) {
        for (QModelRoleData& roleData : roleDataSpan)
            roleData.clearData();
        return;
    }
    // The list hears of the row once for the whole batch of roles, and before the row's fields are
    // read.
    if (mIDRows)
        mList->pp_rowAsked(index.row());
    std::optional<const BookListFields*> fields;  // looked up when a role first needs them
    for (QModelRoleData& roleData : roleDataSpan)
        roleData.setData(pp_data(index, roleData.role(), &fields));
}

QVariant ListBooksModel::pp_data(const QModelIndex& index, int role, std::optional<const BookListFields*>* fields) const
{
    // The outer optional tells "not looked up yet" from "looked up, and there are none", so a null
    // answer is remembered too and isn't asked for again by the next role. Without a cache, as
    // from data(), the lookup goes straight to the list.
    const auto rowFields = [&]() -> const BookListFields* {
        if (!fields)
            return mList->pp_fields(index.row());
        if (!fields->has_value())
            *fields = mList->pp_fields(index.row());
        return **fields;
    };
    switch (role) {
    case Qt::DisplayRole:
        // The status text comes from cellText, so this column needs no fields lookup here.
        if (index.column() == ListBooks::status)
            return mList->cellText(index.row(), index.column());
        if (const BookListFields* f = rowFields())
            return ListBooks::pp_text(*f, index.column());
        return QString();
    case Qt::DecorationRole:
        if (index.column() == ListBooks::title) {
            if (const BookListFields* f = rowFields()) {
                const QPixmap icon = mList->pp_formatIcon(*f);
                if (!icon.isNull())
                    return icon;
            }
        }
        return {};
    case Qt::TextAlignmentRole:
        switch (index.column()) {
        case ListBooks::genre:
        case ListBooks::published:
        case ListBooks::addedDate:
        case ListBooks::status:
            return int(Qt::AlignCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    case ZNTCoreListModel::RowTagRole:
        return objectVariant(item(index.row()));
    default:
        return {};
    }
}

QVariant ListBooksModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= mHeadings.size())
        return {};
    return mHeadings.at(section);
}

Qt::ItemFlags ListBooksModel::flags(const QModelIndex& index) const
{
    // Rows never have children: the tree view then lays a million rows
    // out without asking each one for children or expansion.
    return index.isValid()
               ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren
               : Qt::NoItemFlags;
}

void ListBooksModel::setHeadings(const QStringList& headings)
{
    mHeadings = headings;
    // The signal spans the fixed columns, however many headings were given; headerData answers
    // nothing for a section past the end of the headings.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ListBooks::columnCount - 1);
}

void ListBooksModel::append(const QList<ZNTViewableItemRef>& items, std::vector<qint64> ids)
{
    if (items.isEmpty())
        return;
    // Ids are taken only as a full set: 3 items with 2 ids get three kUnknownID, and idOf looks
    // each one up when asked.
    if (ids.size() != size_t(items.size()))
        ids.assign(size_t(items.size()), kUnknownID);
    if (mIDRows || mRows.isEmpty()) {
        mIDRows = nullptr;
        // A whole list at once: one reset lays the view out once, where
        // an insert makes the view and the selection walk the new rows.
        beginResetModel();
        mRows = items;
        mIds = std::move(ids);
        endResetModel();
        return;
    }
    // The last row is inclusive: 3 items added to 5 rows are announced as rows 5 to 7.
    beginInsertRows({}, int(mRows.size()), int(mRows.size() + items.size() - 1));
    mRows.append(items);
    mIds.insert(mIds.end(), ids.cbegin(), ids.cend());
    endInsertRows();
}

void ListBooksModel::clear()
{
    beginResetModel();
    mRows.clear();
    mIds.clear();
    mIDRows = nullptr;
    endResetModel();
}

void ListBooksModel::showIDs(LibraryBookIDList* rows)
{
    // The pointer is kept, not copied, so the list of ids must live until clear, another showIDs
    // or an append of items replaces it.
    beginResetModel();
    mRows.clear();
    mIds.clear();
    mIDRows = rows;
    endResetModel();
}

void ListBooksModel::idsReplaced()
{
    // Nothing changes in the model itself, as the rows live in mIDRows; the empty reset makes
    // views drop their indexes and ask for the count and cells again.
    beginResetModel();
    endResetModel();
}

qint64 ListBooksModel::idOf(qint64 row)
{
    if (mIDRows)
        return mIDRows->idAt(row);
    // A reference, so the id found below is stored in mIds. A row without an AppBook stores 0,
    // which differs from kUnknownID and so isn't looked up again. The row must be in range: mIds
    // isn't checked.
    qint64& id = mIds[size_t(row)];
    if (id == kUnknownID) {
        const auto* book = dynamic_cast<const AppBook*>(mRows.at(row).get());
        id = book ? BookListIDs::of(*book) : 0;
    }
    return id;
}

QList<ZNTViewableItemRef> ListBooksModel::applyOrder(QList<ZNTViewableItemRef>&& rows, std::vector<qint64>&& ids,
                                                     std::span<const int> newRowOf)
{
    // The new rows go in before the indexes are mapped, because index() checks against total().
    // With newRowOf {2, 0, 1}, an index on row 0 moves to row 2 and keeps its column; one on a row
    // past the end of newRowOf becomes invalid.
    QList<ZNTViewableItemRef> was = std::exchange(mRows, std::move(rows));
    mIds = std::move(ids);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.append(index.row() < int(newRowOf.size()) ? this->index(newRowOf[size_t(index.row())], index.column())
                                                      : QModelIndex());
    changePersistentIndexList(from, to);
    return was;
}
