// The import pane's options menu and its list's context menu: building
// them from the shared entry builders, their enabling (the rules are
// BooksImportMenuRules'), and where each chosen entry goes.
#include "ui/import/BooksImportView.h"

#include "core/Pair.h"
#include "core/Variant.h"
#include "base/AppLocalization.h"
#include "core/gui/OptionKey.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTMenuPopup.h"
#include "ui/import/BooksImportMenuRules.h"
#include "ui/import/BooksImportRun.h"
#include "ui/import/ImportTexts.h"
#include "ui/import/ImportViewShared.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/UrlOpener.h"

#include <QMenu>

namespace {

const QString kConversionAnchor = QStringLiteral("conversion_anchor");

bool isTag(const QVariant& tag, const char* key)
{
    return variantIsText(tag) && tag.toString().compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

// The pair's key when tag is a pair with a text on the left; empty otherwise.
QString pairKey(const QVariant& tag)
{
    if (!Pair::isPair(tag))
        return QString();
    const QVariant left = tag.value<Pair>().left;
    return variantIsText(left) ? left.toString() : QString();
}

bool sameText(const QString& text, const char* key)
{
    return text.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

} // namespace

void BooksImportView::pp_makeMenus()
{
    ZNTButtonOptions_Open();
    mListImport->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mListImport, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        runGuarded(QStringLiteral("import list menu"), [&] { pp_showContextMenu(position); });
    });
}

// ---- The options menu

void BooksImportView::ZNTButtonOptions_Open()
{
    // The button itself (picture, pop-up style, disabled) is made with the
    // pane's other buttons; here its menu.
    const auto entry = [](const char* text, const char* tag) {
        return MenuItem::create(importText(QString::fromLatin1(text)), QString::fromLatin1(tag));
    };
    mOptionsItems = MenuItem::create(QString());
    MenuItem& menu = *mOptionsItems;
    menu.append(AppMenuResources::menuEditBook(QStringLiteral("editmulti")));
    menu.append(entry("Merge Selection In A Single Book", "merge"));
    menu.append(MenuItem::separator());
    menu.append(AppMenuResources::menuSearchWebForCover(QVariant()));
    menu.append(AppMenuResources::menuSearchWebForMetadata(QVariant()));
    menu.append(AppMenuResources::menuSearchWeb(QVariant()));
    menu.append(MenuItem::separator());
    menu.append(entry("Convert Selection To", "conversion_anchor"));   // its submenu comes with a selection
    menu.append(MenuItem::separator());
    menu.append(AppMenuResources::menuReviewAdd(QVariant()));
    menu.append(AppMenuResources::menuReviewEdit(QVariant()));
    menu.append(MenuItem::separator());
    menu.append(entry("Metadata From PDF Page", "pdfmetaextractor"));
    menu.append(entry("Edit Metadata For Citation", "citationdata_edit"));
    menu.append(MenuItem::separator());
    menu.append(AppMenuResources::menuDelete(QStringLiteral("delete")));
    mButtonOptions->setMenu(menu.menu());
    // The button reports the chosen action; the entries carry no handler of
    // their own, so the application's menu routing leaves them alone.
    mButtonOptions->actionHandler = [this](QAction* chosen) {
        runGuarded(QStringLiteral("import options"),
                   [&] { ZNTButtonOptions_Action(importMenuEntryOf(mOptionsItems, chosen)); });
    };
}

// The entries follow the selection: the rules give every state at once,
// and the conversion entry is replaced in place by one for the selection.
void BooksImportView::pp_applyOptionsStates()
{
    if (!mOptionsItems)
        return;
    BooksImportMenuRules::Selection selection;
    selection.selectedRows = int(mSelectedCount);
    // Only a single shown item is looked at (its files are read for that).
    const QList<DBResourceForImportRef>& shown = mRows->editing();
    for (const DBResourceForImportRef& item : shown)
        selection.shown.append(shown.size() == 1 && item ? BooksImportMenuRules::describe(*item)
                                                                 : BooksImportMenuRules::ShownItem());
    const BooksImportMenuRules::OptionsStates states = BooksImportMenuRules::optionsStates(selection);
    mButtonOptions->setEnabled(states.button && !isTaskRunning());
    for (qsizetype i = 0; i < mOptionsItems->count(); ++i) {
        MenuItemRef entry = mOptionsItems->child(i);
        if (entry->isSeparator())
            continue;
        const QString tag = entry->tag.toString();
        if (states.conversion && sameText(tag, "conversion_anchor")) {
            mOptionsItems->removeAt(i);
            mOptionsItems->insert(i, states.conversion);
            entry = states.conversion;
        }
        entry->enabled = states.enabled(tag);
    }
    mOptionsItems->rebuildMenu();
}

void BooksImportView::ZNTButtonOptions_Action(const MenuItem* chosen)
{
    if (!chosen || mClosed)
        return;
    const QVariant& tag = chosen->tag;
    if (Pair::isPair(tag)) {
        if (sameText(pairKey(tag), "convert"))
            mConversion->pp_handleBooksConversion(tag.value<Pair>().right.toString());
        return;
    }
    if (!variantIsText(tag))
        return;
    if (isTag(tag, "citationdata_edit"))
        mWeb->pp_editCitation();
    else if (isTag(tag, "pdfmetaextractor"))
        mWeb->p_analyzePDFMetadata();
    else if (isTag(tag, "webcover"))
        mWeb->p_webSearch(qint64(AppLocalization::cloudMDSearchTargetTypes::BookCover), !ZNTPlatform::optionKeyDown());
    else if (isTag(tag, "webmeta"))
        mWeb->p_webSearch(qint64(AppLocalization::cloudMDSearchTargetTypes::BookMetadata), !ZNTPlatform::optionKeyDown());
    else if (isTag(tag, "searchweb"))
        mWeb->p_searchOnWeb();
    else if (isTag(tag, "addreview"))
        mWeb->p_reviewEdit(true);
    else if (isTag(tag, "editReview"))
        mWeb->p_reviewEdit(false);
    else if (isTag(tag, "editmulti"))
        p_editSelection(true);
    else if (isTag(tag, "merge"))
        p_createMergedBook(-1);
    else if (isTag(tag, "delete"))
        p_deleteSelection();
}

// ---- The list's context menu

bool BooksImportView::ListImport_ConstructContextualMenu(const MenuItemRef& base)
{
    if (!base)
        return false;
    const MenuItemRef menu = BooksImportMenuRules::contextMenu(itemAt(int(mListImport->activeItemIndex())));
    if (!menu)
        return false;
    while (menu->count() > 0) {
        const MenuItemRef entry = menu->child(0);
        menu->removeAt(0);
        base->append(entry);
    }
    return true;
}

void BooksImportView::pp_showContextMenu(const QPoint& inViewport)
{
    if (mClosed || isTaskRunning())
        return;
    const MenuItemRef base = MenuItem::create(QString());
    if (!ListImport_ConstructContextualMenu(base))
        return;
    mContextItems = base;                            // its entries live while it is shown
    QAction* chosen = ZNTMenuPopup::popUp(base->menu(), mListImport->viewport()->mapToGlobal(inViewport));
    if (const MenuItem* entry = importMenuEntryOf(base, chosen))
        ListImport_ContextualMenuAction(*entry);
}

bool BooksImportView::ListImport_ContextualMenuAction(const MenuItem& chosen)
{
    if (mClosed)
        return false;
    const QVariant& tag = chosen.tag;
    if (tag.metaType() == QMetaType::fromType<FolderItem>()) {
        // Shown selected in the file manager; a file gone meanwhile shows nothing.
        UrlOpener::revealFile(tag.value<FolderItem>());
        return true;
    }
    if (const auto item = variantObject<DBResourceForImport>(tag)) {
        p_displayBookResource({item});
        return true;
    }
    if (variantIsText(tag)) {
        if (isTag(tag, "import")) {
            pp_importCurrentRow();
            return true;
        }
        if (isTag(tag, "delete")) {
            p_deleteSelection();
            return true;
        }
        return false;
    }
    const QString key = pairKey(tag);
    if (sameText(key, "showurl")) {
        // false: the application's own browser window, not the system's.
        if (AppShell* shell = AppShell::instance(); shell && shell->notificationCenter())
            shell->notificationCenter()->notify(QStringLiteral("showURLRequired"),
                                                QVariant::fromValue(static_cast<QObject*>(mListImport)),
                                                Pair(tag.value<Pair>().right, false).toVariant());
        return true;
    }
    if (sameText(key, "convert")) {
        mConversion->pp_handleBooksConversion(tag.value<Pair>().right.toString());
        return true;
    }
    return false;
}

// ---- Importing the current row

// The row goes to the pane's import job; the pane
// stays open and the row leaves the list once its book went in.
void BooksImportView::pp_importCurrentRow()
{
    if (isTaskRunning() || !mSourceDB)
        return;
    const qint64 id = mRows->idAt(int(mListImport->activeItemIndex()));
    if (id <= 0)
        return;
    mRows->storeEdits();
    auto run = std::make_unique<ImportRun>();
    run->ids.append(id);
    run->oneRow = true;
    pp_importBooksAsync(std::move(run));
}

// With the form shown, the current row moves off the imported one first
// (back from the last row, else on), and the form follows it.
void BooksImportView::pp_moveCurrentRowOff(qint64 imported)
{
    if (!mBookForm || imported <= 0)
        return;
    const int count = int(mListImport->count());
    const int row = mRows->rowOfId(imported);
    if (row < 0 || count < 2)
        return;
    const int next = row == count - 1 ? row - 1 : row + 1;
    for (int selected = 0; selected < count; ++selected) {
        if (selected != next && mListImport->isSelected(selected))
            mListImport->setSelected(selected, false);
    }
    mListImport->setSelected(next, true);
}
