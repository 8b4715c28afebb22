#pragma once
// The ways a server may answer the resume of a download it cut, and what
// the download must end with, for every road a download takes (the
// downloader, the cloud transfers) over plain http and TLS.
//
// The file: v1, 3 MiB with the strong tag "v1"; v2, the version that
// replaced it, its bytes inverted, 5,000 bytes longer, tagged "v2". The
// first request gets v1 cut after 40% of it (1,258,291 bytes); a request
// with a range gets what the scenario says, counted from the start it asks
// for (over TLS fewer bytes than were sent may have reached the file); any
// later request without a range gets v2 whole. So a download that splices
// the two versions ends with v1's start and v2's rest, one that stops at a
// part with less than the whole, and one done right with a version whole.

#include "support/StandInServer.h"

#include <QByteArray>
#include <atomic>
#include <functional>
#include <memory>

enum class ResumeAnswer {
    Rest,                 // 206: the rest of v1, as asked
    CappedOnce,           // 206: 1,000 bytes of v1 from the start asked ("bytes 1258291-1259290/3145728"), then the rest
    CappedEvery,          // 206: 256 KiB of v1 at a time
    OtherLength,          // 206: v1's tag, but the rest of v2 and its length ("bytes 1258291-3150727/3150728")
    OtherTag,             // 206: the rest of v2, tagged "v2"
    NoValidator,          // 206: the rest of v2, no tag and no date
    WeakTag,              // 206: the rest of v2, tagged W/"v1"
    EarlierStart,         // 206: v1 from a byte before the one asked
    LaterStart,           // 206: v1 from a byte after the one asked
    EndPastLength,        // 206: a range that ends at the length, not before it
    UnknownLength,        // 206: "bytes N-L/*"
    NoContentRange,       // 206 with no Content-Range at all
    BodyLongerThanRange,  // 206: a range of 1,000 bytes, a body of 2,000
    BodyShorterThanRange, // 206: the whole rest named, 1,000 bytes sent (then the rest, as asked)
    Whole,                // 200: v2 whole, the range ignored
    Unsatisfiable,        // 416: the range is past v2's end (a shorter version, say)
    CutEveryTime,         // 206: the rest of v1, cut after 1,000 bytes every time
};

enum class ResumeEnding { Older, Newer, Fails };

struct ResumeScenario {
    const char* why;
    ResumeAnswer answer;
    ResumeEnding ending;
    int requests;         // how many go out; -1: more than two, however many parts it takes
};

inline constexpr qint64 kResumeOlderSize = 3145728;
inline constexpr qint64 kResumeNewerSize = 3150728;
inline constexpr qint64 kResumeCut = 1258291;

inline const ResumeScenario kResumeScenarios[] = {
    {"the rest, as asked", ResumeAnswer::Rest, ResumeEnding::Older, 2},
    {"a part of 1,000 bytes, then the rest", ResumeAnswer::CappedOnce, ResumeEnding::Older, 3},
    {"parts of 256 KiB", ResumeAnswer::CappedEvery, ResumeEnding::Older, -1},
    {"v1's tag on another length: starts over", ResumeAnswer::OtherLength, ResumeEnding::Newer, 3},
    {"another version's tag: starts over", ResumeAnswer::OtherTag, ResumeEnding::Newer, 3},
    {"no validator: starts over", ResumeAnswer::NoValidator, ResumeEnding::Newer, 3},
    {"a weak tag: starts over", ResumeAnswer::WeakTag, ResumeEnding::Newer, 3},
    {"from a byte before: starts over", ResumeAnswer::EarlierStart, ResumeEnding::Newer, 3},
    {"from a byte after: starts over", ResumeAnswer::LaterStart, ResumeEnding::Newer, 3},
    {"a range ending at the length: starts over", ResumeAnswer::EndPastLength, ResumeEnding::Newer, 3},
    {"no length in the range: starts over", ResumeAnswer::UnknownLength, ResumeEnding::Newer, 3},
    {"no range at all: starts over", ResumeAnswer::NoContentRange, ResumeEnding::Newer, 3},
    {"a body longer than its range: starts over", ResumeAnswer::BodyLongerThanRange, ResumeEnding::Newer, 3},
    {"a body shorter than its range: resumed again", ResumeAnswer::BodyShorterThanRange, ResumeEnding::Older, 3},
    {"200, the range ignored: the new version whole", ResumeAnswer::Whole, ResumeEnding::Newer, 2},
    {"416: starts over", ResumeAnswer::Unsatisfiable, ResumeEnding::Newer, 3},
    {"cut every time: three resumes, then a failure", ResumeAnswer::CutEveryTime, ResumeEnding::Fails, 4},
};

struct ResumeVersions {
    QByteArray older;
    QByteArray newer;

    ResumeVersions()
    {
        older.resize(kResumeOlderSize);
        quint32 state = 2463534242u;
        for (char& byte : older) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = char(state);
        }
        newer = older + QByteArray(kResumeNewerSize - kResumeOlderSize, 'n');
        for (char& byte : newer)
            byte = char(~byte);
    }
    const QByteArray& expected(ResumeEnding ending) const { return ending == ResumeEnding::Older ? older : newer; }
};

// The stand-in's answers to every request of one download under scenario.
inline std::function<StandInServer::Answer(const StandInServer::Request&)>
resumeAnswers(const ResumeVersions& versions, ResumeAnswer scenario)
{
    using Answer = StandInServer::Answer;
    auto turn = std::make_shared<std::atomic<int>>(0);
    auto ranged = std::make_shared<std::atomic<int>>(0);
    const QByteArray older = versions.older;
    const QByteArray newer = versions.newer;
    return [=](const StandInServer::Request& request) {
        Answer answer;
        answer.headers = {{"Content-Type", "application/octet-stream"}};
        const auto tagged = [&answer](const char* tag) { answer.headers.append(qMakePair(QByteArray("ETag"), QByteArray(tag))); };
        if (turn->fetch_add(1) == 0) {
            tagged("\"v1\"");
            answer.body = older;
            answer.closeAfterBytes = kResumeCut;
            return answer;
        }
        const QByteArray range = request.header("Range");
        if (!range.startsWith("bytes=")) {
            tagged("\"v2\"");
            answer.body = newer;
            return answer;
        }
        const int part = ranged->fetch_add(1);
        const qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
        // A 206 of source's bytes first..last, naming length (empty: the source's).
        const auto partOf = [&](const QByteArray& source, qint64 first, qint64 last, QByteArray length = QByteArray()) {
            answer.status = 206;
            if (length.isEmpty())
                length = QByteArray::number(source.size());
            answer.headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(first) + '-'
                                                                             + QByteArray::number(last) + '/' + length));
            answer.body = source.mid(first, last - first + 1);
        };
        const qint64 olderEnd = older.size() - 1;
        switch (scenario) {
        case ResumeAnswer::Rest:
            tagged("\"v1\"");
            partOf(older, from, olderEnd);
            break;
        case ResumeAnswer::CappedOnce:
            tagged("\"v1\"");
            partOf(older, from, part == 0 ? from + 999 : olderEnd);
            break;
        case ResumeAnswer::CappedEvery:
            tagged("\"v1\"");
            partOf(older, from, std::min(olderEnd, from + 256 * 1024 - 1));
            break;
        case ResumeAnswer::OtherLength:
            tagged("\"v1\"");
            partOf(newer, from, newer.size() - 1);
            break;
        case ResumeAnswer::OtherTag:
            tagged("\"v2\"");
            partOf(newer, from, newer.size() - 1);
            break;
        case ResumeAnswer::NoValidator:
            partOf(newer, from, newer.size() - 1);
            break;
        case ResumeAnswer::WeakTag:
            tagged("W/\"v1\"");
            partOf(newer, from, newer.size() - 1);
            break;
        case ResumeAnswer::EarlierStart:
            tagged("\"v1\"");
            partOf(older, from - 1, olderEnd);
            break;
        case ResumeAnswer::LaterStart:
            tagged("\"v1\"");
            partOf(older, from + 1, olderEnd);
            break;
        case ResumeAnswer::EndPastLength:
            tagged("\"v1\"");
            partOf(older, from, olderEnd);
            answer.headers.last().second = "bytes " + QByteArray::number(from) + '-' + QByteArray::number(older.size()) + '/'
                                           + QByteArray::number(older.size());
            break;
        case ResumeAnswer::UnknownLength:
            tagged("\"v1\"");
            partOf(older, from, olderEnd, "*");
            break;
        case ResumeAnswer::NoContentRange:
            tagged("\"v1\"");
            partOf(older, from, olderEnd);
            answer.headers.removeLast();
            break;
        case ResumeAnswer::BodyLongerThanRange:
            tagged("\"v1\"");
            partOf(older, from, from + 999);
            answer.body = older.mid(from, 2000);
            break;
        case ResumeAnswer::BodyShorterThanRange:
            tagged("\"v1\"");
            partOf(older, from, olderEnd);
            if (part == 0)
                answer.body.truncate(1000);
            break;
        case ResumeAnswer::Whole:
            tagged("\"v2\"");
            answer.body = newer;
            break;
        case ResumeAnswer::Unsatisfiable:
            answer.status = 416;
            answer.headers.append(qMakePair(QByteArray("Content-Range"), QByteArray("bytes */1000")));
            break;
        case ResumeAnswer::CutEveryTime:
            tagged("\"v1\"");
            partOf(older, from, olderEnd);
            answer.closeAfterBytes = 1000;
            break;
        }
        return answer;
    };
}
