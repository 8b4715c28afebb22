#pragma once
// BooksView: which view of the books a library window shows, the shelf
// (covers) or the list (rows). The menu, the toolbar's segments, the
// shortcut and the stored preference switch it. Any thread.
//
// The library's settings keep it as a number (0 the shelf, 1 the list);
// a number read from there, or a segment's index, becomes a view through
// booksViewOf, where any number but 1 is the shelf.

#include <QtGlobal>

enum class BooksView : qint64 {
    Shelf = 0,
    List = 1,
};

// The view of a stored number or a segment's index (see above).
constexpr BooksView booksViewOf(qint64 code)
{
    return code == qint64(BooksView::List) ? BooksView::List : BooksView::Shelf;
}
