#include "webservices/core/WSTransfer.h"

#include "http/ContentDecoder.h"
#include "http/TextScan.h"

#include <QFileDevice>
#include <QFileInfo>
#include <limits>
#include <optional>

namespace ZNTWebServicesCoreLib {

namespace {

QByteArray headerOf(const HTTP::RawHeaders& headers, const char* name)
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second.trimmed();
    }
    return QByteArray();
}

// A 206's "Content-Range: bytes first-last/total", digits only; none when
// it cannot be read or names no total ("*").
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = 0;
};

std::optional<qint64> digitsValue(QByteArrayView text)
{
    if (text.size() > 18 || !HTTP::TextScan::isDigits(text))
        return std::nullopt;
    return QByteArray(text.data(), text.size()).toLongLong();
}

std::optional<ContentRange> contentRange(const HTTP::RawHeaders& headers)
{
    const QByteArray value = headerOf(headers, "Content-Range");
    if (!value.startsWith("bytes "))
        return std::nullopt;
    const QByteArrayView spec = QByteArrayView(value).sliced(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    const qsizetype slash = spec.indexOf('/');
    if (dash < 0 || slash < dash)
        return std::nullopt;
    const auto first = digitsValue(spec.first(dash));
    const auto last = digitsValue(spec.sliced(dash + 1, slash - dash - 1));
    const auto total = digitsValue(spec.sliced(slash + 1));
    if (!first || !last || !total || *last < *first || *last >= *total)
        return std::nullopt;
    return ContentRange{*first, *last, *total};
}

// Whether a 206 continues the file: the rest, or a part of it, of the very
// version the file holds the start of (a server that ignores If-Range sends
// another one's), of the length already known, from where the file
// stopped, its bytes as they are (a coded part is no slice of the content).
bool continuesTheFile(const std::optional<ContentRange>& range, const HTTP::RawHeaders& headers, qint64 offset,
                      const QByteArray& version, qint64 total)
{
    return offset > 0 && range && range->first == offset && (total < 0 || range->total == total)
           && WSTransfer::versionOf(headers) == version
           && HTTP::ContentDecoder::codingOf(headers) == HTTP::ContentDecoder::Coding::Identity;
}

// Takes no byte: the answer it is given to ends at once (kStatusStreamFailed),
// and nothing of it is read further or kept.
class RefusingDevice : public QIODevice {
public:
    RefusingDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override { return -1; }
};

HTTP::FetchResult cancelledResult(const HTTP::FetchRequest& request)
{
    HTTP::FetchResult result;
    result.status = HTTP::Fetcher::kStatusCancelled;
    result.url = request.url;
    result.errorText = QStringLiteral("Cancelled.");
    return result;
}

} // namespace

WSTransfer::WSTransfer(WSRequestSlot& slot, std::function<bool()> stopCheck)
    : mSlot(slot), mStopCheck(std::move(stopCheck))
{
}

QByteArray WSTransfer::versionOf(const HTTP::RawHeaders& headers)
{
    const QByteArray tag = headerOf(headers, "ETag");
    // A weak tag may name two versions alike: it cannot guard a range.
    if (tag.size() >= 2 && tag.startsWith('"') && tag.endsWith('"'))
        return tag;
    return headerOf(headers, "Last-Modified");
}

HTTP::FetchRequest WSTransfer::p_prepared(const HTTP::FetchRequest& request) const
{
    HTTP::FetchRequest prepared = request;
    prepared.timeoutMs = std::numeric_limits<int>::max(); // no total: the silence limit decides
    prepared.idleTimeoutMs = mIdleLimitMs;
    prepared.headTimeoutMs = mHeadLimitMs;
    prepared.maxBytes = kMaxErrorAnswerBytes;
    prepared.stopCheck = mStopCheck;
    return prepared;
}

WSTransfer::Outcome WSTransfer::download(const HTTP::FetchRequest& request, QFileDevice& file)
{
    Outcome outcome;
    QByteArray version;                      // of the content the file holds a start of
    qint64 total = -1;                       // the content's length, once an answer told it
    int retries = 0;                         // resumes after a cut, and starts over
    for (;;) {
        qint64 offset = file.pos();
        if (offset > 0 && version.isEmpty()) {
            // Nothing names what the file holds: it starts over.
            file.resize(0);
            offset = 0;
        }
        HTTP::FetchRequest next = p_prepared(request);
        if (offset > 0) {
            next.headers.append({QByteArrayLiteral("Range"), "bytes=" + QByteArray::number(offset) + '-'});
            next.headers.append({QByteArrayLiteral("If-Range"), version});
        }
        bool streamed = false;
        bool refused = false;                // an answer that does not continue the file
        qint64 partEnd = -1;                 // a part's end (one past its last byte); -1: the whole content
        RefusingDevice refusing;
        next.streamTo = [&](qint64 status, const HTTP::RawHeaders& headers) -> QIODevice* {
            if (status == 206) {
                const std::optional<ContentRange> range = contentRange(headers);
                if (!continuesTheFile(range, headers, offset, version, total)) {
                    refused = true;
                    return &refusing;
                }
                total = range->total;
                partEnd = range->last + 1;
            } else if (status >= 200 && status < 300) {
                if (offset > 0) {
                    file.resize(0);          // the whole content again
                    offset = 0;
                }
                // A coded answer comes decoded: its bytes are no place to
                // resume from, so a cut starts it over, and its length is
                // not the content's.
                const bool coded = HTTP::ContentDecoder::codingOf(headers) != HTTP::ContentDecoder::Coding::Identity;
                version = coded ? QByteArray() : versionOf(headers);
                const QByteArray length = headerOf(headers, "Content-Length");
                total = coded || length.isEmpty() ? -1 : length.toLongLong();
            } else {
                // A range the server cannot give (the file changed under
                // it) starts the content over; any other error is kept, capped.
                refused = status == 416 && offset > 0;
                return nullptr;
            }
            streamed = true;
            if (mBegun)
                mBegun(offset, total);
            return &file;
        };
        if (mProgress) {
            next.progress = [this, &offset, &total](const HTTP::FetchProgress& progress) {
                mProgress(offset + progress.received, total);
            };
        }
        const HTTP::FetchResult result = mStopCheck && mStopCheck() ? cancelledResult(next) : mSlot.fetch(next);
        outcome.status = result.status;
        outcome.body = result.body;
        outcome.headers = result.headers;
        outcome.errorText = result.errorText;
        outcome.bytes = file.pos();
        outcome.resumes = retries;
        bool cut = result.status == HTTP::Fetcher::kStatusConnectionFailed;
        if (result.succeeded() && streamed) {
            const qint64 end = partEnd >= 0 ? partEnd : total;
            if (end >= 0 && file.pos() > end) {
                refused = true;              // more than the range it named: nothing of it can be trusted
            } else if (end >= 0 && file.pos() < end) {
                cut = true;                  // a body shorter than it said: what came is kept
            } else if (partEnd >= 0 && partEnd < total) {
                continue;                    // a part of the rest (servers cap their parts): the next one
            } else {
                return outcome;              // the content whole, to its last byte
            }
        }
        if (!cut && !refused)
            return outcome;
        if (retries >= kMaxResumes) {
            outcome.status = HTTP::Fetcher::kStatusConnectionFailed;
            return outcome;
        }
        ++retries;
        if (refused)
            version.clear();                 // nothing of the file is kept: from its first byte
    }
}

WSTransfer::Outcome WSTransfer::upload(const HTTP::FetchRequest& request, const QString& path)
{
    HTTP::FetchRequest next = p_prepared(request);
    next.body.clear();
    next.bodyFile = path;
    if (mProgress) {
        next.progress = [this](const HTTP::FetchProgress& progress) { mProgress(progress.sent, progress.sendTotal); };
    }
    const HTTP::FetchResult result = mStopCheck && mStopCheck() ? cancelledResult(next) : mSlot.fetch(next);
    Outcome outcome;
    outcome.status = result.status;
    outcome.body = result.body;
    outcome.headers = result.headers;
    outcome.errorText = result.errorText;
    if (result.status > 0)
        outcome.bytes = QFileInfo(path).size();
    return outcome;
}

} // namespace ZNTWebServicesCoreLib
