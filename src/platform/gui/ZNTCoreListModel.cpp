#include "platform/gui/ZNTCoreListModel.h"

ZNTCoreListModel::ZNTCoreListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ZNTCoreListModel::rowCount(const QModelIndex& parent) const
{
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

ZNTCoreListModel::Cell& ZNTCoreListModel::pp_cell(int row, int column)
{
    QList<Cell>& cells = mRows[row].cells;
    if (cells.size() <= column)
        cells.resize(column + 1);
    return cells[column];
}

QVariant ZNTCoreListModel::data(const QModelIndex& index, int role) const
{
    if (!pp_valid(index.row(), index.column()))
        return {};
    const Row& row = mRows[index.row()];
    if (role == RowTagRole)
        return row.tag;
    if (index.column() >= row.cells.size()) {
        if (role == Qt::CheckStateRole && columnType(index.column()) == ColumnType::checkBox)
            return Qt::Unchecked;
        return (role == Qt::DisplayRole || role == Qt::EditRole) ? QVariant(QString()) : QVariant();
    }
    const Cell& cell = row.cells[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell.text;
    case Qt::CheckStateRole:
        if (columnType(index.column()) != ColumnType::checkBox)
            return {};
        return cell.checked ? Qt::Checked : Qt::Unchecked;
    case CellTagRole:
        return cell.tag;
    default:
        return {};
    }
}

bool ZNTCoreListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!pp_valid(index.row(), index.column()))
        return false;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        pp_cell(index.row(), index.column()).text = value.toString();
        break;
    case Qt::CheckStateRole:
        pp_cell(index.row(), index.column()).checked = value.toInt() == Qt::Checked;
        break;
    case CellTagRole:
        pp_cell(index.row(), index.column()).tag = value;
        break;
    case RowTagRole:
        mRows[index.row()].tag = value;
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
    Row added;
    const int cells = qMin(int(texts.size()), mColumns);
    added.cells.resize(cells);
    for (int i = 0; i < cells; ++i)
        added.cells[i].text = texts[i];
    added.tag = rowTag;
    beginInsertRows({}, row, row);
    mRows.append(std::move(added));
    endInsertRows();
    return row;
}

void ZNTCoreListModel::clear()
{
    if (mRows.isEmpty())
        return;
    beginResetModel();
    mRows.clear();
    endResetModel();
}

QString ZNTCoreListModel::cell(int row, int column) const
{
    return data(index(row, column), Qt::DisplayRole).toString();
}

void ZNTCoreListModel::setCell(int row, int column, const QString& text)
{
    setData(index(row, column), text, Qt::EditRole);
}

bool ZNTCoreListModel::cellCheck(int row, int column) const
{
    if (!pp_valid(row, column) || column >= mRows[row].cells.size())
        return false;
    return mRows[row].cells[column].checked;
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
    return data(index(row, 0), RowTagRole);
}

void ZNTCoreListModel::setRowTag(int row, const QVariant& tag)
{
    setData(index(row, 0), tag, RowTagRole);
}
