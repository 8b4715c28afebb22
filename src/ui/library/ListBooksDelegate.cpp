/*
 * Wraps another delegate: measuring is passed straight on, while painting first lets it draw the
 * cell, then reports the row's book for id rows and lays a status picture over the status column.
 */
#include "ui/library/ListBooksDelegate.h"

#include "model/book/AppBook.h"
#include "ui/library/ListBooks.h"
#include "ui/library/ListBooksModel.h"

#include <QPainter>
#include <algorithm>

ListBooksDelegate::ListBooksDelegate(ListBooks* list, QAbstractItemDelegate* base)
    : QStyledItemDelegate(list), mList(list), mBase(base)
{
}

void ListBooksDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell(option);
    if (option.state.testFlag(QStyle::State_Selected)) {
        cell.palette.setColor(QPalette::Text, Qt::white);
        cell.palette.setColor(QPalette::HighlightedText, Qt::white);
    }
    mBase->paint(painter, cell, index);
    const ZNTViewableItemRef item = mList->mModel->item(index.row());
    // This stands before the column test, so painting a cell of any column reports its row, with a
    // null item if the book isn't there yet.
    if (mList->mModel->mIDRows)
        mList->mDrawnBooks.drawn(index.row(), item);
    if (index.column() != ListBooks::status)
        return;
    const auto* book = dynamic_cast<const AppBook*>(item.get());
    if (!book || book->status() == 0)
        return;
    const QImage picture = mList->pp_statusPicture(book->status(), option.rect.height());
    if (picture.isNull())
        return;
    // A 21 wide picture in a 60 wide cell starts at 19 (19.5 cut); one wider than the cell starts
    // at 0.
    const int x = std::max(0, int(option.rect.width() / 2.0 - picture.width() / 2.0));
    painter->drawImage(option.rect.topLeft() + QPoint(x, 0), picture);
}

QSize ListBooksDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return mBase->sizeHint(option, index);
}
