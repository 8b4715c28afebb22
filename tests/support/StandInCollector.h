#pragma once
// A browsing view for tests and benchmarks of what steps through a library
// window's books (the book form): a list of books, one of them selected at
// a time, moving as the shelf and the book list do. Header only.

#include "model/book/AppBook.h"
#include "ui/controls/ZNTViewableItemCollector.h"

#include <QList>

class StandInCollector final : public ZNTViewableItemCollector {
public:
    QList<AppBookRef> books;
    qint64 at = 0;                                   // the selected book

    void removeAll() override { books.clear(); }
    void selectAll() override {}
    qint64 selectedCount() const override { return books.isEmpty() ? 0 : 1; }
    QList<ZNTViewableItemRef> items() const override { return {books.begin(), books.end()}; }
    QList<ZNTViewableItemRef> itemsSelected() const override { return {activeItem()}; }
    ZNTViewableItemRef itemAtXY(const QPoint&) const override { return nullptr; }
    QRect cellBoxForXY(const QPoint&) const override { return {}; }
    QRect frame() const override { return {}; }
    void addItem(const QList<ZNTViewableItemRef>&) override {}
    qint64 activeItemIndex() const override { return at; }
    qint64 count() const override { return books.size(); }
    ZNTViewableItemRef activeItem() const override { return books.value(at); }
    void setFrame(const QRect&) override {}
    ZNTViewableItemRef previousItem() override { return at > 0 ? books.value(--at) : nullptr; }
    ZNTViewableItemRef nextItem() override { return at + 1 < books.size() ? books.value(++at) : nullptr; }
    bool canGoNextItem() const override { return at + 1 < books.size(); }
    bool canGoPreviousItem() const override { return at > 0; }
    ZNTViewableItemRef lastItem() override { return books.value(at = books.size() - 1); }
    ZNTViewableItemRef firstItem() override { return books.value(at = 0); }
};
