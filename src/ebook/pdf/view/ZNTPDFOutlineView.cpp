/*
 * Shows a PDF outline as a tree whose rows exist only while their parent is expanded. reload()
 * builds the file row and the first level; p_expanded() and p_collapsed() then add and delete
 * rows. Each entry's isOpen() flag records whether its child rows exist, so flag and rows must
 * change together. A selection leads through entryOf() from the row to its entry, and from there
 * to a page or destination in the attached view.
 */
#include "ebook/pdf/view/ZNTPDFOutlineView.h"

#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFOutline.h"
#include "ebook/pdf/view/ZNTPDFView.h"

namespace ZNTPDFLib {

namespace {

// A row that stands for an outline entry; its text is the entry's label,
// read when the row is painted.
class EntryRow : public QTreeWidgetItem {
public:
    // The child rows do not exist yet, so Qt would draw no expand arrow unless told to.
    explicit EntryRow(std::shared_ptr<ZNTPDFOutline> entry) : QTreeWidgetItem(UserType), mEntry(std::move(entry))
    {
        if (mEntry->childCount() > 0)
            setChildIndicatorPolicy(ShowIndicator);
    }
    QVariant data(int column, int role) const override
    {
        // An empty label falls back to the text stored in the row, which is how the file row can
        // show the file's name.
        if (column == 0 && role == Qt::DisplayRole) {
            const QString label = mEntry->label();
            if (!label.isEmpty())
                return label;
        }
        return QTreeWidgetItem::data(column, role);
    }
    const std::shared_ptr<ZNTPDFOutline> mEntry;
};

} // namespace

ZNTPDFOutlineView::ZNTPDFOutlineView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setExpandsOnDoubleClick(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setBackGroundColor(mmBackColor);
    connect(this, &QTreeWidget::itemExpanded, this, &ZNTPDFOutlineView::p_expanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &ZNTPDFOutlineView::p_collapsed);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &ZNTPDFOutlineView::p_selectionChanged);
}

// A null row, or a plain item such as the file row without an outline, fails the cast and gives
// null.
std::shared_ptr<ZNTPDFOutline> ZNTPDFOutlineView::entryOf(const QTreeWidgetItem* row)
{
    const auto* entry = dynamic_cast<const EntryRow*>(row);
    return entry ? entry->mEntry : nullptr;
}

void ZNTPDFOutlineView::setAttachedView(ZNTPDFView* view)
{
    if (view == mmPDFViewRef.data())
        return;
    // A view that is not valid counts as none, and the list becomes empty.
    mmPDFViewRef = view && view->isValid() ? view : nullptr;
    reload();
}

void ZNTPDFOutlineView::setBackGroundColor(const QColor& colour)
{
    mmBackColor = colour;
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colour);
    colours.setColor(QPalette::AlternateBase, colour);
    setPalette(colours);
    viewport()->update();
}

void ZNTPDFOutlineView::reload()
{
    // Keeps the widget's signals from reaching the slots below while rows are removed and added.
    const QSignalBlocker quiet(this);
    clear();
    ZNTPDFView* view = mmPDFViewRef.data();
    const std::shared_ptr<ZNTPDFDocument> document = view ? view->document() : nullptr;
    if (!document)
        return;
    mmOutlineRoot = document->outlineRoot();
    const FolderItem file = document->file();
    if (file.isNull())
        return;
    QTreeWidgetItem* title = mmOutlineRoot ? new EntryRow(mmOutlineRoot) : new QTreeWidgetItem;
    // The first level is added beside this row, not under it, so the arrow that EntryRow turns on
    // for an entry with children is turned off again.
    title->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    title->setText(0, file.name());
    addTopLevelItem(title);
    if (!mmOutlineRoot)
        return;
    for (quint32 i = 0; i < mmOutlineRoot->childCount(); ++i) {
        const std::shared_ptr<ZNTPDFOutline> entry = mmOutlineRoot->child(i);
        // The file may have marked entries open; the rows start closed.
        entry->setIsOpen(false);
        pp_addChild(entry, nullptr);
    }
}

// A null parent puts the row at the top level.
void ZNTPDFOutlineView::pp_addChild(const std::shared_ptr<ZNTPDFOutline>& entry, QTreeWidgetItem* parent)
{
    auto* row = new EntryRow(entry);
    if (parent)
        parent->addChild(row);
    else
        addTopLevelItem(row);
}

// Deletes all rows below row, deepest first, and marks their entries closed. An entry left marked
// open would get no children when expanded again, since p_expanded() skips it. The entry of row
// itself is left to the caller.
void ZNTPDFOutlineView::pp_removeChildren(QTreeWidgetItem* row)
{
    // Descendants that were open close with their rows.
    const QList<QTreeWidgetItem*> children = row->takeChildren();
    for (QTreeWidgetItem* child : children) {
        pp_removeChildren(child);
        if (const std::shared_ptr<ZNTPDFOutline> entry = entryOf(child))
            entry->setIsOpen(false);
        delete child;
    }
}

void ZNTPDFOutlineView::p_expanded(QTreeWidgetItem* row)
{
    const std::shared_ptr<ZNTPDFOutline> entry = entryOf(row);
    // An open entry already has its child rows; adding them again would show each twice.
    if (!entry || entry->isOpen())
        return;
    for (quint32 i = 0; i < entry->childCount(); ++i)
        pp_addChild(entry->child(i), row);
    entry->setIsOpen(true);
}

void ZNTPDFOutlineView::p_collapsed(QTreeWidgetItem* row)
{
    const std::shared_ptr<ZNTPDFOutline> entry = entryOf(row);
    if (!entry || !entry->isOpen())
        return;
    pp_removeChildren(row);
    // Allows the next expansion to add the children again.
    entry->setIsOpen(false);
}

void ZNTPDFOutlineView::p_selectionChanged()
{
    ZNTPDFView* view = mmPDFViewRef.data();
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // Deselecting also comes here, with nothing selected, and must not move the view.
    if (!view || selected.isEmpty())
        return;
    const std::shared_ptr<ZNTPDFOutline> entry = entryOf(selected.first());
    // The file row has either no entry or the root, and both lead to the first page.
    if (!entry || entry->isRoot())
        view->goToPage(ZNTPDFView::firstPage);
    else
        view->goToDestination(entry->destination());
}

} // namespace ZNTPDFLib
