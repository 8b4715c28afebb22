#include "webservices/core/WSTransfer.h"

#include "http/ContentDecoder.h"

#include <QFileDevice>
#include <QFileInfo>
#include <limits>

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

// "bytes first-last/total" of a 206: first and total (-1 unknown); first
// -1 when the header cannot be read.
std::pair<qint64, qint64> contentRange(const HTTP::RawHeaders& headers)
{
    const QByteArray value = headerOf(headers, "Content-Range");
    if (!value.startsWith("bytes "))
        return {-1, -1};
    const qsizetype dash = value.indexOf('-');
    const qsizetype slash = value.indexOf('/');
    if (dash < 0 || slash < dash)
        return {-1, -1};
    bool ok = false;
    const qint64 first = value.mid(6, dash - 6).trimmed().toLongLong(&ok);
    if (!ok)
        return {-1, -1};
    bool totalOk = false;
    const qint64 total = value.mid(slash + 1).trimmed().toLongLong(&totalOk);
    return {first, totalOk ? total : -1};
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
    qint64 total = -1;
    for (int attempt = 0;; ++attempt) {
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
        bool refused = false;                // a part that does not continue the file
        RefusingDevice refusing;
        next.streamTo = [&](qint64 status, const HTTP::RawHeaders& headers) -> QIODevice* {
            if (status == 206) {
                // Appended only when it is the rest of the very version the
                // file holds the start of (a server that ignores If-Range
                // sends the rest of another one) and begins where the file
                // stopped; otherwise the download starts over.
                const auto [first, whole] = contentRange(headers);
                if (offset == 0 || first != offset || versionOf(headers) != version) {
                    refused = true;
                    return &refusing;
                }
                total = whole;
            } else if (status >= 200 && status < 300) {
                if (offset > 0) {
                    file.resize(0);          // the whole content again
                    offset = 0;
                }
                // A coded answer comes decoded: its bytes are no place to
                // resume from, so a cut starts it over.
                const bool coded = HTTP::ContentDecoder::codingOf(headers) != HTTP::ContentDecoder::Coding::Identity;
                version = coded ? QByteArray() : versionOf(headers);
                const QByteArray length = headerOf(headers, "Content-Length");
                total = length.isEmpty() ? -1 : length.toLongLong();
            } else {
                return nullptr;              // an error answer: kept, capped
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
        outcome.resumes = attempt;
        const bool succeeded = result.status >= 200 && result.status < 300;
        if (succeeded && streamed)
            return outcome;
        const bool cut = result.status == HTTP::Fetcher::kStatusConnectionFailed;
        if (!cut && !refused)
            return outcome;
        if (attempt >= kMaxResumes) {
            outcome.status = HTTP::Fetcher::kStatusConnectionFailed;
            return outcome;
        }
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
