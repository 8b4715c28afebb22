#pragma once
// NoticeViewer: the HTML viewer of the about and new-version windows and of
// the cloud sign-in sheet. It loads nothing it was not given: no image,
// style sheet or page from the network or the disk, except, when allowed,
// files of the application's own resource folder (the acknowledgements
// page and what it shows). A clicked link never opens inside the viewer
// unless it is such a resource; http, https and mailto links go to the
// user's browser or mail client (UrlOpener), and every other link is
// refused.
// Event-loop thread only.

#include <QTextBrowser>
#include <QUrl>

class NoticeViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit NoticeViewer(bool ownResources, QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
    // What a click on url does: true when it was handled (shown here or
    // handed to the system), false when refused.
    bool followLink(const QUrl& url);
    // How many loads were asked of the viewer and refused (tests).
    int refusedLoads() const { return mRefusedLoads; }

private:
    const bool mOwnResources;
    int mRefusedLoads = 0;
};
