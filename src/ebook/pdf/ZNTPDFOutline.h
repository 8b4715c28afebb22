#pragma once
// ZNTPDFOutline: one entry of a document's outline (its bookmarks). The
// document reads its outline into a tree of its own on first use and writes
// it back when the document is written; wrappers are handles on entries of
// that tree, so an edit through one is seen through all, and two wrappers
// are equal when they stand for the same entry.
//
// An entry made by the constructor belongs to no document until it is
// inserted under an entry of one (insertChild). Child positions count from
// 0; a position outside the children raises ZNTException -50 with the entry
// as sender. An invalid wrapper answers neutrally (0, empty text, false,
// none; it counts as a root) and its setters do nothing.
// Threads: those of its document.

#include "core/ZNTObject.h"

#include <QString>
#include <memory>

namespace ZNTPDFLib {

struct PdfOutlineNode;
class ZNTPDFDestination;
class ZNTPDFDocument;

class ZNTPDFOutline : public ZNTCoreLib::ZNTObject {
public:
    ZNTPDFOutline();                                    // a new, empty entry of no document
    explicit ZNTPDFOutline(std::shared_ptr<PdfOutlineNode> node); // invalid for none

    bool isValid() const override;

    quint32 childCount() const;
    std::shared_ptr<ZNTPDFOutline> parent() const;      // none for a root or an entry outside a tree
    bool isRoot() const { return parent() == nullptr; }
    // The document the entry belongs to; an invalid document for an entry
    // of none; none for an invalid wrapper.
    std::shared_ptr<ZNTPDFDocument> owner() const;
    bool removeFromParent();                            // false for a root
    quint32 index() const;                              // position among its parent's children
    std::shared_ptr<ZNTPDFOutline> child(quint32 index) const;
    // Moves child (out of its old parent) to index under this entry. The low
    // 32 bits of index count. No or an invalid child, or this entry or one
    // of its parents as child, does nothing.
    void insertChild(qint64 index, const std::shared_ptr<ZNTPDFOutline>& child);

    QString label() const;
    void setLabel(const QString& label);
    bool isOpen() const;
    void setIsOpen(bool open);
    std::shared_ptr<ZNTPDFDestination> destination() const; // none when the entry has none
    // None clears the destination; an invalid one leaves it as it was.
    void setDestination(const std::shared_ptr<ZNTPDFDestination>& destination);

protected:
    bool p_checkForEquality(const ZNTObject& other) const override;

private:
    void p_changed() const;                             // tells the owning document

    std::shared_ptr<PdfOutlineNode> mNode;
};

} // namespace ZNTPDFLib
