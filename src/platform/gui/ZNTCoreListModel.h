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
    struct Cell {
        QString text;
        QVariant tag;
        bool checked = false;
    };
    struct Row {
        QList<Cell> cells; // as many as the row was given; the rest are empty
        QVariant tag;
    };

    bool pp_valid(int row, int column) const;
    Cell& pp_cell(int row, int column); // grows the row to the column; requires pp_valid

    QList<Row> mRows;
    int mColumns = 1;
    QStringList mHeadings;
    QList<ColumnType> mTypes;
};
