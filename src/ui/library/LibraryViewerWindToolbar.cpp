// The library window's view switch and drawer, status line and the search
// fields' shortcuts (the toolbar's handlers are LibraryToolbar's).
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/LibraryBookIDList.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "database/records/AppDatabaseSettings.h"
#include "library/AppDatabase.h"
#include "platform/gui/ZNTContainerControl.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTNSPopover.h"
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

void LibraryViewerWind::clearKeyboardFocus()
{
    // No control of the window keeps the keyboard focus.
    if (QWidget* focused = focusWidget())
        focused->QWidget::clearFocus();
}

// ---- The search fields' Ctrl+Shift digits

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
