// The outline: read from poppler on first use into our own tree, written
// into the qpdf copy when the tree has changed and the document is written.

#include "ebook/pdf/PdfEngineReaders.h"

#include <poppler-link.h>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace ZNTPDFLib {

namespace {

struct OutlineReader {
    PdfEngine& engine;
    QHash<int, PdfPageGeometry> geometries;

    void addChildren(const std::shared_ptr<PdfOutlineNode>& parent, const QVector<Poppler::OutlineItem>& items)
    {
        for (const Poppler::OutlineItem& item : items) {
            auto node = std::make_shared<PdfOutlineNode>();
            node->label = item.name();
            node->open = item.isOpen();
            node->parent = parent;
            node->owner = parent->owner;
            const QSharedPointer<const Poppler::LinkDestination> destination = item.destination();
            if (destination)
                node->destination = destinationOf(*destination);
            parent->children.push_back(node);
            if (item.hasChildren())
                addChildren(node, item.children());
        }
    }

    std::optional<PdfOutlineNode::Destination> destinationOf(const Poppler::LinkDestination& d)
    {
        const quint64 pageId = engine.pageIdAt(d.pageNumber() - 1);
        if (pageId == 0)
            return std::nullopt;
        auto found = geometries.find(d.pageNumber());
        if (found == geometries.end())
            found = geometries.insert(d.pageNumber(), engine.geometry(pageId));
        // poppler gives the corner as a fraction of the crop box, measured on display.
        const QRectF crop = found->crop;
        const QPointF onDisplay(d.isChangeLeft() ? d.left() * crop.width() : 0.0,
                                d.isChangeTop() ? d.top() * crop.height() : 0.0);
        return PdfOutlineNode::Destination{engine.weak_from_this(), pageId, found->toUser(onDisplay)};
    }
};

// Entries a reader shows when every open entry is open.
int visibleBelow(const PdfOutlineNode& node)
{
    int count = 0;
    for (const auto& child : node.children)
        count += 1 + (child->open ? visibleBelow(*child) : 0);
    return count;
}

struct OutlineWriter {
    QPDF& q;
    std::vector<QPDFPageObjectHelper> pages;
    const PdfEngine& engine;

    void writeChildren(QPDFObjectHandle parentObject, const PdfOutlineNode& parent)
    {
        QPDFObjectHandle previous;
        for (size_t i = 0; i < parent.children.size(); ++i) {
            const PdfOutlineNode& node = *parent.children[i];
            QPDFObjectHandle item = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(node.label.toStdString()));
            item.replaceKey("/Parent", parentObject);
            if (node.destination && node.destination->engine.lock().get() == &engine) {
                const int position = engine.positionOfPage(node.destination->pageId);
                if (position >= 0 && size_t(position) < pages.size()) {
                    QPDFObjectHandle dest = QPDFObjectHandle::newArray();
                    dest.appendItem(pages[size_t(position)].getObjectHandle());
                    dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
                    dest.appendItem(QPDFObjectHandle::newReal(node.destination->point.x(), 2));
                    dest.appendItem(QPDFObjectHandle::newReal(node.destination->point.y(), 2));
                    dest.appendItem(QPDFObjectHandle::newNull());
                    item.replaceKey("/Dest", dest);
                }
            }
            if (i == 0)
                parentObject.replaceKey("/First", item);
            else {
                item.replaceKey("/Prev", previous);
                previous.replaceKey("/Next", item);
            }
            if (!node.children.empty()) {
                writeChildren(item, node);
                const int below = visibleBelow(node);
                item.replaceKey("/Count", QPDFObjectHandle::newInteger(node.open ? below : -below));
            }
            previous = item;
        }
        if (previous.isInitialized())
            parentObject.replaceKey("/Last", previous);
    }
};

} // namespace

std::shared_ptr<PdfOutlineNode> PdfEngine::outlineRoot()
{
    if (mOutlineRead || !p_fresh() || mReaders->poppler->isLocked())
        return mOutlineRoot;
    mOutlineRead = true;
    const QVector<Poppler::OutlineItem> items = mReaders->poppler->outline();
    if (items.isEmpty())
        return mOutlineRoot;
    mOutlineRoot = std::make_shared<PdfOutlineNode>();
    mOutlineRoot->open = true;
    mOutlineRoot->owner = weak_from_this();
    OutlineReader{*this, {}}.addChildren(mOutlineRoot, items);
    return mOutlineRoot;
}

void PdfEngine::p_writeOutline()
{
    QPDF& q = *mReaders->qpdf;
    QPDFObjectHandle root = q.getRoot();
    if (!mOutlineRoot || mOutlineRoot->children.empty()) {
        root.removeKey("/Outlines");
        return;
    }
    QPDFObjectHandle outlines = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    OutlineWriter{q, QPDFPageDocumentHelper(q).getAllPages(), *this}.writeChildren(outlines, *mOutlineRoot);
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(visibleBelow(*mOutlineRoot)));
    root.replaceKey("/Outlines", outlines);
}

} // namespace ZNTPDFLib
