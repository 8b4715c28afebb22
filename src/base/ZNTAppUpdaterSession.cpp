/*
 * Fetches an update feed and builds an item from it in two steps that share mLastRequestContent.
 * getUpdateInfo puts the full address together, p_executeRestfulRequest stores the body of a
 * successful answer, and p_parseRequestContent checks and reads that body, so the second step must
 * follow the first. Failures are recorded through p_fail as a number and a text, and the caller
 * gets a null pointer. The same address rule applies to the first request and to the redirects.
 */
#include "base/ZNTAppUpdaterSession.h"

#include "base/ServiceSettings.h"
#include "base/ZNTBundledApp.h"
#include "core/ZNTXmlPlistParser.h"
#include "http/Fetcher.h"
#include "http/SecureAddress.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

namespace ZNTAppUpdaterLib {

namespace {

constexpr int kMaxQuietDepth = 64; // a feed is a few levels deep

} // namespace

ZNTAppUpdaterSession::ZNTAppUpdaterSession(const QString& address)
{
    const qsizetype separator = address.indexOf(QLatin1String("://"));
    if (separator >= 0) {
        mSecure = address.left(separator).compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        mmInfoURL = address.mid(separator + 3);
    } else {
        mSecure = true; // the feed is only ever fetched over HTTPS
        mmInfoURL = address;
    }
}

QString ZNTAppUpdaterSession::configuredFeedAddress()
{
    const Dictionary values = ZNTApplicationLib::ServiceSettings(QStringLiteral("updatefeed.plist")).values();
    const QString host = values.value(QStringLiteral("host")).toString().trimmed();
    if (host.isEmpty())
        return QString();
    QString path = values.value(QStringLiteral("path")).toString().trimmed();
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return QStringLiteral("https://") + host + path;
}

bool ZNTAppUpdaterSession::isValid() const
{
    return !mmInfoURL.isEmpty();
}

bool ZNTAppUpdaterSession::isAuthenticated() const
{
    return !mmInfoURL.isEmpty();
}

QStringList ZNTAppUpdaterSession::availableDataFormats() const
{
    return {QStringLiteral("xml")};
}

void ZNTAppUpdaterSession::p_fail(qint64 status, const QString& why)
{
    libraryError = status;
    mLastErrorText = why;
}

bool ZNTAppUpdaterSession::p_isAllowed(const QUrl& url) const
{
    return HTTP::isSecureAddress(url, mAllowLoopbackHttp);
}

std::shared_ptr<ZNTAppUpdateItem> ZNTAppUpdaterSession::getUpdateInfo()
{
    // Cleared first, so the text of an earlier failure is not read as that of this call.
    mLastErrorText.clear();
    if (!isAuthenticated())
        return nullptr;
    // Strict mode makes a malformed address an invalid URL, where Qt's tolerant mode would try to
    // repair it.
    const QUrl url(QLatin1String(mSecure ? "https://" : "http://") + mmInfoURL, QUrl::StrictMode);
    if (!p_executeRestfulRequest(url))
        return nullptr;
    return p_parseRequestContent();
}

bool ZNTAppUpdaterSession::p_executeRestfulRequest(const QUrl& url)
{
    // The old body goes before anything can fail, so a refused or failed request leaves no earlier
    // feed to parse. The 200 set next stands unless p_fail replaces it.
    mLastRequestContent.clear();
    libraryError = 200;
    if (!p_isAllowed(url)) {
        p_fail(kStatusRefusedAddress, QStringLiteral("%1 is not an HTTPS address.").arg(HTTP::fetchHostText(url)));
        return false;
    }
    HTTP::FetchRequest request = HTTP::FetchRequest::get(url);
    request.timeoutMs = mTimeoutMs;
    request.maxBytes = kMaxFeedSize;
    // Asked for the addresses the fetcher is redirected to. It uses this session, which must
    // therefore stay alive while the fetch runs.
    request.allowUrl = [this](const QUrl& next) { return p_isAllowed(next); };
    request.stopCheck = mStopCheck;
    const QString agent = ZNTApplicationLib::ZNTBundledApp::shared().bundleName() + QLatin1Char('/')
                          + QCoreApplication::applicationVersion();
    request.headers.append({QByteArrayLiteral("User-Agent"), agent.toUtf8()});
    const HTTP::FetchResult result = HTTP::Fetcher::shared().fetch(request);
    // Only 200 counts as success, so a 204 or a 404 ends here just like the fetcher's own negative
    // codes. The fetcher's text is preferred when it gives one.
    if (result.status != 200) {
        // An answer of another status says so, with the host that gave it.
        p_fail(result.status, !result.errorText.isEmpty() ? result.errorText
                                                          : QStringLiteral("%1 answered %2.")
                                                                .arg(HTTP::fetchHostText(result.url.isEmpty() ? url : result.url))
                                                                .arg(result.status));
        return false;
    }
    mLastRequestContent = result.body;
    return true;
}

std::shared_ptr<ZNTAppUpdateItem> ZNTAppUpdaterSession::p_parseRequestContent()
{
    if (mLastRequestContent.isEmpty()) {
        p_fail(statusNumber(Status::MalformedFeed), QStringLiteral("The update feed is empty."));
        return nullptr;
    }
    if (mDataFormat.compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0)
        return nullptr;
    // The reader reports faults to the user; a feed is checked first, so a
    // bad one stays a status of this session.
    if (!p_isQuietlyReadable(mLastRequestContent)) {
        p_fail(statusNumber(Status::MalformedFeed), QStringLiteral("The update feed is not a well-formed property list."));
        return nullptr;
    }
    // The bytes are parsed a second time: the check before this only answers yes or no and keeps
    // no data.
    const ZNTCoreLib::ZNTXmlPlistParser reader = ZNTCoreLib::ZNTXmlPlistParser::fromBytes(mLastRequestContent);
    const Dictionary root = Dictionary::fromVariant(reader.data());
    // A property list whose root is an array passes the check above and is refused here.
    if (root.isNull()) {
        p_fail(statusNumber(Status::MalformedFeed), QStringLiteral("The update feed holds no dictionary."));
        return nullptr;
    }
    return std::make_shared<ZNTAppUpdateItem>(root);
}

// Walks the XML with a stack of open elements. In a dict holding the key "major" and the integer
// 2, the dict is pushed, the key sets awaitingValue, the integer's start tag clears it and is
// pushed, and the two end tags empty the stack. A value without a key, a key without a value or
// loose text in a dict gives false.
bool ZNTAppUpdaterSession::p_isQuietlyReadable(const QByteArray& bytes)
{
    QXmlStreamReader x(bytes);
    x.setNamespaceProcessing(false);
    x.setEntityExpansionLimit(4096);
    struct Frame {
        bool dict = false;
        bool awaitingValue = false; // a key was read: its value comes next
    };
    QList<Frame> open;
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::DTD:
            // A document type that declares no entities passes.
            if (!x.entityDeclarations().isEmpty())
                return false; // a feed needs no entities of its own
            break;
        case QXmlStreamReader::EntityReference:
            return false;
        case QXmlStreamReader::StartElement:
            // Tested before the element is added: 64 open elements are accepted, and a start tag
            // inside the 64th is refused.
            if (open.size() >= kMaxQuietDepth)
                return false;
            if (!open.isEmpty() && open.last().dict) {
                if (!open.last().awaitingValue) {
                    // Within a dictionary a key comes first, with a text.
                    if (x.name() != QLatin1String("key"))
                        return false;
                    // This also reads the key's end tag, so a key gets no frame and its end never
                    // reaches the EndElement case. An element nested in the key raises an error,
                    // which is tested next.
                    const QString key = x.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                    if (x.hasError() || key.isEmpty())
                        return false;
                    open.last().awaitingValue = true;
                    break;
                }
                open.last().awaitingValue = false;
            }
            // Plain values get a frame too. The key rule looks only at the innermost frame, so it
            // holds for direct children of a dict and not for what lies deeper.
            open.append(Frame{x.name() == QLatin1String("dict"), false});
            break;
        case QXmlStreamReader::EndElement:
            if (open.isEmpty() || (open.last().dict && open.last().awaitingValue))
                return false; // a key without its value
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!x.isWhitespace() && !open.isEmpty() && open.last().dict)
                return false;
            break;
        default:
            break;
        }
    }
    // atEnd() is also true after a read error, for example in a document that is cut short, so
    // leaving the loop does not prove success.
    return !x.hasError();
}

} // namespace ZNTAppUpdaterLib
