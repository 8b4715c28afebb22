#include "ui/controls/ZNTSideBarList.h"

#include "core/TextUtilities.h"
#include "core/gui/PictureUtilities.h"
#include "platform/gui/ZNTGUIUtilities.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

const QColor ZNTSideBarList::kBackgroundColor(0xE5, 0xEA, 0xEE);
const QColor ZNTSideBarList::kSeparatorColor(0xA5, 0xA5, 0xA5);

namespace {

const QString kTitle = QStringLiteral("title");
const QString kUid = QStringLiteral("uid");
const QString kIcon = QStringLiteral("icon");
const QString kRemovable = QStringLiteral("removable");
const QString kUserData = QStringLiteral("userdata");
const QString kSeparatorTitle = QStringLiteral("-");

} // namespace

// Paints a row from its dictionary: background (or the selected look), the
// separator band, the splitter column, then the picture and the title.
class ZNTSideBarDelegate : public QStyledItemDelegate {
public:
    explicit ZNTSideBarDelegate(ZNTSideBarList* list)
        : QStyledItemDelegate(list), mList(list)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        Q_UNUSED(index);
        return QSize(option.rect.width(), std::max(1, mList->defaultRowHeight()));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const qint64 row = index.row();
        const QRect rect = option.rect;
        painter->save();
        painter->translate(rect.topLeft());
        ZNTGUIUtilities::GraphicsContext g{*painter, rect.size()};
        const bool separator = mList->isSeparator(row);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        if (selected && !separator)
            ZNTGUIUtilities::fillSideBarRowSelected(g, !mList->isActiveWindow());
        else
            painter->fillRect(QRect(QPoint(0, 0), rect.size()), ZNTSideBarList::kBackgroundColor);
        if (separator)
            painter->fillRect(QRect(0, int(rect.height() / 2.0 - 2), rect.width(), 5), ZNTSideBarList::kSeparatorColor);
        ZNTGUIUtilities::drawSplitterLine(g, std::nullopt, ZNTGUIUtilities::orientationMode::vertical);

        if (!separator && !mList->rowTag(row).isNull()) {
            const QImage picture = mList->pp_pictureForPaint(row);
            int textLeft = 0;
            if (!picture.isNull()) {
                painter->drawImage(QPoint(0, 0), picture);
                textLeft = picture.width() + 4;
            }
            painter->setFont(mList->font());
            painter->setPen(selected ? Qt::white : Qt::black);
            const QFontMetrics metrics(mList->font());
            const QString title = metrics.elidedText(mList->rowText(row), Qt::ElideRight,
                                                     std::max(0, mList->width() - 4 - textLeft));
            painter->drawText(QRect(textLeft, 0, rect.width() - textLeft, rect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        }
        painter->restore();
    }

private:
    ZNTSideBarList* mList;
};

ZNTSideBarList::ZNTSideBarList(QWidget* parent)
    : QListWidget(parent)
{
    setItemDelegate(new ZNTSideBarDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    connect(this, &QListWidget::currentRowChanged, this, [this] { pp_selectionChanged(); });
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { pp_selectionChanged(); });
}

bool ZNTSideBarList::event(QEvent* event)
{
    if (event->type() == QEvent::Polish)
        pp_open();
    return QListWidget::event(event);
}

void ZNTSideBarList::pp_open()
{
    if (mOpened)
        return;
    mOpened = true;
    if (mDefaultRowHeight == -1)
        setDefaultRowHeight(24);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    resizable = true;
    if (openHandler)
        openHandler();
}

void ZNTSideBarList::setDefaultRowHeight(int height)
{
    mDefaultRowHeight = height;
    doItemsLayout();
}

void ZNTSideBarList::setListIndex(qint64 row)
{
    if (row < 0 || row >= count()) {
        clearSelection();
        setCurrentRow(-1);
    } else {
        setCurrentRow(int(row));
    }
}

qint64 ZNTSideBarList::listIndex() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void ZNTSideBarList::pp_selectionChanged()
{
    const qint64 index = listIndex();
    if (index == mmLastSelIndex)
        return;
    mmLastSelIndex = index;
    if (changeHandler)
        changeHandler();
}

QListWidgetItem* ZNTSideBarList::pp_newRow(const QString& text, const Dictionary& tag)
{
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, tag.toVariant());
    if (tag.value(kTitle).toString() == kSeparatorTitle)
        item->setFlags(Qt::NoItemFlags);             // never selected, skipped by the keys
    return item;
}

void ZNTSideBarList::AddFolder(const QString& text)
{
    Dictionary tag = Dictionary::create();
    tag.setValue(kTitle, text);
    tag.setValue(kUid, ZNTCoreLib::zntCreateUID());
    addItem(pp_newRow(QString(), tag));
}

void ZNTSideBarList::AddRow(const QStringList& texts)
{
    Dictionary tag = Dictionary::create();
    tag.setValue(kTitle, texts.isEmpty() ? QString() : texts.last());
    addItem(pp_newRow(texts.isEmpty() ? QString() : texts.first(), tag));
}

void ZNTSideBarList::AddRows(const QList<std::pair<QString, QVariant>>& rows, bool removable)
{
    if (rows.isEmpty())
        return;
    const int first = count();
    QStringList texts;
    texts.reserve(rows.size());
    for (const auto& row : rows)
        texts.append(row.first);
    insertItems(first, texts);                       // one insertion for the model and the view
    // The rows are new and not laid out yet: the view needs no word of each tag.
    const QSignalBlocker quiet(model());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        Dictionary tag = Dictionary::create();
        tag.setValue(kTitle, rows.at(i).first);
        tag.setValue(kRemovable, removable);
        tag.setValue(kUserData, rows.at(i).second);
        QListWidgetItem* added = item(first + int(i));
        added->setData(Qt::UserRole, tag.toVariant());
        if (rows.at(i).first == kSeparatorTitle)
            added->setFlags(Qt::NoItemFlags);
    }
}

void ZNTSideBarList::InsertRow(qint64 row, const QString& text, int indentation)
{
    Q_UNUSED(indentation);                           // one level: folders do not open
    Dictionary tag = Dictionary::create();
    tag.setValue(kTitle, text);
    insertItem(int(std::clamp<qint64>(row, 0, count())), pp_newRow(text, tag));
}

void ZNTSideBarList::AddSeparator()
{
    Dictionary tag = Dictionary::create();
    tag.setValue(kTitle, kSeparatorTitle);
    addItem(pp_newRow(QString(), tag));
}

void ZNTSideBarList::pp_beep()
{
    if (beepHandler)
        beepHandler();
    else
        QApplication::beep();
}

void ZNTSideBarList::RemoveRow(qint64 row)
{
    if (row < 0 || row >= count())
        return;
    if (!rowRemovable(row)) {
        pp_beep();
        return;
    }
    delete takeItem(int(row));
}

void ZNTSideBarList::DeleteAllRows(bool removableOnly)
{
    if (!removableOnly) {
        clear();
        return;
    }
    DeleteRemovableRows(count());
}

bool ZNTSideBarList::DeleteRemovableRows(qint64 atMost)
{
    // Each run of removable rows goes in one removal (a long organised
    // section would otherwise be taken out row by row).
    qint64 left = std::max<qint64>(0, atMost);
    qint64 end = count() - 1;
    while (end >= 0) {
        if (!rowRemovable(end)) {
            --end;
            continue;
        }
        if (left == 0)
            return false;
        qint64 start = end;
        while (start > 0 && end - start + 1 < left && rowRemovable(start - 1))
            --start;
        model()->removeRows(int(start), int(end - start + 1));
        left -= end - start + 1;
        end = start - 1;
    }
    return true;
}

Dictionary ZNTSideBarList::rowTag(qint64 row) const
{
    const QListWidgetItem* it = row >= 0 && row < count() ? item(int(row)) : nullptr;
    return it ? Dictionary::fromVariant(it->data(Qt::UserRole)) : Dictionary();
}

QImage ZNTSideBarList::RowPicture(qint64 row) const
{
    return rowTag(row).value(kIcon).value<QImage>();
}

void ZNTSideBarList::setRowPicture(qint64 row, const QImage& picture)
{
    Dictionary tag = rowTag(row);
    if (tag.isNull())
        return;
    const int side = std::max(1, mDefaultRowHeight) - 4;
    const QImage scaled = ZNTCoreLib::zntPictureScaled(picture, side, side);
    tag.setValue(kIcon, scaled.isNull() ? QVariant() : QVariant::fromValue(scaled));
    if (QListWidgetItem* it = item(int(row)))
        update(indexFromItem(it));
}

bool ZNTSideBarList::rowRemovable(qint64 row) const
{
    const QVariant value = rowTag(row).value(kRemovable);
    return value.isValid() ? value.toBool() : true;
}

void ZNTSideBarList::setRowRemovable(qint64 row, bool removable)
{
    Dictionary tag = rowTag(row);
    if (!tag.isNull())
        tag.setValue(kRemovable, removable);
}

bool ZNTSideBarList::isFolder(qint64 row) const
{
    return rowTag(row).hasKey(kUid);
}

QVariant ZNTSideBarList::rowUserData(qint64 row) const
{
    const Dictionary tag = rowTag(row);
    return tag.hasKey(kUserData) ? tag.value(kUserData) : QVariant(true);
}

void ZNTSideBarList::setRowUserData(qint64 row, const QVariant& value)
{
    Dictionary tag = rowTag(row);
    if (!tag.isNull())
        tag.setValue(kUserData, value);
}

QString ZNTSideBarList::rowText(qint64 row) const
{
    return rowTag(row).value(kTitle).toString();
}

void ZNTSideBarList::setRowText(qint64 row, const QString& text)
{
    Dictionary tag = rowTag(row);
    if (tag.isNull())
        return;
    tag.setValue(kTitle, text);
    if (QListWidgetItem* it = item(int(row)))
        it->setFlags(text == kSeparatorTitle ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

bool ZNTSideBarList::isSeparator(qint64 row) const
{
    return rowText(row) == kSeparatorTitle;
}

void ZNTSideBarList::setDefaultImage(const QImage& picture)
{
    const int side = std::max(1, mDefaultRowHeight) - 4;
    mImageDefault = ZNTCoreLib::zntPictureScaled(picture, side, side);
}

QImage ZNTSideBarList::pp_pictureForPaint(qint64 row)
{
    QImage picture = RowPicture(row);
    if (!picture.isNull())
        return picture;
    const QImage given = pictureRequiredHandler ? pictureRequiredHandler(row) : QImage();
    if (given.isNull())
        return mImageDefault;                        // not stored: the owner is asked again next time
    setRowPicture(row, given);
    return RowPicture(row);
}

// ---- Painting the empty part and the splitter

void ZNTSideBarList::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), kBackgroundColor);
    }
    QListWidget::paintEvent(event);
    QPainter painter(viewport());
    ZNTGUIUtilities::GraphicsContext g{painter, viewport()->size()};
    ZNTGUIUtilities::drawSplitterLine(g, std::nullopt, ZNTGUIUtilities::orientationMode::vertical);
}

// ---- Resizing by the right edge, clicks

bool ZNTSideBarList::p_isInResizeArea(int x, int y) const
{
    return resizable && width() - 3 < x && x < width() && 0 <= y && y <= height();
}

void ZNTSideBarList::p_trackingResizing(int x)
{
    const int newWidth = width() + (x - mLastDraggedX);
    if (newWidth == width() || newWidth <= minWidth)
        return;
    resize(newWidth, height());
    mLastDraggedX = x;
    if (resizedHandler)
        resizedHandler();
}

void ZNTSideBarList::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = viewport()->mapTo(this, event->position().toPoint());
    if (event->button() == Qt::LeftButton && p_isInResizeArea(at.x(), at.y())) {
        mLastDraggedX = at.x();
        mResizing = true;
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        if (isSeparator(index.row())) {
            event->accept();                         // separators are never selected
            return;
        }
        if (cellClickHandler
            && cellClickHandler(index.row(), index.column(), int(event->position().x()), int(event->position().y()))) {
            event->accept();
            return;
        }
    }
    QListWidget::mousePressEvent(event);
}

void ZNTSideBarList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (mResizing || (index.isValid() && isSeparator(index.row()))) {
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

void ZNTSideBarList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = viewport()->mapTo(this, event->position().toPoint());
    if (mResizing) {
        p_trackingResizing(at.x());
        event->accept();
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        if (p_isInResizeArea(at.x(), at.y()))
            setCursor(Qt::SplitHCursor);
        else
            unsetCursor();
    }
    QListWidget::mouseMoveEvent(event);
}

void ZNTSideBarList::mouseReleaseEvent(QMouseEvent* event)
{
    if (mResizing) {
        p_trackingResizing(viewport()->mapTo(this, event->position().toPoint()).x());
        unsetCursor();
        mResizing = false;
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

void ZNTSideBarList::leaveEvent(QEvent* event)
{
    if (!mResizing)
        unsetCursor();
    QListWidget::leaveEvent(event);
    if (mouseExitHandler)
        mouseExitHandler();
}
