#pragma once
// BrowserEngineView: the engine's view of the embedded browser (the
// module's side of WebBrowserView, ui/web), in the browser's profile.
//
// What a page may do (web pages are outside input):
//  1. What the page asks for besides its navigations: http and https, and
//     data: and blob: (what the page makes itself); everything else is
//     blocked. Its navigations go to the navigationHandler (none: refused),
//     except data: and about: frames, which the page fills itself.
//  2. One off-the-record profile for every such view: nothing is stored on
//     disk (no cookies, cache or history kept), pages may not read file:
//     addresses, page downloads are refused, there are no plugins, and every
//     permission a page asks for is refused. It is not the books' profile.
//  3. A page that asks for a new window loads in this view; javascript: and
//     about: links do nothing.
// Event-loop thread only.

#include "ui/webengine/EnginePageView.h"

class QWebEngineProfile;

class BrowserEngineView final : public EnginePageView {
public:
    explicit BrowserEngineView(QWidget* parent);

    void trigger(WebEngineModule::PageAction action) override;
    QMenu* newContextMenu(QWidget* parent) override;

    // The profile every browser view uses (rule 2), made on first use.
    static QWebEngineProfile* profile();
};
