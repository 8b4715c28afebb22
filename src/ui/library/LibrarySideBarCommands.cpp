// LibrarySideBar: a row's commands (the summary, the forms, the form files,
// the removal) and the side bar's writes on the library's writer.
#include "ui/library/LibrarySideBar.h"
#include "ui/library/LibrarySideBarRows.h"

#include "base/AppFileTypes.h"
#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/TextCollation.h"
#include "core/ThreadHandOver.h"
#include "core/gui/PictureFile.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "database/records/DBResource.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryStatus.h"
#include "library/BookDetail.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "services/AppBookFiles.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryListRequests.h"
#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryForms.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/FormFileExport.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/MenuCommands.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using namespace LibrarySideBarRows;

// ---- A row's commands

void LibrarySideBar::rowCommand(const QString& tag)
{
    ZNTSideBarList* list = mW.list;
    const qint64 index = list->listIndex();
    // A row stands for one or the other: the contributor is asked for only when there is no
    // collection, so at most one of the two is set from here on.
    const auto collection = collectionAt(index);
    const auto contributor = collection ? nullptr : contributorAt(index);
    if (!collection && !contributor)
        return;
    if (tag == QLatin1String("info")) {
        // 24 stands in when the list gives no usable row height, so that the position below can
        // still be worked out.
        const int rowHeight = list->defaultRowHeight() > 0 ? list->defaultRowHeight() : 24;
        const QModelIndex top = list->indexAt(QPoint(0, 0));
        // With no row at the top of the view, counting starts at row 0.
        const qint64 firstVisible = top.isValid() ? top.row() : 0;
        const QPoint origin = mWindow ? list->mapTo(mWindow, QPoint(0, 0)) : QPoint();
        const int x = origin.x() + list->width();
        // The middle of the row, in the window's coordinates. With the list at y 100, first
        // visible row 10, row 13 and height 25, this is 100 + 75 + 12.5 = 187.5, cut to 187. The
        // half is kept as a fraction until the end.
        const int y = int(std::trunc(double(origin.y()) + double(index - firstVisible) * rowHeight + rowHeight / 2.0));
        if (collection) {
            // The row holds the collection's own columns: its summary shows
            // its notes and reviews too.
            pp_readWholeCollection(collection, [this, x, y](const AppBookCollectionRef& whole) {
                // The point was worked out before the read, so the card opens where the row was
                // when the command was given, even if the list has scrolled since.
                mSiblings.cards->showRowCard(whole, QPoint(x, y));
            });
            return;
        }
        // The row knows the contributor's name only: its summary needs the
        // stored description and picture.
        pp_readWholeContributor(contributor, [this, x, y](const AppBookContributorRef& whole) {
            mSiblings.cards->showRowCard(whole, QPoint(x, y));
        });
    } else if (tag == QLatin1String("del")) {
        // The row goes when the library reports the removal done.
        if (collection)
            removeCollection(collection);
        else
            removeContributor(contributor);
    } else if (collection) {
        // A form and a form file hold the whole record: it is read first.
        if (tag == QLatin1String("edit") || tag == QLatin1String("export") || tag == QLatin1String("import"))
            pp_readWholeCollection(collection, [this, tag](const AppBookCollectionRef& whole) {
                // Exactly one of the two records is passed; pp_recordCommand tells by the null one
                // which kind it has.
                pp_recordCommand(tag, whole, nullptr);
            });
    } else if (tag == QLatin1String("edit") || tag == QLatin1String("export") || tag == QLatin1String("import")) {
        // A form and a form file hold the whole record: it is read first.
        pp_readWholeContributor(contributor, [this, tag](const AppBookContributorRef& whole) {
            pp_recordCommand(tag, nullptr, whole);
        });
    }
}

// Expects the whole record, as the reads in rowCommand deliver it, and exactly one of collection
// and contributor set.
void LibrarySideBar::pp_recordCommand(const QString& tag, const AppBookCollectionRef& collection,
                                      const AppBookContributorRef& contributor)
{
    // Shared by "edit" and "import". Capturing the parameters by reference is enough because it is
    // only called before this method returns; a call put off until later would need copies.
    const auto editForm = [this, &collection, &contributor] {
        if (collection)
            mSiblings.forms->showCollectionForm({collection}, {});
        else
            mSiblings.forms->showContributorForm(contributor);
    };
    if (tag == QLatin1String("edit")) {
        editForm();
    } else if (tag == QLatin1String("export")) {
        // A null folder means that none was chosen: nothing is exported and nothing reported.
        const FolderItem folder =
            sideBarApp().localizedDialogChooseFolder(sideBarText("Export Form"), QString(), mWindow);
        if (folder.isNull())
            return;
        exportFormFile(mWindow, collection ? collection->exportForm() : contributor->exportForm(), folder,
                       [](const FormFileExportOutcome& outcome) {
                           // An export that was cancelled stays silent; only one that wrote no
                           // file without being cancelled is reported. The handler captures
                           // nothing, so it does not depend on the side bar still being there.
                           if (outcome.written.isNull() && !outcome.cancelled)
                               reportError(ErrorReport{1, sideBarText("The form file could not be written."),
                                                       QStringLiteral("LibrarySideBar"), outcome.failure});
                       });
    } else if (tag == QLatin1String("import")) {
        const FileType* forms = AppFileTypes::ApplicationForm();
        const QList<FolderItem> chosen = sideBarApp().localizedDialogChooseFile(
            sideBarText("Import Form"), QString(), forms ? forms->nameFilter() : QString(), false, mWindow);
        // One file is asked for, and only the first of the answer is used.
        if (chosen.isEmpty() || chosen.first().isNull())
            return;
        // The form opens only when the import succeeded, on the same object the file was read
        // into, so that the user sees the imported values there.
        if (collection ? collection->importFile(chosen.first()) : contributor && contributor->importFile(chosen.first()))
            editForm();
    }
}

bool LibrarySideBar::buildContextMenu(const MenuItemRef& base)
{
    ZNTSideBarList* list = mW.list;
    const qint64 index = list->listIndex();
    // Only a removable row gets a menu. False tells eventFilter to leave the click to the list.
    if (!base || index < 0 || !list->rowRemovable(index))
        return false;
    if (!isCollectionData(list->rowUserData(index)) && !contributorAt(index))
        return false;
    for (const SideBarRowCommand& command : sideBarRowCommands()) {
        // A null text in the command table marks a separator, which has no tag and no handler.
        if (command.text.isNull()) {
            base->append(MenuItem::separator());
            continue;
        }
        MenuItemRef entry = MenuItem::create(command.text, command.tag);
        // The entry carries its tag and not its row: rowCommand asks the list for the current row
        // when the entry is chosen.
        entry->actionHandler = [this](MenuItem& chosen) {
            rowCommand(chosen.tag.toString());
            return true;
        };
        base->append(entry);
    }
    return true;
}

void LibrarySideBar::keyDown(const QKeyEvent* event)
{
    // Both delete keys count, since keyboards differ in which of the two they have; other keys are
    // left to the list.
    if (!event || (event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete))
        return;
    const qint64 index = mW.list->listIndex();
    if (index < 0 || !mW.list->rowRemovable(index))
        return;
    // Takes the same path as the "del" command, so the user is asked before anything is removed.
    if (const auto collection = collectionAt(index))
        removeCollection(collection);
    else if (const auto contributor = contributorAt(index))
        removeContributor(contributor);
}

void LibrarySideBar::doubleClick()
{
    // A double click on a row that is neither a collection nor a contributor ends in rowCommand
    // without effect.
    rowCommand(QStringLiteral("edit"));
}

bool LibrarySideBar::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse events reach a scrolling list through its viewport and key presses through the list
    // itself, so both are watched.
    if (watched != mW.list && watched != mW.list->viewport())
        return QObject::eventFilter(watched, event);
    // Set from inside the guarded call, whose returns leave only the lambda. It stays false if the
    // guarded code ends early, and the event then goes on as usual.
    bool handled = false;
    runGuarded(QStringLiteral("side bar"), [&] {
        switch (event->type()) {
        case QEvent::ContextMenu: {
            const auto* click = static_cast<QContextMenuEvent*>(event);
            const MenuItemRef base = MenuItem::create(QString());
            if (!buildContextMenu(base))
                return;
            // Kept until the next right click: its entries live while it is shown.
            mContextMenu = base;
            base->rebuildMenu();
            // popup returns at once, while the menu is still open; that is why base has to outlive
            // this call in mContextMenu.
            if (QMenu* menu = base->menu())
                menu->popup(click->globalPos());
            handled = true;
            return;
        }
        case QEvent::KeyPress:
            // Not marked as handled, so the list still receives the key and moving with the arrows
            // keeps working.
            keyDown(static_cast<QKeyEvent*>(event));
            return;
        case QEvent::MouseButtonDblClick:
            // The list selects the row first; the row's form opens afterwards.
            ThreadHandOver::invoke(
                this, [this] { runGuarded(QStringLiteral("side bar double click"), [&] { doubleClick(); }); },
                Qt::QueuedConnection);
            return;
        default:
            return;
        }
    });
    // Only a context menu that was shown is held back from the list; every other event is passed
    // on.
    return handled || QObject::eventFilter(watched, event);
}

// ---- Writes

void LibrarySideBar::pp_write(const QString& what, std::function<bool(AppDatabase& db)> write,
                              std::function<void()> done)
{
    // The write runs with the writer's database, and the function given here gets its outcome. On
    // failure the code is reported under the text in what and done is skipped, so done may assume
    // that the change is stored.
    const bool started =
        mSiblings.actions->writeThen(std::move(write), [this, what, done = std::move(done)](bool ok, AppLibraryStatus::Code code) {
            // Taken back on success and failure alike, to match the one added below for each write
            // that started.
            --mWritesPending;
            if (!ok)
                reportError(AppLibraryStatus::report(code, what, QStringLiteral("LibraryViewerWind")));
            else if (done)
                runGuarded(what, done);
        });
    // Only a write that started is counted. One that was refused is reported as NotOpen and leaves
    // mWritesPending alone; counting it would leave the number too high.
    if (started)
        ++mWritesPending;
    else
        reportError(AppLibraryStatus::report(AppLibraryStatus::NotOpen, what, QStringLiteral("LibraryViewerWind")));
}

// True means that the user agreed and the removal was passed to pp_write, not that the record is
// gone. The row and the submenu change only when the write has succeeded.
bool LibrarySideBar::removeCollection(const AppBookCollectionRef& collection)
{
    if (!collection || !collection->collection() || !mLibrary)
        return false;
    // '^0' is filled with the title after translation: for "Poetry" the question ends in "the
    // collection 'Poetry'?".
    const QString message = ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        sideBarText("Are you sure you want to delete the collection '^0'?"), {collection->collection()->title()});
    const QString explanation = ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        sideBarText("The collection will be removed by the library. The books associated to the collection are "
                    "still available in the '^0' collection"),
        {sideBarText("My Library")});
    if (!sideBarApp().localizedDialogConfirm(message, sideBarText("Delete"), sideBarText("Cancel"), explanation,
                                             mWindow))
        return false;
    // A collection that was not saved has no stored record to remove, so it ends here even after
    // the user agreed.
    if (!collection->existsInDB())
        return false;
    // The writer removes the record as its own connection reads it (with
    // its notes, reviews and location); the window's object is left alone.
    const qint64 id = collection->collection()->id();
    pp_write(
        QStringLiteral("The collection could not be removed"),
        [id](AppDatabase& db) {
            // A record that has gone in the meantime reads as null; the write then counts as
            // failed, and the row stays.
            const AppBookCollectionRef stored = db.collectionByID(id);
            return stored && db.removeCollections(stored);
        },
        [this, collection, id] {
            // The submenu loses its entry first, which also drops a list read still running that
            // might contain the removed collection.
            pp_collectionMenuChanged(collection, true);
            pp_removedRow(id, 0);
            // The cover goes last, once the record is removed, so a failed write leaves the
            // picture in place. The task holds its own reference to the collection, which no
            // longer needs its row by then.
            QThreadPool::globalInstance()->start(
                ThreadHandOver::task([collection] { AppBookFiles().bookCoverRemove(collection); }));
        });
    return true;
}

bool LibrarySideBar::removeContributor(const AppBookContributorRef& contributor)
{
    if (!contributor || !contributor->contributor() || !mLibrary)
        return false;
    // Every role other than author gets the publisher's wording. The whole sentence is chosen, not
    // just one word, so that each can be translated as a unit.
    const char* question = contributor->role == AppBookContributor::kRoleAuthor
                               ? "Are you sure you want to delete the author '^0'?"
                               : "Are you sure you want to delete the publisher '^0'?";
    const QString message = ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        sideBarText(question), {contributor->contributor()->name()});
    if (!sideBarApp().localizedDialogConfirm(message, sideBarText("Delete"), sideBarText("Cancel"),
                                             sideBarText("This action cannot be undone."), mWindow))
        return false;
    if (!contributor->existsInDB())
        return false;
    // As with collections, the write gets plain values and reads the record again on its own
    // connection. The role goes along because contributorByID asks for it.
    const qint64 id = contributor->contributor()->id();
    const QString role = contributor->role;
    pp_write(
        QStringLiteral("The contributor could not be removed"),
        [id, role](AppDatabase& db) {
            const AppBookContributorRef stored = db.contributorByID(id, role);
            return stored && db.removeContributors(stored);
        },
        [this, id] { pp_removedRow(0, id); });
    return true;
}

// One of the two ids is set and the other is 0: (12, 0) removes the row of collection 12, (0, 7)
// that of contributor 7.
void LibrarySideBar::pp_removedRow(qint64 collectionID, qint64 contributorID)
{
    const qint64 row = collectionID != 0 ? sideBarRowStandingFor<AppBookCollection>(mW.list, collectionID)
                                         : sideBarRowStandingFor<AppBookContributor>(mW.list, contributorID);
    // The row is looked up when the write is done, not when it was asked for, since rows may have
    // moved in between. Without such a row there is nothing to take out.
    if (row >= 0)
        mW.list->RemoveRow(row);
}

void LibrarySideBar::linkSelectedBooks(const AppBookCollectionRef& collection)
{
    // The host hands the selected books to the function given; the collection is captured by value
    // to be there when that happens.
    mHost.selectedBooks([this, collection](const QList<AppBookRef>& books) { pp_linkBooks(collection, books); });
}

void LibrarySideBar::pp_linkBooks(const AppBookCollectionRef& collection, const QList<AppBookRef>& books)
{
    if (books.isEmpty())
        return;
    // No collection means a new one: the form opens on an untitled collection together with the
    // books, and nothing is written from here.
    if (!collection) {
        mSiblings.forms->showCollectionForm({std::make_shared<AppBookCollection>(sideBarText("Untitled"))}, books);
        return;
    }
    if (!collection->existsInDB())
        return;
    // The writer gets ids only; its stand-ins belong to its own connection.
    const qint64 collectionID = collection->collection()->id();
    // Books that are not stored have no id to link and are left out: three selected books, one of
    // them unsaved, give two ids.
    QList<qint64> bookIDs;
    for (const AppBookRef& book : books)
        if (book->existsInDB())
            bookIDs.append(book->resource()->id());
    pp_write(
        QStringLiteral("The books could not be added to the collection"),
        [collectionID, bookIDs](AppDatabase& db) {
            // The owner is the database the writer works with, not mLibrary, so the records made
            // here are tied to the connection that uses them.
            const auto owner = db.shared_from_this();
            auto record = std::make_shared<DBCollection>();
            record->setId(collectionID);
            record->setOwner(owner);
            QList<AppBookRef> standIns;
            for (const qint64 id : bookIDs) {
                auto resource = std::make_shared<DBResource>();
                resource->setId(id);
                resource->setOwner(owner);
                standIns.append(std::make_shared<AppBook>(resource, true));
            }
            // The result decides whether pp_write reports a failure. No done step is needed,
            // because a link changes neither the rows nor the submenu's titles.
            return db.collectionsLinkToBooks({std::make_shared<AppBookCollection>(record)}, standIns);
        },
        nullptr);
}
