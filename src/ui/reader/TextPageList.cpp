/*
 * Draws the page column of a reader as a plain list whose rows carry no data: the delegate derives
 * the number from the row index and asks the list for one icon that the rows share. Setters change
 * the row height or the template picture, and the next paint rebuilds the icon if it no longer
 * fits. Painting therefore writes to the list's cached icon, which ties both classes to the
 * event-loop thread.
 */
#include "ui/reader/TextPageList.h"

#include "core/gui/PictureUtilities.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

class TextPageList::Delegate : public QStyledItemDelegate {
public:
    // The list is also the delegate's parent, so Qt deletes the delegate with it and mList stays
    // valid for the delegate's whole life.
    explicit Delegate(TextPageList* list) : QStyledItemDelegate(list), mList(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), mList->mRowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect cell = option.rect;
        painter->save();
        painter->fillRect(cell, kCellColour);
        // Drawn over the cell colour, and from the Active group, so the highlight keeps its colour
        // while the window is inactive.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(cell, option.palette.brush(QPalette::Active, QPalette::Highlight));
        const int centre = cell.left() + cell.width() / 2;
        const QString label = QString::number(index.row() + 1);
        const QFontMetrics metrics(option.font);
        const int labelWidth = metrics.horizontalAdvance(label);
        int baseline = cell.top() + cell.height() / 2 + metrics.ascent() / 2;
        const QImage& icon = mList->pp_iconFor(cell.width());
        // With an icon the number moves into the 20 pixels left below it: a 256 row and a font 16
        // high put the baseline at 256 - 8 = 248.
        if (!icon.isNull()) {
            painter->drawImage(QPoint(int(centre - icon.width() / 2.0), cell.top()), icon);
            baseline = cell.top() + int(mList->mRowHeight - metrics.height() / 2.0);
        }
        painter->setFont(option.font);
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.color(QPalette::HighlightedText)
                                                              : QColor(Qt::black));
        painter->drawText(QPoint(int(centre - labelWidth / 2.0), baseline), label);
        painter->restore();
    }

private:
    TextPageList* mList;
};

TextPageList::TextPageList(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("ThumbsList"));
    setItemDelegate(new Delegate(this));
    // Holds because sizeHint gives the same height for each row; rows of differing height would be
    // laid out wrongly.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::ClickFocus);                  // no focus ring of its own
}

void TextPageList::setDefaultRowHeight(int height)
{
    if (height == mRowHeight || height < 1)
        return;
    mRowHeight = height;
    doItemsLayout();
}

void TextPageList::setPageTemplate(const QImage& picture)
{
    mPageTemplate = picture;
    // Dropped here because pp_iconFor compares sizes alone and would keep the old picture when the
    // new one fits to the same size.
    mRowIcon = QImage();
    viewport()->update();
}

void TextPageList::setPageCount(int pages)
{
    clear();
    // One call for all rows: a long book has thousands of pages.
    addItems(QStringList(qMax(0, pages), QString()));
}

const QImage& TextPageList::pp_iconFor(int columnWidth)
{
    if (mPageTemplate.isNull())
        return mRowIcon;                             // none
    const QRect fitted = ZNTCoreLib::zntRectInRect(mPageTemplate.rect(), QRect(0, 0, columnWidth, mRowHeight - 20));
    if (mRowIcon.isNull() || mRowIcon.size() != fitted.size()) {
        mRowIcon = ZNTCoreLib::zntPictureCreate(fitted.size());
        if (!mRowIcon.isNull()) {
            QPainter painter(&mRowIcon);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(mRowIcon.rect(), mPageTemplate);
        }
    }
    return mRowIcon;
}

void TextPageList::keyPressEvent(QKeyEvent* event)
{
    // Keys without text, such as the arrows, still reach the base class and move the selection. An
    // ignored event travels on to the parent widget.
    if (!event->text().isEmpty() && event->text().at(0).isLetterOrNumber()) {
        event->ignore();
        return;
    }
    QListWidget::keyPressEvent(event);
}
