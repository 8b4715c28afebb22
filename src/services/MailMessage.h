#pragma once
// MailMessage: one mail, written as a MIME message for a mail transport's
// sendmail interface (which reads the recipients from the To header).
//
// What write() puts out, line ends LF (the local convention of that
// interface; the transport makes them CRLF on the wire):
//   To, Subject, Date, Message-ID, MIME-Version, then a multipart/mixed body
//   whose boundary holds random letters of this message and "=_", which
//   neither quoted-printable nor base64 text can hold, so no part ends early:
//    - when there is text: a text/plain part, UTF-8, quoted-printable: the
//      message, one line end (only when the message is not empty), then
//      what moreText writes (the books' metadata);
//    - when there is an attachment: its type from the HTTP extension table
//      (application/octet-stream when it has none), its name as a quoted
//      parameter, or in the RFC 2231 form when it is not plain ASCII, a
//      long one continued over lines of 78 characters at most, and its
//      bytes in base64 lines of 76 characters, read from the file a piece
//      at a time.
// Header rules, so that no value can add a header: the recipient must be
// one whole mail address (zntMailAddressCheck), else nothing is written;
// the subject loses CR, LF and every other control character and is
// written as RFC 2047 encoded words when it is not plain ASCII or holds a
// word too long to fold within a line (no header line passes 998
// characters, which mail servers refuse).
//
// Memory stays at a few pieces of 64 KB whatever the size of the
// attachment or of the text moreText writes. Failures: false, with the
// reason in words; nothing throws. Any thread; one object, one thread.

#include "core/FolderItem.h"

#include <QDateTime>
#include <QString>
#include <functional>

class QIODevice;

class MailMessage {
public:
    QString to;
    QString subject;
    QString text;                                    // what the person typed; may be empty
    // Writes further text, UTF-8, after the message; false when it failed.
    // None: no further text.
    std::function<bool(QIODevice& out)> moreText;
    FolderItem attachment;                           // none: no attachment
    QString attachmentName;                          // the name the attachment travels under
    QDateTime date = QDateTime::currentDateTime();

    // The whole message onto out (open for writing).
    bool write(QIODevice& out, QString* why = nullptr) const;

    // The subject without control characters (CR, LF, tab and the rest).
    static QString cleanHeaderText(const QString& text);
    // A header value as it is written: the text itself, folded at blanks,
    // when it is plain ASCII and each word fits a line; else RFC 2047
    // encoded words (UTF-8, base64), one a line.
    static QByteArray encodedHeaderText(const QString& text);
    // name="..." or name*=UTF-8''... (RFC 2231) for a parameter's value;
    // when that would not fit a line of 78 characters, beside the leading
    // blank and the ";" of a folded header line, it is continued (RFC 2231:
    // name*0="...", name*1="..." or name*0*=UTF-8''..., name*1*=...), each
    // segment of whole characters on a line of its own, joined by ";\n ".
    static QByteArray parameter(const char* name, const QString& value);
    // "Header: value; name=..." on one line when it fits 78 characters, else
    // with the parameter on lines of its own.
    static QByteArray headerWithParameter(const QByteArray& header, const QByteArray& value, const char* name,
                                          const QString& parameterValue);

private:
    bool pp_writeText(QIODevice& out, QString* why) const;
    bool pp_writeAttachment(QIODevice& out, QString* why) const;
};
