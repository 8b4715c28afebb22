#pragma once
// WebServiceBuyItems: where a book can be bought. The offers a store
// search found are listed on the left, one 80-pixel row each (the icon of
// the service, the title in bold, the type in italics or "n.d.", the price
// in bold blue), and the selected offer's store page is shown on the right
// in the embedded browser, with back and forward buttons over it.
//
//   TopHeaderView1    TopHeaderView          0, 0, 1536 x 46     locks l t r
//   ZNTButtonPrevious ZNTButtonIconView   1402, 7, 32 x 32       in the header; locks t r
//   ZNTButtonForward  ZNTButtonIconView   1443, 7, 32 x 32       in the header; locks t r
//   ZNTButtonClose    ZNTButtonIconView   1502, 6, 25 x 33       locks t r
//   ListResults       WebResultsList         0, 48, 438 x 876    locks l t b
//   WebBrowserView1   WebBrowserView       439, 48, 1097 x 878   locks l t r b
//
// displayDataFound fills the list once and selects the first offer, whose
// page loads; no offer dismisses the view at once. The browser loads only
// http and https pages (WebBrowserView): a link to a store application's
// own scheme ("itms-bookss://") or to a file is cancelled, and nothing else
// is opened for it (no such application exists here). The back and forward
// buttons follow the browser's history each time a page reports its title.
// Double-clicking an offer does nothing more than select it; the view
// writes nothing to the library.
// Dismissal closes the modal window that hosts the view, or the view alone
// elsewhere. Event-loop thread only; Qt owns the view through its parent.

#include "ebook/record/ZNTEBook.h"
#include "platform/gui/ZNTContainerControl.h"

#include <QList>

class TopHeaderView;
class WebBrowserView;
class WebResultsList;
class ZNTButtonIconView;

class WebServiceBuyItems : public ZNTContainerControl {
    Q_OBJECT
public:
    static constexpr QSize kSize{1536, 926};
    static constexpr int kRowHeight = 80;
    static constexpr int kIconSize = 48;
    static constexpr int kTextLeft = 53;
    static constexpr QRgb kPriceColour = 0x3F82C4;

    explicit WebServiceBuyItems(QWidget* parent = nullptr);

    void displayDataFound(const QList<ZNTEBookLib::ZNTEBookRef>& books);
    // Whether the view dismissed itself (no offers, or closed).
    bool isDismissed() const { return mDismissed; }

    TopHeaderView* TopHeaderView1() const { return mHeader; }
    ZNTButtonIconView* ZNTButtonForward() const { return mButtonForward; }
    ZNTButtonIconView* ZNTButtonPrevious() const { return mButtonPrevious; }
    ZNTButtonIconView* ZNTButtonClose() const { return mButtonClose; }
    WebResultsList* ListResults() const { return mListResults; }
    WebBrowserView* WebBrowserView1() const { return mBrowser; }
    QSize sizeHint() const override { return kSize; }

private:
    void pp_dismiss();
    void pp_displayOnlineBuyPage(const ZNTEBookLib::ZNTEBookRef& book);
    void pp_handleNavButtons();
    void pp_paintRow(QPainter& painter, const QSize& cell, qint64 row, bool selected);

    bool mDismissed = false;
    TopHeaderView* mHeader = nullptr;
    ZNTButtonIconView* mButtonForward = nullptr;
    ZNTButtonIconView* mButtonPrevious = nullptr;
    ZNTButtonIconView* mButtonClose = nullptr;
    WebResultsList* mListResults = nullptr;
    WebBrowserView* mBrowser = nullptr;
};
