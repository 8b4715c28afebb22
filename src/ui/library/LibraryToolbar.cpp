/*
 * Turns the events of a library window's toolbar controls into calls on the side bar, the list
 * requests, the overview card, the application shell and the window's host. The Open methods set a
 * control's look, and the action methods act on a click at once. The bound library is the only
 * state of its own that changes here: the overview and the web server read it, and status
 * notifications are matched against it. The web button's look follows those notifications, not the
 * click that starts or stops the server.
 */
#include "ui/library/LibraryToolbar.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Variant.h"
#include "core/gui/OptionKey.h"
#include "core/gui/PictureUtilities.h"
#include "library/AppDatabase.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTPopupView.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryListRequests.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/FloatingViews.h"
#include "websharing/AppWebServerSession.h"

#include <QSlider>

// The widget pointers and sibling references are copied, so later changes to the caller's structs
// don't reach the toolbar. The views and the host are held by reference and must outlive it.
LibraryToolbar::LibraryToolbar(const Widgets& widgets, FloatingViews& views, Host& host, const Siblings& siblings,
                               QObject* window)
    : QObject(window)
    , mWidgets(widgets)
    , mViews(views)
    , mHost(host)
    , mSiblings(siblings)
{
}

LibraryToolbar::~LibraryToolbar() = default;

void LibraryToolbar::setLibrary(const AppDatabaseRef& library)
{
    mLibrary = library;
}

// ---- Search field

void LibraryToolbar::ZNTSearchLibrary_Search()
{
    // Both branches end without keyboard focus. Empty text selects row 0 even if it is selected
    // already, while the reset below leaves a selected row 0 alone.
    const QString text = mWidgets.search->text();
    if (text.isEmpty()) {
        mWidgets.sideBarList->setListIndex(0);
    } else {
        mSiblings.sideBar->deselect();
        // Alt now, not at the key event: it adds the books' descriptions.
        mSiblings.requests->quickSearch(text, ZNTPlatform::optionKeyDown());
    }
    mHost.clearKeyboardFocus();
}

void LibraryToolbar::ZNTSearchLibrary_Reset()
{
    if (mWidgets.sideBarList->listIndex() != 0)
        mWidgets.sideBarList->setListIndex(0);
    mHost.clearKeyboardFocus();
}

// ---- Toolbar buttons

void LibraryToolbar::ViewAsControl_Open()
{
    mWidgets.viewAs->setSegmentTitle(0, QString());
    mWidgets.viewAs->setSegmentTitle(1, QString());
    mWidgets.viewAs->setSegmentIcon(0, ZNTControlDrawing::resourcePicture(QStringLiteral("menuIconView")));
    // The picture view starts selected. A click's index goes through booksViewOf, so the segment
    // order here has to match that mapping.
    mWidgets.viewAs->setSegmentSelected(0, true);
    mWidgets.viewAs->setSegmentIcon(1, ZNTControlDrawing::resourcePicture(QStringLiteral("menuListView")));
    const QString help = localizedText("Show items as icons or in a list");
    mWidgets.viewAs->setSegmentHelpTag(0, help);
    mWidgets.viewAs->setSegmentHelpTag(1, help);
}

void LibraryToolbar::ViewAsControl_Action(qint64 index)
{
    mHost.showView(booksViewOf(index));
}

// The help arrives as a text key and is looked up here, so callers pass it untranslated; the
// picture is a resource name.
void LibraryToolbar::buttonOpen(SegmentedControl* button, const QString& picture, const QString& help)
{
    button->setSegmentTitle(0, QString());
    button->setSegmentIcon(0, ZNTCoreLib::zntPictureScaled(ZNTControlDrawing::resourcePicture(picture), 16, 16));
    button->setSegmentHelpTag(0, bundledApp().localizedString(help));
}

void LibraryToolbar::BtnBooksDetail_Action(qint64)
{
    mHost.toggleDrawer();
}

void LibraryToolbar::BtnDBInfo_Action(qint64)
{
    // A shown overview closes and nothing opens.
    if (auto* popup = qobject_cast<ZNTPopupView*>(mViews.active(FloatingViews::popupView))) {
        // The attached view is tested first because a popup may have none. Closing returns at
        // once, otherwise the code below would open the overview again.
        if (popup->attachedView() && FloatingViews::isOfClass(popup->attachedView(), "LibraryReportView")) {
            mViews.handle(popup, true);
            return;
        }
    }
    // Other floating views are cleaned up before the library is checked, so a click without a
    // library still does that much.
    mViews.cleanup();
    if (!mLibrary)
        return;
    // With the popover shown, a click only closes it; the card needs another click.
    if (mWidgets.popover->isShown()) {
        mWidgets.popover->Close();
        return;
    }
    // The button's bounds in the content area: 8 left of its centre, 2 below it.
    const QRect box = ZNTGUIUtilities::controlBounds(mWidgets.overview).value_or(QRect()).translated(mWidgets.toolbar->pos());
    // A button at left 100, top 10, 40 wide and 24 high gives the anchor (112, 36). Without bounds
    // the empty rectangle leaves the toolbar's position, shifted by -8 and 2.
    const QPoint anchor(box.left() + box.width() / 2 - 8, box.top() + box.height() + 2);
    mSiblings.cards->showCard(objectVariant(mLibrary), anchor);
}

void LibraryToolbar::BtnBookEditMetadata_Action(qint64)
{
    mHost.editSelectedBooks();
}

void LibraryToolbar::SliderSize_ValueChanged()
{
    // The null test keeps a missing front view from matching a missing shelf. The slider counts in
    // percent: 75 gives a scale of 0.75, which dividing by a whole number could cut to 0.
    ZNTViewableItemCollector* front = mHost.booksInFront();
    if (front && front == static_cast<ZNTViewableItemCollector*>(mWidgets.shelf))
        mWidgets.shelf->setScale(mWidgets.size->value() / 100.0);
}

void LibraryToolbar::endIconMouseUp(QWidget* canvas, int x, int y, bool toMaximum)
{
    // A release outside the icon changes nothing.
    const std::optional<QRect> bounds = ZNTGUIUtilities::controlBounds(canvas);
    // x and y are relative to the icon, so its corner is added before the test. For an icon 16
    // wide at left 200, x = 15 gives 215 and counts, x = 16 gives 216 and doesn't.
    if (!bounds || !bounds->contains(QPoint(x + bounds->left(), y + bounds->top())))
        return;
    mWidgets.size->setValue(toMaximum ? mWidgets.size->maximum() : mWidgets.size->minimum());
}

// ---- Web sharing

void LibraryToolbar::BtnWebServer_Open()
{
    mWidgets.webServer->setSegmentTitle(0, QString());
    mWidgets.webServer->setSegmentIcon(0, ZNTCoreLib::zntPictureScaled(ZNTControlDrawing::resourcePicture(QStringLiteral("socket")), 16, 16));
    mWidgets.webServer->setSegmentHelpTag(0, localizedText("Turn Web Server On"));
    AppShell* shell = AppShell::instance();
    // A server already active when the button opens disables it until a status notification
    // enables it again. Without a shell it stays enabled, but a click does nothing.
    mWidgets.webServer->setEnabled(!shell || !shell->WebServerActive());
}

void LibraryToolbar::BtnWebServer_Action(qint64)
{
    toggleWebServer();
}

void LibraryToolbar::toggleWebServer()
{
    AppShell* shell = AppShell::instance();
    if (!shell)
        return;
    // One server for the application: the toggle stops whatever is shared.
    if (shell->WebServerActive())
        shell->WebServerStop();
    else
        shell->WebServerStart(mLibrary);
}

void LibraryToolbar::webServerStatusChanged(const QVariant& data)
{
    const auto session = variantObject<AppWebServerSession>(data);
    if (!session)
        return;
    // This branch leaves the picture and help as they were; only the enabled state changes.
    if (session->activeDB() != mLibrary) {
        // Another library's server: the button waits until it stops.
        mWidgets.webServer->setEnabled(!session->isRunning());
        return;
    }
    // Needed because another library's running server may have disabled the button before.
    mWidgets.webServer->setEnabled(true);
    if (session->isRunning()) {
        mWidgets.webServer->setSegmentIcon(0, ZNTCoreLib::zntPictureScaled(ZNTControlDrawing::resourcePicture(QStringLiteral("network")), 16, 16));
        mWidgets.webServer->setSegmentHelpTag(
            0, ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(localizedText("Turn Web Server (^0) Off"),
                                                                     {session->IPAddress()}));
    } else {
        // The same look as BtnWebServer_Open sets; change both together.
        mWidgets.webServer->setSegmentIcon(0, ZNTCoreLib::zntPictureScaled(ZNTControlDrawing::resourcePicture(QStringLiteral("socket")), 16, 16));
        mWidgets.webServer->setSegmentHelpTag(0, localizedText("Turn Web Server On"));
    }
}
