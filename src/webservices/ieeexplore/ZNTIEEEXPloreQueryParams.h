#pragma once
// ZNTIEEEXPloreQueryParams: the fields of one IEEE Xplore article search,
// each kept in the property dictionary under the service's own parameter
// name, and the query text they make:
//   title "article_title", author "author", freetext "querytext",
//   keywords "index_terms", issue "is_number", maxRecordsNumber
//   "max_records" (1 to 199; other values leave it as it was), useXML
//   "xmlenabled" (never sent as such), identifier of a kind: "isbn",
//   "issn", "article_number", "doi" (an empty value or an unknown kind
//   changes nothing).
// The setters store what they are given, the empty text too (sent as
// "author=").
//
// query():
//   an article number set    "article_number=<number>" alone
//   else a DOI set           "doi=<DOI>" alone ("/" kept, the rest encoded)
//   else                     one "name=<value>" for every field, in the order
//                            they were first set, every value percent-encoded
//                            (UTF-8, A-Z a-z 0-9 - . _ ~ kept); "querytext"
//                            goes inside "(" and ")" when it holds "and",
//                            "or" or "not" anywhere (the service's boolean words)
//   then, with useXML        "format=xml" last
// The parts joined by "&"; "" when there is none.
// A value holder: one thread at a time.

#include "core/ZNTObjectWithProperties.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreLib.h"

#include <memory>

namespace ZNTIEEEXPloreLib {

class ZNTIEEEXPloreQueryParams : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    static constexpr qint64 kMaxRecordsLimit = 199;

    ZNTIEEEXPloreQueryParams();

    QString title() const;
    void setTitle(const QString& title);
    QString author() const;
    void setAuthor(const QString& author);
    QString freetext() const;
    void setFreetext(const QString& text);
    QString keywords() const;
    void setKeywords(const QString& keywords);
    qint64 issue() const;
    void setIssue(qint64 issue);
    qint64 maxRecordsNumber() const;
    void setMaxRecordsNumber(qint64 count);
    bool useXML() const;
    void setUseXML(bool xml);

    virtual QString query() const;
    virtual QString identifier(ieeeidentifierTypes kind) const;
    virtual void setIdentifier(ieeeidentifierTypes kind, const QString& value);

    // The parameter name of an identifier kind; empty for none.
    static QString identifierKey(ieeeidentifierTypes kind);
};

using ZNTIEEEXPloreQueryParamsRef = std::shared_ptr<ZNTIEEEXPloreQueryParams>;

} // namespace ZNTIEEEXPloreLib
