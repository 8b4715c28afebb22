#pragma once
// ZNTWikiError: an error answer of MediaWiki (or an error inside a page),
// built over that dictionary, shared with the answer; every accessor reads
// its member when called ("" when absent).
//   uid          "servedby" (the server that answered)
//   title        "error"."code"
//   message      "error"."info"
//   explanation  "error"."*"
// Everything else is the product record's (ZNTAWSItem): exists() is true
// when uid() is not empty; equality by class and uid().
// objectDescription(): the product record's description, then "Message: "
// and "Explanation: " lines. Read-only: any thread.

#include "webservices/amazon/ZNTAWSItem.h"

namespace ZNTWikiMediaLib {

class ZNTWikiError : public ZNTAWSLib::ZNTAWSItem {
public:
    explicit ZNTWikiError(const Dictionary& data) : ZNTAWSItem(data) {} // shared
    explicit ZNTWikiError(const JsonItem& item) : ZNTAWSItem(item) {}   // reads nothing: an empty record

    QString objectDescription() const override;
    QString uid() const override { return textForKey(QStringLiteral("servedby")); }
    QString title() const override { return textOf(p_valueForDict(QStringLiteral("error"), QStringLiteral("code"))); }

    virtual QString message() const { return textOf(p_valueForDict(QStringLiteral("error"), QStringLiteral("info"))); }
    virtual QString explanation() const { return textOf(p_valueForDict(QStringLiteral("error"), QStringLiteral("*"))); }
};

} // namespace ZNTWikiMediaLib
