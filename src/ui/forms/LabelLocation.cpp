/*
 * Draws a location as a clickable link, or the default text when there is none. The setters store
 * state and p_update derives font, colour and text from it, while the enter, leave and press
 * events change the colour or cursor directly. A press sets mPressed, and moves and releases are
 * ignored unless it is set; a release inside then posts the request or calls the holder's handler.
 */
#include "ui/forms/LabelLocation.h"
#include "core/FirstPolish.h"

#include "core/Pair.h"
#include "core/ZNTDataReference.h"
#include "core/ZNTNotificationCenter.h"
#include "core/gui/OptionKey.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"

#include <QEnterEvent>
#include <QMouseEvent>

LabelLocation::LabelLocation(QWidget* parent)
    : QLabel(parent)
{
    // The colours are set before openHandler runs so that the holder can replace them, and
    // p_update follows so that its choices are shown.
    openOnFirstPolish(this, [this] {
        mLinkColor = QColor(0, 0, 255);
        mHoverColor = QColor(0, 0, 255);
        mNoLinkColor = QColor(0, 0, 0);
        if (openHandler)
            runGuarded(QStringLiteral("link label open"), openHandler);
        p_update();
    });
    setTextFormat(Qt::PlainText);                    // a location's label is text, never markup
    p_update();
}

void LabelLocation::setLocation(const DBLocationRef& location)
{
    // An empty location passes this test and clears the link.
    if (location
        && location->dataType().compare(ZNTCoreLib::ZNTDataReference::kUrlType, Qt::CaseInsensitive) != 0)
        return;
    mLocation = location;
    invalidate(true);
}

void LabelLocation::setLinkColor(const QColor& colour)
{
    mLinkColor = colour;
    invalidate(true);
}

void LabelLocation::setDefaultText(const QString& text)
{
    mDefaultText = text;
    invalidate(true);
}

// The argument is unused. update() queues a paint for the event loop, where refresh() paints at
// once through repaint().
void LabelLocation::invalidate(bool)
{
    p_update();
    update();
}

void LabelLocation::refresh(bool)
{
    p_update();
    repaint();
}

void LabelLocation::p_update()
{
    QFont shown = font();
    shown.setUnderline(mLocation != nullptr);
    setFont(shown);
    if (mLocation) {
        pp_setTextColor(mLinkColor);
        const QString label = mLocation->label();
        setText(label.isEmpty() ? mDefaultText : label);
    } else {
        pp_setTextColor(mNoLinkColor);
        setText(mDefaultText);
    }
}

QColor LabelLocation::textColor() const
{
    return palette().color(QPalette::WindowText);
}

// Works on a copy of the palette and changes one role, so the label's other colours stay as they
// are.
void LabelLocation::pp_setTextColor(const QColor& colour)
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, colour);
    setPalette(colours);
}

bool LabelLocation::pp_inside(const QPoint& at) const
{
    // Both far edges count as inside: a label 100 wide accepts x from 0 to 100, one more than its
    // last pixel column, 99.
    return at.x() >= 0 && at.x() <= width() && at.y() >= 0 && at.y() <= height();
}

void LabelLocation::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    if (mLocation) {
        setCursor(Qt::PointingHandCursor);
        pp_setTextColor(mHoverColor);
    }
    if (mouseEnterHandler)
        runGuarded(QStringLiteral("link label"), mouseEnterHandler);
}

void LabelLocation::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    setCursor(Qt::ArrowCursor);
    pp_setTextColor(mLocation ? mLinkColor : mNoLinkColor);
    if (mouseExitHandler)
        runGuarded(QStringLiteral("link label"), mouseExitHandler);
}

void LabelLocation::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (mLocation) {
        pp_setTextColor(mLinkColor);
        // Remembered so that the matching move and release are handled here; the holder's
        // mouseDownHandler is not asked.
        mPressed = true;
        event->accept();
        return;
    }
    pp_setTextColor(mNoLinkColor);
    bool taken = false;
    if (mouseDownHandler)
        runGuarded(QStringLiteral("link label"), [&] { taken = mouseDownHandler(at.x(), at.y()); });
    // Without a handler, or when it answers false, this clears the flag and the later release is
    // ignored too.
    mPressed = taken;
    if (taken)
        event->accept();
    else
        event->ignore();                             // the press goes on to the label's parent
}

void LabelLocation::mouseMoveEvent(QMouseEvent* event)
{
    if (!mPressed) {
        event->ignore();
        return;
    }
    setCursor(pp_inside(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LabelLocation::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mPressed) {
        event->ignore();
        return;
    }
    // Cleared before the position test and the handlers, so a release outside also ends the press.
    mPressed = false;
    const QPoint at = event->position().toPoint();
    if (!pp_inside(at))
        return;
    // The location is read at the release, not at the press, so one set in between decides what
    // happens.
    if (!mLocation) {
        if (mouseUpHandler)
            runGuarded(QStringLiteral("link label"), [&] { mouseUpHandler(at.x(), at.y()); });
        return;
    }
    AppShell* shell = AppShell::instance();
    ZNTCoreNotificationLib::ZNTNotificationCenter* centre = shell ? shell->notificationCenter() : nullptr;
    if (!centre)
        return;
    // A location without content sends an empty byte array as its address.
    const Pair request(mLocation->content().value_or(QByteArray()), ZNTPlatform::optionKeyDown());
    runGuarded(QStringLiteral("link label"), [&] {
        centre->notify(QStringLiteral("showURLRequired"), QVariant::fromValue<QObject*>(this), request.toVariant());
    });
}
