// The side bar's options button, its contextual menu, keys and double
// click, and the removals and form files of collections and contributors.
#include "ui/library/LibraryViewerWind.h"

#include "base/AppFileTypes.h"
#include "base/ZNTBundledApp.h"
#include "services/AppBookFiles.h"
#include "core/ErrorReport.h"
#include "core/Variant.h"
#include "core/WorkerCall.h"
#include "library/AppLibraryReaders.h"
#include "library/BookDetail.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "model/book/AppFileNames.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/FormFileExport.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MainMenuBar.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QThreadPool>
#include <cmath>

namespace {

ZNTApplicationLib::ZNTBundledApp& app()
{
    return ZNTApplicationLib::ZNTBundledApp::shared();
}

QString localized(const char* key)
{
    return app().localizedString(QString::fromUtf8(key));
}

// The row commands, in menu order; a null text is a separator.
struct RowCommand {
    // The separator test is isNull(), so an empty text that isn't null would still make an entry,
    // one without a label.
    QString text;
    // Compared as plain text in pp_ListOrganizerHandleMenuAction and pp_recordCommand, so it is
    // never localized.
    QString tag;
};
// The options button and the contextual menu both build their row entries from this list, which
// keeps them in the same order. A new entry also needs a branch for its tag in
// pp_ListOrganizerHandleMenuAction or pp_recordCommand, and for contributors a place in the test
// that reads the whole record; without these, choosing it does nothing.
QList<RowCommand> rowCommands()
{
    // The two form entries take both text and tag from the shared menu resources; the branches
    // further down act on them only if the tags read "export" and "import".
    const auto entry = [](const MenuItemRef& item) { return RowCommand{item->text, item->tag.toString()}; };
    return {
        {localized("Show Summary"), QStringLiteral("info")},
        {localized("Edit"), QStringLiteral("edit")},
        {},
        entry(AppMenuResources::menuFormExport(QVariant())),
        entry(AppMenuResources::menuFormImport(QVariant())),
        {},
        {localized("Delete"), QStringLiteral("del")},
    };
}

// Separates the tags that change what the side bar lists from those that act on its selected row.
// Case is ignored, so "Genre" passes like "genre", but the caller hands the tag on as it was
// spelt.
bool isOrganizeType(const QString& tag)
{
    static const QStringList types = {QStringLiteral("collection"), QStringLiteral("author"),
                                      QStringLiteral("publisher"), QStringLiteral("genre"), QStringLiteral("status")};
    return types.contains(tag, Qt::CaseInsensitive);
}

} // namespace

// ---- The options button

void LibraryViewerWind::ZNTButtonOptions_Open()
{
    mZNTButtonOptions->setIcons(p_imageResource(QStringLiteral("tb_options")));
    mZNTButtonOptions->setStyle(ZNTButtonIconView::kStyleMenuBelow);
    auto* menu = new QMenu(this);
    // A copy of View > Organize By: its own check marks.
    const MenuItemRef organize = MainMenuBar::shared().find(QStringLiteral("ViewOrganizeBy"));
    // The label follows the main menu's when that item is found, and falls back to the localized
    // text otherwise; the type entries below do the same.
    QMenu* types = menu->addMenu(organize ? organize->plainText() : localized("Organize By"));
    // Per type: the main menu item to take the label from, the text used when there is none, and
    // the tag kept in the action. Each tag has to be in isOrganizeType's list too, or
    // ZNTButtonOptions_Action would take it for a row command.
    static const struct {
        const char* entry;
        const char* text;
        const char* tag;
    } kTypes[] = {{"OrganizeByCollections", "Collections", "collection"},
                  {"OrganizeByGenres", "Genres", "genre"},
                  {"OrganizeByAuthors", "Authors", "author"},
                  {"OrganizeByPublishers", "Publishers", "publisher"},
                  {"OrganizeByStatus", "Status", "status"}};
    for (const auto& t : kTypes) {
        const MenuItemRef item = MainMenuBar::shared().find(QString::fromLatin1(t.entry));
        QAction* action = types->addAction(item ? item->plainText() : localized(t.text));
        action->setData(QString::fromLatin1(t.tag));
        action->setCheckable(true);
    }
    // Collections is the first entry of the table, so it starts out checked. first() needs a list
    // that isn't empty, which the loop above ensures.
    types->actions().first()->setChecked(true);
    const MenuItemRef refresh = AppMenuResources::menuRefresh(QVariant());
    menu->addAction(refresh->plainText())->setData(refresh->tag);
    menu->addSeparator();
    for (const RowCommand& command : rowCommands()) {
        if (command.text.isNull())
            menu->addSeparator();
        else
            menu->addAction(command.text)->setData(command.tag);
    }
    menu->addSeparator();
    // The button hands the chosen entry to its action handler, with its tag.
    mZNTButtonOptions->setMenu(menu);
    // This comes after setMenu so that the type change finds the button's menu in place. While no
    // type is set, the check mark stays on Collections.
    if (!mCurFilterList.isEmpty())
        p_guiHandleTypeChange(mCurFilterList);
}

// Sorts the chosen entry by its tag: a type to organize by, then the refresh, and whatever is left
// goes to the row commands. An action without data gives an empty tag, which ends there without
// matching a command.
void LibraryViewerWind::ZNTButtonOptions_Action(QAction* item)
{
    if (!item)
        return;
    const QString tag = item->data().toString();
    if (isOrganizeType(tag))
        p_handleOrganizeByMenuAction(tag);
    else if (tag == QLatin1String("refresh"))
        pp_ListOrganizerTypesChange(mCurFilterList, QString(), mListOrganizer->listIndex());
    else
        pp_ListOrganizerHandleMenuAction(tag);
}

// ---- The row commands

void LibraryViewerWind::pp_ListOrganizerHandleMenuAction(const QString& tag)
{
    // The row is looked up when the command runs, not when its menu was built, so the command acts
    // on the row selected at that moment.
    const qint64 index = mListOrganizer->listIndex();
    const QVariant data = index >= 0 ? mListOrganizer->rowUserData(index) : QVariant();
    const auto collection = variantObject<AppBookCollection>(data);
    // The contributor is looked up only when the row holds no collection. Past the next test
    // exactly one of the two is set, and the branches below and pp_recordCommand rely on that.
    const auto contributor = collection ? nullptr : pp_contributorAt(index);
    if (!collection && !contributor)
        return;
    if (tag == QLatin1String("info")) {
        // A list without a default row height of its own counts as having rows of 24.
        const int rowHeight = mListOrganizer->defaultRowHeight() > 0 ? mListOrganizer->defaultRowHeight() : 24;
        const QModelIndex top = mListOrganizer->indexAt(QPoint(0, 0));
        const qint64 firstVisible = top.isValid() ? top.row() : 0;
        const QPoint origin = mListOrganizer->mapTo(this, QPoint(0, 0));
        const int x = origin.x() + mListOrganizer->width();
        // The middle of the row, in the window's coordinates. With the list at y 100, rows of 25,
        // row 5 the first visible and row 7 selected: 100 + 2 * 25 + 12.5 = 162.5, cut to 162.
        // Dividing by 2.0 keeps the half until the cut.
        const int y = int(std::trunc(double(origin.y()) + double(index - firstVisible) * rowHeight + rowHeight / 2.0));
        p_displayPopInfoForItem(mListOrganizer->rowUserData(index), QPoint(x, y));
    } else if (tag == QLatin1String("del")) {
        // The row goes when the library reports the removal done.
        if (collection)
            p_removeCollectionFromList(collection);
        else
            p_removeContributorFromList(contributor);
    } else if (collection) {
        // A collection's form commands run straight from the row's object, with no reading first
        // as contributors need.
        pp_recordCommand(tag, collection, nullptr);
    } else if (tag == QLatin1String("edit") || tag == QLatin1String("export") || tag == QLatin1String("import")) {
        // A form and a form file hold the whole record: it is read first.
        pp_readWholeContributor(contributor, [this, tag](const AppBookContributorRef& whole) {
            pp_recordCommand(tag, nullptr, whole);
        });
    }
}

// Expects exactly one of collection and contributor; the other is null. Tags other than edit,
// export and import are ignored.
void LibraryViewerWind::pp_recordCommand(const QString& tag, const AppBookCollectionRef& collection,
                                         const AppBookContributorRef& contributor)
{
    if (tag == QLatin1String("edit")) {
        if (collection)
            p_displayCollectionForm({collection}, {});
        else
            p_displayContributorForm(contributor);
    } else if (tag == QLatin1String("export")) {
        const FolderItem folder = app().localizedDialogChooseFolder(localized("Export Form"), QString(), this);
        // No folder chosen: the command ends without a file or a message.
        if (folder.isNull())
            return;
        exportFormFile(this, collection ? collection->exportForm() : contributor->exportForm(), folder);
    } else if (tag == QLatin1String("import")) {
        const FileType* forms = AppFileTypes::ApplicationForm();
        const QList<FolderItem> chosen = app().localizedDialogChooseFile(
            localized("Import Form"), QString(), forms ? forms->nameFilter() : QString(), false, this);
        if (chosen.isEmpty() || chosen.first().isNull())
            return;
        // The form opens only if the file could be imported. When a collection's import fails, the
        // contributor test below fails too, since that one is null, and nothing opens.
        if (collection && collection->importFile(chosen.first()))
            p_displayCollectionForm({collection}, {});
        else if (contributor && contributor->importFile(chosen.first()))
            p_displayContributorForm(contributor);
    }
}

// ---- The contextual menu, keys and double click

bool LibraryViewerWind::ListOrganizer_ConstructContextualMenu(const MenuItemRef& base)
{
    const qint64 index = mListOrganizer->listIndex();
    // A row that can't be removed gets no menu at all, not just one without Delete.
    if (!base || index < 0 || !mListOrganizer->rowRemovable(index))
        return false;
    // Without a collection or a contributor behind the row, every command would return without
    // effect, so no menu is offered.
    if (!variantObject<AppBookCollection>(mListOrganizer->rowUserData(index)) && !pp_contributorAt(index))
        return false;
    for (const RowCommand& command : rowCommands()) {
        if (command.text.isNull()) {
            base->append(MenuItem::separator());
            continue;
        }
        MenuItemRef entry = MenuItem::create(command.text, command.tag);
        // The handler answers true whatever the action returns; the false from
        // ListOrganizer_ContextualMenuAction is not passed on.
        entry->actionHandler = [this](MenuItem& chosen) {
            ListOrganizer_ContextualMenuAction(chosen);
            return true;
        };
        base->append(entry);
    }
    return true;
}

bool LibraryViewerWind::ListOrganizer_ContextualMenuAction(const MenuItem& item)
{
    pp_ListOrganizerHandleMenuAction(item.tag.toString());
    return false;
}

bool LibraryViewerWind::ListOrganizer_KeyDown(const QKeyEvent* event)
{
    if (!event || (event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete))
        return false;
    const qint64 index = mListOrganizer->listIndex();
    if (index < 0 || !mListOrganizer->rowRemovable(index))
        return false;
    const QVariant data = mListOrganizer->rowUserData(index);
    if (const auto collection = variantObject<AppBookCollection>(data))
        p_removeCollectionFromList(collection);
    else if (const auto contributor = pp_contributorAt(index))
        p_removeContributorFromList(contributor);
    // Also reached after a removal was started, so the result doesn't tell whether the key did
    // something; pp_sideBarEvent ignores it.
    return false;
}

void LibraryViewerWind::ListOrganizer_DoubleClick()
{
    pp_ListOrganizerHandleMenuAction(QStringLiteral("edit"));
}

// True only for a right click whose menu could be built. Keys and double clicks are acted on and
// still answered with false.
bool LibraryViewerWind::pp_sideBarEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ContextMenu: {
        const auto* click = static_cast<QContextMenuEvent*>(event);
        const MenuItemRef base = MenuItem::create(QString());
        // The new menu is still local here: if it can't be built, the one kept from the last right
        // click stays as it was.
        if (!ListOrganizer_ConstructContextualMenu(base))
            return false;
        // Kept until the next right click: its entries live while it is shown.
        mSideBarMenu = base;
        base->rebuildMenu();
        // popup() returns at once, while the menu is still open, so the entries can't depend on a
        // local variable.
        if (QMenu* menu = base->menu())
            menu->popup(click->globalPos());
        return true;
    }
    case QEvent::KeyPress:
        ListOrganizer_KeyDown(static_cast<QKeyEvent*>(event));
        return false;
    // The window is the queued call's context: Qt drops the call if the window is destroyed before
    // its turn.
    case QEvent::MouseButtonDblClick:
        // The list selects the row first; the row's form opens afterwards.
        QMetaObject::invokeMethod(
            this, [this] { runGuarded(QStringLiteral("side bar double click"), [&] { ListOrganizer_DoubleClick(); }); },
            Qt::QueuedConnection);
        return false;
    default:
        return false;
    }
}

// ---- Removal

bool LibraryViewerWind::p_removeCollectionFromList(const AppBookCollectionRef& collection)
{
    if (!collection || !collection->collection() || !mLibraryDB)
        return false;
    const QString message = ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        localized("Are you sure you want to delete the collection '^0'?"), {collection->collection()->title()});
    const QString explanation = ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        localized("The collection will be removed by the library. The books associated to the collection are still "
                  "available in the '^0' collection"),
        {localized("My Library")});
    if (!app().localizedDialogConfirm(message, localized("Delete"), localized("Cancel"), explanation, this))
        return false;
    // Asked after the dialog, so a record that went while the question was open ends here.
    if (!collection->existsInDB())
        return false;
    // The writer removes the record as its own connection reads it (with
    // its notes, reviews and location); the window's object is left alone.
    const qint64 id = collection->collection()->id();
    pp_write(
        QStringLiteral("The collection could not be removed"),
        [id](AppDatabase& db) {
            const AppBookCollectionRef stored = db.collectionByID(id);
            // A record this connection no longer finds gives false, and nothing is removed.
            return stored && db.removeCollections(stored);
        },
        [this, collection, id](bool) {
            pp_guiMenuCollectionsChanged(collection, true);
            // The collection's id goes first and the contributor's second; 0 stands for the one
            // not concerned.
            pp_removedFromLibrary(id, 0);
            // The cover is removed on a pool thread, after the record; the task holds its own
            // reference to the collection.
            QThreadPool::globalInstance()->start([collection] { AppBookFiles().bookCoverRemove(collection); });
        });
    // True means that the person confirmed and the removal was handed to pp_write, not that the
    // record is gone.
    return true;
}

bool LibraryViewerWind::p_removeContributorFromList(const AppBookContributorRef& contributor)
{
    if (!contributor || !contributor->contributor() || !mLibraryDB)
        return false;
    // Any role other than author is asked about as a publisher.
    const char* question = contributor->role == AppBookContributor::kRoleAuthor
                               ? "Are you sure you want to delete the author '^0'?"
                               : "Are you sure you want to delete the publisher '^0'?";
    const QString message = ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        localized(question), {contributor->contributor()->name()});
    if (!app().localizedDialogConfirm(message, localized("Delete"), localized("Cancel"),
                                      localized("This action cannot be undone."), this))
        return false;
    if (!contributor->existsInDB())
        return false;
    const qint64 id = contributor->contributor()->id();
    // Id and role are copied out so that the write doesn't touch the window's contributor; the
    // lookup there needs both.
    const QString role = contributor->role;
    pp_write(
        QStringLiteral("The contributor could not be removed"),
        [id, role](AppDatabase& db) {
            const AppBookContributorRef stored = db.contributorByID(id, role);
            return stored && db.removeContributors(stored);
        },
        [this, id](bool) { pp_removedFromLibrary(0, id); });
    return true;
}
