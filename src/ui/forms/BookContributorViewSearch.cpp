// BookContributorView: the options menu and the web searches.
//
// Immediate searches (p_searchOnCloud) go through the form's look-up
// (ContributorWebLookup), one at a time on a worker; the wheel shows while
// the encyclopedia or an author service is asked. Background searches
// (pp_webSearch) run on the search timer over a copy carrying the typed
// name; their results window applies to that copy, whose notifications the
// form takes like the shown contributor's. The record shown changes only
// when the form is saved.
#include "ui/forms/BookContributorView.h"

#include "core/Pair.h"
#include "core/ZNTNotificationCenter.h"
#include "library/AppDatabase.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/forms/ContributorWebLookup.h"
#include "ui/forms/LabelLocation.h"
#include "ui/forms/TextEditorView.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/MenuItem.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

namespace {

using Targets = AppLocalization::cloudMDSearchTargetTypes;
using Kind = ContributorWebLookup::Kind;

bool isTag(const QString& tag, const char* wanted)
{
    return tag.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

ZNTCoreNotificationLib::ZNTNotificationCenter* applicationCentre()
{
    AppShell* shell = AppShell::instance();
    return shell ? shell->notificationCenter() : nullptr;
}

} // namespace

QList<MenuItemRef> BookContributorView::optionsMenuEntries()
{
    return {
        AppMenuResources::menuSearchWeb(QVariant()),
        MenuItem::separator(),
        AppMenuResources::menuSearchWebForMetadata(QStringLiteral("webmeta")),
        AppMenuResources::menuSearchWikipedia(QVariant()),
        MenuItem::separator(),
        AppMenuResources::menuSearchImageOnWeb(QVariant()),
        MenuItem::separator(),
        AppMenuResources::menuFormExport(QVariant()),
        AppMenuResources::menuFormImport(QVariant()),
    };
}

void BookContributorView::ZNTButtonOptions_Open()
{
    mZNTButtonOptions->setIcons(formPicture("tb_options", "png"));
    mZNTButtonOptions->setStyle(ZNTButtonIconView::kStyleMenuBelow);
    // Built once: the menu does not change with the contributor shown.
    auto* menu = new QMenu(this);
    for (const MenuItemRef& entry : optionsMenuEntries()) {
        QAction* action = entry->isSeparator() ? menu->addSeparator() : menu->addAction(entry->plainText());
        action->setData(entry->tag);
    }
    if (QMenu* before = mZNTButtonOptions->menu())
        before->deleteLater();
    mZNTButtonOptions->setMenu(menu);
}

void BookContributorView::ZNTButtonOptions_Action(QAction* item)
{
    if (!item || !mContributor)
        return;
    const QString tag = item->data().toString();
    if (isTag(tag, "webmeta"))
        pp_webSearch(qint64(Targets::ContributorMetadata));
    else if (isTag(tag, "searchweb_image"))
        pp_webSearch(qint64(Targets::ContributorImage));
    else if (isTag(tag, "searchweb") || isTag(tag, "searchwikipedia"))
        p_searchOnCloud(tag);
    else if (isTag(tag, "export"))
        pp_chooseAndExport();
    else if (isTag(tag, "import"))
        pp_chooseAndImport();
}

void BookContributorView::p_searchOnCloud(const QVariant& tag)
{
    if (!mContributor)
        return;
    const QString command = tag.toString();
    if (isTag(command, "searchweb"))
        pp_lookUp(Kind::WebSearch);
    else if (isTag(command, "searchwikipedia"))
        pp_lookUp(Kind::Wikipedia);
    else if (isTag(command, "searchweb_image"))
        pp_webSearch(qint64(Targets::ContributorImage));
    else if (isTag(command, "searchlibrarything"))
        pp_searchCloudLibraryThing();
    else if (isTag(command, "searchgoodreads"))
        pp_searchCloudGoodReads();
}

void BookContributorView::pp_searchCloudLibraryThing()
{
    pp_lookUp(Kind::LibraryThing);
}

void BookContributorView::pp_searchCloudGoodReads()
{
    pp_lookUp(Kind::GoodReads);
}

ContributorWebLookup* BookContributorView::webLookup()
{
    if (mLookup)
        return mLookup;
    const FolderItem library = dataSource() ? dataSource()->rootFolder() : FolderItem();
    mLookup = new ContributorWebLookup(library, applicationCentre(), this);
    mLookup->pageFoundHandler = [this](const QString& address) { pp_pageFound(address); };
    mLookup->authorFoundHandler = [this](const ContributorWebLookup::AuthorFound& found) { pp_authorFound(found); };
    mLookup->finishedHandler = [this] { mProgressSearch->hide(); };
    return mLookup;
}

void BookContributorView::pp_lookUp(ContributorWebLookup::Kind kind)
{
    if (!mContributor || !isOpen())
        return;
    // One at a time: a request while one runs is dropped.
    if (!webLookup()->start(kind, mTextTitle->text()))
        return;
    mProgressSearch->setVisible(kind != Kind::WebSearch);
}

void BookContributorView::pp_cancelLookUp()
{
    if (!mLookup || !mLookup->isRunning())
        return;
    mLookup->cancel();
    // A background search still running shows the wheel again at its next poll.
    mProgressSearch->hide();
}

void BookContributorView::pp_pageFound(const QString& address)
{
    mProgressSearch->hide();
    if (auto* centre = applicationCentre())
        centre->notify(QStringLiteral("showURLRequired"), QVariant::fromValue<QObject*>(this),
                       Pair(address, optionKeyDown()).toVariant());
}

void BookContributorView::pp_authorFound(const ContributorWebLookup::AuthorFound& found)
{
    // Another picture than the one the form put there: the commit stores it.
    if (!found.portrait.isNull())
        mContributorCover->setImage(found.portrait);
    if (found.webPage)
        pp_showLocation(found.webPage);
    mTextSynopsis->setText(found.description);
}

void BookContributorView::pp_webSearch(qint64 target)
{
    if (!mContributor)
        return;
    AppRemoteMDSearchTimer* timer = searchTimer();
    if (!timer || timer->isRunning())
        return;
    if (target != qint64(Targets::ContributorImage) && target != qint64(Targets::ContributorMetadata))
        return;
    const AppBookContributorRef copy = ContributorWebLookup::searchCopy(mContributor, mTextTitle->text(), dataSource());
    if (!copy)
        return;
    mSearchCopy = copy;
    timer->search(target, copy);
}

void BookContributorView::p_webSearchCompleted(qint64 count)
{
    pp_cleanupOptionalViews();
    if (count <= 0)
        return;
    if (QWidget* focused = window() ? window()->focusWidget() : nullptr)
        focused->clearFocus();
    searchTimer()->displayModalResultsView();
}
