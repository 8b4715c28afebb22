#pragma once
// BookReaderWind: the reader window. It shows one book record in the pane
// that shows its class (ReaderPanes), over its whole content area, drives
// the pane through a page-navigation controller (ZNTEBookViewer) from its
// toolbar (ToolbarReader, filled once by setupNavToolbarForBookReading) and
// four letter keys, and unpacks the book's package into a chosen folder.
//
// Opening (open): a record no pane shows gets the note "This book cannot be
// shown in the reader." and no window. Otherwise the window is built with a
// 580 x 580 content (64 x 64 to 32000 x 32000), titled "Untitled" until the
// record's title is set, the pane gets the book, the window is placed and
// its toolbar filled, and it shows, modal for the whole application, until
// it is closed (it is deleted then, with its controller and pane). Nothing
// in it reads a file on the interface thread: the ReaderBook is made before
// (ReaderBook::of, on a worker), the pane reads its text on a worker, and
// unpacking runs on one (BookUnpacker) under a busy overlay.
//
// Placement, by the page proportion r (height / width) and the main screen's
// available area A, of the frame (title bar and borders included):
//  - r > 1: the frame spans A's height from A's top; the content width is
//    the content height / r, truncated;
//  - r <= 1: the frame is A's width wide, the content that width x r high,
//    truncated.
// The frame is centred across A (and down it for r <= 1). The window is
// placed again when the window system tells its frame or makes it anew
// (ScreenFit); where the platform places windows itself (Wayland) only the
// sizes apply.
//
// Toolbar tags: "showTOC" (the toggle's new state), "go_first", "go_prev",
// "go_next", "go_last", "unpack"; keys: Ctrl+W (the Close key) closes, W
// first page, Z last, A previous, D next (either letter case); any other key
// is left for others. The window sees the keys its controls leave.
//
// Unpacking: a chosen folder (none: nothing happens) gets the package as
// BookUnpacker says; a failure shows "Extraction of <title> failed!". One
// unpack at a time. Closing the window stops an unpack (what it wrote goes)
// without waiting for it; the application does not end before it has.
//
// Event-loop thread only.

#include "ui/reader/ReaderBook.h"
#include "ui/shared/MenuCommands.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class BookUnpacker;
class QAction;
class ReaderPane;
class ToolbarReader;
class ZNTProgressOpView;

namespace ZNTEBookLib {
class ZNTEBookViewer;
}

class BookReaderWind : public QMainWindow, public MenuWindow {
    Q_OBJECT
public:
    static constexpr QSize kContentSize{580, 580};
    static constexpr QSize kMinimumContentSize{64, 64};
    static constexpr QSize kMaximumContentSize{32000, 32000};

    // The reader on book, shown modally over parent; none, after the note,
    // when no pane shows the record (or there is no record).
    static BookReaderWind* open(const ReaderBook& book, QWidget* parent = nullptr);

    // The window on book in pane (which it takes), not shown yet.
    BookReaderWind(const ReaderBook& book, ReaderPane* pane, QWidget* parent = nullptr);
    ~BookReaderWind() override;

    ToolbarReader* NavigationToolbar() const { return mNavigationToolbar; }
    ReaderPane* pane() const { return mPane; }
    ZNTEBookLib::ZNTEBookViewer* bookViewer() const { return mBookViewer.get(); }
    bool isUnpacking() const;

    const MenuHandlers& menuHandlers() const override { return mHandlers; }

    // Raised after an unpack ended (tests).
    std::function<void(const FolderItem& folder)> unpackedHandler;

protected:
    void NavigationToolbar_Action(QAction* item);
    // True when the key was the window's.
    bool Event_KeyDown(QKeyEvent* event);
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void pp_place(double pageRatio);
    void pp_initNavToolbar();
    void pp_expandToFolder();
    void pp_unpacked(const FolderItem& folder, const QString& why);

    ToolbarReader* mNavigationToolbar = nullptr;
    ReaderPane* mPane = nullptr;
    std::unique_ptr<ZNTEBookLib::ZNTEBookViewer> mBookViewer;
    QPointer<BookUnpacker> mUnpacker;
    QPointer<ZNTProgressOpView> mProgress;
    MenuHandlers mHandlers;
    double mPageRatio = ReaderBook::kDefaultPageRatio;
};
