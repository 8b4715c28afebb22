/*
 * Draws a background picture over the whole bar, then lends the same open painter to the owner.
 * Opening and painting each pass through an on... method that calls its handler if one is set, so
 * an override that skips the base method also silences the handler.
 */
#include "ui/controls/TopHeaderView.h"

#include "base/ZNTBundledApp.h"
#include "core/FirstPolish.h"
#include "core/gui/PictureFile.h"
#include "core/gui/ZNTGUIUtilities.h"

#include <QPaintEvent>
#include <QPainter>

TopHeaderView::TopHeaderView(QWidget* parent) : ZNTContainerControl(parent)
{
    resize(300, 46);
    openOnFirstShow(this, [this] { onOpen(); });
}

void TopHeaderView::testOnlySetBackground(const QImage& picture)
{
    mBackground = picture;
    // Counts as read, so that the first paint does not put the resource in its place.
    mBackgroundRead = true;
    update();
}

void TopHeaderView::paintEvent(QPaintEvent* event)
{
    if (!mBackgroundRead) {
        // Set before the attempt, so a missing picture is not looked for again at each paint.
        mBackgroundRead = true;
        const FolderItem file = ZNTApplicationLib::ZNTBundledApp::shared().resource(
            QStringLiteral("tb_background"), QStringLiteral("tiff"), QString());
        if (!file.isNull())
            mBackground = ZNTCoreLib::zntPictureFromFile(file.path());
    }
    QPainter painter(this);
    ZNTGUIUtilities::GraphicsContext g{painter, size()};
    ZNTGUIUtilities::fillBackground(g, mBackground, ZNTGUIUtilities::fillingMode::stretchToHeightTile);
    onPaint(painter, event->region());
}

void TopHeaderView::onOpen()
{
    if (openHandler)
        openHandler();
}

void TopHeaderView::onPaint(QPainter& painter, const QRegion& areas)
{
    if (paintHandler)
        paintHandler(painter, areas);
}
