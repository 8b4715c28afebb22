// LibraryViewerWind: the information cards shown in the window's popover
// (a book of the shelf or the list, a side-bar row's collection or
// contributor, the library) and the floating panels (the detached summary
// and the reviews editor).
//
// One card at a time: every request closes the popover and the floating
// views first. The card is registered as a floating view, parked hidden out
// of sight in the window and handed to the popover whole; the popover gives
// it back on closing, and the floating-view sweep of the close deletes it.
#include "ui/library/LibraryViewerWind.h"

#include "core/Variant.h"
#include "platform/cocoa/ZNTNSViewController.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTPopoverable.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryPopoverPlacement.h"
#include "ui/library/LibraryReportView.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/ReportView.h"

namespace Placement = LibraryPopoverPlacement;
using ZNTMacWindows::ZNTNSPopover;

void LibraryViewerWind::p_displayPopInfoForItem(const QVariant& item, const std::optional<QPoint>& point)
{
    mFloatingViews.cleanup();
    if (!variantIsNone(item))
        pp_displayPopoverForItem(item, point);
}

void LibraryViewerWind::pp_displayPopoverForItem(const QVariant& item, const std::optional<QPoint>& point)
{
    mmLastSelIndex = -1;
    if (variantIsNone(item) || mClosed)
        return;
    pp_closePopover();
    if (const AppBookRef book = variantObject<AppBook>(item)) {
        // A book's card points at its cell; with no cell under the point there is nothing to point at.
        if (!mCurBooksContainer || !point)
            return;
        const QRect cell = mCurBooksContainer->cellBoxForXY(*point);
        if (cell.isNull())
            return;
        const bool onShelf = mCurBooksContainer == static_cast<ZNTViewableItemCollector*>(mLibraryTeque);
        if (!onShelf && mCurBooksContainer != static_cast<ZNTViewableItemCollector*>(mListResources))
            return;
        auto* card = new ReportView;
        card->resize(kBookCardSize);
        card->display(item, true, false);
        if (onShelf) {
            mmLastSelIndex = mCurBooksContainer->activeItemIndex();
            const QPoint shelf = mLibraryTeque->mapTo(mContent, QPoint(0, 0));
            pp_showPopver(card, mContent, Placement::forShelfCell(cell, shelf), ZNTNSPopover::NSPopoverBehaviorApplicationDefined,
                          std::nullopt);
        } else {
            pp_showPopver(card, mListResources, Placement::forListCell(cell), ZNTNSPopover::NSPopoverBehaviorSemitransient,
                          ZNTNSPopover::NSPopoverAppearanceHUD);
        }
        return;
    }
    if (variantObject<AppDatabase>(item)) {
        // The library card always shows this window's library.
        QWidget* card = pp_newLibraryCard();
        if (!card)
            return;
        card->resize(kLibraryCardSize);
        pp_showPopver(card, mBtnDBInfo, std::nullopt, ZNTNSPopover::NSPopoverBehaviorApplicationDefined,
                      ZNTNSPopover::NSPopoverAppearanceHUD);
        return;
    }
    // A collection, a contributor or any other value: the side-bar row at the point.
    auto* card = new ReportView;
    card->resize(kBookCardSize);
    card->display(item, true, true);
    const int y = point ? mListOrganizer->mapFrom(mContent, *point).y() : 0;
    pp_showPopver(card, mListOrganizer,
                  Placement::forSideBarRow(y, mListOrganizer->width(), mListOrganizer->defaultRowHeight()),
                  ZNTNSPopover::NSPopoverBehaviorSemitransient, ZNTNSPopover::NSPopoverAppearanceHUD);
}

void LibraryViewerWind::pp_showPopver(QWidget* card, QWidget* anchor, const std::optional<Placement::Anchor>& place,
                                      qint64 behavior, std::optional<qint64> appearance)
{
    if (auto* popoverable = dynamic_cast<ZNTPopoverable*>(card))
        popoverable->setNsPopoverRef(QPointer<QObject>(mPopoverMac));
    mFloatingViews.handle(card, false);
    // Parked out of sight at its own size; the popover takes it from here.
    const QSize size = card->size();
    card->setParent(mContent);
    card->hide();
    card->setGeometry(QRect(QPoint(-size.width(), -size.height()), size));
    ZNTCocoaGUICoreLib::ZNTNSViewController controller;
    controller.setView(ZNTCocoaGUICoreLib::ZNTNSView::of(card));
    mPopoverMac->setContentViewController(controller);
    mPopoverMac->setContentSize(ZNTMacOSCoreLib::OSSize(size));
    mPopoverMac->setBehavior(behavior);
    if (appearance)
        mPopoverMac->setAppearance(*appearance);
    if (place)
        mPopoverMac->showRelativeToRect(QRectF(place->rect), ZNTCocoaGUICoreLib::ZNTNSView::of(anchor), place->edge);
    else
        mPopoverMac->show(anchor, Placement::libraryButtonEdge());
}

void LibraryViewerWind::pp_closePopover()
{
    if (!mPopoverClosing && mPopoverMac && mPopoverMac->isShown())
        mPopoverMac->Close();
}

void LibraryViewerWind::PopoverMac_PopoverWillClose()
{
    // The sweep must not close the popover again: it is closing already.
    mPopoverClosing = true;
    mFloatingViews.cleanup();
    mPopoverClosing = false;
    pp_guiShelfViewRefresh();
}

QWidget* LibraryViewerWind::pp_newLibraryCard()
{
    auto* card = new LibraryReportView;
    card->setSource(mLibraryDB);
    return card;
}
