// The request parser on arbitrary bytes: it may refuse a head with
// UnsupportedFormatException but must never crash, and nothing it keeps may
// break a header line when the request is written back.
#include "http/ByteRange.h"
#include "http/RequestFraming.h"
#include "http/Request.h"
#include "http/Response.h"
#include "http/TextScan.h"
#include "http/UnsupportedFormatException.h"

#include <cstdint>
#include <cstdlib>

namespace {

void checkHeaders(const HTTP::Headers& headers)
{
    for (qsizetype i = 0; i < headers.count(); ++i) {
        if (!HTTP::TextScan::isToken(headers.name(i)) || HTTP::TextScan::hasLineBreakOrNul(headers.value(i)))
            std::abort();
    }
    // Every line of the written block ends in CR LF: no bare CR or LF.
    const QByteArray block = headers.source(true) + headers.source(false);
    for (qsizetype i = 0; i < block.size(); ++i) {
        const bool pairedCr = block[i] == '\r' && i + 1 < block.size() && block[i + 1] == '\n';
        const bool pairedLf = block[i] == '\n' && i > 0 && block[i - 1] == '\r';
        if ((block[i] == '\r' && !pairedCr) || (block[i] == '\n' && !pairedLf) || block[i] == '\0')
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        HTTP::Request request(bytes, size % 2 == 0);
        checkHeaders(request.headers());
        (void)request.cookies();
        (void)request.sessionID();
        (void)request.mimeType();
        (void)request.isModifiedSince(QDateTime::currentDateTimeUtc());
        qint64 start = 0;
        qint64 end = 0;
        if (request.byteRange().resolve(1000, &start, &end) && (start < 0 || end > 1000 || start >= end))
            std::abort();
        // Every part lies inside the resource, and parts never overlap
        // (a set that would is answered whole).
        const auto spans = request.byteRange().spans(1000);
        for (qsizetype i = 0; i < spans.size(); ++i) {
            if (spans[i].start < 0 || spans[i].end > 1000 || spans[i].start >= spans[i].end
                || spans.size() > HTTP::ByteRange::kMaxParts)
                std::abort();
            for (qsizetype j = 0; j < i; ++j) {
                if (spans[i].start < spans[j].end && spans[j].start < spans[i].end)
                    std::abort();
            }
        }
        (void)request.toString();
    } catch (const HTTP::UnsupportedFormatException&) {
    }

    // Framing: the head found in pieces is the head found at once; made
    // CR LF throughout, it holds no bare LF and is framed the same way.
    qsizetype resume = 0;
    const qsizetype whole = HTTP::RequestFraming::headLength(bytes, 0, &resume);
    qsizetype piecewise = -1;
    resume = 0;
    for (qsizetype upTo = 1; upTo <= bytes.size() && piecewise < 0; upTo += 7)
        piecewise = HTTP::RequestFraming::headLength(QByteArrayView(bytes).first(upTo), resume, &resume);
    if (piecewise < 0)
        piecewise = HTTP::RequestFraming::headLength(bytes, resume, &resume);
    if (whole != piecewise)
        std::abort();
    if (whole > 0) {
        const QByteArray head = HTTP::RequestFraming::withCrLf(bytes.left(whole));
        for (qsizetype i = 0; i < head.size(); ++i) {
            if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r'))
                std::abort();
        }
        if (HTTP::RequestFraming::headLength(head, 0, &resume) != head.size())
            std::abort();
        (void)HTTP::RequestFraming::read(head, HTTP::ServerLimits());
    }

    HTTP::Response response(bytes);
    checkHeaders(response.headers());
    (void)response.toString();
    return 0;
}
