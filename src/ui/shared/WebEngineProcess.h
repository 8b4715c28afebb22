#pragma once
// WebEngineProcess: the switches the one web engine of the process starts
// with, whichever window shows web pages first (the reader's book pages,
// the store pages of the web results views). They are read once, when the
// engine starts, so they go into the environment before the application
// object exists (main, the test mains and the benchmarks).
//
// No state; the environment is the process's.

#include <QByteArray>

namespace WebEngineProcess {

// The engine's switches given those the environment holds
// (QTWEBENGINE_CHROMIUM_FLAGS): as root the sandbox is off (the engine
// refuses to start otherwise); offscreen there is no GPU; no zygote for
// unsandboxed helpers is started (the engine's start waits for every
// zygote), and none at all without the sandbox (given or as root); the
// pages' garbage collector is reachable from the application's own script
// world.
// A switch already given is kept as given.
QByteArray engineFlags(const QByteArray& given, bool root, bool offscreen);
// engineFlags() for this process into the environment.
void prepare();

// Whether an OpenGL renderer's name (GL_RENDERER) is one that draws with
// the processor (Mesa's llvmpipe and softpipe, SwiftShader, ...): the
// system has no graphics processor to draw with, as on a virtual display.
bool isSoftwareRenderer(const QByteArray& renderer);
// The engine draws without OpenGL: its pages with the processor (no GPU)
// and its views with Qt Quick's software renderer, rather than through a
// software OpenGL on the interface thread. Into the environment, before
// the engine starts; what the user gave (the renderer, the switch) is kept.
void drawInSoftware();
// drawInSoftware(), and the process sets up no OpenGL at all on its X
// display (Qt's X platform without its OpenGL part), before anything has
// drawn with OpenGL: on a display whose OpenGL would draw with the
// processor, the engine then loads neither it nor its compiler (50 MB).
// What the user gave is kept.
void drawWithoutOpenGL();

} // namespace WebEngineProcess
