/*
 * Writes a mail message as a MIME stream onto a device: headers, an optional text part in
 * quoted-printable, an optional attachment in base64, and the closing boundary. write() sets the
 * order and builds the headers in memory, while the attachment goes out piece by piece and the
 * text through a buffering sink. The header helpers fold long values between whole characters.
 * Errors travel back as false with a text in why, and a failure after the first write leaves a
 * partial message on the device.
 */
#include "services/MailMessage.h"

#include "core/TextUtilities.h"
#include "http/ContentType.h"

#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace {

constexpr int kMailLineWidth = 76;                        // the longest line either encoding writes
constexpr int kMailHeaderLineWidth = 78;                  // the longest header line a parameter is written on
// A multiple of 3 bytes, so whole pieces need no padding: 64980 bytes give 86640 base64
// characters, exactly 1140 lines.
constexpr qint64 kMailBase64Piece = 57 * 1140;           // whole lines of 76 characters (57 bytes each)
constexpr qsizetype kMailFlushAt = 64 * 1024;

bool mailFail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

bool mailPut(QIODevice& out, const QByteArray& bytes)
{
    return out.write(bytes) == bytes.size();
}

QByteArray mailRandomLetters(int count)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray out(count, '\0');
    for (char& c : out)
        c = kLetters[QRandomGenerator::system()->bounded(62)];
    return out;
}

bool mailIsPlainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// The host part of a Message-ID: the machine's name when it is a dot-atom.
QByteArray messageIdHost()
{
    const QByteArray host = QSysInfo::machineHostName().toLatin1();
    if (host.isEmpty())
        return QByteArrayLiteral("localhost");
    // toLatin1 puts "?" for characters it cannot hold, so such a name falls back here too. The
    // uchar cast is needed because isalnum is undefined for negative values other than EOF.
    for (char c : host)
        if (!(std::isalnum(uchar(c)) || c == '-' || c == '.'))
            return QByteArrayLiteral("localhost");
    return host;
}

// "Tue, 15 Dec 2026 20:19:33 +0100"
QByteArray mailDate(const QDateTime& when)
{
    const QLocale c = QLocale::c();
    const int offset = when.offsetFromUtc() / 60;
    // The sign is written apart from the digits: at UTC-3:30 offset is -210, magnitude 210 and the
    // text "-0330". Dividing the signed value would put a minus into both digit pairs.
    const int magnitude = qAbs(offset);
    return (c.toString(when, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + (offset < 0 ? u'-' : u'+')
            + QStringLiteral("%1%2").arg(magnitude / 60, 2, 10, QLatin1Char('0')).arg(magnitude % 60, 2, 10, QLatin1Char('0')))
        .toLatin1();
}

// Quoted-printable text written onto another device as it comes: every
// line break of the text (CR LF, LF or a lone CR) becomes a hard line
// break, long lines get soft breaks, white space before a line end is
// encoded. finish() ends the text.
class QuotedPrintableSink final : public QIODevice {
public:
    explicit QuotedPrintableSink(QIODevice& target) : mTarget(target) { open(QIODevice::WriteOnly); }

    // Must be called at the end, since text can still wait in mOut and the destructor does not
    // write it. A pending CR becomes a line break, and a blank left at the very end is encoded.
    // The answer also covers earlier failed writes.
    bool finish()
    {
        if (mPendingCR)
            pp_lineEnd();
        mPendingCR = false;
        pp_flushHeld(true);
        return pp_flush(0) && !mFailed;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        for (qint64 i = 0; i < size; ++i)
            pp_byte(uchar(data[i]));
        if (!pp_flush(kMailFlushAt))
            return -1;
        return size;
    }

private:
    void pp_byte(uchar b)
    {
        // The decision on a CR waits for the next byte, even across two writes, so CR LF gives one
        // break while CR CR gives two.
        if (mPendingCR) {
            mPendingCR = false;
            pp_lineEnd();
            if (b == '\n')
                return;
        }
        if (b == '\r') {
            mPendingCR = true;
            return;
        }
        if (b == '\n') {
            pp_lineEnd();
            return;
        }
        if (b == ' ' || b == '\t') {
            // Held until we know whether a line end follows; room kept for
            // its encoded form.
            pp_flushHeld(false);
            // A blank counts 1 for now but needs 3 columns if it ends up as "=20": at mLength 72
            // it still fits, at 73 a soft break comes first.
            pp_room(3);
            mHeld = char(b);
            mLength += 1;
            return;
        }
        pp_flushHeld(false);
        // "=" opens an escape and so must be escaped itself. Each byte above 126 takes three
        // characters: "é" becomes "=C3=A9". A soft break may fall between the two, as decoding
        // joins the bytes again.
        if (b >= 33 && b <= 126 && b != '=') {
            pp_room(1);
            mOut.append(char(b));
            mLength += 1;
        } else {
            pp_room(3);
            pp_encoded(b);
            mLength += 3;
        }
    }
    void pp_encoded(uchar b)
    {
        static const char kHex[] = "0123456789ABCDEF";
        mOut.append('=');
        mOut.append(kHex[b >> 4]);
        mOut.append(kHex[b & 15]);
    }
    // A soft line break when width more characters would not fit.
    void pp_room(int width)
    {
        if (mLength + width <= kMailLineWidth - 1)
            return;
        pp_flushHeld(false);
        mOut.append("=\n");
        mLength = 0;
    }
    void pp_flushHeld(bool atLineEnd)
    {
        if (!mHeld)
            return;
        if (atLineEnd) {
            pp_encoded(uchar(mHeld));
            // The blank was counted as 1 when it was held; its encoded form has 2 more characters.
            mLength += 2;
        } else {
            mOut.append(mHeld);
        }
        mHeld = 0;
    }
    void pp_lineEnd()
    {
        pp_flushHeld(true);
        mOut.append('\n');
        mLength = 0;
    }
    bool pp_flush(qsizetype atLeast)
    {
        // The minimum of 1 lets finish() pass 0 to write any remainder without sending an empty
        // write. mFailed stays set once a write falls short.
        if (mOut.size() < qMax<qsizetype>(atLeast, 1))
            return !mFailed;
        if (!mailPut(mTarget, mOut))
            mFailed = true;
        mOut.clear();
        return !mFailed;
    }

    QIODevice& mTarget;
    QByteArray mOut;
    int mLength = 0;                                 // characters on the current line
    char mHeld = 0;                                  // a space or tab not yet written
    bool mPendingCR = false;
    bool mFailed = false;
};

} // namespace

QString MailMessage::cleanHeaderText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Dropped, not replaced: "a", tab, "b" becomes "ab". Without CR and LF the subject cannot
        // start a header line of its own.
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            continue;
        out.append(c);
    }
    return out;
}

QByteArray MailMessage::encodedHeaderText(const QString& text)
{
    // Plain ASCII goes as it is, folded at blanks, when every word fits a
    // line (the first beside "Subject: "): a word longer than that cannot be
    // folded, and a mail server refuses a line over 998 characters. A "=?"
    // would read as the start of an encoded word. Such texts are encoded.
    constexpr int kSubjectName = 9;                  // "Subject: "
    const QList<QByteArray> words = text.toLatin1().split(' ');
    const bool foldable = std::all_of(words.begin(), words.end(), [&](const QByteArray& word) {
        // The first word may have 67 characters (9 + 67 = 76), later ones 75 beside their blank.
        return (&word == &words.first() ? kSubjectName : 1) + word.size() <= kMailLineWidth;
    });
    if (foldable && mailIsPlainAscii(text) && !text.contains(QLatin1String("=?"))) {
        QByteArray out;
        int length = kSubjectName;
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (i > 0) {
                // The blank between two words becomes the first character of the new line, so
                // unfolding gives back the text. The test length > 1 keeps a line that holds just
                // one blank from being broken off.
                if (length + 1 + words[i].size() > kMailLineWidth && length > 1) {
                    out.append("\n");
                    length = 0;
                }
                out.append(' ');
                ++length;
            }
            out.append(words[i]);
            length += words[i].size();
        }
        return out;
    }
    // Encoded words of whole characters, each within a line.
    QByteArray out;
    QByteArray chunk;
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        // Mail readers ignore white space between neighbouring encoded words, so this fold adds no
        // blank to the subject.
        if (!out.isEmpty())
            out.append("\n ");
        out.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype end = i + 1;
        if (text.at(i).isHighSurrogate() && end < text.size() && text.at(end).isLowSurrogate())
            ++end;
        const QByteArray character = QStringView(text).mid(i, end - i).toUtf8();
        // Tested before the append, so no character is split between two encoded words: with 44
        // bytes collected, a three-byte character starts the next one.
        if (chunk.size() + character.size() > 45)    // 60 base64 characters, 72 with the markers
            flush();
        chunk.append(character);
        i = end - 1;
    }
    flush();
    return out;
}

QByteArray MailMessage::parameter(const char* name, const QString& value)
{
    bool plain = mailIsPlainAscii(value);
    // A quotation mark or backslash would need escaping inside quotes, so such a value takes the
    // percent-encoded form.
    for (QChar c : value)
        if (c == u'"' || c == u'\\')
            plain = false;
    // Each character as it is written: itself in quotes, or its UTF-8 bytes percent-encoded.
    QList<QByteArray> characters;
    for (qsizetype i = 0; i < value.size(); ++i) {
        qsizetype end = i + 1;
        if (value.at(i).isHighSurrogate() && end < value.size() && value.at(end).isLowSurrogate())
            ++end;
        const QString character = value.mid(i, end - i);
        // Apostrophe, asterisk and percent sign are not among the kept characters, because the
        // extended notation uses them itself.
        characters.append(plain ? character.toLatin1() : QUrl::toPercentEncoding(character, "!#$&+.^_`|~"));
        i = end - 1;
    }
    const QByteArray whole = characters.join();
    const QByteArray single = plain ? QByteArray(name + ("=\"" + whole) + '"') : QByteArray(name + ("*=UTF-8''" + whole));
    // For "filename" this allows 65 plain characters: 8 for the name, 3 for "=" and the quotes, 2
    // for blank and semicolon make 78. An empty value also returns here, so the loop below has at
    // least one character.
    if (1 + single.size() + 1 <= kMailHeaderLineWidth)  // " name=...;" on a line of its own
        return single;
    // Continued (RFC 2231): name*0*=UTF-8''..., name*1*=..., whole characters
    // in each segment, each on a line of its own within the width.
    QList<QByteArray> segments;
    QByteArray segment;
    const auto head = [&](qsizetype number) -> QByteArray {
        const QByteArray text = QByteArray(name) + '*' + QByteArray::number(number);
        return text + (plain ? "=\"" : number == 0 ? "*=UTF-8''" : "*=");
    };
    const auto close = [&] {
        segments.append(plain ? segment + '"' : segment);
        segment.clear();
    };
    for (const QByteArray& character : characters) {
        // Empty for the first character alone, as each close in the loop is followed by a new
        // head. The number is the count of closed segments, so it runs from 0 without gaps. The
        // width test adds the leading blank, the closing quote if plain, and the semicolon.
        if (segment.isEmpty())
            segment = head(segments.size());
        else if (1 + segment.size() + character.size() + (plain ? 1 : 0) + 1 > kMailHeaderLineWidth) {
            close();
            segment = head(segments.size());
        }
        segment.append(character);
    }
    close();
    return segments.join(";\n ");
}

QByteArray MailMessage::headerWithParameter(const QByteArray& header, const QByteArray& value, const char* name,
                                            const QString& parameterValue)
{
    const QByteArray written = parameter(name, parameterValue);
    const QByteArray line = header + ": " + value + "; " + written;
    // A continued parameter starts on a line of its own, since its widths were counted from one
    // leading blank. With "Content-Type: application/pdf; " (31) and name="" (7), 40 plain
    // characters still fit beside the header.
    if (!written.contains('\n') && line.size() <= kMailHeaderLineWidth)
        return line;
    return header + ": " + value + ";\n " + written;
}

bool MailMessage::write(QIODevice& out, QString* why) const
{
    // Checked before the first byte goes out, so a refused address leaves out untouched. The To
    // line takes the address unencoded and depends on this check for its form.
    if (!ZNTCoreLib::zntMailAddressCheck(to))
        return mailFail(why, QStringLiteral("\"%1\" is not one mail address.").arg(cleanHeaderText(to)));
    const bool hasText = !text.isEmpty() || moreText;
    // "=_" occurs in neither encoding: quoted-printable follows "=" with hex digits or a line
    // break, and base64 has "=" only as padding at its end. The boundary therefore cannot turn up
    // inside an encoded part.
    const QByteArray boundary = "=_" + mailRandomLetters(32);
    QByteArray head;
    head += "To: " + to.toLatin1() + '\n';
    head += "Subject: " + encodedHeaderText(cleanHeaderText(subject)) + '\n';
    head += "Date: " + mailDate(date) + '\n';
    head += "Message-ID: <" + mailRandomLetters(24) + '.' + QByteArray::number(date.toMSecsSinceEpoch()) + '@'
            + messageIdHost() + ">\n";
    head += "MIME-Version: 1.0\n";
    head += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n";
    head += "\nThis is a message in the MIME format.\n";
    if (!mailPut(out, head))
        return mailFail(why, out.errorString());
    if (hasText) {
        // pp_writeText fills why itself, with a reason closer to the cause than the device's
        // error; mailFail steps in when why is still empty. The attachment below follows the same
        // pattern.
        if (!mailPut(out, "\n--" + boundary + "\nContent-Type: text/plain; charset=UTF-8\n"
                                         "Content-Transfer-Encoding: quoted-printable\n\n")
            || !pp_writeText(out, why))
            return why && !why->isEmpty() ? false : mailFail(why, out.errorString());
    }
    if (!attachment.isNull()) {
        const QString type = QString::fromLatin1(HTTP::ContentType::getType(attachmentName).toString());
        const QByteArray partHead = "\n--" + boundary + '\n'
                                    + headerWithParameter("Content-Type", type.toLatin1(), "name", attachmentName) + '\n'
                                    + headerWithParameter("Content-Disposition", "attachment", "filename", attachmentName)
                                    + "\nContent-Transfer-Encoding: base64\n\n";
        if (!mailPut(out, partHead) || !pp_writeAttachment(out, why))
            return why && !why->isEmpty() ? false : mailFail(why, out.errorString());
    }
    if (!mailPut(out, "\n--" + boundary + "--\n"))
        return mailFail(why, out.errorString());
    return true;
}

bool MailMessage::pp_writeText(QIODevice& out, QString* why) const
{
    QuotedPrintableSink sink(out);
    if (!text.isEmpty()) {
        // The added line end puts what moreText writes on a new line. Both go through one sink,
        // which carries its line state over.
        const QByteArray bytes = text.toUtf8() + '\n';
        if (sink.write(bytes) != bytes.size())
            return mailFail(why, out.errorString());
    }
    if (moreText && !moreText(sink))
        return mailFail(why, QStringLiteral("The books' metadata could not be written."));
    // Earlier writes may have succeeded into the buffer alone, so a device error can first show
    // here.
    if (!sink.finish())
        return mailFail(why, out.errorString());
    return true;
}

bool MailMessage::pp_writeAttachment(QIODevice& out, QString* why) const
{
    QFile file(attachment.path());
    if (!file.open(QIODevice::ReadOnly))
        return mailFail(why, QStringLiteral("%1 could not be read: %2").arg(attachment.path(), file.errorString()));
    QByteArray piece(kMailBase64Piece, Qt::Uninitialized);
    QByteArray lines;
    for (;;) {
        const qint64 read = file.read(piece.data(), kMailBase64Piece);
        if (read < 0)
            return mailFail(why, QStringLiteral("%1 could not be read: %2").arg(attachment.path(), file.errorString()));
        if (read == 0)
            break;
        // fromRawData copies nothing and just views piece, which must stay unchanged until
        // toBase64 has made its own bytes.
        const QByteArray encoded = QByteArray::fromRawData(piece.constData(), read).toBase64();
        lines.resize(0);
        lines.reserve(encoded.size() + encoded.size() / kMailLineWidth + 1);
        // The last line may be shorter: 100 bytes give 136 characters, one line of 76 and one of
        // 60.
        for (qsizetype at = 0; at < encoded.size(); at += kMailLineWidth) {
            lines.append(encoded.constData() + at, qMin<qsizetype>(kMailLineWidth, encoded.size() - at));
            lines.append('\n');
        }
        if (!mailPut(out, lines))
            return mailFail(why, out.errorString());
        // Saves a further read after a short last piece. A file of whole pieces ends at the read
        // of 0 above, and so does an empty file, which writes no lines.
        if (read < kMailBase64Piece && file.atEnd())
            break;
    }
    return true;
}
