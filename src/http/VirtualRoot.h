#pragma once
// The web server's virtual root: one text per process, the first segment of
// the paths under which the server keeps its own resources (the icons of
// directory listings among them). It lives here, below the web sharing, so
// that the HTTP classes can read it; the web sharing reads and sets it too.
// Both functions lock, so any thread may call them.

#include <QByteArray>

namespace WebServer {

// The root: made on the first read, when none was set, as 32 lower-case
// hexadecimal characters that cannot be guessed; then kept.
QByteArray virtualRoot();
void setVirtualRoot(const QByteArray& root);

} // namespace WebServer
