/*
 * Keeps a flat table in memory, one record per row with its texts, check states, cell tags and a
 * row tag, and serves it to Qt views through the model interface. The per-cell lists in a row may
 * be shorter than the column count: reads fall back to a default and writes grow them on demand.
 * The named cell and tag accessors mostly go through data and setData, so bounds checks and change
 * signals sit in one place. Set the column count before adding rows, because added texts are cut
 * to the count of that moment.
 */
#include "platform/gui/ZNTCoreListModel.h"

ZNTCoreListModel::ZNTCoreListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ZNTCoreListModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent gets zero; otherwise the table would look like a
    // tree.
    return parent.isValid() ? 0 : int(mRows.size());
}

int ZNTCoreListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : mColumns;
}

bool ZNTCoreListModel::pp_valid(int row, int column) const
{
    return row >= 0 && row < mRows.size() && column >= 0 && column < mColumns;
}

QVariant ZNTCoreListModel::data(const QModelIndex& index, int role) const
{
    const int column = index.column();
    if (!pp_valid(index.row(), column))
        return {};
    const Row& row = mRows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.texts.value(column);
    case Qt::CheckStateRole:
        // A check state is reported just for check-box columns. A state stored in a column of
        // another type stays in the row and shows once the type changes.
        if (columnType(column) != ColumnType::checkBox)
            return {};
        return row.checks.value(column, false) ? Qt::Checked : Qt::Unchecked;
    case CellTagRole:
        return row.cellTags.value(column);
    case RowTagRole:
        return row.tag;
    default:
        return {};
    }
}

bool ZNTCoreListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The column type and flags are not consulted, so code can write a text to a column the user
    // cannot edit.
    if (!pp_valid(index.row(), index.column()))
        return false;
    Row& row = mRows[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (row.texts.size() <= column)
            row.texts.resize(column + 1);
        row.texts[column] = value.toString();
        break;
    case Qt::CheckStateRole:
        if (row.checks.size() <= column)
            row.checks.resize(column + 1, false);
        // Anything but Checked, PartiallyChecked included, is stored as off.
        row.checks[column] = value.toInt() == Qt::Checked;
        break;
    case CellTagRole:
        if (row.cellTags.size() <= column)
            row.cellTags.resize(column + 1);
        row.cellTags[column] = value;
        break;
    case RowTagRole:
        row.tag = value;
        break;
    default:
        return false;
    }
    Q_EMIT dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags ZNTCoreListModel::flags(const QModelIndex& index) const
{
    if (!pp_valid(index.row(), index.column()))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    switch (columnType(index.column())) {
    case ColumnType::normal: break;
    case ColumnType::checkBox: f |= Qt::ItemIsUserCheckable; break;
    case ColumnType::editable: f |= Qt::ItemIsEditable; break;
    }
    return f;
}

QVariant ZNTCoreListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= mColumns)
        return {};
    return mHeadings.value(section);
}

bool ZNTCoreListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > mRows.size())
        return false;
    // Qt expects the last row inclusively: row 2 with count 3 announces 2 to 4.
    beginRemoveRows({}, row, row + count - 1);
    mRows.remove(row, count);
    endRemoveRows();
    return true;
}

void ZNTCoreListModel::setColumnCount(int columns)
{
    columns = qMax(1, columns);
    if (columns == mColumns)
        return;
    // Stored rows are not trimmed: going from 5 columns to 3 and back to 5 shows the old texts
    // again. The reset makes attached views drop their selection.
    beginResetModel();
    mColumns = columns;
    endResetModel();
}

void ZNTCoreListModel::setHeadings(const QStringList& headings)
{
    mHeadings = headings;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, mColumns - 1);
}

void ZNTCoreListModel::setColumnType(int column, ColumnType type)
{
    if (column < 0)
        return;
    // Columns skipped over become normal: typing column 3 first creates entries 0 to 3.
    if (mTypes.size() <= column)
        mTypes.resize(column + 1, ColumnType::normal);
    mTypes[column] = type;
    if (!mRows.isEmpty())
        Q_EMIT dataChanged(index(0, column), index(int(mRows.size()) - 1, column));
}

ZNTCoreListModel::ColumnType ZNTCoreListModel::columnType(int column) const
{
    return mTypes.value(column, ColumnType::normal);
}

int ZNTCoreListModel::addRow(const QStringList& texts, const QVariant& rowTag)
{
    const int row = int(mRows.size());
    beginInsertRows({}, row, row);
    // Surplus texts are dropped for good, so a later, larger column count does not bring them
    // back.
    mRows.append(Row{texts.size() > mColumns ? texts.first(mColumns) : texts, rowTag, {}, {}});
    endInsertRows();
    return row;
}

void ZNTCoreListModel::addRows(const QList<QStringList>& rows, const QVariantList& rowTags)
{
    if (rows.isEmpty())
        return;
    const int first = int(mRows.size());
    // One insertion is announced for the whole batch, so views update once rather than per row.
    // Rows beyond the end of rowTags get an invalid tag.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    mRows.reserve(mRows.size() + rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList& texts = rows.at(i);
        mRows.append(Row{texts.size() > mColumns ? texts.first(mColumns) : texts, rowTags.value(i), {}, {}});
    }
    endInsertRows();
}

void ZNTCoreListModel::clear()
{
    // An already empty model raises no reset. Columns, headings and types survive clearing.
    if (mRows.isEmpty())
        return;
    beginResetModel();
    mRows.clear();
    endResetModel();
}

QString ZNTCoreListModel::cell(int row, int column) const
{
    // Outside the table, index gives an invalid index, which data answers with an empty value,
    // hence an empty text here.
    return data(index(row, column), Qt::DisplayRole).toString();
}

void ZNTCoreListModel::setCell(int row, int column, const QString& text)
{
    setData(index(row, column), text, Qt::EditRole);
}

bool ZNTCoreListModel::cellCheck(int row, int column) const
{
    // Reads the stored state directly, whatever the column type, unlike data with CheckStateRole.
    return pp_valid(row, column) && mRows[row].checks.value(column, false);
}

void ZNTCoreListModel::setCellCheck(int row, int column, bool checked)
{
    setData(index(row, column), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

QVariant ZNTCoreListModel::cellTag(int row, int column) const
{
    return data(index(row, column), CellTagRole);
}

void ZNTCoreListModel::setCellTag(int row, int column, const QVariant& tag)
{
    setData(index(row, column), tag, CellTagRole);
}

QVariant ZNTCoreListModel::rowTag(int row) const
{
    // The tag belongs to the row, so column 0 merely serves to address it.
    return data(index(row, 0), RowTagRole);
}

void ZNTCoreListModel::setRowTag(int row, const QVariant& tag)
{
    setData(index(row, 0), tag, RowTagRole);
}
