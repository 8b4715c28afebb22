#pragma once
// What the library window tests share: the application as windows see it
// and small helpers for books, covers and waiting on the event loop.
#include "support/SizedScreen.h"
#include "support/TestSupport.h"

#include "base/AppPreference.h"
#include "core/SettingsWriter.h"
#include "core/Variant.h"
#include "core/gui/DialogService.h"
#include "core/ZNTNotificationCenter.h"
#include "core/gui/PictureUtilities.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/AppDatabaseSettings.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/LibraryListRequests.h"
#include "ui/library/LibraryViewerWind.h"
#include "ui/shared/FloatingViews.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/UrlOpener.h"
#include "websharing/AppWebServerSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>
#include <utility>
#include <gtest/gtest.h>

namespace {

using ZNTCoreNotificationLib::ZNTNotificationCenter;

// The application as windows see it: a centre that records what is posted,
// preferences in a temporary folder, and one web server for the
// application, started and stopped as the application does.
class WindowShell : public AppShell, public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    explicit WindowShell(const QString& preferencesFolder) : mFolder(preferencesFolder) { centre.add(this); }
    ~WindowShell() override
    {
        if (server)
            server->tearDown();
    }
    ZNTNotificationCenter* notificationCenter() override { return &centre; }
    AppPreference* preferences() override { return &prefs; }
    const AppLists* lists() const override { return nullptr; }
    const AppLocalizedLists* localizedLists() const override { return givenLists; }
    FolderItem documentsFolder() override { return {}; }
    QWidget* activeLibraryWindow() override { return nullptr; }
    bool WebServerStart(const AppDatabaseRef& library) override
    {
        if (server && server->isActive())
            return server->activeDB() == library;
        if (!library || !library->isValid())
            return false;
        if (server && server->activeDB() != library) {
            server->tearDown();
            server.reset();
        }
        if (!server) {
            WebSharingSettings settings;
            settings.port = 0;                       // a free port of 127.0.0.1
            settings.preferencesFolder = mFolder;
            server = std::make_shared<AppWebServerSession>(library, settings);
            // As the application does: every change that took effect is posted.
            server->setStatusHandler(
                [this] { centre.notify(QStringLiteral("wsstatuschanged"), QVariant(), objectVariant(server)); });
        }
        return server->startSession();
    }
    bool WebServerStop() override
    {
        if (server && server->isActive())
            server->stopSession();
        return true;
    }
    bool WebServerActive() override { return server && server->isActive(); }
    void libraryOpen(const FolderItem& databaseFile) override { opened.append(databaseFile); }
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& value) override
    {
        names.append(name);
        senders.append(sender.value<QObject*>());
        data.append(value);
        return false;
    }
    void clear()
    {
        names.clear();
        senders.clear();
        data.clear();
    }
    qsizetype count(const char* name) const { return names.count(QString::fromLatin1(name)); }

    ZNTNotificationCenter centre;
    AppPreference prefs;
    const AppLocalizedLists* givenLists = nullptr;   // none unless a test gives the application its lists
    std::shared_ptr<AppWebServerSession> server;
    QList<FolderItem> opened;                        // the library files asked to be opened
    QStringList names;
    QList<QObject*> senders;
    QVariantList data;

private:
    QString mFolder;
};

inline AppBookRef memoryBook(const QString& title)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(title);
    return std::make_shared<AppBook>(record);
}

inline QByteArray coverBytes(int i)
{
    QImage picture(120, 180, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((i * 47) % 360, 200, 215));
    return ZNTCoreLib::zntPictureEncoded(picture, "PNG");
}

// Connects library to a new library in folder whose settings carry name.
inline void connectNamedLibrary(AppDatabase& library, const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    EXPECT_TRUE(library.connect(AppDatabase::libraryConnector(FolderItem(folder))));
    library.dbSettings()->setCustomName(name);
    EXPECT_TRUE(library.dbSettings()->write());
}

// A library in folder whose books have one file each,
// <bookFolder>/<title>.epub holding the title (bookFolder's "%1" is the
// title); with covers, each book gets a cover of its own.
inline AppDatabaseRef libraryWithOneFileEach(const QString& folder, const QStringList& titles, bool covers,
                                             const QString& bookFolder = QStringLiteral("Books/%1"))
{
    auto db = std::make_shared<AppDatabase>();
    QDir().mkpath(folder);
    EXPECT_TRUE(db->connect(AppDatabase::libraryConnector(FolderItem(folder))));
    QList<AppBookRef> books;
    for (const QString& title : titles) {
        AppBookRef book = memoryBook(title);
        if (covers)
            book->book()->setCover(coverBytes(int(books.size())));
        const QString relative = bookFolder.arg(title) + QStringLiteral("/%1.epub").arg(title);
        writeFile(folder + u'/' + relative, title.toUtf8());
        auto format = std::make_shared<DBResourceFormat>();
        format->setFormat(QStringLiteral("epub"));
        format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(relative.toUtf8(),
                                                                           DBLocation::libraryRelativeKind()));
        book->addFormat(format);
        books.append(book);
    }
    if (!books.isEmpty())
        EXPECT_EQ(db->updateBooks(books).size(), titles.size());
    return db;
}

inline QRect inContent(LibraryViewerWind* window, QWidget* control)
{
    return QRect(control->mapTo(window->centralWidget(), QPoint(0, 0)), control->size());
}

template <class Predicate>
bool waitFor(Predicate predicate)
{
    return QTest::qWaitFor(predicate, 20000);
}

inline void deleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A host in front of a window's drop import (a child of the window), and
// the openings it begins a dropped file's import with: a drop import made
// with it takes the window's place. Each call goes to the hook set for it,
// else on to the window's own host or openings.
class DropsHostStandIn final : public QObject, public LibraryDropImport::Host, public LibraryBookOpeningsCalls {
public:
    explicit DropsHostStandIn(LibraryViewerWind& window)
        : QObject(&window), mWindow(window.dropImport().host()), mOpenings(window.dropImport().siblings().openings)
    {
        window.testOnlySetDropImport(new LibraryDropImport(&window, *this, LibraryDropImport::Siblings{*this}));
    }
    std::function<void(const ImportRequest& request)> begin;
    std::function<void()> beeped;
    std::function<void(const QList<FolderItem>& items)> further;

    void beginImport(const ImportRequest& request) override
    {
        begin ? begin(request) : mOpenings->beginImport(request);
    }
    void read(const AppBookRef& book) override { mOpenings->read(book); }
    void startDrag(QDrag* drag) override { mOpenings->startDrag(drag); }
    bool databaseBusy() override { return mWindow.databaseBusy(); }
    void beep() override { beeped ? beeped() : mWindow.beep(); }
    void importFurther(const QList<FolderItem>& items) override
    {
        further ? further(items) : mWindow.importFurther(items);
    }

private:
    LibraryDropImport::Host& mWindow;
    const LibraryPieceRef<LibraryBookOpeningsCalls> mOpenings;
};

// A host in front of a window's list requests (a child of the window): the
// window makes its requests anew with it. Each report goes to the hook set
// for it, else on to the window's own host.
class RequestsHostStandIn final : public QObject, public LibraryListRequests::Host {
public:
    explicit RequestsHostStandIn(LibraryViewerWind& window)
        : QObject(&window), mWindow(window.listRequests()->host())
    {
        window.testOnlySetListRequests(*this);
    }
    std::function<void(qint64 task)> begins;
    std::function<void(qint64 task, bool killed)> ended;
    std::function<void(const AppDatabaseTask::Outcome& outcome)> listBooks;

    void runBegins(qint64 task) override { begins ? begins(task) : mWindow.runBegins(task); }
    void runEnded(qint64 task, bool killed) override { ended ? ended(task, killed) : mWindow.runEnded(task, killed); }
    void taskIdle() override { mWindow.taskIdle(); }
    void libraryLoaded(const AppDatabaseTask::Outcome& outcome) override { mWindow.libraryLoaded(outcome); }
    void loadRecovering(qint64 done, qint64 total) override { mWindow.loadRecovering(done, total); }
    void showListBooks(const AppDatabaseTask::Outcome& outcome) override
    {
        listBooks ? listBooks(outcome) : mWindow.showListBooks(outcome);
    }
    LibraryListRequests::Host& window() const { return mWindow; }

private:
    LibraryListRequests::Host& mWindow;
};

// A window's cards and forms whose entry points, where a hook is set, call
// it instead of acting (install with testOnlySetCards / testOnlySetForms).
class CardsStandIn final : public LibraryCards {
public:
    explicit CardsStandIn(LibraryViewerWind& window)
        : LibraryCards(window.cards().parts(), window.floatingViews(), window.cards().host(), window.cards().siblings(),
                       &window)
    {
    }
    std::function<void(const QVariant& item, const std::optional<QPoint>& point)> card;
    std::function<void(const QVariant& data)> summary;
    std::function<void(const QVariant& data)> reviews;
    std::function<void(quint64 booksCount)> placard;

    void showCard(const QVariant& item, const std::optional<QPoint>& point) override
    {
        card ? card(item, point) : LibraryCards::showCard(item, point);
    }
    void showSummary(const QVariant& data) override { summary ? summary(data) : LibraryCards::showSummary(data); }
    void showReviewsEditor(const QVariant& data) override
    {
        reviews ? reviews(data) : LibraryCards::showReviewsEditor(data);
    }
    void placardFollows(quint64 booksCount) override
    {
        placard ? placard(booksCount) : LibraryCards::placardFollows(booksCount);
    }
};

class FormsStandIn final : public LibraryForms {
public:
    explicit FormsStandIn(LibraryViewerWind& window)
        : LibraryForms(&window, window.floatingViews(), window.forms().host(), window.forms().siblings())
    {
    }
    std::function<void(const QList<AppBookRef>& books)> bookForm;
    std::function<void(const QList<qint64>& ids)> selectionForm;
    std::function<void(const QList<AppBookCollectionRef>& collections, const QList<AppBookRef>& books)> collectionForm;
    std::function<void(const AppBookContributorRef& contributor)> contributorForm;
    std::function<bool(const QVariant& sender, const QVariant& data)> byQuery;
    std::function<bool(const QVariant& sender, const QVariant& data)> byRecord;

    void showBookForm(const QList<AppBookRef>& books) override
    {
        bookForm ? bookForm(books) : LibraryForms::showBookForm(books);
    }
    void showSelectionForm(const QList<qint64>& ids) override
    {
        selectionForm ? selectionForm(ids) : LibraryForms::showSelectionForm(ids);
    }
    void showCollectionForm(const QList<AppBookCollectionRef>& collections, const QList<AppBookRef>& books) override
    {
        collectionForm ? collectionForm(collections, books) : LibraryForms::showCollectionForm(collections, books);
    }
    void showContributorForm(const AppBookContributorRef& contributor) override
    {
        contributorForm ? contributorForm(contributor) : LibraryForms::showContributorForm(contributor);
    }
    bool filterByQuery(const QVariant& sender, const QVariant& data) override
    {
        return byQuery ? byQuery(sender, data) : LibraryForms::filterByQuery(sender, data);
    }
    bool filterByRecord(const QVariant& sender, const QVariant& data) override
    {
        return byRecord ? byRecord(sender, data) : LibraryForms::filterByRecord(sender, data);
    }
};

// Alerts are noted, never shown; confirmations and file dialogs are
// answered from queues.
class NotedDialogs final : public DialogService {
public:
    void showAlert(const Alert& alert) override { alerts << alert.message; }
    bool confirm(const Alert& alert) override
    {
        asked << alert;
        return !answers.isEmpty() && answers.takeFirst();
    }
    QStringList chooseFiles(const FileRequest& request) override
    {
        prompts << request.prompt;
        fileRequests << request.kind;
        return chosen.isEmpty() ? QStringList() : QStringList{chosen.takeFirst()};
    }
    QStringList alerts;
    QList<Alert> asked;
    QList<bool> answers;                             // none left: Cancel
    QStringList chosen;                              // the next file dialogs' answers; none left: cancelled
    QStringList prompts;
    QList<FileDialogKind> fileRequests;
};

// Library windows in a temporary folder with a configuration of its own and
// the recording shell installed; the windows opened are deleted at the end.
class WindowShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
        shell = std::make_unique<WindowShell>(root.path() + QStringLiteral("/config"));
        previous = AppShell::install(shell.get());
        // The windows' design sizes need a screen larger than the offscreen
        // platform's own (800 x 800); a run on a sized screen keeps its own.
        if (!SizedScreen::inChild())
            ScreenFit::testOnlySetAvailableArea(QRect(0, 0, 1920, 1080));
    }
    void TearDown() override
    {
        ScreenFit::testOnlySetAvailableArea(std::nullopt);
        deleteWindows();
        AppShell::install(previous);
        shell.reset();
        SettingsWriter::waitForPending();            // before the folder that holds them goes
    }
    void deleteWindows()
    {
        for (const QPointer<LibraryViewerWind>& w : std::exchange(windows, {}))
            delete w.data();
        deleteClosed();
    }

    QTemporaryDir root;
    std::unique_ptr<ScopedEnv> config;
    std::unique_ptr<WindowShell> shell;
    AppShell* previous = nullptr;
    QList<QPointer<LibraryViewerWind>> windows;
};

// Library windows on real libraries: the dialog double and a URL opener
// that only records are installed too, and the menu bar's shared state is
// put back at the end.
class LibraryWindowFixture : public WindowShellFixture {
protected:
    void SetUp() override
    {
        WindowShellFixture::SetUp();
        previousDialogs = DialogService::install(dialogs);
        UrlOpener::testOnlySetOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        deleteWindows();
        UrlOpener::testOnlySetOpener(nullptr);
        MenuCommands::testOnlySetFrontWindow(nullptr);
        if (const MenuItemRef head = MainMenuBar::shared().find(QStringLiteral("FileAddBooksToCollection")))
            head->removeAll();
        DialogService::install(previousDialogs);
        WindowShellFixture::TearDown();
    }

    // A window of type Window on the library in folder, once it has loaded
    // and settled.
    template <class Window>
    Window* openWindow(const QString& folder)
    {
        auto* window = new Window(FolderItem(folder), QString());
        windows.append(window);
        EXPECT_TRUE(waitFor([&] { return window->currentLibrary() != nullptr; }));
        EXPECT_TRUE(waitFor([&] { return settled(window); }));
        return window;
    }

    // No refill reading, no task running, no write over books running.
    static bool settled(const LibraryViewerWind* window)
    {
        return !window->sideBar()->filling() && window->databaseTask()->activeTask() == 0
               && !window->bookActions().writeRunning();
    }

    // A library of its own on the same file, for the expected answers.
    static std::shared_ptr<AppDatabase> direct(const QString& folder)
    {
        auto db = std::make_shared<AppDatabase>();
        EXPECT_TRUE(db->connect(AppDatabase::libraryConnector(FolderItem(folder))));
        return db;
    }

    // An empty library named name in the root, with the settings file written.
    QString newLibrary(const QString& name, AppDatabase& library)
    {
        const QString folder = root.path() + u'/' + name;
        QDir().mkpath(folder);
        EXPECT_TRUE(library.connect(AppDatabase::libraryConnector(FolderItem(folder))));
        library.dbSettings()->setCustomName(name);
        EXPECT_TRUE(library.dbSettings()->write());
        return folder;
    }

    std::shared_ptr<NotedDialogs> dialogs = std::make_shared<NotedDialogs>();
    std::shared_ptr<DialogService> previousDialogs;
    QList<QUrl> opened;
};

} // namespace
