#pragma once
// LibraryViewerWind::Hosts: the library window's side of its pieces, one
// object that answers what each piece asks of its window (the pieces' Host
// interfaces), so that a piece's call reads through to the window's code.
// A nested class of the window: it reaches the window's members. Made
// first, before every piece, and gone after them (the window's member);
// a stand-in a test puts in place of a piece is given it too.
//
// Event-loop thread only.

#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibraryListRequests.h"
#include "ui/library/LibraryMenuState.h"
#include "ui/library/LibraryLookups.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/library/LibraryViewerWind.h"

class LibraryViewerWind::Hosts final : public LibrarySideBar::Host,
                                       public LibraryBookEvents::Host,
                                       public LibraryBookActions::Host,
                                       public LibraryBookOpenings::Host,
                                       public LibraryDropImport::Host,
                                       public LibraryLookups::Host,
                                       public LibraryCards::Host,
                                       public LibraryForms::Host,
                                       public LibraryListRequests::Host,
                                       public LibraryMenuState::Host {
public:
    explicit Hosts(LibraryViewerWind& window) : w(window) {}

    // --- The side bar (LibraryViewerWindOrganizer.cpp); the forms the cards hand on to too
    bool clearBooks(bool rowSelected) override;
    void selectedBooks(std::function<void(const QList<AppBookRef>& books)> done) override;
    void organizeTypeChanged(const QString& type) override;
    void showCollectionForm(const QList<AppBookCollectionRef>& collections, const QList<AppBookRef>& books) override;
    void showContributorForm(const AppBookContributorRef& contributor) override;
    void showRowCard(const LibrarySideBar::RowRecord& record, const QPoint& point) override;
    bool write(std::function<bool(AppDatabase& db)> write,
               std::function<void(bool ok, AppLibraryStatus::Code code)> done) override;

    // --- The books views' events and the library's changes (LibraryViewerWindActions.cpp)
    ZNTViewableItemCollector* booksInFront() override { return w.mCurBooksContainer; }
    void selectionChanged(ZNTViewableItemCollector* view) override;
    void statusFollows() override;
    void removeBooks(const QList<AppBookRef>& books) override;
    void buildBookMenu(const MenuItemRef& menu, const QPoint& point, const AppBookRef& book) override;
    void read(const AppBookRef& book) override;
    void showBookForm(const QList<AppBookRef>& books) override;
    void startDrag(QDrag* drag) override;
    void countBooks() override;
    bool refillOnLastImport() override;
    void showImportedBooks(const QList<qint64>& ids) override;

    // --- The book menu, marks and removal (LibraryViewerWindActions.cpp); booksInFront above
    bool runMenuEntry(MenuItem& entry) override;
    QList<AppBookCollectionRef> collectionsForMenu() override;
    void showBusyOverlay() override;
    void closeBusyOverlay() override;
    void booksRemoved() override;
    void writeEnded() override;

    // --- The imports the openings, the drops and the look-ups begin (LibraryViewerWindActions.cpp)
    AppDatabaseRef libraryForImport() override;
    void importStarting() override;
    QSize windowSize() override;
    void beginImport(const ImportRequest& request) override;
    bool databaseBusy() override;
    void beep() override;
    void importFurther(const QList<FolderItem>& items) override;
    void importFound(const ImportRequest& request) override;

    // --- The filters the forms ask for (LibraryViewerWind.cpp); booksInFront above
    void filterBegins() override;
    void askBooks(const AppDatabaseTask::Request& request, const QString& filter) override;

    // --- The reports of the list requests' runs (LibraryViewerWindOrganizer.cpp)
    void runBegins(qint64 task) override;
    void runEnded(qint64 task, bool killed) override;
    void taskIdle() override;
    void libraryLoaded(const AppDatabaseTask::Outcome& outcome) override;
    void showListBooks(const AppDatabaseTask::Outcome& outcome) override;
    void loadRecovering(qint64 done, qint64 total) override;

    // --- The menu bar's commands (LibraryViewerWindMenus.cpp); runMenuEntry above
    void organizeBy(const QString& type) override;
    void newCollectionFromSelection() override;
    void backUp() override;
    void optimize() override;
    void selectAll() override;
    void toggleWebServer() override;
    void showView(BooksView view) override;
    void toggleDrawer() override;

private:
    LibraryViewerWind& w;
};
