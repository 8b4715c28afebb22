#pragma once
// PageThumbStrip: the page thumbnail strip ("ThumbsList") of the picture and
// PDF panes: one column, one row per page (row r for page r + 1), every row
// DefaultRowHeight high (256), one page selected at a time and never none.
//
// A cell, painted by the strip's delegate:
//  1. the whole cell in DADFE7; the selected row in the list's highlight;
//  2. the thumbnail at its own size, its top-left corner at (x - its width
//     / 2, 0) of the cell, x the cell's middle (cut toward zero);
//  3. the page number, centred on x, its baseline at DefaultRowHeight -
//     TextHeight / 2 (cut toward zero), TextHeight the list font's height.
// A row whose page picture cannot be had shows the cell only, no number.
//
// Thumbnails are not made here: a row painted without one is wanted, with
// the box it is to fit, (column width) x (DefaultRowHeight - 20) or, for a
// strip whose label has room of its own, x (DefaultRowHeight - TextHeight -
// 20). After a paint that left rows wanting, thumbnailsWantedHandler runs
// (once, from the event loop); the owner reads wantedThumbnails() (the rows
// of that paint only: rows scrolled away are no longer wanted), makes them
// on its workers and hands each back (setThumbnail) or gives it up
// (setThumbnailFailed). A thumbnail is kept in its row at the size it was
// made (a later, narrower column does not remake it) until the rows go.
//
// The owner is told of a new selection (changeHandler, with the row). A
// right click asks the owner for the menu's entries (constructMenuHandler,
// appending to the base; false: no menu), pops the menu up (ZNTMenuPopup)
// and hands the chosen entry back (menuActionHandler).
// Letter and digit keys are left to the window, whose keys turn the pages.
// Event-loop thread only.

#include "ui/shared/MenuItem.h"

#include <QImage>
#include <QListView>
#include <functional>

class PageThumbStrip : public QListView {
    Q_OBJECT
public:
    static constexpr int kDefaultRowHeight = 256;
    static inline const QColor kCellColour{0xDA, 0xDF, 0xE7};

    // The points in which the picture and PDF panes' strips differ.
    struct Traits {
        bool labelHasOwnRoom = false;    // the box leaves TextHeight free for the number
    };
    struct Wanted {
        int row = -1;
        QSize box;                       // what the thumbnail is to fit
        bool operator==(const Wanted& other) const = default;
    };

    explicit PageThumbStrip(Traits traits, QWidget* parent = nullptr);
    ~PageThumbStrip() override;

    int defaultRowHeight() const { return mRowHeight; }
    void setDefaultRowHeight(int height);
    int rowCount() const;
    // Empties the strip (every thumbnail goes) and adds rows of empty text.
    void setRowCount(int rows);

    int selectedRow() const;                           // -1 when none
    // Selects row (nothing for a row that does not exist) and shows it.
    void selectRow(int row);

    int columnWidth() const;                           // the viewport's width
    int textHeight() const;
    int labelBaseline() const { return mRowHeight - textHeight() / 2; }
    QSize thumbnailBox() const;                        // the box a row painted now would want

    bool hasThumbnail(int row) const;
    QImage thumbnail(int row) const;                   // none until made
    bool thumbnailFailed(int row) const;
    void setThumbnail(int row, const QImage& picture);
    void setThumbnailFailed(int row);
    QList<Wanted> wantedThumbnails() const { return mWanted; }

    std::function<void(int row)> changeHandler;
    std::function<void()> thumbnailsWantedHandler;
    std::function<bool(const MenuItemRef& base)> constructMenuHandler;
    std::function<bool(const MenuItem& chosen)> menuActionHandler;

    // What a chosen entry of the panes' Export menu asks: handled is false
    // for an entry that is not a (command, format) pair; row is the selected
    // page's row for Export, -1 for another command or no selection.
    struct ExportChoice {
        bool handled = false;
        int row = -1;
        QString format;
    };
    ExportChoice exportChoice(const MenuItem& chosen) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    class Model;
    class Delegate;
    friend class Delegate;
    enum class Thumb : quint8 { None, Made, Failed };
    void pp_painted(int row, const QSize& box);        // a row painted without a thumbnail
    void pp_showContextMenu(const QPoint& inViewport);

    Traits mTraits;
    int mRowHeight = kDefaultRowHeight;
    Model* mModel = nullptr;
    QList<QImage> mThumbs;
    QList<Thumb> mStates;
    QList<Wanted> mWanted;                             // of the last paint
    QList<Wanted> mPainting;                           // of the paint under way
    bool mWantedPosted = false;
    MenuItemRef mContextItems;                         // the context menu shown
};
