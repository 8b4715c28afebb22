/*
 * Shows HTML while putting resource loads and link clicks through its own checks. Both paths first
 * resolve a relative address against the current source, so the checks judge the full address.
 */
#include "ui/shared/NoticeViewer.h"

#include "ui/shared/UrlOpener.h"

NoticeViewer::NoticeViewer(bool ownResources, QWidget* parent)
    : QTextBrowser(parent)
    , mOwnResources(ownResources)
{
    // With both switched off, QTextBrowser only emits anchorClicked, and followLink alone decides
    // what happens.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { followLink(url); });
}

QVariant NoticeViewer::loadResource(int type, const QUrl& name)
{
    const QUrl resolved = source().isValid() ? source().resolved(name) : name;
    if (mOwnResources && UrlOpener::isOwnResource(resolved))
        return QTextBrowser::loadResource(type, resolved);
    ++mRefusedLoads;
    return QVariant();
}

bool NoticeViewer::followLink(const QUrl& url)
{
    const QUrl resolved = source().isValid() ? source().resolved(url) : url;
    if (resolved.isLocalFile()) {
        if (!mOwnResources || !UrlOpener::isOwnResource(resolved))
            return false;
        // setSource fetches the page through loadResource, which applies the same test again.
        setSource(resolved);
        return true;
    }
    return UrlOpener::openExternal(resolved);
}
