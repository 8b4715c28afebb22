#pragma once
// ZNTWorldcatCitation: one formatted citation of the catalogue's content
// service: a "p" element whose "class" holds "citation_style" (letter case
// ignored). Its content is the element's own XML text, tags and inner
// markup included, as the service wrote it. Service markup: a view that
// shows it as rich text passes it through htmlSanitized() first.
// Any other element gives an empty citation; so does a JSON item.
// Built once, then read. One thread at a time.

#include "webservices/core/ZNTWSObject.h"

namespace ZNTWorldcatLib {

class ZNTWorldcatCitation : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    ZNTWorldcatCitation() = default;
    explicit ZNTWorldcatCitation(const Dictionary& data) : ZNTWSObject(data) {}
    explicit ZNTWorldcatCitation(const JsonItem& item);  // ignores the item
    explicit ZNTWorldcatCitation(const ZNTMetadataLib::XmlNodeRef& element);

    QString content() const { return textForKey(QStringLiteral("content")); }

protected:
    void p_parseXml(const ZNTMetadataLib::XmlNodeRef& element) override;
};

using ZNTWorldcatCitationRef = std::shared_ptr<ZNTWorldcatCitation>;

} // namespace ZNTWorldcatLib
