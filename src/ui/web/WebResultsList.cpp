/*
 * Keeps found items as row tags and paints them through the owner's handler, with two caches that
 * make repainting cheap. A paint goes from onCellBackgroundPaint to paintRowHandler, which can
 * call back into sourceIcon and drawLine for cached icons and laid-out text. The functions in
 * WebResultRows turn an item into its source key, price and row text by trying the known item
 * types in turn.
 */
#include "ui/web/WebResultsList.h"

#include "core/Variant.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "ebook/record/ZNTEBook.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"

#include <QHeaderView>
#include <QMouseEvent>

WebResultsList::WebResultsList(int rowHeight, QWidget* parent)
    : ZNTCoreList(parent)
{
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionType(SelectionType::multiple);
    setRequiresSelection(true);
    setDefaultRowHeight(rowHeight);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragEnabled(false);
    setDropIndicatorShown(false);
}

qint64 WebResultsList::addItemRow(const QVariant& item)
{
    return rows()->addRow({QString()}, item);
}

QVariant WebResultsList::itemAt(qint64 row) const
{
    // The range is checked on the full 64-bit row before it is narrowed to int. A row outside it
    // gives an invalid variant.
    return row >= 0 && row < count() ? rows()->rowTag(int(row)) : QVariant();
}

QList<qint64> WebResultsList::selectedRows() const
{
    QList<qint64> selected;
    for (qint64 row = 0; row < count(); ++row)
        if (isSelected(row))
            selected.append(row);
    return selected;
}

QImage WebResultsList::sourceIcon(const QString& sourceKey, const QSize& size)
{
    // The source key is lowered so that spellings differing in case share one icon: "Abc" at 16 x
    // 16 is stored as "abc@16x16".
    const QString key = sourceKey.toLower() + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x')
                      + QString::number(size.height());
    const auto found = mIcons.constFind(key);
    if (found != mIcons.constEnd())
        return *found;
    QImage icon = AppBook::iconForMetadataSource(sourceKey);
    if (!icon.isNull())
        icon = icon.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A null icon is stored as well, so a key without an icon is not looked up again at the next
    // paint.
    mIcons.insert(key, icon);
    return icon;
}

void WebResultsList::drawLine(QPainter& painter, const QRect& box, const QString& text)
{
    if (text.isEmpty() || box.width() <= 0)
        return;
    const QFont& font = painter.font();
    // The width belongs to the key because it decides where the ellipsis falls: the same text at
    // 200 and at 150 pixels needs two layouts.
    const QString key = font.key() + QLatin1Char('@') + QString::number(box.width()) + QLatin1Char('@') + text;
    QStaticText* laid = mLines.object(key);
    if (!laid) {
        laid = new QStaticText(QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
        laid->setTextFormat(Qt::PlainText);
        laid->setPerformanceHint(QStaticText::AggressiveCaching);
        laid->prepare(QTransform(), font);
        // The cache takes ownership and may delete older lines to make room. The new line has the
        // default cost of 1 against a limit of 4000, so it survives its own insertion and the
        // pointer stays valid for the drawing below.
        mLines.insert(key, laid);
    }
    // Static text is placed by its top-left corner, not its baseline. In a box 40 high with a font
    // 16 high, the text starts 12 below the top.
    const qreal top = box.top() + (box.height() - QFontMetricsF(font).height()) / 2;
    painter.drawStaticText(QPointF(box.left(), top), *laid);
}

bool WebResultsList::onCellBackgroundPaint(ZNTGUIUtilities::GraphicsContext& g, qint64 row, qint64 column)
{
    const bool selected = isSelected(row);
    // The highlight is laid down before the handler runs, or it would cover what the handler
    // paints.
    if (selected)
        g.painter.fillRect(QRect(QPoint(0, 0), g.size), palette().brush(QPalette::Active, QPalette::Highlight));
    if (column == 0 && paintRowHandler)
        paintRowHandler(g.painter, g.size, row, selected);
    return ZNTCoreList::onCellBackgroundPaint(g, row, column);
}

void WebResultsList::mouseDoubleClickEvent(QMouseEvent* event)
{
    ZNTCoreList::mouseDoubleClickEvent(event);
    // The handler is given no row, so it has to find its item through the selection.
    if (event->button() == Qt::LeftButton && doubleClickHandler)
        doubleClickHandler();
}

namespace WebResultRows {

QString sourceKey(const QVariant& item)
{
    if (const auto record = variantObject<ZNTEBookLib::ZNTEBook>(item))
        return record->metadataSourceType();
    if (const auto contributor = variantObject<AppBookContributor>(item))
        return contributor->metadataSourceType;
    if (const auto collection = variantObject<AppBookCollection>(item))
        return collection->metadataSourceType;
    return QString();
}

QString priceText(const QVariant& item)
{
    const auto record = variantObject<ZNTEBookLib::ZNTEBook>(item);
    return record ? record->valueForKey(QStringLiteral("price")).toString() : QString();
}

QString rowText(const QVariant& item, bool storeOffers)
{
    // Title "T", authors A and B and price "5.00" give "T (A; B) (5.00)", or "T (5.00)" for a
    // store offer.
    if (const auto record = variantObject<ZNTEBookLib::ZNTEBook>(item)) {
        QStringList parts{record->title()};
        if (!storeOffers)
            parts << QLatin1Char('(') + record->authors().join(QStringLiteral("; ")) + QLatin1Char(')');
        const QString price = priceText(item);
        if (!price.isEmpty())
            parts << QLatin1Char('(') + price + QLatin1Char(')');
        return parts.join(QLatin1Char(' '));
    }
    // A contributor or collection that has no database object behind it gives an empty text.
    if (const auto contributor = variantObject<AppBookContributor>(item))
        return contributor->contributor() ? contributor->contributor()->name() : QString();
    if (const auto collection = variantObject<AppBookCollection>(item))
        return collection->collection() ? collection->collection()->title() : QString();
    return QString();
}

} // namespace WebResultRows
