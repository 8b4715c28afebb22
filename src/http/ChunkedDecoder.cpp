/*
 * Decodes a chunked body as a state machine that can stop at any byte and go on with the next
 * call. feed moves from a size line to the data, to the line end after it and back, until a size
 * of 0 leads to the trailer lines. Used bytes leave the input, so the caller appends new ones to
 * what remains. An empty trailer line ends the body.
 */
#include "http/ChunkedDecoder.h"

#include "core/TextUtilities.h"

namespace HTTP {

namespace {

using ZNTCoreLib::zntHexDigitValue;

// chunk-size [ chunk-ext ]: at least one hexadecimal digit; a size that
// needs more than 15 digits is refused rather than overflowing.
bool chunkSize(const QByteArray& line, qint64* size)
{
    qsizetype i = 0;
    qint64 value = 0;
    while (i < line.size() && zntHexDigitValue(line[i]) >= 0) {
        // Fifteen digits stay below 2^60, so the value cannot overflow; leading zeros count as
        // digits too. "1A" reads as 1 * 16 + 10 = 26.
        if (i >= 15)
            return false;
        value = value * 16 + zntHexDigitValue(line[i]);
        ++i;
    }
    if (i == 0)
        return false;
    // What may follow: blanks, then extensions after ";".
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i < line.size() && line[i] != ';')
        return false;
    *size = value;
    return true;
}

} // namespace

ChunkedDecoder::ChunkedDecoder(qint64 maxBody, qint64 maxLine, qint64 maxTrailer)
    : mMaxBody(maxBody)
    , mMaxLine(maxLine)
    , mMaxTrailer(maxTrailer)
{
}

bool ChunkedDecoder::p_takeLine(QByteArray& input, QByteArray* line)
{
    const qsizetype end = input.indexOf("\r\n");
    if (end < 0) {
        // The one extra byte may be the CR of a line of full length whose LF is still to come.
        // With a limit of 10, 11 bytes wait and 12 fail.
        if (input.size() > mMaxLine + 1)
            mFailed = true;
        return false;
    }
    if (end > mMaxLine) {
        mFailed = true;
        return false;
    }
    *line = input.left(end);
    input.remove(0, end + 2);
    return true;
}

ChunkedDecoder::Status ChunkedDecoder::feed(QByteArray& input)
{
    for (;;) {
        switch (mStage) {
        case Stage::Size: {
            QByteArray line;
            if (!p_takeLine(input, &line))
                return mFailed ? Status::Malformed : Status::NeedMore;
            qint64 size = 0;
            if (!chunkSize(line, &size))
                return Status::Malformed;
            // Checked on the announced size, before any of its data is stored. The subtraction
            // avoids the overflow that adding the two sizes could bring.
            if (size > mMaxBody - mBody.size())
                return Status::TooLarge;
            if (size == 0) {
                mStage = Stage::Trailer;
            } else {
                mRemaining = size;
                mStage = Stage::Data;
            }
            break;
        }
        case Stage::Data: {
            // A chunk may arrive in many pieces; each call takes what is there, and bytes after
            // the chunk stay in the input.
            const qint64 n = qMin<qint64>(mRemaining, input.size());
            if (n == 0)
                return Status::NeedMore;
            mBody.append(input.constData(), n);
            input.remove(0, n);
            mRemaining -= n;
            if (mRemaining == 0)
                mStage = Stage::DataEnd;
            break;
        }
        case Stage::DataEnd:
            if (input.size() < 2)
                return Status::NeedMore;
            if (!input.startsWith("\r\n"))
                return Status::Malformed;
            input.remove(0, 2);
            mStage = Stage::Size;
            break;
        case Stage::Trailer: {
            QByteArray line;
            if (!p_takeLine(input, &line))
                return mFailed ? Status::Malformed : Status::NeedMore;
            // The 2 stands for the CR LF, so the empty last line counts as well.
            mTrailerBytes += line.size() + 2;
            if (mTrailerBytes > mMaxTrailer)
                return Status::Malformed;
            if (line.isEmpty())
                mStage = Stage::Finished;
            break;
        }
        case Stage::Finished:
            // Further calls end here and leave the input untouched.
            return Status::Done;
        }
    }
}

} // namespace HTTP
