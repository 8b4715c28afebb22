#pragma once
// WebResultsViews: the panels that show what a web metadata search found,
// as the search timer (AppRemoteMDSearchTimer) makes and fills them. The
// panels belong to the web area, which the timer may not include; the shell
// installs the web area's one. Before that instance() is none and the timer
// shows nothing.
//
// Two panels:
//  - the metadata panel (660 x 534): found pictures, books or service
//    records, applied to its active target (an AppBook, AppBookCollection or
//    AppBookContributor as objectVariant) when the person picks one. With the
//    tablet flag it draws a backdrop of its own (embedded over a window);
//    without it, nothing (the content of a modal window).
//  - the buying panel (1536 x 926): priced offers for a book and their
//    store pages; with no offers it dismisses itself.
// Each is made without a parent at its design size; its maker embeds it.
// The display operations take the panel that the matching maker made; any
// other widget is left alone.
//
// Event-loop thread only.

#include "ebook/record/ZNTEBook.h"
#include "ui/shared/InstalledInterface.h"
#include "webservices/core/ZNTWSObject.h"

#include <QImage>
#include <QList>
#include <QVariant>

class QWidget;

class WebResultsViews : public InstalledInterface<WebResultsViews> {
public:
    virtual ~WebResultsViews() = default;

    virtual QWidget* newMetadataView(bool tabletBackground) = 0;
    virtual void setActiveTarget(QWidget* metadataView, const QVariant& target) = 0;
    virtual void displayCoversFound(QWidget* metadataView, const QList<QImage>& pictures) = 0;
    // storeOffers: the books are priced offers (listed, never applied).
    virtual void displayDataFound(QWidget* metadataView, const QList<ZNTEBookLib::ZNTEBookRef>& books,
                                  bool storeOffers) = 0;
    // Service records, converted by the kind of the panel's active target.
    virtual void displayItemsFound(QWidget* metadataView,
                                   const QList<ZNTWebServicesCoreLib::ZNTWSObjectRef>& records) = 0;

    virtual QWidget* newBuyingView() = 0;
    virtual void displayOffersFound(QWidget* buyingView, const QList<ZNTEBookLib::ZNTEBookRef>& offers) = 0;
};
