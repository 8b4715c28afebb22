/*
 * Gives floating panels their fixed size, picture background and closing notice. Closing by any
 * route passes through closeEvent(), where a flag keeps the notice to one per panel.
 */
#include "ui/forms/DetachedPanel.h"

#include "core/ZNTNotificationCenter.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/shared/AppShell.h"

#include <QCloseEvent>
#include <QPainter>

DetachedPanel::DetachedPanel(const QSize& size, QWidget* parent)
    : ZNTMovableView(parent)
    , mDesignedSize(size)
{
    resize(size);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void DetachedPanel::closeAndDelete()
{
    close();
    // Deferred, so a panel may call this from one of its own event handlers.
    deleteLater();
}

void DetachedPanel::post(const QString& name, const QVariant& sender, const QVariant& data)
{
    AppShell* shell = AppShell::instance();
    // Without a shell or a centre the notification is dropped.
    if (ZNTCoreNotificationLib::ZNTNotificationCenter* centre = shell ? shell->notificationCenter() : nullptr)
        centre->notify(name, sender, data);
}

QImage DetachedPanel::background()
{
    // A picture that failed to load stays null and is not tried again.
    static const QImage picture = ZNTControlDrawing::resourcePicture(QStringLiteral("tabletlikebackground"), QStringLiteral("png"));
    return picture;
}

void DetachedPanel::paintEvent(QPaintEvent*)
{
    const QImage picture = background();
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), picture);
}

void DetachedPanel::closeEvent(QCloseEvent* event)
{
    ZNTMovableView::closeEvent(event);
    // The flag is not reset, so a panel shown again and closed again posts nothing.
    if (mClosedPosted)
        return;
    mClosedPosted = true;
    post(QStringLiteral("windclosed"), QVariant::fromValue<QObject*>(this), QVariant());
}
