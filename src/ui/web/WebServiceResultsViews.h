#pragma once
// WebServiceResultsViews: the web area's WebResultsViews, which the shell
// installs: the metadata panel is a WebServiceMetadataView, the buying panel
// a WebServiceBuyItems. Event-loop thread only.

#include "ui/shared/WebResultsViews.h"

class WebServiceResultsViews : public WebResultsViews {
public:
    QWidget* newMetadataView(bool tabletBackground) override;
    void setActiveTarget(QWidget* metadataView, const QVariant& target) override;
    void displayCoversFound(QWidget* metadataView, const QList<QImage>& pictures) override;
    void displayDataFound(QWidget* metadataView, const QList<ZNTEBookLib::ZNTEBookRef>& books,
                          bool storeOffers) override;
    void displayItemsFound(QWidget* metadataView,
                           const QList<ZNTWebServicesCoreLib::ZNTWSObjectRef>& records) override;
    QWidget* newBuyingView() override;
    void displayOffersFound(QWidget* buyingView, const QList<ZNTEBookLib::ZNTEBookRef>& offers) override;
};
