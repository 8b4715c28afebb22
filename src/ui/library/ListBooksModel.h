#pragma once
// ListBooksModel: the book list's row model: books in, texts and pictures
// out, on demand. Rows are the books handed to the list (mRows, with their
// library ids looked up once, mIds), or the rows of a LibraryBookIDList
// (mIDRows); a cell's texts and pictures come from its list (ListBooks),
// which reads the rows' fields.
//
// Event-loop thread only; owned by its list (its Qt parent).

#include "core/gui/ZNTViewableItem.h"
#include "ui/library/LibraryBookIDList.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <limits>
#include <optional>
#include <span>
#include <vector>

class ListBooks;
struct BookListFields;

class ListBooksModel : public QAbstractTableModel {
public:
    explicit ListBooksModel(ListBooks* list);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(total()); }
    // Flat: the tree view asks for every row when it lays them out.
    bool hasChildren(const QModelIndex& parent = {}) const override { return !parent.isValid() && total() > 0; }

    qint64 total() const { return mIDRows ? mIDRows->count() : mRows.size(); }
    // A row's item; none outside the rows, or while a row of ids waits for its book.
    ZNTViewableItemRef item(qint64 row) const
    {
        if (mIDRows)
            return mIDRows->bookAt(row);
        return row >= 0 && row < mRows.size() ? mRows.at(row) : nullptr;
    }
    int columnCount(const QModelIndex& parent = {}) const override;
    // The tree view asks for every row's index as it lays the rows out: no
    // count asked through the model for each.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;

    QVariant data(const QModelIndex& index, int role) const override;

    // A cell's roles at once, as a view asks them of a cell it paints: the
    // row's fields are looked up once for them all.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;

    // One role of a valid cell; fields, when given, keeps the row's fields
    // once looked up.
    QVariant pp_data(const QModelIndex& index, int role, std::optional<const BookListFields*>* fields) const;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setHeadings(const QStringList& headings);

    // ids: each row's library id (BookListIDs::of), one per row; none: not
    // known yet (kUnknownID each).
    void append(const QList<ZNTViewableItemRef>& items, std::vector<qint64> ids = {});

    void clear();

    // The rows of a list of ids from now on (none: no rows).
    void showIDs(LibraryBookIDList* rows);

    // The rows of ids changed in number or order.
    void idsReplaced();

    // The library id of a row (BookListIDs::of its book), looked up once.
    qint64 idOf(qint64 row);

    // The rows in a new order, with their ids; newRowOf: the new row of
    // each old row. The persistent indexes (the current row, a pressed row)
    // move with their rows, with no layout change: the rows are the same in
    // number and height, and the one view repaints them. Answers the rows
    // as they were.
    QList<ZNTViewableItemRef> applyOrder(QList<ZNTViewableItemRef>&& rows, std::vector<qint64>&& ids,
                                         std::span<const int> newRowOf);

    // A row's library id (0: a book answering from its own records, or no
    // book); it never changes for a row's book (BookListIDs).
    static constexpr qint64 kUnknownID = std::numeric_limits<qint64>::min();
    QList<ZNTViewableItemRef> mRows;
    std::vector<qint64> mIds;                        // by row: kUnknownID until looked up
    LibraryBookIDList* mIDRows = nullptr;            // the rows, when the list shows ids (mRows, mIds empty)

private:
    ListBooks* mList;
    QStringList mHeadings;
};
