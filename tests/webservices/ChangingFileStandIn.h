#pragma once
// Answers of a server whose file changes while a download of it is cut off
// and which ignores If-Range: the first answer, the older version (strong
// ETag "v1"), is cut after a number of bytes; the request that resumes it
// gets a 206 shaped by ResumedPart; any later request without a range gets
// the newer version whole (ETag "v2"). A download that splices the two
// versions keeps the start of older and the rest of newer.

#include "support/StandInServer.h"

#include <atomic>
#include <functional>
#include <memory>

enum class ResumedPart {
    OtherVersion,     // the rest of newer, its own tag "v2"
    WithoutValidator, // the rest of newer, no tag and no date
    WeakTag,          // the rest of newer, tagged W/"v1"
    FromElsewhere,    // the older version's tag, but a range one byte before the one asked
};

inline std::function<StandInServer::Answer(const StandInServer::Request&)>
changingFileAnswers(const QByteArray& older, const QByteArray& newer, qint64 cut, ResumedPart part)
{
    auto first = std::make_shared<std::atomic<bool>>(true);
    return [=](const StandInServer::Request& request) {
        StandInServer::Answer answer;
        if (first->exchange(false)) {
            answer.headers = {{"ETag", "\"v1\""}};
            answer.body = older;
            answer.closeAfterBytes = cut;
            return answer;
        }
        const QByteArray range = request.header("Range");
        if (!range.startsWith("bytes=")) {
            answer.headers = {{"ETag", "\"v2\""}};
            answer.body = newer;
            return answer;
        }
        qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
        const QByteArray& source = part == ResumedPart::FromElsewhere ? older : newer;
        if (part == ResumedPart::FromElsewhere)
            from = std::max<qint64>(0, from - 1);
        answer.status = 206;
        const QByteArray tag = part == ResumedPart::OtherVersion ? "\"v2\""
                               : part == ResumedPart::WeakTag    ? "W/\"v1\""
                               : part == ResumedPart::FromElsewhere ? "\"v1\""
                                                                     : "";
        if (!tag.isEmpty())
            answer.headers.append(qMakePair(QByteArray("ETag"), tag));
        answer.headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(from) + '-'
                                                                         + QByteArray::number(source.size() - 1) + '/'
                                                                         + QByteArray::number(source.size())));
        answer.body = source.mid(from);
        return answer;
    };
}
