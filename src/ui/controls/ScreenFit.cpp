#include "ui/controls/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QDeadlineTimer>
#include <QWidget>

namespace ScreenFit {

namespace {

std::optional<QMargins>& testMargins()
{
    static std::optional<QMargins> margins;
    return margins;
}

std::optional<QRect>& testArea()
{
    static std::optional<QRect> area;
    return area;
}

// A window system that tells a frame several times over (some do while
// they decorate a window) is followed this many times a showing.
constexpr int kMostFramesFollowed = 4;
// Some window systems tell a frame by a property of the window, which
// raises no event here: for a while after a window shows (or is made
// anew) its frame is looked at this often.
constexpr int kFrameLookMs = 40;
constexpr int kFrameLookForMs = 2000;

// Runs its window's placement as the window shows, as the window system
// tells its frame and as it makes the window anew.
class Placer : public QObject {
public:
    Placer(QWidget* window, std::function<void()> place) : QObject(window), mWindow(window), mPlace(std::move(place))
    {
        window->installEventFilter(this);
        mLook.setInterval(kFrameLookMs);
        connect(&mLook, &QTimer::timeout, this, [this] { pp_lookAtFrame(); });
    }

    void setPlace(std::function<void()> place) { mPlace = std::move(place); }
    // Placed again each time its size changes while shown (a window whose
    // place depends on its size: an alert centred over its window).
    void setFollowsSize(bool follows) { mFollowsSize = follows; }

    void run()
    {
        if (!mPlace || !mWindow)
            return;
        mMargins = frameMargins(mWindow);
        mPlace();
        mPlacedSize = mWindow->size();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != mWindow)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            mFramesFollowed = 0;
            run();
            // Some windows (a message box) settle their size in their own
            // show handling, which runs after this: once more when it is done.
            pp_runLater();
            pp_lookForAWhile();
            break;
        case QEvent::WinIdChange:
            if (mWindow->isVisible()) {
                pp_runLater();
                pp_lookForAWhile();
            }
            break;
        case QEvent::Resize:
            if (mFollowsSize && mWindow->isVisible() && mWindow->size() != mPlacedSize)
                pp_runLater();
            pp_lookAtFrame();
            break;
        case QEvent::Move: pp_lookAtFrame(); break;
        default: break;
        }
        return false;
    }

private:
    void pp_runLater()
    {
        QMetaObject::invokeMethod(this, [this] {
            if (mWindow && mWindow->isVisible())
                run();
        }, Qt::QueuedConnection);
    }

    void pp_lookForAWhile()
    {
        mLookEnds.setRemainingTime(kFrameLookForMs);
        mLook.start();
    }

    // Placed again when the frame is not the one the last placement met.
    void pp_lookAtFrame()
    {
        if (!mWindow || !mWindow->isVisible() || mLookEnds.hasExpired()) {
            mLook.stop();
            return;
        }
        if (frameMargins(mWindow) == mMargins || mFramesFollowed >= kMostFramesFollowed)
            return;
        ++mFramesFollowed;
        mMargins = frameMargins(mWindow);
        pp_runLater();
    }

    QPointer<QWidget> mWindow;
    std::function<void()> mPlace;
    QMargins mMargins;                       // those the last placement met
    bool mFollowsSize = false;
    QSize mPlacedSize;                       // the window's size after the last placement
    int mFramesFollowed = 0;
    QTimer mLook;
    QDeadlineTimer mLookEnds{0};
};

Placer* placerOf(QWidget* window, std::function<void()> place)
{
    Placer* placer = nullptr;
    for (QObject* child : window->children())
        if ((placer = dynamic_cast<Placer*>(child)))
            break;
    if (placer)
        placer->setPlace(std::move(place));
    else
        placer = new Placer(window, std::move(place));
    return placer;
}

QRect areaOf(const QScreen* screen)
{
    if (testArea())
        return *testArea();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

bool programPlacesWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

QRect mainArea()
{
    return areaOf(QGuiApplication::primaryScreen());
}

QRect availableArea(const QWidget* window)
{
    const QScreen* screen = nullptr;
    if (window) {
        const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (parent && parent->isVisible())
            screen = parent->screen();
        if (!screen)
            screen = QGuiApplication::screenAt(window->geometry().center());
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return areaOf(screen);
}

QRect availableAreaAt(const QRect& geometry)
{
    const QScreen* screen = QGuiApplication::screenAt(geometry.center());
    return areaOf(screen ? screen : QGuiApplication::primaryScreen());
}

QMargins frameMargins(const QWidget* window)
{
    if (!window || !window->isVisible())
        return kFrameAllowance;
    if (testMargins())
        return *testMargins();
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins known(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                         frame.bottom() - inner.bottom());
    // A window system that gives no frame (or none yet) may still draw one.
    return known.top() > 0 ? known : kFrameAllowance;
}

QRect frameOf(const QWidget* window)
{
    return window ? window->geometry().marginsAdded(frameMargins(window)) : QRect();
}

QRect fitted(const QRect& frame, const QRect& area)
{
    if (area.isEmpty())
        return frame;
    QRect outer(frame.topLeft(), frame.size().boundedTo(area.size()));
    if (outer.right() > area.right())
        outer.moveRight(area.right());
    if (outer.bottom() > area.bottom())
        outer.moveBottom(area.bottom());
    if (outer.left() < area.left())
        outer.moveLeft(area.left());
    if (outer.top() < area.top())
        outer.moveTop(area.top());
    return outer;
}

void placeFrame(QWidget* window, const QRect& frame)
{
    if (!window || !window->isWindow() || !frame.isValid())
        return;
    const QMargins margins = frameMargins(window);
    const QSize content = frame.size().shrunkBy(margins).expandedTo(QSize(1, 1));
    if (content.width() < window->minimumWidth() || content.height() < window->minimumHeight())
        window->setMinimumSize(window->minimumSize().boundedTo(content));
    // The content's own geometry: a position given so is the content's on
    // every window system, whether or not it has told its frame yet.
    const QRect inner(frame.topLeft() + QPoint(margins.left(), margins.top()), content);
    if (!programPlacesWindows()) {
        if (window->size() != content)
            window->resize(content);
    } else if (window->geometry() != inner) {
        window->setGeometry(inner);
    }
}

void keepOnScreen(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    const QRect area = availableArea(window);
    const QRect frame = frameOf(window);
    const QRect inside = fitted(frame, area);
    if (inside != frame)
        placeFrame(window, inside);
}

void centreOnScreen(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return;
    QRect frame(QPoint(), frameOf(window).size().boundedTo(area.size()));
    frame.moveCenter(area.center());
    placeFrame(window, fitted(frame, area));
}

void centreOver(QWidget* window, const QWidget* over)
{
    if (!window || !window->isWindow())
        return;
    if (!over || !over->isVisible() || over == window) {
        centreOnScreen(window);
        return;
    }
    const QRect area = availableArea(over);
    QSize size = frameOf(window).size();
    if (!area.isEmpty())
        size = size.boundedTo(area.size());
    QRect frame(QPoint(), size);
    frame.moveCenter(frameOf(over).center());
    placeFrame(window, fitted(frame, area));
}

void restoreGeometry(QWidget* window, const QRect& saved)
{
    if (!window || !window->isWindow() || !saved.isValid())
        return;
    placeFrame(window, fitted(saved.marginsAdded(frameMargins(window)), availableAreaAt(saved)));
    keepOnScreenWhenShown(window);
}

void keepPlaced(QWidget* window, std::function<void()> place)
{
    if (window)
        placerOf(window, std::move(place))->run();
}

void keepCentredOver(QWidget* window, QWidget* over)
{
    if (!window)
        return;
    const QPointer<QWidget> owner(over);
    Placer* placer = placerOf(window, [window, owner] { centreOver(window, owner.data()); });
    placer->setFollowsSize(true);
    placer->run();
}

void keepOnScreenWhenShown(QWidget* window)
{
    // Not now: a dialog placed before it shows is no longer centred over
    // its parent by the toolkit.
    if (window)
        placerOf(window, [window] { keepOnScreen(window); });
}

void testOnlySetFrameMargins(const std::optional<QMargins>& margins)
{
    testMargins() = margins;
}

void testOnlySetAvailableArea(const std::optional<QRect>& area)
{
    testArea() = area;
}

} // namespace ScreenFit
