#pragma once
// BookEngineView: the engine's view of one page of a book (the module's side
// of BookWebView, ui/reader), and the books' profile every such view shares.
//
// What a book may do (its markup is outside input):
//  1. Nothing runs: scripts, plugins and the PDF viewer are off; local
//     pages may not read file: or remote addresses; no downloads; every
//     permission a page asks for is refused.
//  2. Nothing leaves: a page loads only what its requestHandler lets
//     through (the owner's pane's addresses and data:); the rest is blocked
//     before any request is made. Under it the profile's own filter lets
//     nothing but the books' scheme and data: through from any page of the
//     profile, so a page the engine makes itself (for a link to a new
//     window) fetches nothing either.
//  3. Nothing outside the book is read: the scheme handler serves only what
//     the resolver the program set names (BookWebEngine::servedFile);
//     anything else is UrlNotFound.
//
// Every navigation, the view's own loads included, is first put to the
// navigationHandler (none: refused); a link that asks for a new window stays
// in this view: a hidden stand-in page catches its navigation, which is put
// to the navigationHandler as a link clicked here. After each load the
// page's process collects its garbage. Event-loop thread only.

#include "ui/webengine/EnginePageView.h"

class QWebEngineProfile;

class BookEngineView final : public EnginePageView {
public:
    explicit BookEngineView(QWidget* parent);
    ~BookEngineView() override;

    void trigger(WebEngineModule::PageAction action) override;
    QMenu* newContextMenu(QWidget* parent) override;

    // The books' scheme, registered once before the engine starts.
    static void registerScheme();
    static void setResolver(WebEngineModule::BookFileResolver resolver);
    // The books' profile, made with its settings on first use.
    static QWebEngineProfile* profile();
    static bool hasProfile();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Page;
    Page* mPage = nullptr;
};
