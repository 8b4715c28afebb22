/*
 * Keeps a plain, unowned pointer to the installed windows; install swaps it without deleting.
 */
#include "ui/shared/WebWindows.h"

namespace {
WebWindows* gWindows = nullptr;
}

WebWindows* WebWindows::instance()
{
    return gWindows;
}

WebWindows* WebWindows::install(WebWindows* windows)
{
    WebWindows* replaced = gWindows;
    gWindows = windows;
    return replaced;
}
