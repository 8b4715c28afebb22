#pragma once
// WebBrowserView: the embedded web browser pane (the web browser window's,
// the store pages of the web results views): the engine's view (made by the
// web engine's module, WebEngineModule.h) over a bottom
// bar that shows the address being loaded and the loading progress, with a
// history of its own of the pages shown in it.
//
// The history: one ZNTDataReference per distinct address (kind "urlType",
// content the address's bytes, label the page's title when it was
// recorded), in the order each address was first recorded. A page is
// recorded at its document's first title change, under the address the
// document reported when it replaced the one shown; a document that never
// names itself is not recorded (the engine's stand-in title, the address
// itself, does not count), nor one replaced by another before its title
// came, nor a load that failed. Returning to
// an address already recorded only moves the current index (no
// HistoryChanged); a new page is appended whatever the current index.
// Entries are never removed, reordered or relabelled.
//
// Navigation: firstPage and lastPage load the history's first and last
// address; previousPage and nextPage follow the engine's own back and
// forward list. navCapabilities depends on the current index only:
//   nothing recorded, or one page              0
//   the first of several                       toLast | toNext (10)
//   the last of several                        toFirst | toPrevious (5)
//   strictly between                           kAllMoves (every bit)
//
// What a page may do (web pages are outside input):
//  1. Only http and https load in place, as the page shown or as anything
//     it asks for (data: and blob: too, which the page makes itself, and
//     about: or data: frames). Any other address (file:, data: and
//     javascript: links, a store application's scheme, mailto: ...) never
//     loads: UrlNonStandardCancelLoad tells the owner the address; without
//     an owner's handler a mailto: address goes to the user's mail client
//     (UrlOpener). The engine has no FTP: ftp: is cancelled like the rest.
//  2. One off-the-record profile for every such view: nothing is stored on
//     disk (no cookies, cache or history kept), pages may not read file:
//     addresses, page downloads are refused, there are no plugins, and every
//     permission a page asks for is refused. It is not the reader's: book
//     pages and web pages never share an engine profile.
//  3. A page that asks for a new window (target=_blank) loads in this view.
//
// A load error before the first page was recorded is shown once, in an
// alert (after the event that reported it): "The page could not be
// loaded." with the reason in words (loadFailureReason), never the
// engine's code; a failed load leaves the page shown as it was. The pane
// never closes itself.
//
// Events, raised on the event-loop thread (handler first, then the signal):
//  - HistoryChanged (historyChangedHandler): an entry was appended.
//  - TitleChanged (titleChangedHandler): the page's title changed, after any
//    recording the change caused; navCapabilities is up to date.
//  - UrlNonStandardCancelLoad (urlNonStandardCancelLoadHandler): an address
//    of another scheme was cancelled as in rule 1.
// The Edit menu's Copy, Cut, Paste and Select All are the engine's own
// commands; Clear deletes the selection in an editable field.
// The engine's switches are the process's (WebEngineProcess::prepare).
// Without the engine's module the pane shows why in place of the page and
// says so once through the error-report service as it is made; addresses
// then load nothing. Event-loop thread only; Qt owns the pane through its
// parent.

#include "core/ZNTDataReference.h"
#include "ui/shared/MenuCommands.h"
#include "ui/shared/WebEngineModule.h"

#include <QList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class BottomHeaderView;
class QLabel;
class QProgressBar;

class WebBrowserView : public QWidget, public MenuWindow {
    Q_OBJECT
public:
    // The bits of navCapabilities.
    enum NavCapability : qint64 { toFirst = 1, toLast = 2, toPrevious = 4, toNext = 8 };
    static constexpr qint64 kAllMoves = 0xFFFFFFFFLL;   // every bit of the 32-bit value
    static constexpr int kBottomHeight = 22;
    static constexpr int kProgressWidth = 120;
    using History = QList<std::shared_ptr<ZNTCoreLib::ZNTDataReference>>;

    explicit WebBrowserView(QWidget* parent = nullptr);
    // engine: the module's (none: the stand-in that says why pages cannot show).
    WebBrowserView(WebEngineModule::Engine* engine, QWidget* parent);

    // Loads an http or https address and answers true (whether or not the
    // page loads later). An empty address answers false; an address of
    // another scheme is handled as rule 1 says and answers false.
    bool displayURL(const QString& url);
    void firstPage();                            // nothing without a history
    void lastPage();
    void nextPage();
    void previousPage();
    qint64 navCapabilities() const;

    // The history (the pane's own list: hosts only read it) and the index
    // of the page shown in it (-1 until the first page is recorded).
    const History& history() const { return mHistoryLocations; }
    qint64 currentIndex() const { return mmCurLocationIdx; }

    QUrl url() const;
    QString title() const;
    // The engine's view (a QWebEngineView; the stand-in without the engine).
    QWidget* webView() const { return mView; }
    BottomHeaderView* BottomHeaderView1() const { return mBottom; }
    QLabel* LabelURL() const { return mLabelURL; }
    QProgressBar* ProgressLoad() const { return mProgress; }

    const MenuHandlers& menuHandlers() const override { return mHandlers; }

    // Whether rule 1 lets url load in place.
    static bool isStandardUrl(const QUrl& url);
    // Why a load failed, in words, from the engine's error number and text
    // ("net::ERR_NAME_NOT_RESOLVED" for -105): the server's name not found,
    // the connection refused, timed out or broken, no network, a secure
    // connection or certificate refused, too many redirections, a port
    // browsers keep away from; empty for
    // any other failure.
    static QString loadFailureReason(int code, const QString& engineText);

    std::function<void(const History& history)> historyChangedHandler;
    std::function<void(const QString& title)> titleChangedHandler;
    std::function<void(const QString& url)> urlNonStandardCancelLoadHandler;

Q_SIGNALS:
    // After the handler of the same name.
    void historyChanged();
    void titleChanged(const QString& title);
    void loadFinished(bool ok);

protected:
    // The engine's events.
    void HTMLViewer1_DocumentBegin(const QUrl& url);
    void HTMLViewer1_DocumentProgressChanged(int percent);
    void HTMLViewer1_DocumentComplete();
    void HTMLViewer1_Error(int code, const QString& message);
    void HTMLViewer1_TitleChanged(const QString& title);
    // Rule 1 for an address about to load; true cancels it.
    bool HTMLViewer1_CancelLoad(const QUrl& url);

    void resizeEvent(QResizeEvent* event) override;

private:
    void pp_loadingChanged(WebEngineModule::LoadStatus status, const QUrl& url, int errorCode,
                           const QString& errorText);
    void pp_documentAddress(const QUrl& url);
    void pp_handleTitleChanged(const QString& title);
    void pp_handleUrlLoaded(const QString& title, const QString& url);
    void pp_nonStandard(const QUrl& url);
    void pp_layout();
    void pp_bindEditCommands();

    History mHistoryLocations;
    QString mLastRequiredUrl;                    // begun, not recorded yet
    qint64 mmCurLocationIdx = -1;
    QString mLoadingUrl;                         // the address of the load under way
    bool mErrorShown = false;

    WebEngineModule::PageView* mPage = nullptr;     // none without the engine
    QWidget* mView = nullptr;                        // the page's widget, or the stand-in
    BottomHeaderView* mBottom = nullptr;
    QLabel* mLabelURL = nullptr;
    QProgressBar* mProgress = nullptr;
    MenuHandlers mHandlers;
};
