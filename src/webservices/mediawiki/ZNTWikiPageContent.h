#pragma once
// ZNTWikiPageContent: the "parse" object of a parse answer: the page's wiki
// text, its rendered HTML and its HTML head, and a whole HTML page made of
// them. Built over that object's dictionary, shared with the answer; every
// accessor reads its member when called.
//   content   "text"."*"       the rendered body; "" when absent
//   wikiText  "wikitext"."*"   the page's source; "" when absent
//   htmlHead  "headhtml"."*"   from the document type to the opening body
//                              tag; kDefaultHead when absent (an empty "*"
//                              stays empty)
//   htmlPage  htmlHead, content and "</body></html>", nothing changed
// An answer asked for the wiki text has no HTML, and one asked for the HTML
// no wiki text. objectDescription(): the product record's description, the
// wiki text and the HTML text, each under a section line. Read-only: any
// thread.

#include "webservices/amazon/ZNTAWSItem.h"

namespace ZNTWikiMediaLib {

class ZNTWikiPageContent : public ZNTAWSLib::ZNTAWSItem {
public:
    static constexpr QLatin1String kDefaultHead{"<!DOCTYPE html><html><head></head><body>"};

    explicit ZNTWikiPageContent(const Dictionary& data) : ZNTAWSItem(data) {} // shared
    explicit ZNTWikiPageContent(const JsonItem& item) : ZNTAWSItem(item) {}   // reads nothing: an empty record

    QString objectDescription() const override;

    virtual QString content() const { return textOf(p_valueForDict(QStringLiteral("text"), QStringLiteral("*"))); }
    virtual QString wikiText() const { return textOf(p_valueForDict(QStringLiteral("wikitext"), QStringLiteral("*"))); }
    virtual QString htmlHead() const;
    virtual QString htmlPage() const;
};

} // namespace ZNTWikiMediaLib
