#pragma once
// BookWebEngine: the program's side of the web engine that shows the pages
// of HTML books, kept apart from every other web view of the application.
// The engine itself is in its module (WebEngineModule.h; the books' pages
// and profile are BookEngineView, ui/webengine), loaded on first use. One
// off-the-record profile serves all reader panes; each pane has a random
// token of its own and its pages are "fvbook://<token>/<path inside its
// folder>".
//
// What a book may do (its markup is outside input):
//  1. Nothing runs: scripts, plugins and the PDF viewer are off; local
//     pages may not read file: or remote addresses; no downloads; every
//     permission a page asks for is refused.
//  2. Nothing leaves: a pane's page loads only its own pane's fvbook
//     addresses and data: (each BookWebView's request filter); the rest
//     (http, https, file, another pane's token, ...) is blocked before any
//     request is made. Under it the profile's own filter lets nothing but
//     fvbook and data: through from any page of the profile.
//  3. Nothing outside the book is read: the scheme handler serves a path
//     only when it names a regular file inside the folder served for the
//     token, once every "..", escape and link is resolved (servedFile);
//     anything else is UrlNotFound.
//
// The engine's switches are set before the application object exists
// (prepareProcess(), in main, the test mains and the benchmarks); the
// module registers the scheme as it loads. The module and the profile are
// made on first use, or ahead of it by startSoon() (the application asks
// with startAfterPaint(), once its first window is painted, and once the
// window of a book read has painted). A page view of a book that comes
// first does not wait for them: once its window has painted, the module's
// libraries load on a worker (whenPaintedAndLoaded) and the view makes the
// profile on a later turn, its page on the one after (BookWebView.h).
// Event-loop thread only (the engine calls the handler and the filters
// there).

#include "core/FolderItem.h"
#include "ui/shared/WebEngineModule.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace BookWebEngine {

inline constexpr QLatin1String kScheme = WebEngineModule::kBookScheme;
// The gap between two steps of the engine's start (its profile, its first
// page), each of which holds the event loop: a timer's, so that the loop
// takes its waiting events (paints, keys, timers) in between.
inline constexpr int kStepGapMs = 5;
// The start ahead's steps that hold the event loop wait until the reader
// has left the windows alone this long (no key, button, wheel, pointer move
// or touch), so that they do not come while the reader is at work.
inline constexpr int kUserIdleMs = 1000;

// The engine's switches for this process (WebEngineProcess::engineFlags;
// the pages' garbage collection needs the collector it makes reachable).
QByteArray engineFlags(const QByteArray& given, bool root, bool offscreen);
// Before the application object: engineFlags() into the environment
// (WebEngineProcess::prepare).
void prepareProcess();

// The engine's module, loaded on the first call and given the books' files
// (servedFile); nullptr when it cannot be (WebEngineModule::loadError()).
WebEngineModule::Engine* engine();
// engine() when it can make a book page at once: its module loaded and the
// books' profile made; else nullptr (nothing is loaded or made here).
WebEngineModule::Engine* engineIfReady();
// Calls then with engine() on the event loop once the module's libraries
// are loaded on a worker (WebEngineModule::loadAhead), never before it
// returns, and only while context lives.
void whenLoaded(QObject* context, std::function<void(WebEngineModule::Engine* engine)> then);
// whenLoaded(), asked once the window of context (a widget) has painted
// next, so that a window opening with a page of a book shows its chrome
// before the engine's libraries load (their load holds the loader's lock,
// which the window's first paint may wait for); asked at once when
// context is no widget or its window is not shown.
void whenPaintedAndLoaded(QObject* context, std::function<void(WebEngineModule::Engine* engine)> then);

// Starts the engine ahead of the first book, in three steps, so that none
// holds the event loop long: afterMs later the module's libraries are
// loaded on a worker (WebEngineModule::loadAhead), then the books' profile
// is made (the engine's own start), then, kStepGapMs later, a first page of
// it, which starts the engine's page process and is dropped; not once a
// book's page was asked for (bookPageAsked): that page starts the process
// itself, and a second page would only hold the event loop and the engine
// beside it. The profile and the page each wait until no input came for
// kUserIdleMs (input is watched from the ask, or from startAfterPaint's),
// but not once a book's page was asked for: the reader waits for the
// engine then. Once is enough; later calls and calls once the profile
// exists do nothing more.
void startSoon(int afterMs = 0);
// A page view of a book asks for the engine (its page made now or once the
// engine is there): the start ahead makes no page of its own after this.
void bookPageAsked();
// startSoon(afterMs) once shown has painted (the next paint it gets, asked
// for here): the engine's start never comes before a window is on the
// screen. Nothing if shown goes first; once asked, later calls add nothing.
void startAfterPaint(QWidget* shown, int afterMs);
// Calls then once, on the turn of the event loop after the next paint of
// widget (widget's own paint event, not only a child's); never if widget
// goes first.
void afterNextPaint(QWidget* widget, std::function<void()> then);
// Whether startSoon's steps are done (or the profile was made by use and
// nothing is left to start).
bool isStarted();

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

// Whether a page of token may ask for url: token's addresses and data: only.
bool isRequestAllowed(const QUrl& url, const QString& token);

} // namespace BookWebEngine
