#pragma once
// ZNTLibraryThingQueryResult: one answer of the LibraryThing Common
// Knowledge service, a single page without page addresses.
//
// The envelope as read (names in any letter case), from the first child of
// the node given (a document or an element):
//   response  "stat" becomes the property "stat" ("ok" marks success);
//             the walk goes on with its first child, not its siblings
//   ltml      its "item" children become the items (a later "ltml"
//             replaces the earlier one's items)
//   item      by its "type": "work" a ZNTLibraryThingWork, "author" a
//             ZNTLibraryThingAuthor, anything else a plain result item
//   err       "code" becomes "errCode", its text "errMsg" (unset when it
//             has none)
// Every other element is passed over with all it holds. The session sets
// "usedQuery" (the request's address, with the key marker).
//
// As a query iterator: count is the number of items, pageCount and
// currentPage 1 with items and 0 without, no page addresses.
// Built once, then read; the page owns its items and hands out the same
// objects. One thread at a time.

#include "webservices/core/ZNTWSQueryResults.h"
#include "webservices/librarything/ZNTLibraryThingQueryResultItem.h"

namespace ZNTLibraryThingsLib {

class ZNTLibraryThingQueryResult : public ZNTWebServicesCoreLib::ZNTWSQueryResults {
public:
    ZNTLibraryThingQueryResult() = default;
    explicit ZNTLibraryThingQueryResult(const Dictionary& data) : ZNTWSQueryResults(data) {}
    explicit ZNTLibraryThingQueryResult(const JsonItem& item) : ZNTWSQueryResults(item) {}
    explicit ZNTLibraryThingQueryResult(const ZNTMetadataLib::XmlNodeRef& node);

    bool success() const;                 // "stat" is "ok", letter case ignored
    QString errorCode() const { return textForKey(QStringLiteral("errCode")); }
    QString errorMessage() const { return textForKey(QStringLiteral("errMsg")); }

    qint64 count() const override;
    qint64 currentPage() const override;
    qint64 pageCount() const override;
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items() const override;
    const QList<ZNTLibraryThingQueryResultItemRef>& resultItems() const { return mmItems; }

protected:
    void p_parseXml(const ZNTMetadataLib::XmlNodeRef& node) override;

private:
    void pp_parseItems(const ZNTMetadataLib::XmlNodeRef& ltml);
    static ZNTLibraryThingQueryResultItemRef pp_parseItem(const ZNTMetadataLib::XmlNodeRef& element);

    QList<ZNTLibraryThingQueryResultItemRef> mmItems;
};

using ZNTLibraryThingQueryResultRef = std::shared_ptr<ZNTLibraryThingQueryResult>;

} // namespace ZNTLibraryThingsLib
