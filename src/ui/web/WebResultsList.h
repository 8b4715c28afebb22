#pragma once
// WebResultsList: the list of found items in the web results views (the
// metadata results panel, the store buying view). One column without a
// heading, border or grid, rows of a fixed height, several rows selectable
// and one always kept selected, no dragging; each row holds one empty cell
// and its found item as the row tag, and is painted by its owner from that
// tag (paintRowHandler) over the row colour; a selected row is painted in
// the palette's highlight first.
//
// Row texts are made at every paint from the item's present values (an
// applied merge shows at once). The service icons are decoded once per
// source key and size, and a line of text is laid out once per text, font
// and width, not at every paint: a scrolled list of hundreds of rows
// repaints many rows per frame.
// Event-loop thread only; Qt owns it through its parent.

#include "platform/gui/ZNTCoreList.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <functional>

class WebResultsList : public ZNTCoreList {
    Q_OBJECT
public:
    explicit WebResultsList(int rowHeight, QWidget* parent = nullptr);

    // Appends a row holding item; its index.
    qint64 addItemRow(const QVariant& item);
    QVariant itemAt(qint64 row) const;
    // The selected rows, first to last.
    QList<qint64> selectedRows() const;

    // The service's icon (AppBook::iconForMetadataSource) scaled to size,
    // proportions not kept; none for a key without one.
    QImage sourceIcon(const QString& sourceKey, const QSize& size);
    // Draws text on one line in box (vertically centred), cut with an
    // ellipsis to its width; laid out once per text, font and width.
    void drawLine(QPainter& painter, const QRect& box, const QString& text);

    // Paints row (its item: itemAt(row)) into painter, whose origin is the
    // cell's top-left corner; selected tells the text colour to use.
    std::function<void(QPainter& painter, const QSize& cell, qint64 row, bool selected)> paintRowHandler;
    std::function<void()> doubleClickHandler;

protected:
    bool onCellBackgroundPaint(ZNTGUIUtilities::GraphicsContext& g, qint64 row, qint64 column) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QHash<QString, QImage> mIcons;                   // "<key>@<w>x<h>" -> scaled icon (none cached too)
    QCache<QString, QStaticText> mLines{4000};      // laid-out lines, by text, font and width
};

namespace WebResultRows {

// The source key of a found item: a record's, contributor's or
// collection's metadataSourceType; "" for anything else.
QString sourceKey(const QVariant& item);
// The one line of a metadata results row: a record's title, "(" authors
// joined with "; " ")" (left out for store offers) and "(" price ")" when it
// has a price; a contributor's name; a collection's title; "" otherwise.
QString rowText(const QVariant& item, bool storeOffers);
// The "price" display text of a found record; "" when none.
QString priceText(const QVariant& item);

} // namespace WebResultRows
