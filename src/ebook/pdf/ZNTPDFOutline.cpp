/*
 * Edits the tree of outline nodes behind a document's bookmarks. Wrappers are thin and made anew
 * on each call; the shared nodes hold the state, so a change made through one wrapper shows in
 * every other on the same node. Parents own their children, while the links up to the parent and
 * to the engine are weak. Edits tell the owning engine, and an entry outside any document has none
 * to tell.
 */
#include "ebook/pdf/ZNTPDFOutline.h"

#include "core/ZNTException.h"
#include "ebook/pdf/PdfEngine.h"
#include "ebook/pdf/ZNTPDFDestination.h"
#include "ebook/pdf/ZNTPDFDocument.h"

namespace ZNTPDFLib {

namespace {

// Each node carries its own owner, so a moved entry has to pass the new one down its whole
// subtree.
void setOwner(PdfOutlineNode& node, const std::weak_ptr<PdfEngine>& owner)
{
    node.owner = owner;
    for (const auto& child : node.children)
        setOwner(*child, owner);
}

void tellOwner(const PdfOutlineNode& node)
{
    if (const std::shared_ptr<PdfEngine> engine = node.owner.lock())
        engine->outlineChanged();
}

// Looks for the node itself, not for an equal label, so entries with the same text are told apart.
// Gives -1 for a root or a detached entry.
int positionAmongSiblings(const PdfOutlineNode& node)
{
    const std::shared_ptr<PdfOutlineNode> parent = node.parent.lock();
    if (!parent)
        return -1;
    for (size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].get() == &node)
            return int(i);
    }
    return -1;
}

} // namespace

ZNTPDFOutline::ZNTPDFOutline() : mNode(std::make_shared<PdfOutlineNode>()) {}

ZNTPDFOutline::ZNTPDFOutline(std::shared_ptr<PdfOutlineNode> node) : mNode(std::move(node)) {}

bool ZNTPDFOutline::isValid() const
{
    return mNode != nullptr;
}

bool ZNTPDFOutline::p_checkForEquality(const ZNTObject& other) const
{
    const auto* outline = dynamic_cast<const ZNTPDFOutline*>(&other);
    return outline && outline->mNode == mNode;
}

void ZNTPDFOutline::p_changed() const
{
    tellOwner(*mNode);
}

quint32 ZNTPDFOutline::childCount() const
{
    return mNode ? quint32(mNode->children.size()) : 0;
}

std::shared_ptr<ZNTPDFOutline> ZNTPDFOutline::parent() const
{
    std::shared_ptr<PdfOutlineNode> parent = mNode ? mNode->parent.lock() : nullptr;
    return parent ? std::make_shared<ZNTPDFOutline>(std::move(parent)) : nullptr;
}

// An entry outside an open document gives an invalid document; none is returned only when there is
// no node.
std::shared_ptr<ZNTPDFDocument> ZNTPDFOutline::owner() const
{
    if (!mNode)
        return nullptr;
    std::shared_ptr<PdfEngine> engine = mNode->owner.lock();
    return engine ? std::make_shared<ZNTPDFDocument>(std::move(engine)) : std::make_shared<ZNTPDFDocument>();
}

bool ZNTPDFOutline::removeFromParent()
{
    const int position = mNode ? positionAmongSiblings(*mNode) : -1;
    if (position < 0)
        return false;
    // Held here because the node's link to its parent is reset below. Erasing drops the parent's
    // hold on the node, and mNode keeps it alive.
    const std::shared_ptr<PdfOutlineNode> parent = mNode->parent.lock();
    tellOwner(*parent);
    parent->children.erase(parent->children.begin() + position);
    mNode->parent.reset();
    setOwner(*mNode, {});
    return true;
}

quint32 ZNTPDFOutline::index() const
{
    const int position = mNode ? positionAmongSiblings(*mNode) : -1;
    // Gives 0 for the first child and also for an entry without a parent; parent() tells the two
    // apart.
    return position < 0 ? 0 : quint32(position);
}

std::shared_ptr<ZNTPDFOutline> ZNTPDFOutline::child(quint32 index) const
{
    if (!mNode)
        return nullptr;
    if (index >= mNode->children.size())
        throw ZNTCoreLib::ZNTException(-50, QStringLiteral("Invalid child index"), this);
    return std::make_shared<ZNTPDFOutline>(mNode->children[index]);
}

void ZNTPDFOutline::insertChild(qint64 index, const std::shared_ptr<ZNTPDFOutline>& child)
{
    if (!mNode || !child || !child->mNode)
        return;
    const std::shared_ptr<PdfOutlineNode> node = child->mNode;
    // An entry cannot go under itself or under one of its own children.
    for (std::shared_ptr<PdfOutlineNode> above = mNode; above; above = above->parent.lock()) {
        if (above == node)
            return;
    }
    // Keeps the low 32 bits, so -1 becomes 4294967295 and fails the range check below.
    const quint32 position = quint32(quint64(index) & 0xFFFFFFFFu);
    const bool movesWithin = node->parent.lock() == mNode;
    // Positions count as if the entry had already left. Moving one of 3 children within its parent
    // allows 0 to 2; an entry from elsewhere may go to 0 to 3, where 3 appends.
    const size_t count = mNode->children.size() - (movesWithin ? 1 : 0);
    // Checked before the entry leaves its old place, so a bad index loses nothing.
    if (position > count)
        throw ZNTCoreLib::ZNTException(-50, QStringLiteral("Invalid child index"), this);
    if (node->parent.lock())
        child->removeFromParent();
    mNode->children.insert(mNode->children.begin() + position, node);
    node->parent = mNode;
    // The subtree takes over this entry's owner, or none if this entry is itself outside a
    // document.
    setOwner(*node, mNode->owner);
    p_changed();
}

QString ZNTPDFOutline::label() const
{
    return mNode ? mNode->label : QString();
}

void ZNTPDFOutline::setLabel(const QString& label)
{
    if (!mNode)
        return;
    mNode->label = label;
    p_changed();
}

bool ZNTPDFOutline::isOpen() const
{
    return mNode && mNode->open;
}

void ZNTPDFOutline::setIsOpen(bool open)
{
    // Setting the same state again is not reported to the engine as a change.
    if (!mNode || mNode->open == open)
        return;
    mNode->open = open;
    p_changed();
}

std::shared_ptr<ZNTPDFDestination> ZNTPDFOutline::destination() const
{
    if (!mNode || !mNode->destination)
        return nullptr;
    const PdfOutlineNode::Destination& d = *mNode->destination;
    // The node does not keep the engine alive, so the destination gets none once the document is
    // gone.
    return std::make_shared<ZNTPDFDestination>(d.engine.lock(), d.pageId, d.point);
}

// No destination clears the entry's target, whereas an invalid one is ignored and the old target
// stays, with no change reported.
void ZNTPDFOutline::setDestination(const std::shared_ptr<ZNTPDFDestination>& destination)
{
    if (!mNode)
        return;
    if (!destination) {
        mNode->destination.reset();
    } else if (destination->isValid()) {
        mNode->destination = PdfOutlineNode::Destination{destination->engine(), destination->pageId(),
                                                         destination->point()};
    } else {
        return;
    }
    p_changed();
}

} // namespace ZNTPDFLib
