#pragma once
// EnginePageView: an engine's view that is the module's page view; the
// plain calls of the page view are the engine view's own. The books' and
// the browser's views add what they allow a page to do.
// Event-loop thread only.

#include "ui/shared/WebEngineModule.h"

#include <QWebEngineView>

class EnginePageView : public QWebEngineView, public WebEngineModule::PageView {
public:
    explicit EnginePageView(QWidget* parent) : QWebEngineView(parent) {}

    QWidget* widget() override { return this; }
    void load(const QUrl& url) override { QWebEngineView::load(url); }
    void setHtml(const QString& html) override { QWebEngineView::setHtml(html); }
    QUrl url() const override { return QWebEngineView::url(); }
    QString title() const override { return QWebEngineView::title(); }
};
