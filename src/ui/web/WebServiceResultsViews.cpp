/*
 * Builds the two result panels and passes search results to them, while callers hold only plain
 * QWidget pointers. Each call after creation recovers the concrete panel type with a checked cast,
 * then forwards its arguments unchanged. No state is kept here, so the target and the results live
 * in the panel itself.
 */
#include "ui/web/WebServiceResultsViews.h"

#include "ui/web/WebServiceBuyItems.h"
#include "ui/web/WebServiceMetadataView.h"

namespace {

// qobject_cast yields null for a null pointer or a widget of another class, and the callers below
// then do nothing.
WebServiceMetadataView* metadataPanel(QWidget* view)
{
    return qobject_cast<WebServiceMetadataView*>(view);
}

} // namespace

// The panel is made without a parent, so the caller has to give it one or delete it.
QWidget* WebServiceResultsViews::newMetadataView(bool tabletBackground)
{
    return new WebServiceMetadataView(tabletBackground);
}

void WebServiceResultsViews::setActiveTarget(QWidget* metadataView, const QVariant& target)
{
    if (WebServiceMetadataView* panel = metadataPanel(metadataView))
        panel->setActiveTarget(target);
}

void WebServiceResultsViews::displayCoversFound(QWidget* metadataView, const QList<QImage>& pictures)
{
    if (WebServiceMetadataView* panel = metadataPanel(metadataView))
        panel->displayCoversFound(pictures);
}

void WebServiceResultsViews::displayDataFound(QWidget* metadataView, const QList<ZNTEBookLib::ZNTEBookRef>& books,
                                              bool storeOffers)
{
    if (WebServiceMetadataView* panel = metadataPanel(metadataView))
        panel->displayDataFound(books, storeOffers);
}

void WebServiceResultsViews::displayItemsFound(QWidget* metadataView,
                                               const QList<ZNTWebServicesCoreLib::ZNTWSObjectRef>& records)
{
    if (WebServiceMetadataView* panel = metadataPanel(metadataView))
        panel->displayItemsFound(records);
}

QWidget* WebServiceResultsViews::newBuyingView()
{
    return new WebServiceBuyItems;
}

// Accepts only the panel type made by newBuyingView(); given a metadata panel, the cast fails and
// the offers are dropped.
void WebServiceResultsViews::displayOffersFound(QWidget* buyingView, const QList<ZNTEBookLib::ZNTEBookRef>& offers)
{
    if (auto* panel = qobject_cast<WebServiceBuyItems*>(buyingView))
        panel->displayDataFound(offers);
}
