#include "platform/gui/ZNTBandedScrollBarStyle.h"

#include "platform/gui/ZNTApplicationStyle.h"
#include "platform/gui/ZNTBandedPainting.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionComplex>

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
    if (control == CC_ScrollBar && option && painter
        && ZNTBandedPainting::paintInBandsWhateverTheClip(*painter, option->rect, [&] {
               QProxyStyle::drawComplexControl(control, option, painter, widget);
           }))
        return;
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}
