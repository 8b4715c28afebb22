#pragma once
// BookWebEngine: the web engine that shows the pages of HTML books, kept
// apart from every other web view of the application. One off-the-record
// profile serves all reader panes; each pane has a random token of its own
// and its pages are "fvbook://<token>/<path inside its folder>".
//
// What a book may do (its markup is outside input):
//  1. Nothing runs: scripts, plugins and the PDF viewer are off; local
//     pages may not read file: or remote addresses; no downloads; every
//     permission a page asks for is refused.
//  2. Nothing leaves: a pane's page loads only its own pane's fvbook
//     addresses and data: (BookRequestInterceptor, one per page); the rest
//     (http, https, file, another pane's token, ...) is blocked before any
//     request is made.
//  3. Nothing outside the book is read: the scheme handler serves a path
//     only when it names a regular file inside the folder served for the
//     token, once every "..", escape and link is resolved (servedFile);
//     anything else is UrlNotFound.
//
// The scheme must be registered before the application object exists
// (registerScheme(), in main and in the test mains). The profile is made
// on first use and belongs to the application object. Event-loop thread
// only (the engine calls the handler and the interceptors there).

#include "core/FolderItem.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class QWebEngineProfile;
class QWebEngineUrlRequestInterceptor;

namespace BookWebEngine {

inline constexpr QLatin1String kScheme{"fvbook"};

// Declares the scheme to the engine; once, before the application object.
void registerScheme();

// The books' profile, made with its settings on first use.
QWebEngineProfile* profile();

// A new random token: 32 lower-case hexadecimal digits.
QString newToken();

// Pages of token are served from folder (replacing any folder before);
// withdraw() stops serving them.
void serve(const QString& token, const FolderItem& folder);
void withdraw(const QString& token);

// The address of a file of token's folder: path is "/"-separated, relative,
// decoded (it is encoded here); fragment is left out when empty.
QUrl pageUrl(const QString& token, const QString& path, const QString& fragment = QString());
// Whether url is one of token's addresses (letter case of the scheme and
// token ignored).
bool isPaneUrl(const QUrl& url, const QString& token);
// The path of one of token's addresses, decoded and cleaned, without its
// leading "/" ("Text/ch 1.xhtml"); empty for any other address.
QString panePath(const QUrl& url, const QString& token);

// The file url names: a regular file inside the folder served for its
// token, reached through no link out of it; none otherwise.
FolderItem servedFile(const QUrl& url);
// The type a file is served as, by its extension ("xhtml" is
// application/xhtml+xml).
QByteArray mimeTypeFor(const QString& fileName);

// A request interceptor that lets through only token's addresses and data:.
QWebEngineUrlRequestInterceptor* newInterceptor(const QString& token, QObject* parent);

} // namespace BookWebEngine
