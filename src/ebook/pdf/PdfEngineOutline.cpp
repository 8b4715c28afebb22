// The outline: read from poppler on first use into our own tree, written
// into the qpdf copy when the tree has changed and the document is written.

#include "ebook/pdf/PdfEngineReaders.h"

namespace ZNTPDFLib {

namespace {

struct OutlineReader {
    PdfEngine& engine;
    QHash<int, PdfPageGeometry> geometries;

    void addChildren(const std::shared_ptr<PdfOutlineNode>& parent, const QList<PdfLibraries::OutlineItem>& items)
    {
        for (const PdfLibraries::OutlineItem& item : items) {
            auto node = std::make_shared<PdfOutlineNode>();
            node->label = item.name;
            node->open = item.open;
            node->parent = parent;
            node->owner = parent->owner;
            if (item.pageNumber != 0)
                node->destination = destinationOf(item);
            parent->children.push_back(node);
            if (!item.children.isEmpty())
                addChildren(node, item.children);
        }
    }

    std::optional<PdfOutlineNode::Destination> destinationOf(const PdfLibraries::OutlineItem& d)
    {
        const quint64 pageId = engine.pageIdAt(d.pageNumber - 1);
        if (pageId == 0)
            return std::nullopt;
        auto found = geometries.find(d.pageNumber);
        if (found == geometries.end())
            found = geometries.insert(d.pageNumber, engine.geometry(pageId));
        // poppler gives the corner as a fraction of the crop box, measured on display.
        const QRectF crop = found->crop;
        const QPointF onDisplay(d.changeLeft ? d.left * crop.width() : 0.0,
                                d.changeTop ? d.top * crop.height() : 0.0);
        return PdfOutlineNode::Destination{engine.weak_from_this(), pageId, found->toUser(onDisplay)};
    }
};

// The tree as the qpdf copy writes it: destinations on pages of this
// document only, by their positions now.
QList<QpdfDocument::OutlineEntry> outlineEntries(const PdfOutlineNode& parent, const PdfEngine& engine)
{
    QList<QpdfDocument::OutlineEntry> entries;
    for (const auto& child : parent.children) {
        QpdfDocument::OutlineEntry entry;
        entry.title = child->label;
        entry.open = child->open;
        if (child->destination && child->destination->engine.lock().get() == &engine) {
            entry.page = engine.positionOfPage(child->destination->pageId);
            entry.point = child->destination->point;
        }
        entry.children = outlineEntries(*child, engine);
        entries.append(entry);
    }
    return entries;
}

} // namespace

std::shared_ptr<PdfOutlineNode> PdfEngine::outlineRoot()
{
    if (mOutlineRead || !p_fresh() || mReaders->poppler->isLocked())
        return mOutlineRoot;
    mOutlineRead = true;
    const QList<PdfLibraries::OutlineItem> items = mReaders->poppler->outline();
    if (items.isEmpty())
        return mOutlineRoot;
    mOutlineRoot = std::make_shared<PdfOutlineNode>();
    mOutlineRoot->open = true;
    mOutlineRoot->owner = weak_from_this();
    OutlineReader{*this, {}}.addChildren(mOutlineRoot, items);
    return mOutlineRoot;
}

bool PdfEngine::p_writeOutline()
{
    return mReaders->qpdf->setOutline(mOutlineRoot ? outlineEntries(*mOutlineRoot, *this)
                                                   : QList<QpdfDocument::OutlineEntry>());
}

} // namespace ZNTPDFLib
