#pragma once
// ListBooksDelegate: the book list's cells: the list's own drawing, white
// text on a selected row, and the status icons composed in one picture and
// centred. The base delegate draws the cell first; for rows of ids, the
// list is told which book each row was drawn with.
//
// Event-loop thread only; owned by its list (its Qt parent); base is the
// list's own delegate, not owned.

#include <QStyledItemDelegate>

class ListBooks;

class ListBooksDelegate : public QStyledItemDelegate {
public:
    ListBooksDelegate(ListBooks* list, QAbstractItemDelegate* base);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ListBooks* mList;
    QAbstractItemDelegate* mBase;
};
