/*
 * Builds the about window at a fixed size, fills it once from the application bundle and keeps
 * track of the one instance. The constructor lays out the children and then calls Event_Open,
 * which needs them to exist, to load the texts, the icon and the page. The icon canvas has no
 * picture of its own: its paint event goes back to the window, which draws mIcon. showShared
 * reuses the tracked window or makes one.
 */
#include "ui/forms/AppAboutWind.h"

#include "base/ZNTBundledApp.h"
#include "core/gui/PictureUtilities.h"
#include "ui/controls/ScreenFit.h"
#include "ui/shared/NoticeViewer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>

namespace {

// The QPointer turns null when the window is deleted, so showShared can tell a closed window from
// an open one without any clean-up code.
QPointer<AppAboutWind>& shared()
{
    static QPointer<AppAboutWind> window;
    return window;
}

// The icon canvas: drawn by its window.
class IconCanvas final : public QWidget {
public:
    IconCanvas(AppAboutWind* owner, QWidget* parent)
        : QWidget(parent)
        , mOwner(owner)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override { mOwner->AppIcon_Paint(this); }

private:
    AppAboutWind* mOwner;
};

} // namespace

AppAboutWind::AppAboutWind(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMinimizeButtonHint)
{
    // Closing destroys the window instead of hiding it, and that is what empties the shared
    // pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);

    mAppIcon = new IconCanvas(this, this);
    mAppIcon->setObjectName(QStringLiteral("AppIcon"));
    mAppIcon->setGeometry(122, 14, 256, 256);

    mLabelMainInfo = new QLabel(this);
    mLabelMainInfo->setObjectName(QStringLiteral("LabelMainInfo"));
    mLabelMainInfo->setGeometry(20, 282, 460, 20);
    mLabelMainInfo->setAlignment(Qt::AlignCenter);

    mLabelCopyrightInfo = new QLabel(this);
    mLabelCopyrightInfo->setObjectName(QStringLiteral("LabelCopyrightInfo"));
    mLabelCopyrightInfo->setGeometry(20, 595, 460, 45);
    mLabelCopyrightInfo->setAlignment(Qt::AlignCenter);
    mLabelCopyrightInfo->setWordWrap(true);

    mInfoViewer = new NoticeViewer(true, this);
    mInfoViewer->setObjectName(QStringLiteral("InfoViewer"));
    mInfoViewer->setGeometry(20, 314, 460, 260);

    Event_Open();
}

void AppAboutWind::Event_Open()
{
    const auto& app = ZNTApplicationLib::ZNTBundledApp::shared();
    setWindowTitle(app.localizedString(QStringLiteral("About ") + app.bundleName()));
    const FolderItem iconFile = app.bundleIconFile();
    // Without an icon file the image stays null, which AppIcon_Paint takes as its cue to fill the
    // canvas black.
    mIcon = iconFile.isNull() ? QImage() : QImage(iconFile.path());

    QFont bold = mLabelMainInfo->font();
    bold.setBold(true);
    mLabelMainInfo->setFont(bold);
    mLabelMainInfo->setText(QCoreApplication::applicationVersion());

    QFont small = mLabelCopyrightInfo->font();
    // A 10 point font becomes 8.5 points, hence the fractional setter.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    mLabelCopyrightInfo->setFont(small);
    // The localised text writes its line breaks as a backslash followed by n; they become real
    // line breaks here.
    mLabelCopyrightInfo->setText(
        app.localizedString(QStringLiteral("Copyright")).replace(QStringLiteral("\\n"), QStringLiteral("\n")));

    const FolderItem page = app.resource(QStringLiteral("acknowledments"), QStringLiteral("html"), QString());
    if (!page.isNull())
        mInfoViewer->setSource(QUrl::fromLocalFile(page.path()));
}

void AppAboutWind::AppIcon_Paint(QWidget* canvas)
{
    QPainter painter(canvas);
    if (mIcon.isNull()) {
        painter.fillRect(canvas->rect(), Qt::black);
        return;
    }
    painter.drawImage(0, 0, ZNTCoreLib::zntPictureScaled(mIcon, canvas->width(), canvas->height()));
}

AppAboutWind* AppAboutWind::showShared()
{
    if (!shared()) {
        shared() = new AppAboutWind;
        ScreenFit::centreOnScreen(shared());
    }
    AppAboutWind* window = shared();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// Returns null while no window is open; unlike showShared it makes none.
AppAboutWind* AppAboutWind::sharedInstance()
{
    return shared().data();
}
