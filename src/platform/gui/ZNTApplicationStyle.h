#pragma once
// ZNTApplicationStyle: the application's style. It is the style the
// application would take (the platform's, or the one asked for by name),
// under a proxy that gives the extension arrows of menu bars and tool bars
// (the button shown where their entries do not fit) from the style's own
// picture files, read in the format their names give.
//
// The style under it adds those files to the arrows' icons unread, and
// Qt's reader, left to find a file's format, loads every image-format plugin
// installed (and the libraries under them) on the thread that asks: each
// menu bar asks as it is built, the first window's on the interface thread
// on its way to that window. The icons are the same: the same files, at the
// sizes they hold, in the same mode and state. Everything else is the
// style's under it.
//
// Installed once, after the application object; the application owns it.
// Event-loop thread only.

#include <QProxyStyle>

class ZNTApplicationStyle : public QProxyStyle {
    Q_OBJECT
public:
    static void install();
    // The name of the style the application draws with (QStyleFactory's
    // key): under this proxy, the style's under it (a proxy's own is none).
    static QString applicationStyleName();

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    explicit ZNTApplicationStyle(QStyle* base);
};
