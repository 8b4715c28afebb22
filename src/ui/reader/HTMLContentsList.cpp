/*
 * Builds the rows of a contents tree and paints and lists them. Each row made by newRow carries an
 * optional descriptor inside the tree item itself, and tagOf reads it back, so no separate table
 * has to follow rows as they come and go. The delegate and drawBranches fill the same colour, one
 * for the cell and one for the strip left of it.
 */
#include "ui/reader/HTMLContentsList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// A row and its descriptor.
class ContentsItem final : public QTreeWidgetItem {
public:
    ContentsItem(const QString& text, std::optional<ContentsRow> tag)
        : QTreeWidgetItem(QStringList{text}), mTag(std::move(tag))
    {
        // Shows the expander while the row has no child items yet; without it the row could not be
        // opened by mouse to be filled.
        if (mTag && mTag->children)
            setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    const ContentsRow* tag() const { return mTag ? &*mTag : nullptr; }

private:
    std::optional<ContentsRow> mTag;
};

// Walks depth first and skips what lies under a collapsed row; a row at depth 2 gets four blanks.
void appendRows(const QTreeWidgetItem* parent, int depth, QStringList& rows)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        const QTreeWidgetItem* row = parent->child(i);
        rows.append(QString(depth * 2, QLatin1Char(' ')) + row->text(0));
        if (row->isExpanded())
            appendRows(row, depth + 1, rows);
    }
}

} // namespace

class HTMLContentsList::Delegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Filled first, so that the selection and text drawn by the base class stay on top.
        painter->fillRect(option.rect, kCellColour);
        QStyledItemDelegate::paint(painter, option, index);
    }
};

HTMLContentsList::HTMLContentsList(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ThumbsList"));
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformRowHeights(true);                      // thousands of rows lay out at once
    setFocusPolicy(Qt::ClickFocus);                  // no focus ring of its own
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setItemDelegate(new Delegate(this));
}

QTreeWidgetItem* HTMLContentsList::newRow(const QString& text, std::optional<ContentsRow> tag)
{
    // The caller owns the row until it is put into a tree.
    return new ContentsItem(text, std::move(tag));
}

const ContentsRow* HTMLContentsList::tagOf(const QTreeWidgetItem* row)
{
    // Null for a null row or a plain QTreeWidgetItem; the pointer returned lives only as long as
    // its row.
    const auto* item = dynamic_cast<const ContentsItem*>(row);
    return item ? item->tag() : nullptr;
}

QStringList HTMLContentsList::rows() const
{
    QStringList shown;
    appendRows(invisibleRootItem(), 0, shown);
    return shown;
}

void HTMLContentsList::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    painter->fillRect(rect, kCellColour);
    QTreeWidget::drawBranches(painter, rect, index);
}

void HTMLContentsList::keyPressEvent(QKeyEvent* event)
{
    // Arrow keys carry no text, so the empty check must precede at(0); they reach the base class,
    // which moves the selection.
    if (!event->text().isEmpty() && event->text().at(0).isLetterOrNumber()) {
        event->ignore();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
