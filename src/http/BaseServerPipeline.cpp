// The request pipeline: one framed request, from its head to the bytes of
// its answer. Runs on the connection's I/O thread.
#include "http/BaseServer.h"

#include "http/Helpers.h"
#include "http/LaterResponse.h"
#include "http/Session.h"
#include "http/TextScan.h"
#include "http/UnsupportedFormatException.h"

#include "core/ZNTException.h"

#include <QHash>

namespace HTTP {

namespace {

// Header lines that carry secrets: never echoed by TRACE, never logged.
bool isSecretHeader(QByteArrayView line)
{
    for (const char* name : {"Authorization:", "Proxy-Authorization:", "Cookie:"}) {
        if (TextScan::startsWithIgnoringCase(line, name))
            return true;
    }
    return false;
}

// The head without its secret header lines.
QByteArray withoutSecrets(const QByteArray& head)
{
    // Splitting at LF leaves any CR at the end of its line, so joining again restores the kept
    // lines byte for byte, whether the client ended them in CRLF or a bare LF.
    QList<QByteArray> lines = head.split('\n');
    lines.removeIf([](const QByteArray& line) { return isSecretHeader(line); });
    return lines.join('\n');
}

// Whether the client keeps the connection: HTTP/1.1 unless it says
// "close", HTTP/1.0 only when it says "keep-alive".
bool wantsKeepAlive(const Request& request)
{
    // A version outside 1.0 to 1.1 is answered with 505 by checkProtocol(), or with an earlier
    // refusal, and its connection is not kept after that answer.
    if (request.ProtocolVersion < 1.0f || request.ProtocolVersion >= 1.2f)
        return false;
    bool close = false;
    bool keepAlive = false;
    const QByteArray connection = request.getHeader("Connection");
    for (const QByteArray& token : connection.isEmpty() ? QList<QByteArray>() : connection.split(',')) {
        const QByteArray t = token.trimmed();
        close = close || TextScan::equalsIgnoringCase(t, "close");
        keepAlive = keepAlive || TextScan::equalsIgnoringCase(t, "keep-alive");
    }
    // "close" is tested first, so it wins over a "keep-alive" in the same list: "keep-alive,
    // close" ends the connection even for HTTP/1.1. With neither token, 1.1 stays open and 1.0
    // closes.
    if (close)
        return false;
    return request.ProtocolVersion > 1.0f || keepAlive;
}

// The boundary parameter of a multipart content type, unquoted.
QByteArray boundaryOf(const QByteArray& contentType)
{
    for (const QByteArray& piece : contentType.split(';')) {
        const QByteArray p = piece.trimmed();
        if (!TextScan::startsWithIgnoringCase(p, "boundary="))
            continue;
        // "boundary=" has 9 characters. From boundary="abc" this leaves "abc" with its quotes, 5
        // characters, and the middle 3 are returned. The size test keeps a lone quote from
        // counting as both the opening and the closing one.
        QByteArray value = p.mid(9).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return QByteArray();
}

// The 404 answer for a path: the same bytes whenever it is asked for, so a
// thread keeps those of the last paths it answered, with their heads
// written once (PreparedHeads), instead of making the page every time.
std::shared_ptr<Response> missingAnswer(const QByteArray& path)
{
    constexpr qsizetype kKept = 64;
    // One table per thread, so it needs no lock. The stored responses are const and shared only
    // within that thread.
    thread_local QHash<QByteArray, std::shared_ptr<const Response>> kept;
    // The caller gets a copy because the later steps write into the response: p_complete() sets
    // its Path and the sending adds to it. Handing out the kept object would carry one request's
    // values into the next.
    if (const auto it = kept.constFind(path); it != kept.cend())
        return std::make_shared<Response>(**it);
    auto answer = Responses::getErrorResponse(404, path);
    if (BaseServer::holdsMarker(answer->MessageBody))
        return answer;                   // its markers are the sending's to fill
    answer->MarkerFreeBody = answer->MessageBody;
    answer->Heads = std::make_shared<const PreparedHeads>(*answer);
    // The table is emptied as a whole, not trimmed: the 65th distinct path drops the 64 kept ones
    // and is then stored alone. This bounds the memory a client can take up by asking for ever new
    // paths.
    if (kept.size() >= kKept)
        kept.clear();
    kept.insert(path, answer);
    return std::make_shared<Response>(*answer);
}

} // namespace

// Takes a framed request up to its credentials and, unless they go to the gate, on to its answer.
// The result is either finished bytes or an Answer whose held part is set, in which case the
// connection must come back through p_resume() or p_answerLater(). The body and head are moved out
// of the exchange; connectionSession stays in use, since the session step reads and updates it.
BaseServer::Answer BaseServer::p_serve(Exchange& exchange)
{
    std::shared_ptr<Request> request;
    try {
        // This parse stands before p_guarded() because there is no Request yet to build a normal
        // answer for. A malformed head gets the bare refusal bytes, and the connection closes.
        request = std::make_shared<Request>(exchange.rawHead, useSessions());
    } catch (const UnsupportedFormatException&) {
        return {p_refusal(400), false, nullptr, nullptr};
    }
    request->MessageBody = std::move(exchange.body);
    // The text is built only when a log handler is set, so decoding the request costs nothing
    // otherwise. Secret lines are taken out before the decoding.
    p_log(0, [&]() -> QString { return p_logText(Helpers::urlDecode(withoutSecrets(request->toString()))); });

    Held held;
    held.request = std::move(request);
    held.rawHead = std::move(exchange.rawHead);
    held.secure = exchange.secure;
    held.keepAlive = wantsKeepAlive(*held.request);
    // The step runs at once inside p_guarded(), so capturing locals by reference is sound.
    // Anything it throws, from multipart parsing to a hook, becomes a 400 or 500 answer.
    return p_guarded(held, [&]() -> Answer {
        const QByteArray contentType = held.request->getHeader("Content-Type");
        // The limit comes from mActiveLimits, the copy taken by listen(), so a later setLimits()
        // does not change it for a running server.
        if (TextScan::indexOfIgnoringCase(contentType, "multipart/form-data") >= 0)
            held.request->MultiPart = MultipartForm::fromData(held.request->MessageBody, boundaryOf(contentType),
                                                              mActiveLimits->maxBodyBytes);

        held.session = p_sessionFor(*held.request, exchange.connectionSession);

        // This check comes before tamperRequest(), so it judges the host the client really named.
        // The refusal goes through p_failure(), which skips the conditions, the type check and
        // tamperResponse().
        if (!p_hostAccepted(*held.request)) {
            log(QStringLiteral("Request refused: the host it names is not this computer's loopback"), 3);
            return p_failure(held.request.get(), Responses::getErrorResponse(421, QByteArray()), held.session,
                             held.secure, false);
        }
        if (!held.request->checkedPath()) {
            // NUL, "\\" or a dot-only segment: no handler ever sees such a path.
            log(QStringLiteral("Request path refused"), 3);
            return p_complete(held, Responses::getErrorResponse(400, QByteArray()), false);
        }
        std::shared_ptr<Request> tampered = held.request;
        // The hook works on a second pointer. When it returns false, a replacement it put there is
        // dropped, but changes made to the request object itself remain, since both pointers share
        // it.
        if (tamperRequest(tampered)) {
            // Returning true with a null pointer is an error of the hook. held.request still holds
            // the earlier request, so the 500 answer can be made for it.
            if (!tampered)
                throw ZNTCoreLib::ZNTException(-1, QStringLiteral("The request was taken away"));
            held.request = tampered;
        }
        // Read after the hook, so a replaced request is authenticated and answered by its own
        // path.
        const QByteArray path = held.request->Path ? held.request->Path->ServerPath : QByteArray();
        switch (p_credentials(*held.request, held.secure)) {
        case Credentials::Passed:
            break;
        case Credentials::InClear:
            return p_complete(held, Responses::getErrorResponse(403, path), false);
        case Credentials::Missing:
            return p_complete(held, p_challenge(*held.request), false);
        case Credentials::Refused:
            // A guess costs its connection: the next one starts over.
            held.keepAlive = false;
            return p_complete(held, p_challenge(*held.request), false);
        case Credentials::ToGate: {
            Answer answer;
            // Moving leaves the local held with null pointers, so nothing may use it after this
            // line. The Answer goes out without bytes, and the state lives on in the shared Held
            // until the gate has judged.
            answer.held = std::make_shared<Held>(std::move(held));
            return answer;
        }
        }
        return p_proceed(held);
    });
}

// Second half of a request that p_serve() gave back with held set. It needs its own p_guarded(),
// because the guard of p_serve() ended when that call returned.
BaseServer::Answer BaseServer::p_resume(Held& held, bool accepted)
{
    return p_guarded(held, [&]() -> Answer {
        if (!accepted) {
            log(QStringLiteral("Authentication failed"), 3);
            held.keepAlive = false;
            return p_complete(held, p_challenge(*held.request), false);
        }
        log(QStringLiteral("Authentication succeeded"), -1);
        return p_proceed(held);
    });
}

// Finishes a request whose handler answered later. A null response means the same as a null from
// handleRequest(): the built-in answer is made. The response counts as not cached, so it may still
// enter the session's page cache.
BaseServer::Answer BaseServer::p_answerLater(Held& held, std::shared_ptr<Response> response)
{
    return p_guarded(held, [&]() -> Answer {
        if (!response)
            response = p_builtInAnswer(*held.request, held.rawHead);
        return p_complete(held, std::move(response), false);
    });
}

// Runs one step of the road and turns every exception into an answer. A malformed request keeps
// its connection if the client wanted that, because its body was already framed in full; any other
// exception closes it. The step may have replaced held.request, and the failure answer is then
// made for the new one.
BaseServer::Answer BaseServer::p_guarded(Held& held, const std::function<Answer()>& step)
{
    try {
        return step();
    } catch (const UnsupportedFormatException&) {
        log(QStringLiteral("Request is malformed"), 3);
        return p_failure(held.request.get(), Responses::getErrorResponse(400, QByteArray()), held.session, held.secure,
                         held.keepAlive);
    } catch (...) {
        // Whatever went wrong, the client gets an answer, and the
        // connection, whose state is now unknown, is closed.
        log(QStringLiteral("Runtime exception!"), 3);
        auto response = Responses::getErrorResponse(500, QByteArray());
        response->Compressible = false;
        return p_failure(held.request.get(), response, held.session, held.secure, false);
    }
}

BaseServer::Answer BaseServer::p_proceed(Held& held)
{
    bool fromCache = false;
    std::shared_ptr<Response> response = p_chain(held.request, held.session, &fromCache);
    // Such a response only carries the promise of an answer. Its Later object goes to the
    // connection together with the moved request, which returns through p_answerLater(); held must
    // not be used here afterwards.
    if (response && response->Later) {
        Answer answer;
        answer.later = response->Later;
        answer.held = std::make_shared<Held>(std::move(held));
        return answer;
    }
    if (!response)
        response = p_builtInAnswer(*held.request, held.rawHead);
    return p_complete(held, std::move(response), fromCache);
}

// The common end for normal answers and for refusals of path or credentials. Conditions come
// before the type check: a 304 or 412 they produce lies outside 200 to 299, so checkType() leaves
// it alone. The response must not be null.
BaseServer::Answer BaseServer::p_complete(Held& held, std::shared_ptr<Response> response, bool fromCache)
{
    response->Path = held.request->Path;
    checkConditions(*held.request, response);
    checkType(*held.request, response);
    return sendResponse(held.request.get(), response, held.session, held.secure, held.keepAlive, !fromCache, true);
}

// Sends an error answer with caching and tampering both off, so a tamperResponse() hook that has
// just thrown is not called again. If sending throws too, the plain 500 bytes are the last resort.
BaseServer::Answer BaseServer::p_failure(const Request* request, std::shared_ptr<Response> response,
                                         const std::shared_ptr<Session>& session, bool secure, bool keepAlive)
{
    try {
        return sendResponse(request, std::move(response), session, secure, keepAlive, false, false);
    } catch (...) {
        return {p_refusal(500), false, nullptr, nullptr};
    }
}

// Runs only after the credentials have passed, so neither a cached page nor a redirect reaches a
// client that was refused. A null result means nobody answered.
std::shared_ptr<Response> BaseServer::p_chain(const std::shared_ptr<Request>& request,
                                              const std::shared_ptr<Session>& session, bool* fromCache)
{
    if (auto response = checkProtocol(*request))
        return response;
    if (auto response = checkCache(*request, session)) {
        *fromCache = true;
        return response;
    }
    if (auto response = checkRedirect(*request, session))
        return response;
    return handleRequest(request);
}

std::shared_ptr<Response> BaseServer::p_builtInAnswer(const Request& request, const QByteArray& rawHead)
{
    p_log(-1, [&]() -> QString { return QStringLiteral("Sending default response for ") + p_logText(request.methodName()); });
    const QByteArray path = request.Path ? request.Path->ServerPath : QByteArray();
    switch (request.method()) {
    case RequestMethod::GET:
    case RequestMethod::HEAD:
        return missingAnswer(path);
    case RequestMethod::TRACE: {
        // The head as it arrived, less the lines that carry secrets.
        auto response = Responses::getErrorResponse(200, QByteArray());
        // The page body of the 200 answer is replaced here, so its length and type must be set
        // anew to match the echoed head.
        response->MessageBody = withoutSecrets(rawHead);
        response->setHeader("Content-Length", QByteArray::number(response->MessageBody.size()));
        response->setMIMEType(ContentType("message/http"));
        return response;
    }
    case RequestMethod::OPTIONS: {
        auto response = Responses::getErrorResponse(200, QByteArray());
        response->MessageBody.clear();
        response->setHeader("Content-Length", "0");
        response->setHeader("Allow", "GET, HEAD, POST, TRACE, OPTIONS");
        return response;
    }
    default:
        break;
    }
    // A method that was not recognised but has a name gets 501, an empty name 400. A known method
    // without a case above, such as a POST that no handler answered, gets 405.
    if (request.method() == RequestMethod::InvalidMethod && !request.methodName().isEmpty()) {
        log(QStringLiteral("Request is not implemented"), 3);
        return Responses::getErrorResponse(501, request.methodName());
    }
    if (request.methodName().isEmpty()) {
        log(QStringLiteral("Request is malformed"), 3);
        return Responses::getErrorResponse(400, QByteArray());
    }
    log(QStringLiteral("Request is a not allowed"), 3);
    return Responses::getErrorResponse(405, request.methodName());
}

bool BaseServer::p_hostAccepted(const Request& request) const
{
    // listen() sets this flag, so changing the option while listening has no effect until the next
    // listen().
    if (!mHostsChecked.load())
        return true;
    const quint16 port = mListeningPort.load();
    // A name of the loopback, with no port or the one listened on.
    const auto loopback = [port](QByteArrayView value, bool portAllowed) {
        value = value.trimmed();
        const qsizetype colon = value.lastIndexOf(':');
        // The last colon starts a port only when no "]" follows it. "[::1]:8080" is cut at the
        // colon before 8080, while in "[::1]" the last colon is followed by "1]", so the value is
        // compared whole.
        if (portAllowed && colon >= 0 && !value.sliced(colon).contains(']')) {
            bool ok = false;
            // An empty or non-numeric port fails through ok, so "localhost:" is refused.
            if (value.sliced(colon + 1).toUInt(&ok) != port || !ok)
                return false;
            value.truncate(colon);
        }
        for (QByteArrayView name : {"localhost", "127.0.0.1", "[::1]", "::1"}) {
            if (TextScan::equalsIgnoringCase(value, name))
                return true;
        }
        return false;
    };
    // An absolute target names the host the request is for (RFC 9112, 3.2.2).
    if (request.Path && !request.Path->FQDN.isEmpty() && !loopback(request.Path->FQDN, false))
        return false;
    // A request without a Host header passes here.
    return !request.hasHeader("Host") || loopback(request.getHeader("Host"), true);
}

BaseServer::Credentials BaseServer::p_credentials(const Request& request, bool secure)
{
    p_log(-2, [&]() -> QString { return QStringLiteral("HTTP.BaseServer.CheckAuth(") + p_logText(request.sessionID()) + u')'; });
    if (!authenticationRequired())
        return Credentials::Passed;
    if (!secure) {
        // A password is never asked for where it would travel in clear.
        log(QStringLiteral("Authentication refused: credentials are taken over TLS only"), 3);
        return Credentials::InClear;
    }
    const bool given = request.hasHeader("Authorization");
    if (mPasswordGate && given)
        return Credentials::ToGate;
    // With a gate set, authenticate() is never asked: a request without credentials falls through
    // to Missing. Without a gate the hook is called even when the header is absent, so it can
    // accept such a request.
    if (!mPasswordGate && authenticate(request)) {
        log(QStringLiteral("Authentication succeeded"), -1);
        return Credentials::Passed;
    }
    log(QStringLiteral("Authentication failed"), 3);
    return given ? Credentials::Refused : Credentials::Missing;
}

std::shared_ptr<Response> BaseServer::p_challenge(const Request& request)
{
    auto response = Responses::getErrorResponse(401, request.Path ? request.Path->ServerPath : QByteArray());
    QByteArray realm = authenticationRealm().toUtf8();
    // Backslashes must be doubled before quotes are escaped. The realm a"b becomes a\"b; in the
    // other order the new backslash would itself be doubled and the quote would end the string
    // early.
    realm.replace('\\', "\\\\").replace('"', "\\\"");
    response->setHeader("WWW-Authenticate", "Basic realm=\"" + realm + '"');
    return response;
}

std::shared_ptr<Response> BaseServer::checkProtocol(const Request& request)
{
    p_log(-2, [&]() -> QString { return QStringLiteral("HTTP.BaseServer.CheckProtocol(") + p_logText(request.sessionID()) + u')'; });
    const double version = request.ProtocolVersion;
    if (version >= 1.0 && version < 1.2)
        return nullptr;
    log(QStringLiteral("Unsupported protocol version"), 3);
    // The version is written with one decimal, so 2 is reported as "2.0".
    return Responses::getErrorResponse(505, QByteArray::number(version, 'f', 1));
}

// Tests the request's conditions against the finished answer and may replace it through the
// reference with a 412 or 304. The old response object is dropped, not edited, so its body is not
// sent.
void BaseServer::checkConditions(const Request& request, std::shared_ptr<Response>& response)
{
    const bool ifMatch = request.hasHeader("If-Match");
    const bool ifNoneMatch = request.hasHeader("If-None-Match");
    if (!ifMatch && !ifNoneMatch && !request.hasHeader("If-Modified-Since")
        && !request.hasHeader("If-Unmodified-Since"))
        return;
    // The conditions speak of the selected representation: only an answer
    // that carries one is tested.
    if (response->StatusCode < 200 || response->StatusCode > 299)
        return;
    const QByteArray tag = response->getHeader("ETag");
    const QDateTime modified = dateString(QByteArrayView(response->getHeader("Last-Modified")));
    auto failed = [&response] {
        auto answer = Responses::getErrorResponse(412, QByteArray());
        answer->MessageBody.clear();
        answer->setHeader("Content-Length", "0");
        response = answer;
    };

    // In the order of RFC 9110, 13.2.2: If-Match, else If-Unmodified-Since;
    // then If-None-Match, else If-Modified-Since.
    if (ifMatch) {
        const QByteArray list = request.getHeader("If-Match").trimmed();
        // "*" matches any successful answer, even one without an ETag. A list of tags can't match
        // when the answer has no tag, so it fails with 412.
        if (list != "*" && !(!tag.isEmpty() && Helpers::entityTagListHas(list, tag, true)))
            return failed();
    } else if (modified.isValid()) {
        const QDateTime unmodifiedSince = dateString(QByteArrayView(request.getHeader("If-Unmodified-Since")));
        // Whole seconds are compared, the precision of HTTP dates. Modified at 12:00:01 against a
        // limit of 12:00:00 gives 412; equal times pass.
        if (unmodifiedSince.isValid() && modified.toSecsSinceEpoch() > unmodifiedSince.toSecsSinceEpoch())
            return failed();
    }

    const bool read = request.method() == RequestMethod::GET || request.method() == RequestMethod::HEAD;
    bool notModified = false;
    if (ifNoneMatch) {
        const QByteArray list = request.getHeader("If-None-Match").trimmed();
        // No match means the client's copy is out of date, so the full answer goes out. Returning
        // here also keeps If-Modified-Since from being looked at, as If-None-Match overrides it.
        if (list != "*" && (tag.isEmpty() || !Helpers::entityTagListHas(list, tag, false)))
            return;
        // A match makes a GET or HEAD a 304, but any other method a 412.
        if (!read)
            return failed();
        notModified = true;
    } else if (read && modified.isValid() && (response->StatusCode == 200 || response->StatusCode == 206)) {
        const QDateTime modifiedSince = dateString(QByteArrayView(request.getHeader("If-Modified-Since")));
        // A date from the future proves nothing (RFC 9110, 13.1.3).
        notModified = modifiedSince.isValid() && modifiedSince <= QDateTime::currentDateTimeUtc()
            && modified.toSecsSinceEpoch() <= modifiedSince.toSecsSinceEpoch();
    }
    if (!notModified)
        return;
    auto answer = Responses::getErrorResponse(304, QByteArray());
    // Only headers the full answer had are copied, so the client can refresh its stored copy
    // without being sent empty values.
    for (const char* name : {"Last-Modified", "Expires", "Cache-Control", "ETag"}) {
        if (response->hasHeader(name))
            answer->setHeader(name, response->getHeader(name));
    }
    answer->setMIMEType(response->mimeType());
    response = answer;
}

// Replaces a successful answer with 406 when its type is not among those the client accepts.
// HTTP/1.0 requests are exempt, and so are error answers, which reach the client whatever it
// accepts.
void BaseServer::checkType(const Request& request, std::shared_ptr<Response>& response)
{
    p_log(-2, [&]() -> QString { return QStringLiteral("HTTP.BaseServer.CheckType(") + p_logText(request.sessionID()) + u')'; });
    if (!enforceContentType() || request.ProtocolVersion <= 1.0f || response->StatusCode < 200
        || response->StatusCode > 299)
        return;
    if (ContentType::isAcceptable(request.headers().AcceptableTypes, response->mimeType()))
        return;
    response = Responses::getErrorResponse(406, QByteArray());
    log(QStringLiteral("Response is not Acceptable"), 3);
}

} // namespace HTTP
