#pragma once
// ZNTWorldcatItem: one catalogue record of WorldCat in Dublin Core, read
// from an "oclcdcs" element (the top of a look-up answer, or inside a
// search answer's "recordData"). Names are qualified names as written,
// letter case ignored:
//   oclcterms:recordIdentifier   without an "xsi:type" (or an empty one):
//                                its text is the OCLC number (the last
//                                such element wins); typed ones are other
//                                numbers, ignored
//   dc:<element> with text       the text goes to the Dublin Core set
//                                under the local name ("creator"); the set
//                                keeps its own 22 keys, repeats in order
//   anything else                ignored
// Properties: "oclcterms:recordIdentifier" and "dcElements" (the set, also
// when empty). From any other element nothing is stored, not even a set;
// from a JSON item nothing at all.
//
// Two records are equal when their OCLC numbers are (letter case ignored).
// Built once, then read; nothing fails. One thread at a time.

#include "ebook/metadata/ZNTDublinCoreSet.h"
#include "webservices/core/ZNTWSObject.h"

#include <memory>

namespace ZNTWorldcatLib {

class ZNTWorldcatItem : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    ZNTWorldcatItem() = default;
    explicit ZNTWorldcatItem(const Dictionary& data) : ZNTWSObject(data) {}
    explicit ZNTWorldcatItem(const JsonItem& item);     // ignores the item: an empty record
    explicit ZNTWorldcatItem(const ZNTMetadataLib::XmlNodeRef& element);

    QString oclcUID() const;                            // empty when none
    std::shared_ptr<ZNTDublinCoreLib::ZNTDublinCoreSet> dcElements() const; // none when none
    // "OCLC Number:<number>", then "Biblio Info" and the set's lines when
    // the record has a set.
    QString objectDescription() const override;

protected:
    void p_parseXml(const ZNTMetadataLib::XmlNodeRef& element) override;
    std::optional<QString> p_identity() const override;
};

using ZNTWorldcatItemRef = std::shared_ptr<ZNTWorldcatItem>;

} // namespace ZNTWorldcatLib
