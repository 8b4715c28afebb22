// The module's one entry: the engine behind WebEngineModule::Engine, made
// as the module is first asked for it. Everything else of the module stays
// inside it (built with hidden symbols).
#include "ui/shared/WebEngineModule.h"
#include "ui/webengine/BookEngineView.h"
#include "ui/webengine/BrowserEngineView.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QWebEnginePage>

// Qt's setter of the drawing context that contexts made with
// Qt::AA_ShareOpenGLContexts share (exported by Qt Gui, declared in its
// private headers only): what the application object does at its start
// when the attribute is set then, and the engine's own set-up does.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

class ModuleEngine final : public WebEngineModule::Engine {
public:
    // The books' scheme before anything of the engine is made.
    ModuleEngine() { BookEngineView::registerScheme(); }

    int interfaceVersion() const override { return WebEngineModule::kInterfaceVersion; }

    void setBookFiles(WebEngineModule::BookFileResolver resolver) override
    {
        BookEngineView::setResolver(std::move(resolver));
    }
    WebEngineModule::PageView* newBookPage(QWidget* parent) override { return new BookEngineView(parent); }
    bool hasBookProfile() const override { return BookEngineView::hasProfile(); }
    void makeBookProfile() override { BookEngineView::profile(); }

    void warmUpBookPages(std::function<void()> done) override
    {
        auto* page = new QWebEnginePage(BookEngineView::profile(), QCoreApplication::instance());
        auto once = std::make_shared<std::function<void()>>(std::move(done));
        const auto finish = [page, once] {
            if (auto then = std::exchange(*once, nullptr))
                then();
            page->deleteLater();
        };
        QObject::connect(page, &QWebEnginePage::loadFinished, page, finish);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, page, finish);
        QTimer::singleShot(10'000, page, finish);
        page->setHtml(QStringLiteral("<html><body></body></html>"));
    }

    WebEngineModule::PageView* newBrowserPage(QWidget* parent) override { return new BrowserEngineView(parent); }
};

} // namespace

extern "C" Q_DECL_EXPORT WebEngineModule::Engine* folvaneWebEngine()
{
    static ModuleEngine* engine = [] {
        // The program does not make the shared context at its start (it
        // would load the system's OpenGL before its first window): it is
        // made here, on the event-loop thread, before anything of the engine.
        // None is needed when Qt Quick, which draws the engine's views,
        // draws with the processor (the engine then draws without OpenGL).
        if (!QOpenGLContext::globalShareContext()
            && QQuickWindow::graphicsApi() != QSGRendererInterface::Software) {
            auto* shared = new QOpenGLContext(QCoreApplication::instance());
            shared->setFormat(QSurfaceFormat::defaultFormat());
            shared->create();
            qt_gl_set_global_share_context(shared);
        }
        return new ModuleEngine;                     // for the process's life
    }();
    return engine;
}
