#pragma once
// The addresses from which the program takes what it will run or trust (a
// new version, the update feed): https with a host, and plain http to this
// machine only where a test allows it (its stand-in servers speak plain
// http on 127.0.0.1). Asked for the first address and every redirect.
// Any thread; no state.

#include <QHostAddress>
#include <QUrl>

namespace HTTP {

inline bool isSecureAddress(const QUrl& url, bool allowLoopbackHttp)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    return allowLoopbackHttp && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
           && QHostAddress(url.host()).isLoopback();
}

} // namespace HTTP
