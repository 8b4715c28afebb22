// The request parser on arbitrary bytes: it may refuse a head with
// UnsupportedFormatException but must never crash, and nothing it keeps may
// break a header line when the request is written back.
#include "http/ByteRange.h"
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
        (void)request.toString();
    } catch (const HTTP::UnsupportedFormatException&) {
    }

    HTTP::Response response(bytes);
    checkHeaders(response.headers());
    (void)response.toString();
    return 0;
}
