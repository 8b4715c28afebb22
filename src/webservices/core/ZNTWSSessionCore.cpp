/*
 * Turns a command's address and pairs into an HTTP request, sends it through the session's request
 * slot and reads the answer as JSON. The command methods choose between query and form, pp_send
 * adds the time-out and the token, p_fetch does the exchange and pp_answerAsJson reads the body;
 * the outcome is left in libraryError. OperationScope and the cancel flag let another thread stop
 * a running operation. The static p_downloadInto methods use none of that state: they write
 * content to a file that appears under its final name only when complete.
 */
#include "webservices/core/ZNTWSSessionCore.h"

#include "core/FileSaver.h"
#include "core/FileUtilities.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <thread>
#include <unistd.h>

// The parse failures of the commands (QT_LOGGING_RULES="folvane.webservices.session.debug=true").
Q_LOGGING_CATEGORY(lcSessionCore, "folvane.webservices.session", QtInfoMsg)

namespace ZNTWebServicesCoreLib {

namespace {

using ZNTWebServiceUtilities::methodTypes;

// "host/path" is an https address; one with a scheme stays as written.
QUrl commandUrl(const QString& address)
{
    if (address.contains(QLatin1String("://")))
        return ZNTWebServiceUtilities::toUrl(address);
    return ZNTWebServiceUtilities::toUrl(QStringLiteral("https://") + address);
}

// The pairs go into the address whatever the method: the request starts as a GET and then has its
// method replaced, so a POST made here has its pairs in the query and no body.
HTTP::FetchRequest queryRequest(HTTP::FetchMethod method, const QString& url, const QList<Pair>& pairs)
{
    HTTP::FetchRequest request = HTTP::FetchRequest::get(commandUrl(ZNTWebServiceUtilities::prepareGetCommand(url, pairs)));
    request.method = method;
    if (method == HTTP::FetchMethod::Post) // an empty form
        request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")});
    return request;
}

// A form, as a dictionary makes it: a repeated name once, with its last value.
HTTP::FetchRequest formRequest(const QString& url, const QList<Pair>& pairs)
{
    // Setting a name again replaces its value: the pairs a=1, b=2, a=3 become two fields, with a
    // holding 3.
    Dictionary fields = Dictionary::create();
    for (const Pair& pair : pairs)
        fields.setValue(pair.left.toString(), pair.right);
    QList<QPair<QString, QString>> form;
    for (const Dictionary::Entry& field : fields)
        form.append({field.first.toString(), field.second.toString()});
    return HTTP::FetchRequest::postForm(commandUrl(url), form);
}

// True for 0x00 to 0x1F and for 0x7F, which includes carriage return and line feed, the characters
// that end a header line.
bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// exists() follows a link and is false when the link's target is gone; the separate link test
// makes such a name count as taken too.
bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Drops what a download wrote. Giving back the pages of a large file takes
// the system tens of milliseconds: a copy of the handle is closed on a
// thread of its own, so that a cancel returns at once (the temporary file
// has no name, or loses it now: nothing of it shows meanwhile).
void discardWritten(FileSaver& file)
{
    // The duplicate has to be made before cancel() gives up the original handle. Without an open
    // handle, or when dup fails, this is -1 and no thread is started.
    const int written = file.device().handle() >= 0 ? ::dup(file.device().handle()) : -1;
    file.cancel();
    if (written >= 0)
        std::thread([written] { ::close(written); }).detach();
}

} // namespace

ZNTWSSessionCore::ZNTWSSessionCore(const QString& clientID, const QString& clientSecret)
    : mOAuthSession(std::make_shared<ZNTOAuth2>(clientID, clientSecret))
{
    // A virtual call from a constructor runs this class's version, so a subclass's p_initSocket is
    // not reached from here.
    p_initSocket();
}

ZNTWSSessionCore::ZNTWSSessionCore(const std::shared_ptr<const ZNTOAuth2>& record)
{
    // An absent or invalid record leaves mOAuthSession empty; code that uses the pointer has to
    // test it first, as isValid() and isAuthenticated() do.
    if (record && record->isValid())
        mOAuthSession = std::dynamic_pointer_cast<ZNTOAuth2>(record->clone());
    p_initSocket();
}

ZNTWSSessionCore::~ZNTWSSessionCore() = default;

bool ZNTWSSessionCore::isValid() const
{
    return mOAuthSession && mOAuthSession->isValid();
}

std::shared_ptr<ZNTOAuth2> ZNTWSSessionCore::authorizationSession() const
{
    if (mOAuthSession)
        return std::make_shared<ZNTOAuth2>(*mOAuthSession);
    ZNTOAuth2 none{QString(), QString()};
    none.setData(Dictionary());
    return std::make_shared<ZNTOAuth2>(none);
}

bool ZNTWSSessionCore::isAuthenticated() const
{
    return mOAuthSession && mOAuthSession->isAuthenticated();
}

ZNTWSAccountRef ZNTWSSessionCore::account()
{
    if (!mAccount)
        p_loadAccount();
    return mAccount;
}

void ZNTWSSessionCore::refreshAccount()
{
    // Dropped before loading, so that a failed load leaves no account rather than the earlier one.
    mAccount.reset();
    p_loadAccount();
}

bool ZNTWSSessionCore::acquireToken(const QString&)
{
    return false;
}

FolderItem ZNTWSSessionCore::download(const ZNTWSFolderitemRef&, const FolderItem&, bool)
{
    return FolderItem();
}

ZNTWSFolderitemRef ZNTWSSessionCore::upload(const FolderItem&, bool, const ZNTWSFolderitemRef&)
{
    return nullptr;
}

ZNTWSFolderitemRef ZNTWSSessionCore::getFolderitem(const ZNTWSFolderitemRef&, bool)
{
    return nullptr;
}

ZNTWSFolderitemRef ZNTWSSessionCore::getFolderitem(const QString&, bool)
{
    return nullptr;
}

QList<ZNTWSFolderitemRef> ZNTWSSessionCore::allFiles(bool, bool)
{
    return QList<ZNTWSFolderitemRef>();
}

bool ZNTWSSessionCore::deleteFolderItem(const ZNTWSFolderitemRef&)
{
    return false;
}

void ZNTWSSessionCore::cancel()
{
    // The flag is set before the slot is cancelled: once the running request ends, the operation
    // may go straight on to its next one, and p_fetch must already find the flag there.
    mCancelRequested.store(true);
    mSlot.cancel();
}

ZNTWSSessionCore::OperationScope::OperationScope(ZNTWSSessionCore& session)
    : mSession(session), mLock(session.mOperationMutex)
{
    // Only the step from depth 0 clears the flag. A nested operation finds a depth of 1 or more
    // and leaves it, so a cancel that reached the outer operation still stops the inner one. mLock
    // is already held here, which guards the counter.
    if (mSession.mOperationDepth++ == 0)
        mSession.mCancelRequested.store(false);
}

ZNTWSSessionCore::OperationScope::~OperationScope()
{
    // Members are destroyed after this body, so the count drops while mLock is still held.
    --mSession.mOperationDepth;
}

HTTP::FetchResult ZNTWSSessionCore::p_fetch(HTTP::FetchRequest request)
{
    // Builds the cancelled result by hand, so that an operation of several requests stops at its
    // next one without touching the slot.
    if (mCancelRequested.load()) {
        HTTP::FetchResult cancelled;
        cancelled.status = HTTP::Fetcher::kStatusCancelled;
        cancelled.url = request.url;
        cancelled.errorText = QStringLiteral("Cancelled.");
        return cancelled;
    }
    // The slot's cancel ends a request under way at once; this ends one
    // that started just after the cancel came.
    const std::function<bool()> callerStop = request.stopCheck;
    // The caller's check was copied beforehand because this assignment overwrites it; the request
    // now ends when either condition holds. An empty caller's check is skipped, since calling an
    // empty std::function throws.
    request.stopCheck = [this, callerStop] { return mCancelRequested.load() || (callerStop && callerStop()); };
    return mSlot.fetch(request);
}

bool ZNTWSSessionCore::p_handleAuthenticationRequest(const QString&, const HTTP::RawHeaders&, QString&, QString&)
{
    return false;
}

void ZNTWSSessionCore::p_handleHeadersReceived(const HTTP::RawHeaders&, qint64)
{
}

void ZNTWSSessionCore::p_handlePageReceived(const QString&, qint64, const HTTP::RawHeaders&, const QByteArray&)
{
}

JsonItem ZNTWSSessionCore::p_sendCommand(const QString& url, methodTypes method, qint64 timeout, const QList<Pair>& pairs)
{
    static const char* const kOperation = "ZNTWSSessionCore.p_sendCommand";
    switch (method) {
    case methodTypes::GET:
        return pp_send(kOperation, queryRequest(HTTP::FetchMethod::Get, url, pairs), timeout, false);
    case methodTypes::POST:
        return pp_send(kOperation, formRequest(url, pairs), timeout, false);
    default:
        // PUT and DELETE end here: nothing is sent and libraryError keeps its earlier value.
        return JsonItem::object();
    }
}

JsonItem ZNTWSSessionCore::p_sendAuthorizedCommand(const QString& url, methodTypes method, qint64 timeout,
                                                   const QList<Pair>& pairs)
{
    static const char* const kOperation = "ZNTWSSessionCore.p_sendAuthorizedCommand";
    // Has to come before pp_send, which uses mOAuthSession for the token without testing the
    // pointer.
    if (!isAuthenticated())
        return JsonItem();
    switch (method) {
    case methodTypes::GET:
        return pp_send(kOperation, queryRequest(HTTP::FetchMethod::Get, url, pairs), timeout, true);
    case methodTypes::POST:
        return pp_send(kOperation, formRequest(url, pairs), timeout, true);
    case methodTypes::PUT:
        return pp_send(kOperation, queryRequest(HTTP::FetchMethod::Put, url, pairs), timeout, true);
    case methodTypes::DELETE:
        return pp_send(kOperation, queryRequest(HTTP::FetchMethod::Delete, url, pairs), timeout, true);
    }
    return JsonItem::object();
}

JsonItem ZNTWSSessionCore::p_sendAuthorizedRequest(const QString& url, const QString& method, qint64 timeout,
                                                   const QList<Pair>& pairs)
{
    static const char* const kOperation = "ZNTWSSessionCore.p_sendAuthorizedRequest";
    static const QList<QPair<QString, HTTP::FetchMethod>> kMethods = {
        {QStringLiteral("GET"), HTTP::FetchMethod::Get},
        {QStringLiteral("POST"), HTTP::FetchMethod::Post},
        {QStringLiteral("PUT"), HTTP::FetchMethod::Put},
        {QStringLiteral("DELETE"), HTTP::FetchMethod::Delete},
    };
    if (!isAuthenticated())
        return JsonItem();
    // Letter case is ignored, so "put" matches PUT. "POST" also goes through queryRequest, unlike
    // the POST of p_sendAuthorizedCommand, which sends a form. An unlisted name such as "PATCH"
    // falls out of the loop to the empty object.
    for (const auto& known : kMethods) {
        if (known.first.compare(method, Qt::CaseInsensitive) == 0)
            return pp_send(kOperation, queryRequest(known.second, url, pairs), timeout, true);
    }
    return JsonItem::object();
}

void ZNTWSSessionCore::p_initSocket()
{
}

void ZNTWSSessionCore::p_loadAccount()
{
}

JsonItem ZNTWSSessionCore::pp_send(const char* operation, HTTP::FetchRequest request, qint64 timeout, bool authorised)
{
    // Refused before libraryError is cleared and before the handlers, so a bad time-out leaves
    // only the error code behind.
    if (timeout <= 0) {
        libraryError = kStatusBadArgument;
        return JsonItem();
    }
    request.timeoutMs = WSRequestSlot::timeoutMilliseconds(timeout);
    if (authorised) {
        // The token came from the provider: a line break in it would add headers of its own.
        const QString token = mOAuthSession->currentToken();
        if (hasControlCharacter(token)) {
            libraryError = kStatusBadArgument;
            return JsonItem();
        }
        request.headers.append({QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8()});
    }
    // Cleared for each command that gets this far, so an earlier command's status cannot be taken
    // for this one's.
    libraryError = 0;
    const HTTP::FetchResult result = p_fetch(request);
    // A negative status means that no answer came; the two handlers are not called and there is no
    // body to read.
    if (result.status < 0) {
        libraryError = result.status;
        return JsonItem();
    }
    // Only 200 leaves 0. A 201 is recorded as 201 and a 404 as 404, and in both cases the body is
    // still read and returned, so a service's JSON error text reaches the caller.
    if (result.status != 200)
        libraryError = result.status;
    // The handlers run before the body is parsed, so they also see answers that turn out not to be
    // JSON. The address passed on is the one requested, not the result's.
    p_handleHeadersReceived(result.headers, result.status);
    p_handlePageReceived(request.url.toString(QUrl::FullyEncoded), result.status, result.headers, result.body);
    return pp_answerAsJson(operation, result.body);
}

JsonItem ZNTWSSessionCore::pp_answerAsJson(const char* operation, const QByteArray& body)
{
    // Tested before parsing, because an empty text is not valid JSON and would otherwise be
    // reported as a failure.
    if (body.trimmed().isEmpty())
        return JsonItem::object();
    JsonItem::ParseError failure;
    JsonItem item = JsonItem::parse(body, &failure);
    if (item.isObject() || item.isArray())
        return item;
    // A body such as 42 parses without an error but is neither object nor array, so it gets a
    // message of its own for the log line.
    if (!failure.isError())
        failure.message = QStringLiteral("The answer is a single JSON value, not an object or an array.");
    qCDebug(lcSessionCore).noquote() << QStringLiteral("%1 raised a JSON Exception %2\n%3")
                                            .arg(QLatin1String(operation))
                                            .arg(failure.code)
                                            .arg(failure.message);
    // libraryError is not changed here: an unreadable body with status 200 gives an empty item and
    // error 0, so a caller has to look at the item as well as the status.
    return JsonItem();
}

FolderItem ZNTWSSessionCore::p_downloadInto(const FolderItem& destination, const QString& remoteName, ExistingTarget existing,
                                            const std::function<bool(QFileDevice& file)>& writeContent,
                                            FileSaver::Durability durability)
{
    FolderItem target;
    if (destination.isFolder()) {
        const QString name = ZNTWebServiceUtilities::localFileName(remoteName);
        if (name.isEmpty())
            return FolderItem();
        target = destination.child(name);
    } else if (!destination.isNull() && destination.parent().isFolder()) {
        target = destination;
    }
    // The target must lie directly in the intended folder; a child that resolves to any other
    // place is refused. This also catches a destination that matched neither branch above.
    if (target.isNull() || target.parent() != (destination.isFolder() ? destination : destination.parent()))
        return FolderItem();
    // Done before the checks below, so that they test the name that will really be written.
    if (existing == ExistingTarget::FreeName)
        target = ZNTCoreLib::zntFileAutoRename(target);
    const QFileInfo present(target.path());
    // The link test stands on its own because exists() looks through a link. Links and folders are
    // refused even with Replace, which covers plain files only.
    if (present.isSymLink() || present.isDir() || (present.exists() && existing != ExistingTarget::Replace))
        return FolderItem();
    FileSaver file(target, durability);
    if (!file.open())
        return FolderItem();
    // The device's error is checked even when writeContent reports success, so a write failure it
    // overlooked still discards the file.
    if (!writeContent || !writeContent(file.device()) || file.device().error() != QFileDevice::NoError) {
        discardWritten(file);
        return FolderItem();
    }
    // The name may have been taken while the content came.
    if ((existing != ExistingTarget::Replace && isTaken(target.path())) || QFileInfo(target.path()).isSymLink()) {
        // Replace accepts a file that appeared meanwhile, but a link is refused in every mode.
        // With FreeName no second free name is looked for.
        discardWritten(file);
        return FolderItem();
    }
    return file.commit() ? target : FolderItem();
}

FolderItem ZNTWSSessionCore::p_downloadInto(const FolderItem& destination, const QString& remoteName, bool overwrite,
                                            const std::function<std::optional<QByteArray>()>& fetchContent)
{
    return p_downloadInto(destination, remoteName, overwrite ? ExistingTarget::Replace : ExistingTarget::Keep,
                          [&fetchContent](QFileDevice& file) {
                              // Runs only after the target has been accepted and the file opened,
                              // so a refused destination costs no fetch.
                              const std::optional<QByteArray> content = fetchContent ? fetchContent() : std::nullopt;
                              // A short write counts as failure. Content that is present but empty
                              // passes, as 0 == 0, and gives an empty file, whereas no content at
                              // all fails.
                              return content && file.write(*content) == content->size();
                          });
}

} // namespace ZNTWebServicesCoreLib
