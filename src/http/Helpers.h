#pragma once
// URL coding and the compression step of the HTTP server: module functions
// without state, callable from any thread; none fails.
//
// Where a "+" means a blank: only in a query component. A path keeps its
// "+" ("C++ Primer.epub" stays servable), so decoding and encoding take the
// part of the URL they work on.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace HTTP {

class Response;

namespace Helpers {

enum class UrlPart { Path, Query };

// Percent-encodes every byte except + , - . / 0-9 : ; < = > ? A-Z a-z, as
// "%" and two upper-case hexadecimal digits; a blank becomes %20. In a
// query component "+" is escaped too (%2B), since there it reads as a blank.
// Text goes in as its UTF-8 bytes (text.toUtf8()).
QByteArray urlEncode(QByteArrayView bytes, UrlPart part = UrlPart::Path);

// The same as urlEncode in a path, but a "%" that already starts an escape
// (followed by two hexadecimal digits) is kept: text that is already
// encoded is never encoded twice. "+" is kept, so a query already in wire
// form keeps its meaning.
QByteArray urlEncodeOnce(QByteArrayView bytes);

// Decodes "%" and two hexadecimal digits (either case) into one byte. A "%"
// not followed by two hexadecimal digits stays as it is. In a query
// component a "+" becomes a blank (an escaped %2B stays "+"); in a path it
// stays "+". The result is bytes: the caller decides their encoding.
QByteArray urlDecode(QByteArrayView bytes, UrlPart part = UrlPart::Path);

// The path of a request target decoded once (percent escapes; a "+"
// stays), without its query and fragment, and without the scheme and host
// of an absolute-form target; "*" stays "*". Nothing when, decoded, it
// holds NUL or a backslash, or a segment made only of dots ("..", "...."),
// or when it is not an absolute path.
std::optional<QByteArray> decodedTargetPath(QByteArrayView target);

// Whether an entity-tag list (the value of If-Match, If-None-Match or
// If-Range, without "*") names `tag` (RFC 9110, 8.8.3.2). Strong comparison:
// both tags strong and the same; weak comparison: the same once a "W/" is
// set aside. An unreadable list names nothing.
bool entityTagListHas(QByteArrayView list, QByteArrayView tag, bool strong);

// The server's compression step, which compresses nothing: removes any
// "Content-Encoding" (the body is sent as it is) and, when the body is not empty and the
// response is compressible, replaces the first "%COMPRESSION%" marker
// (letter case ignored) with "No compression.".
void gzipPage(Response& response);

} // namespace Helpers
} // namespace HTTP
