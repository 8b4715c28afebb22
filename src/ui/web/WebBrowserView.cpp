/*
 * Shows web pages over a bottom bar and turns the engine's callbacks into the pane's own history,
 * progress display and alerts. A load runs through several callbacks: its start sets the address
 * for the bar, the document's address becomes the one waiting to be recorded, and the first real
 * title moves that address into the history. Recording and the current index therefore depend on
 * titles, not on the calls that ask for a page. Addresses other than http and https are turned
 * away both in displayURL and in the engine's navigation handler. Without an engine mPage stays
 * null, and the code that uses it tests for that.
 */
#include "ui/web/WebBrowserView.h"

#include "base/ZNTBundledApp.h"
#include "ui/controls/BottomHeaderView.h"
#include "ui/shared/UrlOpener.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <utility>

using WebEngineModule::LoadStatus;
using WebEngineModule::PageAction;

namespace {

bool isScheme(const QUrl& url, const char* scheme)
{
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

// Until a document names itself the engine reports its address as its
// title ("host:port/path", the scheme left out): no title of the page.
bool isAddressTitle(const QString& title, const QUrl& url)
{
    // An empty address would otherwise match an empty title.
    if (url.isEmpty())
        return false;
    QString shown = url.toString(QUrl::RemoveScheme | QUrl::RemoveUserInfo);
    if (shown.startsWith(QLatin1String("//")))
        shown.remove(0, 2);
    QString bare = shown;
    if (bare.endsWith(QLatin1Char('/')))
        bare.chop(1);
    return title == url.toString() || title == shown || title == bare;
}

} // namespace

WebBrowserView::WebBrowserView(QWidget* parent) : WebBrowserView(WebEngineModule::engine(), parent)
{
}

WebBrowserView::WebBrowserView(WebEngineModule::Engine* engine, QWidget* parent)
    : QWidget(parent)
{
    resize(300, 200);
    if (engine) {
        mPage = engine->newBrowserPage(this);
        mView = mPage->widget();
        // Leaves the context menu to the parent widget instead of the engine's own.
        mView->setContextMenuPolicy(Qt::NoContextMenu);
    } else {
        auto* missing = new QLabel(QStringLiteral("Web pages cannot be shown.\n") + WebEngineModule::loadError(), this);
        missing->setAlignment(Qt::AlignCenter);
        missing->setWordWrap(true);
        mView = missing;
        WebEngineModule::reportMissing(QStringLiteral("WebBrowserView"));
    }
    mView->setObjectName(QStringLiteral("HTMLViewer1"));

    mBottom = new BottomHeaderView(this);
    mBottom->setObjectName(QStringLiteral("BottomHeaderView1"));
    // The label and the bar lie on the pane, in front of the bottom bar.
    mLabelURL = new QLabel(QStringLiteral("--"), this);
    mLabelURL->setObjectName(QStringLiteral("LabelURL"));
    QFont small = mLabelURL->font();
    // A 9 point font becomes 7 points; a font set in pixels reports -1 and gets the floor of 6.
    small.setPointSizeF(qMax(6.0, small.pointSizeF() - 2));
    mLabelURL->setFont(small);
    mLabelURL->setTextInteractionFlags(Qt::NoTextInteraction);
    mLabelURL->setWordWrap(false);
    mProgress = new QProgressBar(this);
    mProgress->setObjectName(QStringLiteral("ProgressLoad"));
    mProgress->setRange(0, 100);
    mProgress->setValue(0);
    mProgress->setTextVisible(false);
    mProgress->hide();
    // A hidden widget gets its resize event only when it is shown, so the first layout is done by
    // hand. It needs the view, the bottom bar, the label and the progress bar to exist already.
    pp_layout();

    if (mPage) {
        // Asking has a side effect: for a refused address HTMLViewer1_CancelLoad also tells the
        // owner or opens the mail client, so it must run once for each navigation.
        mPage->navigationHandler = [this](const QUrl& url, WebEngineModule::Navigation, bool) {
            return !HTMLViewer1_CancelLoad(url) && isStandardUrl(url);
        };
        mPage->loadingHandler = [this](LoadStatus status, const QUrl& url, int code, const QString& message) {
            pp_loadingChanged(status, url, code, message);
        };
        mPage->urlChangedHandler = [this](const QUrl& url) { pp_documentAddress(url); };
        mPage->progressHandler = [this](int percent) { HTMLViewer1_DocumentProgressChanged(percent); };
        mPage->titleChangedHandler = [this](const QString& title) { HTMLViewer1_TitleChanged(title); };
    }
    pp_bindEditCommands();
}

bool WebBrowserView::isStandardUrl(const QUrl& url)
{
    // An empty or malformed address is not valid and so is refused along with the foreign schemes.
    return url.isValid() && (isScheme(url, "http") || isScheme(url, "https"));
}

// ---- Operations for hosts

bool WebBrowserView::displayURL(const QString& url)
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        return false;
    const QUrl address(text);
    // No scheme is added: "example.com" has none, so it takes the path of a foreign scheme and the
    // answer is false.
    if (HTMLViewer1_CancelLoad(address) || !isStandardUrl(address))
        return false;
    if (mPage)
        mPage->load(address);
    return true;
}

void WebBrowserView::firstPage()
{
    // Only asks for the load; the current index moves when the page's title arrives and
    // pp_handleUrlLoaded finds the entry. An entry without content gives an empty address, which
    // displayURL turns down.
    if (!mHistoryLocations.isEmpty())
        displayURL(QString::fromUtf8(mHistoryLocations.first()->content().value_or(QByteArray())));
}

void WebBrowserView::lastPage()
{
    if (!mHistoryLocations.isEmpty())
        displayURL(QString::fromUtf8(mHistoryLocations.last()->content().value_or(QByteArray())));
}

void WebBrowserView::nextPage()
{
    if (mPage)
        mPage->trigger(PageAction::Forward);
}

void WebBrowserView::previousPage()
{
    if (mPage)
        mPage->trigger(PageAction::Back);
}

qint64 WebBrowserView::navCapabilities() const
{
    // No entries give -1 and a single one gives 0, so one test covers both. With three entries
    // last is 2, and only index 1 gets past the tests below.
    const qint64 last = mHistoryLocations.size() - 1;
    if (mmCurLocationIdx < 0 || last <= 0)
        return 0;
    if (mmCurLocationIdx == 0)
        return toLast | toNext;
    if (mmCurLocationIdx == last)
        return toFirst | toPrevious;
    return kAllMoves;
}

QUrl WebBrowserView::url() const
{
    return mPage ? mPage->url() : QUrl();
}

QString WebBrowserView::title() const
{
    return mPage ? mPage->title() : QString();
}

// ---- The engine's events

void WebBrowserView::pp_loadingChanged(LoadStatus status, const QUrl& url, int errorCode, const QString& errorText)
{
    switch (status) {
    case LoadStatus::Started:
        HTMLViewer1_DocumentBegin(url);
        break;
    case LoadStatus::Succeeded:
        HTMLViewer1_DocumentComplete();
        Q_EMIT loadFinished(true);
        break;
    // A stopped load raises no alert and keeps mLastRequiredUrl, so a title that still comes
    // records the page.
    case LoadStatus::Stopped:
        HTMLViewer1_DocumentComplete();
        Q_EMIT loadFinished(false);
        break;
    case LoadStatus::Failed:
        HTMLViewer1_DocumentComplete();
        // What the engine shows for a failure is no page of the history.
        mLastRequiredUrl.clear();
        HTMLViewer1_Error(errorCode, errorText);
        Q_EMIT loadFinished(false);
        break;
    }
}

void WebBrowserView::HTMLViewer1_DocumentBegin(const QUrl& url)
{
    // A load that rule 1 cancels begins nothing.
    if (!isStandardUrl(url))
        return;
    // mLastRequiredUrl is left alone here: a late title of the page still shown would otherwise be
    // recorded under the new address.
    mLoadingUrl = url.toString();
    mLabelURL->show();
    mProgress->show();
}

void WebBrowserView::pp_documentAddress(const QUrl& url)
{
    // The engine tells a new document's address when the document replaces
    // the one shown (its start reports the address shown until then).
    if (!isStandardUrl(url))
        return;
    mLoadingUrl = url.toString();
    // Replaces an address still waiting for its title; that one then goes unrecorded.
    mLastRequiredUrl = mLoadingUrl;
}

void WebBrowserView::HTMLViewer1_DocumentProgressChanged(int percent)
{
    // Before the first http or https load there is no address to show.
    if (mLoadingUrl.isEmpty())
        return;
    mLabelURL->setText(mLoadingUrl);
    mProgress->setValue(qBound(0, percent, 100));
}

void WebBrowserView::HTMLViewer1_DocumentComplete()
{
    mProgress->setValue(mProgress->maximum());
    mLabelURL->hide();
    mProgress->hide();
}

QString WebBrowserView::loadFailureReason(int code, const QString& engineText)
{
    // The engine's network errors, by their names where it gives them,
    // else by their numbers.
    struct Reason {
        int code;
        const char* name;
        const char* words;
    };
    static constexpr const char* kNotFound = "The server's name could not be found.";
    static constexpr const char* kNoNetwork = "The network could not be reached.";
    static constexpr const char* kLost = "The connection to the server was lost.";
    static constexpr const char* kLate = "The server did not answer in time.";
    static constexpr Reason kReasons[] = {
        {-105, "NAME_NOT_RESOLVED", kNotFound},
        {-137, "NAME_RESOLUTION_FAILED", kNotFound},
        {-102, "CONNECTION_REFUSED", "The server refused the connection."},
        {-118, "CONNECTION_TIMED_OUT", kLate},
        {-7, "TIMED_OUT", kLate},
        {-106, "INTERNET_DISCONNECTED", kNoNetwork},
        {-109, "ADDRESS_UNREACHABLE", kNoNetwork},
        {-21, "NETWORK_CHANGED", kNoNetwork},
        {-100, "CONNECTION_CLOSED", kLost},
        {-101, "CONNECTION_RESET", kLost},
        {-104, "CONNECTION_FAILED", kLost},
        {-324, "EMPTY_RESPONSE", kLost},
        {-310, "TOO_MANY_REDIRECTS", "The page was redirected too many times."},
        {-312, "UNSAFE_PORT", "The address names a port that web pages may not use."},
    };
    // The prefix is nine characters long, so "net::ERR_TIMED_OUT" gives "TIMED_OUT". Any other
    // text leaves the name empty, and the number decides.
    const QString name = engineText.startsWith(QLatin1String("net::ERR_")) ? engineText.mid(9) : QString();
    for (const Reason& reason : kReasons)
        if (name.isEmpty() ? code == reason.code : name == QLatin1String(reason.name))
            return QString::fromLatin1(reason.words);
    // Without a name, -200 to -299 count as certificate errors: -201 does, -300 does not.
    if (name.startsWith(QLatin1String("CERT_")) || (name.isEmpty() && code <= -200 && code > -300))
        return QStringLiteral("The server's certificate could not be trusted.");
    if (name.startsWith(QLatin1String("SSL_")))
        return QStringLiteral("A secure connection to the server could not be made.");
    return QString();
}

void WebBrowserView::HTMLViewer1_Error(int code, const QString& message)
{
    // mErrorShown is never reset, so a pane shows at most one alert in its life, and none once a
    // page is in the history.
    if (!mHistoryLocations.isEmpty() || mErrorShown)
        return;
    mErrorShown = true;
    // After the engine's event: the alert waits for a person.
    const QString reason = loadFailureReason(code, message);
    // The timer is bound to the pane, so the alert is dropped if the pane is destroyed first. The
    // reason is captured by value because this call has returned by then.
    QTimer::singleShot(0, this, [reason] {
        ZNTApplicationLib::ZNTBundledApp::shared().localizedDialogAlert(QStringLiteral("The page could not be loaded."),
                                                                       reason, QString(), nullptr);
    });
}

void WebBrowserView::HTMLViewer1_TitleChanged(const QString& title)
{
    pp_handleTitleChanged(title);
}

bool WebBrowserView::HTMLViewer1_CancelLoad(const QUrl& url)
{
    if (isStandardUrl(url))
        return false;
    pp_nonStandard(url);
    return true;
}

void WebBrowserView::pp_nonStandard(const QUrl& url)
{
    // An owner's handler takes over completely: with one set, mailto: addresses are not opened
    // here either.
    if (urlNonStandardCancelLoadHandler) {
        urlNonStandardCancelLoadHandler(url.toString());
        return;
    }
    if (isScheme(url, "mailto"))
        UrlOpener::openExternal(url);
}

// ---- The history

void WebBrowserView::pp_handleTitleChanged(const QString& title)
{
    if (!mLastRequiredUrl.isEmpty() && !isAddressTitle(title, QUrl(mLastRequiredUrl))
        && !isAddressTitle(title, url())) {
        // Emptied before recording, so later titles of the same document record nothing more. From
        // here url is this string, not the method called in the condition.
        const QString url = std::exchange(mLastRequiredUrl, QString());
        pp_handleUrlLoaded(title, url);
        mLabelURL->setText(url);
    }
    // The owner hears of every title, including those that merely repeat the address.
    if (titleChangedHandler)
        titleChangedHandler(title);
    Q_EMIT titleChanged(title);
}

void WebBrowserView::pp_handleUrlLoaded(const QString& title, const QString& url)
{
    if (url.isEmpty())
        return;
    const QByteArray bytes = url.toUtf8();
    for (qsizetype i = 0; i < mHistoryLocations.size(); ++i) {
        // The comparison is byte for byte: addresses that differ only in their fragment are
        // separate entries. A match keeps its old label and skips the notifications below.
        if (mHistoryLocations.at(i)->content() == bytes) {
            mmCurLocationIdx = i;
            return;
        }
    }
    auto entry = std::make_shared<ZNTCoreLib::ZNTDataReference>(bytes, QString(ZNTCoreLib::ZNTDataReference::kUrlType));
    entry->setLabel(title);
    mHistoryLocations.append(entry);
    // Set before the owner is told, so navCapabilities already fits the new entry. With three
    // entries and index 0, a new page becomes index 3 and nothing is cut off.
    mmCurLocationIdx = mHistoryLocations.size() - 1;
    if (historyChangedHandler)
        historyChangedHandler(mHistoryLocations);
    Q_EMIT historyChanged();
}

// ---- Layout and commands

void WebBrowserView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    pp_layout();
}

void WebBrowserView::pp_layout()
{
    const int w = width();
    const int h = height();
    // At 300 x 200 the bar starts at 178, the progress bar at 172 and the label is 156 wide,
    // ending 8 short of the progress bar. The lower bounds keep a very small pane from producing
    // negative positions or widths.
    const int barTop = qMax(0, h - kBottomHeight);
    mView->setGeometry(0, 0, w, barTop);
    mBottom->setGeometry(0, barTop, w, h - barTop);
    const int progressLeft = qMax(0, w - kProgressWidth - 8);
    mLabelURL->setGeometry(8, barTop + 1, qMax(0, progressLeft - 16), kBottomHeight - 2);
    mProgress->setGeometry(progressLeft, barTop + 5, kProgressWidth, kBottomHeight - 10);
    mLabelURL->raise();
    mProgress->raise();
}

void WebBrowserView::pp_bindEditCommands()
{
    const auto bindAction = [this](const char* name, PageAction action) {
        mHandlers.bind(QLatin1String(name), [this, action] {
            // The page is looked up when the command runs; without one the command does nothing
            // but still answers true.
            if (mPage)
                mPage->trigger(action);
            return true;
        });
    };
    bindAction("EditCopy", PageAction::Copy);
    bindAction("EditCut", PageAction::Cut);
    bindAction("EditPaste", PageAction::Paste);
    bindAction("EditSelectAll", PageAction::SelectAll);
    bindAction("EditClear", PageAction::DeleteSelection);
}
