// The library window's opening, activation, closing and shortcuts.
#include "ui/library/LibraryViewerWind.h"

#include "library/AppDatabase.h"
#include "library/LibraryFileCheck.h"
#include "core/FirstPolish.h"

#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryBookJobs.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryDamageCheck.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibraryLookups.h"
#include "ui/library/LibraryToolbar.h"

#include "base/AppPreference.h"
#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/Variant.h"
#include "database/records/AppDatabaseSettings.h"
#include "library/AppLibraryStatus.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryWriter.h"
#include "core/gui/OptionKey.h"
#include "ui/controls/ScreenFit.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryCoverLoader.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/HostingWindow.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/StartupProbe.h"

#include <QCloseEvent>
#include <algorithm>
#include <cmath>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <utility>

using ZNTCoreNotificationLib::ZNTNotificationCenter;

namespace {

ZNTNotificationCenter* centre()
{
    AppShell* shell = AppShell::instance();
    return shell ? shell->notificationCenter() : nullptr;
}

AppPreference* preferences()
{
    AppShell* shell = AppShell::instance();
    return shell ? shell->preferences() : nullptr;
}

} // namespace

// ---- The end icons' canvas

LibraryIconCanvas::LibraryIconCanvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    openOnFirstPolish(this, [this] {
        if (openHandler)
            openHandler();
    });
}

void LibraryIconCanvas::setBackdrop(const QImage& picture)
{
    mBackdrop = picture;
    update();
}

void LibraryIconCanvas::paintEvent(QPaintEvent*)
{
    if (mBackdrop.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), mBackdrop);
}

void LibraryIconCanvas::mousePressEvent(QMouseEvent* event)
{
    mTaken = mouseDownHandler && mouseDownHandler(int(event->position().x()), int(event->position().y()));
    if (!mTaken)
        QWidget::mousePressEvent(event);
}

void LibraryIconCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mTaken) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    mTaken = false;
    if (mouseUpHandler)
        mouseUpHandler(int(event->position().x()), int(event->position().y()));
}

// ---- Construction

void LibraryViewerWind::p_setUp()
{
    setAttribute(Qt::WA_DeleteOnClose);
    MenuCommands::installMenuBar(this, MainMenuBar::shared().root());
    setWindowTitle(QStringLiteral("Untitled"));
    // Each piece gets the window as its host and the places of the siblings
    // it calls; a sibling made later is called only once it is there.
    mOpenings = std::make_unique<LibraryBookOpenings>(this, *this);
    mJobs = std::make_unique<LibraryBookJobs>(this, mFloatingViews);
    mLookups = std::make_unique<LibraryLookups>(this, mFloatingViews, LibraryLookups::Siblings{mOpenings});
    mDropImport = std::make_unique<LibraryDropImport>(this, *this, LibraryDropImport::Siblings{mOpenings});
    pp_buildMembers();
    // The side bar answers its widgets from their first polish on.
    pp_bindSideBar();
    mCards = std::make_unique<LibraryCards>(
        LibraryCards::Parts{mContent, mControls.PopoverMac, mControls.LibraryTeque, mControls.ListResources,
                            mControls.ListOrganizer, mControls.BtnDBInfo, mControls.ZNTSearchLibrary,
                            mControls.SliderSize},
        mFloatingViews, *this, LibraryCards::Siblings{mForms}, this);
    mReads = std::make_unique<LibraryViewReads>(
        LibraryViewReads::Widgets{this, mControls.LibraryTeque, mControls.ListResources}, *this,
        LibraryViewReads::Siblings{mCards}, this);
    mForms = std::make_unique<LibraryForms>(this, mFloatingViews, *this, LibraryForms::Siblings{mRequests});
    mToolbar = std::make_unique<LibraryToolbar>(
        LibraryToolbar::Widgets{mControls.LibraryToolbarView, mControls.ZNTSearchLibrary, mControls.ViewAsControl,
                                mControls.BtnDBInfo, mControls.BtnWebServer, mControls.SliderSize,
                                mControls.LibraryTeque, mControls.ListOrganizer, mControls.PopoverMac},
        mFloatingViews, *this, LibraryToolbar::Siblings{mSideBar, mRequests, mCards, mCommands}, this);
    mFloatingViews.beforeChange = [this] { mCards->closePopover(); };
    // The books' pieces bind the shelf and the list before they first open.
    pp_bindBookPieces();
    mCommands = std::make_unique<LibraryCommands>(
        LibraryCommands::Widgets{this, mContent, mControls.LibraryTeque}, *this,
        LibraryCommands::Siblings{mForms, mLookups, mOpenings, mSideBar, mJobs, mActions, mCards, mRequests}, this);
    setCentralWidget(mContent);
    mContent->setMinimumSize(kMinimumWidth, kMinimumHeight);
    mContent->setMaximumSize(kMaximumSize, kMaximumSize);
    resize(pp_windowSizeFor(QSize(kDefaultWidth, kDefaultHeight)));
    // Centred on the main screen until a saved frame places it.
    ScreenFit::centreOnScreen(this);

    // The window's open: a listener from now until it closes; the popover's look.
    if (ZNTNotificationCenter* c = centre())
        c->add(this);
    mCommands->bindMenuCommands(mMenuHandlers);
    mControls.PopoverMac->setAnimates(true);
    mControls.PopoverMac->setAppearance(ZNTMacWindows::ZNTNSPopover::NSPopoverAppearanceHUD);
}

LibraryViewerWind::LibraryViewerWind(LibraryViewerWind::FrameOnly, QWidget* parent) : QMainWindow(parent)
{
    p_setUp();
}

LibraryViewerWind::LibraryViewerWind(const AppDatabaseRef& database, QWidget* parent) : QMainWindow(parent)
{
    p_setUp();
    pp_initWithDB(database);
}

LibraryViewerWind::LibraryViewerWind(const std::shared_ptr<ZNTSQLiteDBConnector>& connector, const QString& customName,
                                     QWidget* parent)
    : QMainWindow(parent)
{
    p_setUp();
    show();
    raise();
    if (!connector) {
        reportError(AppLibraryStatus::report(AppLibraryStatus::NotOpen, QStringLiteral("No library to open"),
                                             QStringLiteral("LibraryViewerWind")));
        return;
    }
    // Opened (or created from its script) on the task's worker, never here.
    mTask->load(connector, customName);
}

LibraryViewerWind::LibraryViewerWind(const FolderItem& folder, const QString& customName, QWidget* parent)
    : QMainWindow(parent)
    , mFolder(folder)
{
    const bool isFolder = folder.isFolder();
    // File names and the empty marker only: the database itself is opened
    // (and made from its script) by the task's worker, which starts on it
    // before the window's members are built. Its reports come through the
    // event loop, after this constructor.
    const auto connector = isFolder ? AppDatabase::libraryConnector(folder) : nullptr;
    // The small settings file's frame and name, as the library left them:
    // read before the load, which may write the file.
    SavedFrame frame;
    QString savedName;
    if (isFolder) {
        // A damaged file says nothing here: the load sets it aside and says so, once.
        const ScopedErrorCapture quiet;
        const auto settings =
            std::make_shared<AppDatabaseSettings>(folder.child(QString(AppDatabase::kSettingsFileName)));
        if (settings->fileExists()) {
            frame = pp_savedFrame(settings);
            savedName = AppDatabase::libraryName(settings->customName(), folder);
        }
    }
    if (connector) {
        pp_makeTask();
        mTask->load(connector, customName);
    }
    p_setUp();
    if (!isFolder) {
        close();
        return;
    }
    if (frame.bounds)
        setBounds(*frame.bounds);
    if (!savedName.isEmpty())
        setWindowTitle(savedName);
    if (!connector) {
        // A folder without its library file, and no script to make one:
        // libraryConnector() left the folder as it was.
        reportError(AppLibraryStatus::report(
            AppLibraryStatus::NoCreationScript,
            ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
                AppLibraryStatus::localized("The library in “^0” cannot be made."), {folder.path()}),
            QStringLiteral("LibraryViewerWind")));
        show();
        return;
    }
}

LibraryViewerWind::~LibraryViewerWind()
{
    if (!mClosed) {
        mClosed = true;
        if (ZNTNotificationCenter* c = centre())
            c->remove(this);
        pp_releaseWorkers();
        // A quit ends the program without closing the library, which would
        // leave its write-ahead log at its size: the log is emptied now,
        // unless a worker still reads it (then it is left, not waited for).
        // Only what the last automatic checkpoint left is copied, a few
        // megabytes at most: Optimize empties a compaction's log itself.
        if (mLibraryDB)
            mLibraryDB->connection().checkpointLog(false);
        mSideBar->forgetCollectionsMenu();
        p_post(QStringLiteral("windclosed"), QVariant());
    }
    // The views forget the library's readers before these go.
    mReads->release();
    mControls.LibraryTeque->setItemSource(nullptr);
    mControls.ListResources->setLibraryReaders(nullptr);
    mSideBar->bind(nullptr, nullptr);
    mCoverLoader.reset();
    mReaders.reset();
    mActions->closeWriter();                         // its confirmed writes finish first
    // A close that met one of the window's readers still at work left the
    // log as it was: those readers are gone now.
    if (mLibraryDB)
        mLibraryDB->connection().checkpointLog(false);
    // The menu handlers call into the commands piece, which goes before
    // them: none is left to be called once the pieces are gone.
    mMenuHandlers = {};
}

FolderItem LibraryViewerWind::databaseFile() const
{
    return mFolder.child(QString(AppDatabase::kDatabaseFileName));
}

void LibraryViewerWind::p_post(const QString& name, const QVariant& data)
{
    if (ZNTNotificationCenter* c = centre())
        c->notify(name, QVariant::fromValue(static_cast<QObject*>(this)), data);
}

// ---- Bounds and scale

QRect LibraryViewerWind::bounds() const
{
    return QRect(geometry().topLeft(), mContent->size());
}

QSize LibraryViewerWind::pp_windowSizeFor(const QSize& contentSize) const
{
    // The menu bar sits above the content area: the window is that much taller.
    const QSize content = contentSize.boundedTo(QSize(kMaximumSize, kMaximumSize))
                              .expandedTo(QSize(kMinimumWidth, kMinimumHeight));
    const int menuHeight = menuBar() && !menuBar()->isHidden() ? menuBar()->heightForWidth(content.width()) : 0;
    const int chrome = qMax(0, menuHeight < 0 ? menuBar()->sizeHint().height() : menuHeight);
    return QSize(content.width(), content.height() + chrome);
}

void LibraryViewerWind::setBounds(const QRect& bounds)
{
    if (!bounds.isValid())
        return;
    // Saved on another screen, perhaps a larger one: fitted to this one.
    ScreenFit::restoreGeometry(this, QRect(bounds.topLeft(), pp_windowSizeFor(bounds.size())));
    if (QLayout* l = layout())
        l->activate();
}

double LibraryViewerWind::shelfScale() const
{
    return mControls.SliderSize->value() / 100.0;
}

void LibraryViewerWind::setShelfScale(double scale)
{
    mControls.SliderSize->setValue(int(std::lround(scale * 100.0)));
}

// ---- Opening

LibraryViewerWind::SavedFrame
LibraryViewerWind::pp_savedFrame(const std::shared_ptr<AppDatabaseSettings>& settings) const
{
    SavedFrame frame;
    const std::optional<QRect> own = settings ? settings->libraryWindowCoord() : std::nullopt;
    // Alt is read now, when the step runs, not from an earlier event.
    if (ZNTPlatform::optionKeyDown() || !own) {
        if (AppPreference* prefs = preferences()) {
            frame.bounds = prefs->libraryWindowCoord();
            frame.scale = prefs->preferredBooksViewScale();
        }
        return frame;
    }
    frame.bounds = own;
    frame.scale = settings->preferredBooksViewScale();
    return frame;
}

void LibraryViewerWind::p_loadFinished(const AppDatabaseTask::Outcome& outcome)
{
    if (!outcome.success) {
        // The program's first library: the shell says why and offers others,
        // and the window stays meanwhile, without a library.
        if (AppShell* shell = AppShell::instance();
            shell && shell->libraryLoadFailed(this, mFolder, outcome.status, outcome.message)) {
            show();
            StartupProbe::windowShown(this);
            return;
        }
        // The user learns why, then the window without a library goes.
        reportError(AppLibraryStatus::report(outcome.status, outcome.message, QStringLiteral("LibraryViewerWind")));
        close();
        return;
    }
    const AppDatabaseRef database = mTask->activeDB();
    p_post(QStringLiteral("libraryLoaded"), objectVariant(database));
    if (AppPreference* prefs = preferences(); prefs && database && prefs->defaultLibrary().isNull())
        prefs->setDefaultLibraryOpened(database->rootFolder()); // written by the settings writer
    pp_initWithDB(database);
    if (mLibraryDB) {
        p_post(QStringLiteral("windfront"), QVariant::fromValue(mFolder));
        mDamageCheck = LibraryDamageCheck::start(this, mLibraryDB);
    }
}

void LibraryViewerWind::pp_initWithDB(const AppDatabaseRef& database)
{
    if (!database || !database->isValid()) {
        close();
        return;
    }
    if (mLibraryDB != database && mDamageCheck)
        std::exchange(mDamageCheck, nullptr)->stop(); // another library's
    mLibraryDB = database;
    mToolbar->setLibrary(database);
    if (mRequests)
        mRequests->setLibrary(database);
    mFolder = database->rootFolder();
    mCurBooksContainer = mControls.LibraryTeque;
    if (mTask && !mTask->activeDB())
        mTask->setActiveDB(database);
    // The views read covers and rows through connections of their own.
    if (!mReaders || mReaders->libraryFolder() != mFolder) {
        mControls.LibraryTeque->setItemSource(nullptr);
        mControls.ListResources->setLibraryReaders(nullptr);
        mReads->release();
        mCoverLoader.reset();
        mReaders = std::make_unique<AppLibraryReaders>(mFolder, 2);
        mReads->readersChanged(mReaders.get());
        mCoverLoader = std::make_unique<LibraryCoverLoader>(mReaders.get());
        mControls.LibraryTeque->setItemSource(mCoverLoader.get());
        mControls.ListResources->setLibraryReaders(mReaders.get());
    }
    // A list of ids is read with the views' readers and this library.
    mReads->bind(database);
    mSideBar->bind(mLibraryDB, mReaders.get());
    mJobs->setLibrary(database, mReaders.get());
    mLookups->setLibrary(database, mReaders.get());
    mCards->setLibrary(database, mReaders.get());
    mForms->setLibrary(database, mReaders.get());
    mDropImport->setLibrary(database);
    mActions->setLibrary(database);
    mEvents->setLibrary(database);
    show();
    StartupProbe::windowShown(this);

    const std::shared_ptr<AppDatabaseSettings> settings = database->dbSettings();
    const SavedFrame frame = pp_savedFrame(settings);
    // The slider's handler gives the shelf the scale: the shelf is current now.
    // (Called once more for a value the slider already had: then no change is signalled.)
    mControls.SliderSize->setValue(frame.scale);
    mToolbar->SliderSize_ValueChanged();
    if (frame.bounds)
        setBounds(*frame.bounds);
    mReads->countBooks();
    if (settings)
        setWindowTitle(database->libraryName());

    const QString type = settings ? settings->lastOrgnizerListType() : QString();
    if (!type.isEmpty()) {
        mSideBar->setType(type);
        // No row stored (the window closed on a search's results): what the
        // search showed is not kept, so the library opens on My Library.
        mSideBar->organizeBy(type, QString(), std::max<qint64>(0, settings->lastOrganizerListIndex()));
    } else {
        mSideBar->organizeBy(QStringLiteral("collection"), QString(), 0);
    }
    showView(settings ? booksViewOf(settings->preferredViewType()) : BooksView::Shelf);

    const bool listShown = !mControls.ListResources->isHidden();
    if (const MenuItemRef icons = MainMenuBar::shared().find(QStringLiteral("ViewAsIconsItem"))) {
        icons->checked = !mControls.LibraryTeque->isHidden();
        icons->sync();
    }
    if (const MenuItemRef list = MainMenuBar::shared().find(QStringLiteral("ViewAsListItem"))) {
        list->checked = listShown;
        list->sync();
    }
    mControls.ViewAsControl->setSegmentSelected(listShown ? 1 : 0, true);
    mControls.ZNTSearchLibrary->clearFocus();
    // The field keeps the focus for its text part: the books view takes it, so
    // typing never starts a search by itself.
    if (auto* view = dynamic_cast<QWidget*>(mCurBooksContainer))
        view->setFocus();
}


// ---- Activation

void LibraryViewerWind::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || mClosed)
        return;
    mControls.ListOrganizer->update();
    if (!isActiveWindow())
        return;
    runGuarded(QStringLiteral("library window activation"), [&] {
        mSideBar->fillCollectionsMenu();
        // Only a library whose database is open (its source a file) announces itself.
        if (mLibraryDB && mLibraryDB->source().canConvert<FolderItem>()
            && !mLibraryDB->source().value<FolderItem>().isNull())
            p_post(QStringLiteral("windfront"), QVariant::fromValue(mLibraryDB->source().value<FolderItem>().parent()));
    });
}

// ---- Closing

void LibraryViewerWind::closeEvent(QCloseEvent* event)
{
    if (!mClosed) {
        mClosed = true;
        // The window hears nothing from now on, its own "windclosed" included.
        if (ZNTNotificationCenter* c = centre())
            c->remove(this);
        pp_releaseWorkers();
        if (mLibraryDB)
            mLibraryDB->connection().checkpointLog(false); // as in the destructor
        mSideBar->forgetCollectionsMenu();
        // A window deleted on close waits for its settings write: a folder
        // removed just after the close must not meet the write's file.
        const bool deletes = testAttribute(Qt::WA_DeleteOnClose);
        bool saving = false;
        runGuarded(QStringLiteral("saving the library window"), [&] {
            saving = pp_saveState(deletes ? std::function<void()>([this] { deleteLater(); }) : nullptr);
        });
        if (deletes && saving)
            setAttribute(Qt::WA_DeleteOnClose, false);
        p_post(QStringLiteral("windclosed"), QVariant());
    }
    QMainWindow::closeEvent(event);
}

void LibraryViewerWind::pp_releaseWorkers()
{
    // The check of the file stops: a close or a Quit never waits for it.
    if (const auto check = std::exchange(mDamageCheck, nullptr))
        check->stop();
    mSideBar->close();                               // its reads and writes report to nobody
    // A running web search stops; nothing of it reaches the window.
    mLookups->release();
    // The cards' and forms' reads report to nobody.
    mCards->release();
    mForms->release();
    // A backup or an optimisation still running goes on under the application.
    if (mRequests && mRequests->release())
        mTask = nullptr;
    // The book jobs stop; a thread still running is handed to the application.
    mJobs->release();
    // A drop's import goes on to its end, without the window.
    mDropImport->release();
    // The answers of the writes and of the books' workers reach nobody.
    mActions->release();
    mEvents->release();
}

bool LibraryViewerWind::pp_isBooksList() const
{
    return mCurBooksContainer && mCurBooksContainer == static_cast<ZNTViewableItemCollector*>(mControls.ListResources);
}

bool LibraryViewerWind::pp_saveState(std::function<void()> written)
{
    if (!mLibraryDB)
        return false;
    const std::shared_ptr<AppDatabaseSettings> settings = mLibraryDB->dbSettings();
    if (!settings)
        return false;
    settings->setLibraryWindowCoord(bounds());
    // The slider's whole value: a scale read back as x / 100 never creeps.
    settings->setPreferredBooksViewScale(mControls.SliderSize->value());
    settings->setLastOrgnizerListType(mSideBar->type());
    settings->setLastOrganizerListIndex(mControls.ListOrganizer->listIndex());
    settings->setPreferredViewType(pp_isBooksList() ? 1 : 0);
    AppDatabaseSettings::writeInBackground(settings, this, [written = std::move(written)](bool) {
        if (written)
            written();
    });
    return true;
}

// ---- Shortcuts

QString LibraryViewerWind::digitKeyOf(const QKeyEvent* event)
{
    if (!event)
        return QString();
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9)
        return QString(QChar(u'0' + (event->key() - Qt::Key_0)));
    // With Shift most layouts give the digit keys a symbol ("!", "\"", "§");
    // the key itself is told by its scan code (X11 and Wayland: evdev + 8).
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))) {
        const quint32 code = event->nativeScanCode();
        if (code >= 10 && code <= 18)
            return QString(QChar(u'1' + (code - 10)));
        if (code == 19)
            return QStringLiteral("0");
    }
    return QString();
}

bool LibraryViewerWind::pp_guiHandleKeyPressedWithModifiers(const QString& key, Qt::KeyboardModifiers modifiers)
{
    if (!modifiers.testFlag(Qt::ControlModifier) || !modifiers.testFlag(Qt::ShiftModifier))
        return false;
    if (key == QLatin1String("1")) {
        toggleDrawer();
        return true;
    }
    if (key == QLatin1String("2")) {
        if (!mCurBooksContainer || mCurBooksContainer->selectedCount() < 1)
            return false;
        mCommands->editSelectedBooks();
        return true;
    }
    if (key == QLatin1String("3")) {
        showView(mControls.ViewAsControl->segment(0).selected ? BooksView::List : BooksView::Shelf);
        return true;
    }
    return false;
}

void LibraryViewerWind::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    runGuarded(QStringLiteral("library window key"),
               [&] { handled = pp_guiHandleKeyPressedWithModifiers(digitKeyOf(event), event->modifiers()); });
    if (handled)
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

// ---- What the forms ask; the cards and forms stand-ins of tests

void LibraryViewerWind::filterBegins()
{
    mControls.ZNTSearchLibrary->setText(QString());
    mSideBar->deselect();
}

void LibraryViewerWind::testOnlySetCards(LibraryCards* cards)
{
    if (!cards)
        return;
    cards->setParent(this);
    cards->setLibrary(mLibraryDB, mReaders.get());
    mCards.reset(cards);
}

void LibraryViewerWind::testOnlySetForms(LibraryForms* forms)
{
    if (!forms)
        return;
    forms->setParent(this);
    forms->setLibrary(mLibraryDB, mReaders.get());
    mForms.reset(forms);
}
