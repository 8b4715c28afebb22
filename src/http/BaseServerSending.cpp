// Completing a response and writing it out: the owner's last word
// (tamperResponse), the server-wide headers, the body markers, the session
// cookie, the content coding and an exact Content-Length.
#include "http/BaseServer.h"

#include "http/Session.h"
#include "http/TextScan.h"

#include "core/ZNTException.h"

namespace HTTP {

namespace {

// Markers are meant for the server's own pages: the bytes of a file or of
// any other type go out untouched.
bool isHtml(const Response& response)
{
    const ContentType type = response.mimeType();
    return TextScan::equalsIgnoringCase(type.SuperType, "text") && TextScan::equalsIgnoringCase(type.SubType, "html");
}

} // namespace

bool BaseServer::holdsMarker(const QByteArray& body)
{
    for (QByteArrayView marker : {QByteArrayView("%SECURITY%"), QByteArrayView("%COMPRESSION%")}) {
        if (TextScan::indexOfIgnoringCase(body, marker) >= 0)
            return true;
    }
    return false;
}

namespace {

// The first marker replaced, letter case ignored. Markers begin with "%":
// only those places are looked at, so a page without one costs one scan.
QByteArray replaceMarker(const QByteArray& body, QByteArrayView marker, QByteArrayView replacement)
{
    for (qsizetype at = body.indexOf('%'); at >= 0 && at + marker.size() <= body.size(); at = body.indexOf('%', at + 1)) {
        if (TextScan::equalsIgnoringCase(QByteArrayView(body).sliced(at, marker.size()), marker)) {
            QByteArray out = body.left(at);
            out += replacement;
            out += QByteArrayView(body).sliced(at + marker.size());
            return out;
        }
    }
    return body;
}

bool carriesNoBody(qint64 status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

} // namespace

BaseServer::Answer BaseServer::sendResponse(const Request* request, std::shared_ptr<Response> response,
                                    const std::shared_ptr<Session>& session, bool secure, bool keepAlive,
                                    bool cacheable, bool tamper)
{
    Session* const activeSession = useSessions() ? session.get() : nullptr;
    const QByteArray id = activeSession ? activeSession->sessionID() : Request::kNoSessionID;
    p_log(-2, [&]() -> QString { return QStringLiteral("HTTP.BaseServer.SendResponse(") + p_logText(id) + u')'; });

    if (tamper) {
        std::shared_ptr<Response> tampered = response;
        if (tamperResponse(tampered)) {
            p_log(-1, []() -> QString { return QStringLiteral("Outbound tamper."); });
            if (!tampered)
                throw ZNTCoreLib::ZNTException(-1, QStringLiteral("The response was taken away"));
            response = tampered;
        }
    }

    // An unchanged copy of an answer handed out again goes out with the
    // head written for the first one: the steps below would write the same.
    // Not with a session (its cookie), nor for HEAD (no body) or a log.
    const PreparedHeads* const heads = response->Heads && !activeSession && !mLogHandler && request
            && request->method() == RequestMethod::GET && response->Heads->describes(*response)
        ? response->Heads.get()
        : nullptr;
    if (heads) {
        if (QByteArray head = heads->head(keepAlive); !head.isEmpty()) {
            Answer answer;
            answer.bytes = std::move(head);
            p_answerBody(answer, *response);
            answer.keepAlive = keepAlive;
            return answer;
        }
    }

    // The page goes to the cache as the owner made it, before anything of
    // this one exchange (cookie, connection) is put on it.
    // A streamed file is no page to hold in memory.
    if (cacheable && activeSession && request && request->method() == RequestMethod::GET
        && response->StatusCode == 200 && !response->StreamedBody)
        p_cachePage(*response, activeSession);

    prepareResponse(*response, secure, keepAlive);
    prepareSession(*response, activeSession, secure);
    p_log(-3, []() -> QString { return QStringLiteral("Sending response"); });
    p_finishBody(*response, request);

    Answer answer;
    // The body apart: it goes out beside the head, never copied after it.
    answer.bytes = response->headString();
    if (heads)
        heads->keep(keepAlive, answer.bytes);
    p_answerBody(answer, *response);
    answer.keepAlive = keepAlive;
    answer.stream = response->StreamedBody;
    p_log(1, [&]() -> QString { return p_logText(replyString(response->StatusCode) + CRLF() + response->headers().source(true)); });
    return answer;
}

void BaseServer::p_answerBody(Answer& answer, const Response& response)
{
    answer.body = response.MessageBody;
    // Only the very bytes the file holds (not a body changed since) go from it.
    if (response.BodyFile && !answer.body.isEmpty() && answer.body.constData() == response.BodyFileBytes.constData()
        && answer.body.size() == response.BodyFileBytes.size() && answer.body.size() == response.BodyFile->size())
        answer.bodyFile = response.BodyFile;
}

void BaseServer::prepareResponse(Response& response, bool secure, bool keepAlive)
{
    p_log(-2, [&]() -> QString {
        return QStringLiteral("HTTP.BaseServer.PrepareResponse(") + p_logText(useSessions() ? response.sessionID() : Request::kNoSessionID)
            + u')';
    });
    if (response.StatusCode == 405)
        response.setHeader("Allow", "GET, HEAD, POST, TRACE");

    // A body checked before and unchanged since (its bytes are the checked
    // ones, not a copy) holds no marker.
    const bool checked = !response.MarkerFreeBody.isEmpty()
        && response.MessageBody.constData() == response.MarkerFreeBody.constData()
        && response.MessageBody.size() == response.MarkerFreeBody.size();
    const bool html = !checked && isHtml(response);
    if (html)
        response.MessageBody = replaceMarker(response.MessageBody, "%SECURITY%", secure ? "&#x1f512;" : "");
    response.setHeader("Connection", keepAlive ? QByteArrayLiteral("keep-alive") : QByteArrayLiteral("close"));
    response.setHeader("Accept-Ranges", "bytes");
    response.setHeader("Server", Responses::signature());

    // Nothing is ever compressed, so no coding is announced: "identity" is
    // no content coding (RFC 9110, 8.4.1) and must not be sent as one.
    if (TextScan::equalsIgnoringCase(response.getHeader("Content-Encoding").trimmed(), "identity"))
        response.removeHeader("Content-Encoding");
    if (html && (response.Compressible || !useCompression()))
        response.MessageBody = replaceMarker(response.MessageBody, "%COMPRESSION%", "No compression.");
}

void BaseServer::prepareSession(Response& response, Session* session, bool secure)
{
    const QByteArray id = session ? session->sessionID() : Request::kNoSessionID;
    p_log(-2, [&]() -> QString { return QStringLiteral("HTTP.BaseServer.PrepareSession(") + p_logText(id) + u')'; });
    if (!session)
        return;
    session->extendSession();
    if (session->takeNewSession()) {
        p_log(-2, [&]() -> QString { return QStringLiteral("Set session cookie: ") + p_logText(id); });
        response.removeCookie("SessionID");
        // Scripts never read it, other sites never send it, and over TLS it
        // never travels in clear.
        QByteArray cookie = "SessionID=" + id + "; path=/; port=" + QByteArray::number(mListeningPort.load())
            + "; HttpOnly; SameSite=Lax";
        if (secure)
            cookie += "; Secure";
        response.headers().appendHeader("Set-Cookie", cookie);
    } else if (!response.getCookie("SessionID").isEmpty()) {
        p_log(-1, []() -> QString { return QStringLiteral("Clear session cookie"); });
        response.removeCookie("SessionID");
    }
}

void BaseServer::p_finishBody(Response& response, const Request* request)
{
    if (carriesNoBody(response.StatusCode)) {
        response.MessageBody.clear();
        response.StreamedBody.reset();
        response.RangeBoundary.clear();
        response.removeHeader("Content-Length");
        return;
    }
    // Every answer says its exact length, so the connection can carry the
    // next one. A HEAD answer says the length its GET would have, and has
    // no body whoever made it.
    const bool head = request && request->method() == RequestMethod::HEAD;
    if (!(head && response.bodySize() == 0 && response.hasHeader("Content-Length"))) {
        const QByteArray length = QByteArray::number(response.bodySize());
        if (response.getHeader("Content-Length") != length)
            response.setHeader("Content-Length", length);
    }
    if (head) {
        response.MessageBody.clear();
        response.StreamedBody.reset();
    }
}

QByteArray BaseServer::p_refusal(qint64 status)
{
    if (status == 400)
        log(QStringLiteral("Request is malformed"), 3);
    else
        log(QStringLiteral("Request refused with ") + QString::number(status), 3);
    auto response = Responses::getErrorResponse(status, QByteArray());
    prepareResponse(*response, false, false);
    p_finishBody(*response, nullptr);
    return response->toString();
}

} // namespace HTTP
