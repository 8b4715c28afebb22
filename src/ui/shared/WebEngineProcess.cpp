#include "ui/shared/WebEngineProcess.h"

#include <QCoreApplication>
#include <QList>
#include <QtGlobal>
#include <unistd.h>

namespace {

// Whether flags (blank-separated switches) hold name, alone or with a value.
bool hasEngineSwitch(const QByteArray& flags, const QByteArray& name)
{
    for (const QByteArray& word : flags.simplified().split(' '))
        if (word == name || word.startsWith(QByteArray(name + '=')))
            return true;
    return false;
}

} // namespace

namespace WebEngineProcess {

QByteArray engineFlags(const QByteArray& given, bool root, bool offscreen)
{
    QByteArray flags = given.simplified();
    const auto add = [&flags](const QByteArray& name, const QByteArray& value) {
        if (!hasEngineSwitch(flags, name))
            flags += (flags.isEmpty() ? "" : " ") + name + value;
    };
    if (root)
        add("--no-sandbox", QByteArray());
    if (offscreen)
        add("--disable-gpu", QByteArray());
    // The engine's start forks this process for each zygote on the
    // interface thread, then waits there until the zygote has started (its
    // libraries loaded and linked: 40 ms of its own processor time, two or
    // three times that beside a busy machine). The one for unsandboxed
    // helpers serves none of ours (the pages come from the other), so it is
    // never started. Without the sandbox no zygote is needed at all (the
    // engine takes that switch only then): the page processes are started
    // from the engine's launcher thread instead, and the start waits for
    // none (its longest hold of the event loop 15-40 ms rather than
    // 55-130 ms, a book's page process 30-80 ms more of the engine's
    // processor time).
    if (hasEngineSwitch(flags, "--no-sandbox"))
        add("--no-zygote", QByteArray());
    else
        add("--no-unsandboxed-zygote", QByteArray());
    add("--js-flags", "=--expose-gc");
    return flags;
}

bool isSoftwareRenderer(const QByteArray& renderer)
{
    const QByteArray name = renderer.toLower();
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "swiftshader", "software rasterizer",
                                 "basic render driver"})
        if (name.contains(software))
            return true;
    return false;
}

void drawInSoftware()
{
    const QByteArray given = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!hasEngineSwitch(given, "--disable-gpu"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", given.simplified().isEmpty() ? QByteArray("--disable-gpu")
                                                                           : given.simplified() + " --disable-gpu");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}

void drawWithoutOpenGL()
{
    drawInSoftware();
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

void prepare()
{
    const QByteArray given = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const bool offscreen = qgetenv("QT_QPA_PLATFORM").startsWith("offscreen");
    const QByteArray flags = engineFlags(given, ::geteuid() == 0, offscreen);
    if (flags != given)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // The drawing context the engine shares with its views is not asked
    // for here: an application made with Qt::AA_ShareOpenGLContexts makes
    // it at once, which loads the system's OpenGL (on a display without a
    // GPU, its software renderer and its compiler: 80-190 ms before the
    // first window is drawn, and 50 MB). The module makes it as it is first
    // asked for the engine (WebEngineModule::askSharedContexts).
}

} // namespace WebEngineProcess
