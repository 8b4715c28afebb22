#include "platform/gui/ZNTBandedScrollBarStyle.h"

#include "core/gui/PictureUtilities.h"
#include "platform/gui/ZNTApplicationStyle.h"
#include "platform/gui/ZNTBandedPainting.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionComplex>
#include <algorithm>

ZNTBandedScrollBarStyle::ZNTBandedScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

ZNTBandedScrollBarStyle* ZNTBandedScrollBarStyle::shared()
{
    static QPointer<ZNTBandedScrollBarStyle> style;
    if (!style && qApp) {
        QStyle* base = QStyleFactory::create(ZNTApplicationStyle::applicationStyleName());
        if (!base)
            return nullptr;
        style = new ZNTBandedScrollBarStyle(base); // the proxy owns its base
        style->setParent(qApp);
    }
    return style;
}

void ZNTBandedScrollBarStyle::install(QScrollBar* bar)
{
    if (ZNTBandedScrollBarStyle* style = shared(); bar && style)
        bar->setStyle(style);
}

void ZNTBandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                 QPainter* painter, const QWidget* widget) const
{
    if (control != CC_ScrollBar || !option || !painter) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        bar && pp_drawOnKeptGroove(*bar, painter, widget))
        return;
    pp_drawBanded(option, option->rect, painter, widget);
}

void ZNTBandedScrollBarStyle::pp_drawBanded(const QStyleOptionComplex* option, const QRect& area, QPainter* painter,
                                            const QWidget* widget) const
{
    if (!ZNTBandedPainting::paintInBandsWhateverTheClip(*painter, area, [&] {
            QProxyStyle::drawComplexControl(CC_ScrollBar, option, painter, widget);
        }))
        QProxyStyle::drawComplexControl(CC_ScrollBar, option, painter, widget);
}

bool ZNTBandedScrollBarStyle::pp_drawOnKeptGroove(const QStyleOptionSlider& bar, QPainter* painter,
                                                  const QWidget* widget) const
{
    const qreal ratio = ZNTBandedPainting::paintRatio(*painter);
    const QPaintEngine* engine = painter->paintEngine();
    if (bar.rect.isEmpty() || !engine || engine->type() != QPaintEngine::Raster
        || painter->deviceTransform().type() > QTransform::TxTranslate || ratio != qRound(ratio)
        || !(bar.subControls & SC_ScrollBarGroove))
        return false;
    const GrooveKey key{bar.rect.size(), qRound(ratio), int(bar.state), int(bar.activeSubControls),
                        int(bar.subControls & ~SC_ScrollBarSlider), int(bar.orientation), int(bar.direction),
                        bar.upsideDown, bar.sliderPosition <= bar.minimum, bar.sliderPosition >= bar.maximum,
                        bar.palette.cacheKey()};
    auto kept = mGrooves.constFind(key);
    if (kept == mGrooves.cend()) {
        // Drawn where the bar is, as the style would draw it there, on a
        // picture that starts transparent: whatever it leaves unpainted or
        // translucent would show the window through, and is not kept.
        QImage groove(bar.rect.size() * key.ratio, QImage::Format_ARGB32_Premultiplied);
        groove.setDevicePixelRatio(key.ratio);
        groove.fill(Qt::transparent);
        {
            QStyleOptionSlider under(bar);
            under.subControls &= ~SC_ScrollBarSlider;
            QPainter drawn(&groove);
            drawn.translate(-bar.rect.topLeft());
            QProxyStyle::drawComplexControl(CC_ScrollBar, &under, &drawn, widget);
        }
        const bool opaque = ZNTCoreLib::zntPictureIsOpaque(groove);
        if (mGrooves.size() >= kKeptGrooves)
            mGrooves.clear();
        kept = mGrooves.insert(key, opaque ? groove.convertToFormat(QImage::Format_RGB32) : QImage());
    }
    if (kept->isNull())
        return false;
    const QImage& groove = *kept;
    ZNTBandedPainting::paintInBands(*painter, QRegion(bar.rect), [&](const QRect&) {
        painter->drawImage(bar.rect.topLeft(), groove);
    });
    // The style draws the whole bar again around the slider, kept to
    // those rows by the bands' clip: what it draws there (the slider, its
    // outline beyond its box, an arrow it reaches) is its own, pixel for
    // pixel, and everything further away is the same at any place of it.
    if (bar.subControls & SC_ScrollBarSlider) {
        const QRect handle = subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSlider, widget);
        const QRect around = handle.adjusted(-kAroundSlider, -kAroundSlider, kAroundSlider, kAroundSlider) & bar.rect;
        pp_drawBanded(&bar, around.isEmpty() ? bar.rect : around, painter, widget);
    }
    return true;
}
