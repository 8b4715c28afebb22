#pragma once
// BookCoverWell: the picture well of the forms (a book's cover, a
// contributor's portrait, a collection's cover, the library's icon): an
// image well with a context menu of its own and an ExportCover event.
//
// The menu is built afresh at every right-click from the well's picture,
// its readOnly flag and the clipboard:
//   writable, with a picture:  Cut, Copy, [Paste], Delete, -, Browse…, -, Export
//   writable, empty:           [Paste], -, Browse…
//   read-only, with a picture: Copy, -, Export
//   read-only, empty:          nothing (no menu)
// Paste only while the clipboard holds a picture. Export is a submenu of
// PNG, JPEG, TIFF and BMP (not translated), each tagged with the pair
// ("export", its type identifier); choosing one raises ExportCover with
// that identifier. Captions are localised, the key being the English text.
//
// Browse… asks for a picture file; a file that holds no picture leaves the
// well as it was (the person's picture is never lost to a wrong choice).
// Every change goes through setImage, so PictureChanged follows it.
// Event-loop thread only; Qt owns the well through its parent.

#include "ui/controls/ZNTImageWell.h"

#include <QString>
#include <functional>

class QAction;
class QMenu;

class BookCoverWell : public ZNTImageWell {
    Q_OBJECT
public:
    explicit BookCoverWell(QWidget* parent = nullptr);

    // Raised with "public.png", "public.jpeg", "public.tiff" or "com.microsoft.bmp".
    std::function<void(BookCoverWell&, const QString& format)> exportCoverHandler;

    // Fills menu as the right-click does; false when there is nothing to offer.
    bool constructContextualMenu(QMenu* menu);
    // Carries out a chosen item; true for every item.
    bool contextualMenuAction(QAction* item);

protected:
    virtual void onExportCover(const QString& format);
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void pp_browse();
};
