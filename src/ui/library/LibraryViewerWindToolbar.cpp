// The library window's toolbar, web-sharing button, view switch and drawer,
// organise-by type, status line and floating views.
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/LibraryBookIDList.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "core/gui/OptionKey.h"
#include "core/gui/PictureUtilities.h"
#include "database/records/AppDatabaseSettings.h"
#include "library/AppDatabase.h"
#include "platform/gui/ZNTContainerControl.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTPopupView.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/MainMenuBar.h"
#include "ui/shared/ReportView.h"
#include "websharing/AppWebServerSession.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>

QImage LibraryViewerWind::p_imageResource(const QString& name)
{
    return ZNTControlDrawing::resourcePicture(name);
}

void LibraryViewerWind::pp_clearFocus()
{
    // No control of the window keeps the keyboard focus.
    if (QWidget* focused = focusWidget())
        focused->QWidget::clearFocus();
}

// ---- Search field

void LibraryViewerWind::ZNTSearchLibrary_Search()
{
    const QString text = mControls.ZNTSearchLibrary->text();
    if (text.isEmpty()) {
        mControls.ListOrganizer->setListIndex(0);
    } else {
        mSideBar->deselect();
        // Alt now, not at the key event: it adds the books' descriptions.
        mRequests->quickSearch(text, ZNTPlatform::optionKeyDown());
    }
    pp_clearFocus();
}

void LibraryViewerWind::ZNTSearchLibrary_Reset()
{
    if (mControls.ListOrganizer->listIndex() != 0)
        mControls.ListOrganizer->setListIndex(0);
    pp_clearFocus();
}

bool LibraryViewerWind::ZNTSearchLibrary_KeyDownWithModifiers(const QString& key)
{
    return pp_guiHandleKeyPressedWithModifiers(key, QGuiApplication::keyboardModifiers());
}

bool LibraryViewerWind::eventFilter(QObject* watched, QEvent* event)
{
    // The search fields' text parts: the Ctrl+Shift digits are the window's
    // shortcuts, whatever symbol the layout types for them.
    if (event->type() == QEvent::KeyPress
        && (watched == mControls.ZNTSearchLibrary->textPart() || watched == mControls.ZNTSearchLists->textPart())) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString digit = digitKeyOf(key);
        bool handled = false;
        if (!digit.isEmpty())
            runGuarded(QStringLiteral("library window key"),
                       [&] { handled = pp_guiHandleKeyPressedWithModifiers(digit, key->modifiers()); });
        if (handled)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Toolbar buttons

void LibraryViewerWind::ViewAsControl_Open()
{
    mControls.ViewAsControl->setSegmentTitle(0, QString());
    mControls.ViewAsControl->setSegmentTitle(1, QString());
    mControls.ViewAsControl->setSegmentIcon(0, p_imageResource(QStringLiteral("menuIconView")));
    mControls.ViewAsControl->setSegmentSelected(0, true);
    mControls.ViewAsControl->setSegmentIcon(1, p_imageResource(QStringLiteral("menuListView")));
    const QString help = localizedText("Show items as icons or in a list");
    mControls.ViewAsControl->setSegmentHelpTag(0, help);
    mControls.ViewAsControl->setSegmentHelpTag(1, help);
}

void LibraryViewerWind::ViewAsControl_Action(qint64 index)
{
    p_guiHandleViewChange(booksViewOf(index));
}

void LibraryViewerWind::pp_buttonOpen(SegmentedControl* button, const QString& picture, const QString& help)
{
    button->setSegmentTitle(0, QString());
    button->setSegmentIcon(0, ZNTCoreLib::zntPictureScaled(p_imageResource(picture), 16, 16));
    button->setSegmentHelpTag(0, bundledApp().localizedString(help));
}

void LibraryViewerWind::BtnBooksDetail_Action(qint64)
{
    pp_BookDrawerToggle();
}

void LibraryViewerWind::BtnDBInfo_Action(qint64)
{
    // A shown overview closes and nothing opens.
    if (auto* popup = qobject_cast<ZNTPopupView*>(mFloatingViews.active(popupView))) {
        if (popup->attachedView() && FloatingViews::isOfClass(popup->attachedView(), "LibraryReportView")) {
            mFloatingViews.handle(popup, true);
            return;
        }
    }
    mFloatingViews.cleanup();
    if (!mLibraryDB)
        return;
    if (mControls.PopoverMac->isShown()) {
        mControls.PopoverMac->Close();
        return;
    }
    // The button's bounds in the content area: 8 left of its centre, 2 below it.
    const QRect box = ZNTGUIUtilities::controlBounds(mControls.BtnDBInfo).value_or(QRect()).translated(mControls.LibraryToolbarView->pos());
    const QPoint anchor(box.left() + box.width() / 2 - 8, box.top() + box.height() + 2);
    mCards->showCard(objectVariant(mLibraryDB), anchor);
}

void LibraryViewerWind::BtnBookEditMetadata_Action(qint64)
{
    pp_editSelectedBooks();
}

void LibraryViewerWind::SliderSize_ValueChanged()
{
    if (mCurBooksContainer && mCurBooksContainer == static_cast<ZNTViewableItemCollector*>(mControls.LibraryTeque))
        mControls.LibraryTeque->setScale(mControls.SliderSize->value() / 100.0);
}

void LibraryViewerWind::pp_endIconMouseUp(LibraryIconCanvas* canvas, int x, int y, bool toMaximum)
{
    // A release outside the icon changes nothing.
    const std::optional<QRect> bounds = ZNTGUIUtilities::controlBounds(canvas);
    if (!bounds || !bounds->contains(QPoint(x + bounds->left(), y + bounds->top())))
        return;
    mControls.SliderSize->setValue(toMaximum ? mControls.SliderSize->maximum() : mControls.SliderSize->minimum());
}

// ---- Web sharing

void LibraryViewerWind::BtnWebServer_Open()
{
    mControls.BtnWebServer->setSegmentTitle(0, QString());
    mControls.BtnWebServer->setSegmentIcon(0, ZNTCoreLib::zntPictureScaled(p_imageResource(QStringLiteral("socket")), 16, 16));
    mControls.BtnWebServer->setSegmentHelpTag(0, localizedText("Turn Web Server On"));
    AppShell* shell = AppShell::instance();
    mControls.BtnWebServer->setEnabled(!shell || !shell->WebServerActive());
}

void LibraryViewerWind::BtnWebServer_Action(qint64)
{
    p_toggleWebServer();
}

void LibraryViewerWind::p_toggleWebServer()
{
    AppShell* shell = AppShell::instance();
    if (!shell)
        return;
    // One server for the application: the toggle stops whatever is shared.
    if (shell->WebServerActive())
        shell->WebServerStop();
    else
        shell->WebServerStart(mLibraryDB);
}

void LibraryViewerWind::p_handleNotificationWebServerStatus(const QVariant& data)
{
    const auto session = variantObject<AppWebServerSession>(data);
    if (!session)
        return;
    if (session->activeDB() != mLibraryDB) {
        // Another library's server: the button waits until it stops.
        mControls.BtnWebServer->setEnabled(!session->isRunning());
        return;
    }
    mControls.BtnWebServer->setEnabled(true);
    if (session->isRunning()) {
        mControls.BtnWebServer->setSegmentIcon(0, ZNTCoreLib::zntPictureScaled(p_imageResource(QStringLiteral("network")), 16, 16));
        mControls.BtnWebServer->setSegmentHelpTag(
            0, ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(localizedText("Turn Web Server (^0) Off"),
                                                                     {session->IPAddress()}));
    } else {
        mControls.BtnWebServer->setSegmentIcon(0, ZNTCoreLib::zntPictureScaled(p_imageResource(QStringLiteral("socket")), 16, 16));
        mControls.BtnWebServer->setSegmentHelpTag(0, localizedText("Turn Web Server On"));
    }
}

// ---- View switch and drawer

void LibraryViewerWind::p_guiHandleViewChange(BooksView view)
{
    // Before a library is bound there is no current view to switch from.
    if (!mCurBooksContainer)
        return;
    const bool toList = view == BooksView::List;
    if (toList == pp_isBooksList())
        return;
    QWidget* going = toList ? static_cast<QWidget*>(mControls.LibraryTeque) : static_cast<QWidget*>(mControls.ListResources);
    QWidget* coming = toList ? static_cast<QWidget*>(mControls.ListResources) : static_cast<QWidget*>(mControls.LibraryTeque);
    mControls.ViewAsControl->setSegmentSelected(toList ? 1 : 0, true);
    going->hide();
    coming->setGeometry(going->geometry());
    mCurBooksContainer = toList ? static_cast<ZNTViewableItemCollector*>(mControls.ListResources)
                                : static_cast<ZNTViewableItemCollector*>(mControls.LibraryTeque);
    pp_menusFollow();
    coming->show();
    mFloatingViews.cleanup();
    const bool shelf = !toList;
    mControls.SliderSize->setVisible(shelf);
    mControls.SmallerIcon->setVisible(shelf);
    mControls.BiggerIcon->setVisible(shelf);
    if (mFloatingViews.active(startPlacard))
        mCards->placardFollows(mTotalBooksCount);    // the placard follows to the view in front
    mSideBar->showRowBooks();
}

void LibraryViewerWind::pp_BookDrawerToggle()
{
    // Before a library is bound there is no view to make room in.
    if (!mCurBooksContainer)
        return;
    if (mmBookDetails) {
        ReportView* drawer = mmBookDetails;
        mmBookDetails = nullptr;
        ZNTControlLocks::of(mContent)->remove(drawer);
        drawer->close();
        drawer->deleteLater();
        const QRect f = mCurBooksContainer->frame();
        mCurBooksContainer->setFrame(QRect(f.left(), f.top(), mContent->width() - f.left(), f.height()));
    } else {
        QRect f = mCurBooksContainer->frame();
        auto* drawer = new ReportView(mContent);
        drawer->setObjectName(QStringLiteral("BookDetails"));
        drawer->resize(kDrawerWidth, f.height());
        f.setWidth(f.width() - kDrawerWidth);
        mCurBooksContainer->setFrame(f);
        drawer->move(f.left() + f.width(), f.top());
        ZNTControlLocks::of(mContent)->setLocks(drawer, ZNTControlLocks::top | ZNTControlLocks::right
                                                            | ZNTControlLocks::bottom);
        drawer->show();
        mmBookDetails = drawer;
        if (auto book = std::dynamic_pointer_cast<AppBook>(mCurBooksContainer->activeItem()))
            mCards->showInDrawer(mmBookDetails, book);
    }
    const QString text = mmBookDetails ? localizedText("Hide Book Form") : localizedText("Show Book Form");
    if (const MenuItemRef item = MainMenuBar::shared().find(QStringLiteral("ShowHideBookFormItem"))) {
        item->text = text;
        item->sync();
    }
    mControls.BtnBooksDetail->setSegmentHelpTag(0, text);
    mControls.BtnBooksDetail->setSegmentSelected(0, bool(mmBookDetails));
}

// ---- Organise-by type and status line

void LibraryViewerWind::p_guiHandleReportDisplay(bool searchShown)
{
    pp_menusFollow();
    QString name;
    if (mLibraryDB)
        name = mLibraryDB->libraryName();
    QString subject;
    // Search results stay named by their search while they are shown (a
    // selection changed among them names them too).
    const bool searchInFront = searchShown || (mControls.ListOrganizer->listIndex() < 0 && !mControls.ZNTSearchLibrary->text().isEmpty());
    if (!currentFilterBooks().isEmpty())
        subject = currentFilterBooks();
    else if (searchInFront)
        subject = mControls.ZNTSearchLibrary->text();
    else if (mControls.ListOrganizer->listIndex() >= 0)
        subject = mControls.ListOrganizer->rowText(mControls.ListOrganizer->listIndex());
    const qint64 shown = mCurBooksContainer ? mCurBooksContainer->count() : 0;
    const qint64 selected = mCurBooksContainer ? mCurBooksContainer->selectedCount() : 0;
    // One pass: a subject that holds "^1" or "^2" stays as it is.
    const QString status = ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        shown == 1 ? localizedText("^0 (^1 book, ^2 selected)") : localizedText("^0 (^1 books, ^2 selected)"),
        {subject, QString::number(shown), QString::number(selected)});
    setWindowTitle(QStringList{name, status}.join(QStringLiteral(" - ")));
    mCards->showCard(QVariant(), std::nullopt);
}
