#pragma once
// WebEngineModule: the web engine lives in a module of its own
// (fv_webengine_module, src/ui/webengine), loaded on first use: the first
// page of a book, the first page of the browser, or the start ahead once the
// first window has painted. The engine's libraries are large and slow to
// load; the program does not link them, so its start does not wait for them.
//
// The interfaces here are all the module knows of the program: it links Qt
// and the engine only and calls back through the hooks below, never a
// function of ours (it would get a copy of its own, with state of its own).
// They hold no code of their own for the same reason.
//
// Where it is found: beside the program (the build tree, where the tests
// run too), else in the installed layout's library folder (kInstalledFolder,
// relative to the program's). engine() loads it once; when it cannot be
// loaded (missing, or not the module of this build) engine() answers
// nullptr and loadError() says why; a view that needs the engine then shows
// a stand-in saying so and reports it (reportMissing). Event-loop thread
// only.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <utility>

class QMenu;
class QObject;
class QWidget;

namespace WebEngineModule {

// The module's file name without the system's prefix and suffix, and the
// name of the one function it exports (extern "C", answering the Engine).
inline constexpr QLatin1String kModuleName{"fv_webengine_module"};
inline constexpr const char* kEntryName = "folvaneWebEngine";
// Changes with any change to the interfaces below: a module of another
// build is refused rather than called.
inline constexpr int kInterfaceVersion = 1;
// The scheme of the books' pages ("fvbook://<pane's token>/<path>").
inline constexpr QLatin1String kBookScheme{"fvbook"};

enum class Navigation {
    Asked,       // the owner's own load (load, setHtml)
    LinkClicked, // the reader followed a link
    Other,       // anything the page did by itself
};
enum class PageAction { Copy, Cut, Paste, SelectAll, DeleteSelection, Back, Forward };
enum class LoadStatus { Started, Succeeded, Stopped, Failed };

// One page view of the engine: a widget (the engine's view) that Qt owns
// through its parent. Its owner sets the hooks; an empty hook refuses
// (navigation, requests) or is not called.
class PageView {
public:
    virtual ~PageView() = default;

    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void setHtml(const QString& html) = 0;   // no base address
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    virtual void trigger(PageAction action) = 0;
    // Copy and Select All (the page's own actions); the caller owns it.
    virtual QMenu* newContextMenu(QWidget* parent) = 0;

    // Whether the page may go to url (the page's own loads included);
    // mainFrame is false for a frame inside the page.
    std::function<bool(const QUrl& url, Navigation how, bool mainFrame)> navigationHandler;
    // A book page: whether a request the page makes (its files, pictures,
    // styles) may go out; none goes without it. Browser pages follow their
    // profile's rule instead (Engine::newBrowserPage).
    std::function<bool(const QUrl& url)> requestHandler;
    // A link that asks for a new window comes to navigationHandler as a
    // link clicked in this page (a book page) or loads in place (a browser
    // page). The engine's reports of the page:
    std::function<void(LoadStatus status, const QUrl& url, int errorCode, const QString& errorText)> loadingHandler;
    std::function<void(const QUrl& url)> urlChangedHandler;
    std::function<void(int percent)> progressHandler;
    std::function<void(const QString& title)> titleChangedHandler;
};

// A file of a book page's address, as the books' scheme serves it: its path
// and type, or an empty path for none.
using BookFileResolver = std::function<std::pair<QString, QByteArray>(const QUrl& url)>;

// The module: the two profiles (books', browser's) and their pages.
class Engine {
public:
    virtual int interfaceVersion() const = 0;

    // The books' pages: every file comes through resolver (set before the
    // first page; the books' scheme is registered as the module loads).
    virtual void setBookFiles(BookFileResolver resolver) = 0;
    virtual PageView* newBookPage(QWidget* parent) = 0;
    // Whether the books' profile exists; makeBookProfile() makes it (the
    // engine's own start).
    virtual bool hasBookProfile() const = 0;
    virtual void makeBookProfile() = 0;
    // A page of the books' profile that shows nothing and goes once loaded
    // (or after a while, or at the application's end): it starts the
    // engine's page process. done is called once, when it went.
    virtual void warmUpBookPages(std::function<void()> done) = 0;

    // A browser page in the browser's profile: http and https only (and
    // what the page makes itself), nothing kept, no downloads, every
    // permission refused, javascript: and about: links do nothing.
    virtual PageView* newBrowserPage(QWidget* parent) = 0;

protected:
    ~Engine() = default;                          // the module's, for the process's life
};

// The module's engine, loaded on first call; nullptr when it cannot be.
Engine* engine();
// Loads the module's libraries on a worker (the engine's are large: the
// interface thread does not wait for them to load), then calls then with
// engine() (quick by then; nullptr when the module cannot be loaded) on the
// event loop, never before loadAhead returns, and only while context lives.
// Calls made while the libraries load wait for that one load, and are
// called in the order they came. The engine's own libraries
// (engineLibraries()) load one at a time before the module. On an X
// display the worker also makes the drawing context the engine shares
// with its views (the system's OpenGL set up there, not on the interface
// thread); when its renderer draws with the processor, the engine is set
// to draw without OpenGL (WebEngineProcess::drawInSoftware).
void loadAhead(QObject* context, std::function<void(Engine* engine)> then);
// The engine's Qt libraries that the module needs, each after those it
// needs, as files of the folder of the Qt Core the process runs (those
// found there only): loadAhead() loads them one by one, so that the
// loader's lock, which any thread's start waits for, is held for one
// library at a time.
QStringList engineLibraries();
// The engine when engine() has loaded it, else nullptr (loads nothing).
Engine* engineIfLoaded();
// Why engine() answered nullptr (empty while it did not).
QString loadError();
// Reports through the error-report service that web pages cannot be shown,
// with loadError() as the explanation.
void reportMissing(const QString& sender);
// Asks the application for the drawing context the engine shares with its
// views (Qt::AA_ShareOpenGLContexts) before the engine's libraries load;
// the module's entry makes the context. engine(), loadAhead() and
// loadFrom() ask for it themselves; a program asks once its application
// object is made. Event-loop thread.
void askSharedContexts();
// The folders searched, in order: the program's, then the installed one.
QStringList searchFolders();
// Loads the module from the first of folders that holds it, without
// keeping it as engine()'s; error (when given) says why on failure.
Engine* loadFrom(const QStringList& folders, QString* error);

} // namespace WebEngineModule
