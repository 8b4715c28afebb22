#pragma once
// ZNTWikiItem: a MediaWiki search hit, or a page of an answer that carries
// nothing more specific (no picture, no page information, no error). Built
// over the piece's own dictionary, shared with the answer; every accessor
// reads its member when called ("" or 0 when absent, never a failure).
//   uid     "pageid" as text        title   "title"
//   ns      "ns"                    length  "size" (bytes)
//   exists  false when the page has a "missing" member (whatever its
//           value) or the record has no dictionary; true otherwise
// objectDescription(): "Title: ", "UID: ", "NS: " and "Bytes Length:" lines.
// Read-only: any thread.

#include "webservices/core/ZNTWSObject.h"

namespace ZNTWikiMediaLib {

class ZNTWikiItem : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    explicit ZNTWikiItem(const Dictionary& data) : ZNTWSObject(data) {} // shared
    explicit ZNTWikiItem(const JsonItem& item);                          // reads nothing: an empty record

    QString objectDescription() const override;

    virtual QString uid() const { return textForKey(QStringLiteral("pageid")); }
    virtual QString title() const { return textForKey(QStringLiteral("title")); }
    virtual qint64 ns() const { return integerForKey(QStringLiteral("ns")); }
    virtual bool exists() const;
    virtual qint64 length() const { return integerForKey(QStringLiteral("size")); }
};

} // namespace ZNTWikiMediaLib
