#include "ui/reader/BookReaderWind.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/gui/DialogService.h"
#include "ebook/viewer/ZNTEBookViewer.h"
#include "ui/controls/ScreenFit.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/reader/BookUnpacker.h"
#include "ui/reader/ReaderPane.h"
#include "ui/reader/ReaderPanes.h"
#include "ui/shared/HostingWindow.h"
#include "ui/shared/NavigationToolbars.h"
#include "ui/shared/ToolbarReader.h"

#include <QAction>
#include <QCloseEvent>
#include <QColor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <utility>

BookReaderWind* BookReaderWind::open(const ReaderBook& book, QWidget* parent)
{
    ReaderPane* pane = ReaderPanes::bookViewer(book.record);
    if (!pane) {
        DialogService::Alert alert;
        alert.icon = DialogService::AlertIcon::Note;
        alert.message = localizedText("This book cannot be shown in the reader.");
        alert.window = parent;
        if (auto dialogs = DialogService::installed())
            dialogs->showAlert(alert);
        return nullptr;
    }
    auto* window = new BookReaderWind(book, pane, parent);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    return window;
}

BookReaderWind::BookReaderWind(const ReaderBook& book, ReaderPane* pane, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
    , mPane(pane)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(localizedText("Untitled"));
    mNavigationToolbar = new ToolbarReader(this);
    mNavigationToolbar->setObjectName(QStringLiteral("NavigationToolbar"));
    mNavigationToolbar->setMovable(false);
    mNavigationToolbar->setFloatable(false);
    mNavigationToolbar->setIconSize(QSize(32, 32));
    mNavigationToolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, mNavigationToolbar);
    connect(mNavigationToolbar, &QToolBar::actionTriggered, this, [this](QAction* item) {
        NavigationToolbar_Action(item);
    });
    HostingWindow::installQuitCommand(this, mHandlers, [this] {
        close();
        HostingWindow::quitApplication();
        return true;
    });

    // The pane over the whole content, following every resize.
    pane->setMinimumSize(kMinimumContentSize);
    pane->setMaximumSize(kMaximumContentSize);
    setCentralWidget(pane);
    pane->resize(kContentSize);
    resize(kContentSize.width(), kContentSize.height() + mNavigationToolbar->sizeHint().height());

    mBookViewer = std::make_unique<ZNTEBookLib::ZNTEBookViewer>(pane);
    mBookViewer->setBook(book.record);
    if (book.record && !book.record->title().isEmpty())
        setWindowTitle(book.record->title());
    // The toolbar first: its height is taken from the content's.
    pp_initNavToolbar();
    mPageRatio = book.pageRatio;
    // Placed now, and again once the window system has told its frame or
    // made the window anew (an HTML pane's page view makes it so).
    ScreenFit::keepPlaced(this, [this] { pp_place(mPageRatio); });
}

BookReaderWind::~BookReaderWind()
{
    // The controller goes before the pane it drives (the pane is a child).
    mBookViewer.reset();
}

void BookReaderWind::pp_place(double pageRatio)
{
    const QRect available = ScreenFit::mainArea();
    if (available.isEmpty())
        return;
    layout()->activate();
    // What the window holds besides its content: the toolbar.
    const int chrome = height() - centralWidget()->height();
    // The frame: the window system's once known, else room for a title bar.
    const QMargins frameMargins = ScreenFit::frameMargins(this);
    const QSize room = available.size().shrunkBy(frameMargins) - QSize(0, chrome);
    QSize content;
    if (pageRatio > 1) {
        content.setHeight(room.height());
        // Truncated, with room for the rounding of the division (777 high
        // at 21/19 is 703 wide, not 702).
        content.setWidth(int(content.height() / pageRatio + 1e-9));
    } else {
        content.setWidth(room.width());
        content.setHeight(int(content.width() * pageRatio + 1e-9));
    }
    // A page too wide for the height left (or too tall for the width)
    // shrinks to fit both, keeping its proportion.
    if (content.height() > room.height()) {
        content.setHeight(room.height());
        content.setWidth(int(content.height() / pageRatio + 1e-9));
    }
    if (content.width() > room.width()) {
        content.setWidth(room.width());
        content.setHeight(int(content.width() * pageRatio + 1e-9));
    }
    content = content.expandedTo(kMinimumContentSize).boundedTo(kMaximumContentSize);
    // Placed by the frame: centred across the area, and from its top for
    // pages taller than wide (else centred down it too).
    QRect frame(QPoint(), QSize(content.width(), content.height() + chrome).grownBy(frameMargins));
    frame.moveLeft(available.left() + qMax(0, (available.width() - frame.width()) / 2));
    frame.moveTop(pageRatio > 1 ? available.top() : available.top() + qMax(0, (available.height() - frame.height()) / 2));
    ScreenFit::placeFrame(this, frame);
    layout()->activate();
}

void BookReaderWind::pp_initNavToolbar()
{
    // The filler fails for a controller without a book; open() never makes one.
    if (mBookViewer->book())
        AppLocalization::setupNavToolbarForBookReading(mNavigationToolbar, mBookViewer.get());
}

// ---- Commands

void BookReaderWind::NavigationToolbar_Action(QAction* item)
{
    if (!item)
        return;
    const QString tag = item->data().toString();
    const auto is = [&tag](const char* name) { return tag.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("showTOC"))
        mBookViewer->showTOC(item->isChecked());
    else if (is("go_first"))
        mBookViewer->firstPage();
    else if (is("go_prev"))
        mBookViewer->previousPage();
    else if (is("go_next"))
        mBookViewer->nextPage();
    else if (is("go_last"))
        mBookViewer->lastPage();
    else if (is("unpack"))
        pp_expandToFolder();
}

bool BookReaderWind::Event_KeyDown(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Close)) {
        close();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_W: mBookViewer->firstPage(); return true;
    case Qt::Key_Z: mBookViewer->lastPage(); return true;
    case Qt::Key_A: mBookViewer->previousPage(); return true;
    case Qt::Key_D: mBookViewer->nextPage(); return true;
    default: return false;
    }
}

void BookReaderWind::keyPressEvent(QKeyEvent* event)
{
    if (Event_KeyDown(event))
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

// ---- Unpacking

bool BookReaderWind::isUnpacking() const
{
    return mUnpacker && mUnpacker->isRunning();
}

void BookReaderWind::pp_expandToFolder()
{
    if (mUnpacker)
        return;                                      // one at a time
    const ZNTEBookLib::ZNTEBookRef record = mBookViewer->book();
    const auto consumer = record ? record->archiveConsumer() : nullptr;
    if (!consumer || !consumer->unpacksWhole())
        return;
    const FolderItem chosen = bundledApp().localizedDialogChooseFolder(
        QStringLiteral("Please, choose the folder where putting the uncompressed book"), QStringLiteral("Extract"), this);
    if (chosen.isNull())
        return;
    const QString title = record->title();
    mProgress = new ZNTProgressOpView(0, ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
                                             localizedText("Unpacking ^0..."), {title}));
    mProgress->setBackColor(QColor(0xDD, 0xDD, 0xEE));
    mProgress->setAlpha(0.75);
    mProgress->setWheelEnabled(true);
    mProgress->displayCenteredWithin(this);

    mUnpacker = new BookUnpacker(this);
    BookUnpacker* unpacker = mUnpacker;
    unpacker->reportHandler = [this](const BookUnpacker::Report& report) {
        const BookUnpacked& unpacked = std::get<BookUnpacked>(report);
        pp_unpacked(unpacked.folder, unpacked.why);
    };
    unpacker->finishedHandler = [unpacker] { unpacker->deleteLater(); };
    unpacker->killedHandler = unpacker->finishedHandler;
    unpacker->unpack(consumer, chosen, title);
}

void BookReaderWind::pp_unpacked(const FolderItem& folder, const QString& why)
{
    if (mProgress)
        mProgress->close();
    if (folder.isNull()) {
        const QString title = mBookViewer->book() ? mBookViewer->book()->title() : QString();
        bundledApp().localizedDialogAlert(
            ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(localizedText("Extraction of ^0 failed!"), {title}),
            why, QString(), this);
    }
    if (unpackedHandler)
        unpackedHandler(folder);
}

void BookReaderWind::closeEvent(QCloseEvent* event)
{
    if (BookUnpacker* unpacker = mUnpacker.data()) {
        // It stops where it can and takes back what it wrote; the application
        // waits for that, the window does not.
        mUnpacker = nullptr;
        unpacker->handOverToApplication();
        HostingWindow::holdEventLoopWhile(unpacker);
    }
    QMainWindow::closeEvent(event);
}
