#pragma once
// HTTP::Responses: the shared response builders of the embedded server
// (BaseServer) and its owners. They make complete responses for the
// recurring answers: the error page, an error, a redirect, bytes in memory,
// a file, a virtual path. They need no server object and keep no state;
// each call makes a new response that the caller owns; callable from any
// thread.
//
// Every detail that a page shows (a path, a method, a redirect target) is
// HTML-escaped, so nothing that came with a request becomes markup.
//
// Byte ranges: start and end are offsets, the end exclusive; an end of -1
// means the total length; start 0 with end -1 asks for the whole resource.
// A range that cannot be met, or that selects no byte of a non-empty
// resource, gives the 416 page with "Content-Range: bytes */total". The
// overloads that take a ByteRange read a request's "Range" header the HTTP
// way (see ByteRange): several ranges give one multipart/byteranges answer
// (Response::RangeBoundary), or the whole resource when they overlap or
// are too many.

#include "http/ByteRange.h"
#include "http/Request.h"
#include "http/Response.h"

#include "core/FolderItem.h"

#include <QByteArray>
#include <QDateTime>
#include <memory>

namespace HTTP {

class LaterResponse;

namespace Responses {

// "Quillserve/1.0 (Mac OS X)": the server's signature, frozen byte for byte.
QByteArray signature();
// The XHTML error page for a status code, the detail (escaped) set into
// the sentence that the code takes.
QByteArray errorPage(qint64 code, const QByteArray& detail);

// A response parsed from a raw response text (the empty text: a new one).
std::shared_ptr<Response> getNewResponse(const QByteArray& text = QByteArray());

// The error page of the code as a text/html response with its
// Content-Length and a past expiry. A status that cannot carry content
// (1xx, 204, 304) gets no body and no Content-Length.
std::shared_ptr<Response> getErrorResponse(qint64 code, const QByteArray& detail);

// A 302 to `location` (refused when it holds CR, LF or NUL: the
// response then has no Location) answering `path`, with the 302 page
// linking to the location.
std::shared_ptr<Response> getRedirectResponse(const QByteArray& path, const QByteArray& location);

// The bytes of `data` from start to end: 200 for the whole, 206 with
// "Content-Range" for a part, 416 when the range cannot be met. The type
// is `mimeType`, or application/octet-stream when empty. Expires 601
// seconds after now.
std::shared_ptr<Response> getDataResponse(const QByteArray& data, const QByteArray& mimeType,
                                          qint64 start, qint64 end);
std::shared_ptr<Response> getDataResponse(const QByteArray& data, const QByteArray& mimeType,
                                          const ByteRange& range);

// The same for a file, typed by its name's extension, answering `path`,
// with its strong "ETag" (size, modification time, inode) and its
// "Last-Modified". A body above 64 KiB is not read here: it is streamed
// from the open file as the connection can send it (StreamedBody).
// Null for a null item, a missing file or a folder. Throws ZNTException
// ("The file could not be opened for reading." when the system gives no
// reason) when the file cannot be read.
std::shared_ptr<Response> getFileResponse(const FolderItem& file, const QByteArray& path,
                                          qint64 start, qint64 end);
std::shared_ptr<Response> getFileResponse(const FolderItem& file, const QByteArray& path,
                                          const ByteRange& range);
// The file that a request asks for, answering its path: its "Range",
// unless an "If-Range" names another version of the file (an entity tag
// that is not the file's strong one, or another date), in which case
// the whole file with 200.
std::shared_ptr<Response> getFileResponse(const FolderItem& file, const Request& request);
// The same for a file that must lie inside `folder`, as FileBody::
// openInFolder opens it: never through a link at its last component,
// and only when the file opened lies inside the folder once every link
// above it is resolved. Null (404) when it does not, or is not there.
std::shared_ptr<Response> getFileInFolderResponse(const QString& folder, const QString& file,
                                                  const Request& request);

// The answer of a handler that answers later (see LaterResponse): its
// connection waits for `later`, its I/O thread serving the others.
std::shared_ptr<Response> laterResponse(std::shared_ptr<LaterResponse> later);

// An empty 200 answering `path`, for a resource the caller fills in.
std::shared_ptr<Response> virtualResponse(const QByteArray& path);

// The expiry of error, redirect and 416 responses: Tue, 20 Feb 2001
// 15:59:59 GMT.
QDateTime pastExpiry();

} // namespace Responses

} // namespace HTTP
