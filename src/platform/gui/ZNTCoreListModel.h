#pragma once
// The row store of a ZNTCoreList: rows of cells (text, check state, tag) and
// a tag per row, in a flat table. The list reads every model through the
// same roles, so a subclass of the list may install a model of its own that
// answers rows on demand instead (the text under Qt::DisplayRole, the check
// box under Qt::CheckStateRole, the tags under CellTagRole and RowTagRole).
// Event-loop thread only. Out-of-range rows or columns answer none and
// change nothing.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>

// One row of the store. Texts are kept as the caller's list (no copy per
// cell: 100,000 rows arrive fast); tags and check boxes take room only once
// the row has one.
struct ZNTCoreListRow {
    QStringList texts;
    QVariant tag;
    QList<QVariant> cellTags; // empty, or as long as the row's tagged columns
    QList<bool> checks;       // empty, or as long as the row's checked columns
};
// Moved as bytes when the store grows.
Q_DECLARE_TYPEINFO(ZNTCoreListRow, Q_RELOCATABLE_TYPE);

class ZNTCoreListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        CellTagRole = Qt::UserRole + 1,
        RowTagRole,
    };
    // What a column's cells are: text, a check box beside the text, or text
    // the user may edit.
    enum class ColumnType { normal, checkBox, editable };

    explicit ZNTCoreListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    void setColumnCount(int columns);             // at least 1
    void setHeadings(const QStringList& headings); // one per column; missing ones are empty
    void setColumnType(int column, ColumnType type);
    ColumnType columnType(int column) const;

    // Appends a row with these cell texts (extra texts are dropped); its index.
    int addRow(const QStringList& texts, const QVariant& rowTag = {});
    // Appends many rows in one insertion (a whole list filled at once),
    // row i tagged with rowTags' element i (none past its end).
    void addRows(const QList<QStringList>& rows, const QVariantList& rowTags = {});
    void clear();

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    bool cellCheck(int row, int column) const;
    void setCellCheck(int row, int column, bool checked);
    QVariant cellTag(int row, int column) const;
    void setCellTag(int row, int column, const QVariant& tag);
    QVariant rowTag(int row) const;
    void setRowTag(int row, const QVariant& tag);

private:
    using Row = ZNTCoreListRow;

    bool pp_valid(int row, int column) const;

    QList<Row> mRows;
    int mColumns = 1;
    QStringList mHeadings;
    QList<ColumnType> mTypes;
};
