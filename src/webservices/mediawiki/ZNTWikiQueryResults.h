#pragma once
// ZNTWikiQueryResults: one answer of the MediaWiki action service seen as
// one page of results, with "usedQuery" the request's address (the session
// puts it in; mQueryUsed keeps a copy). Member names are matched without
// regard to letter case ("searchInfo" finds "searchinfo"), and the pages
// keep the order in which the answer lists them.
//
// Kinds of answer, tested in this order:
//   error   an "error" member that is not null
//           count 1; items: one ZNTWikiError over the whole answer
//   parse   "parse" is an object
//           count: its members; items: one ZNTWikiPageContent over it
//   search  "query"."searchInfo" an object gives count ("totalhits");
//           "query"."search" present gives items: a ZNTWikiItem per object
//   pages   "query"."pages" an object: count its members; items one record
//           per page object, by the first rule that holds: "pageimage" or
//           "thumbnail" ZNTWikiThumbnail; "contentmodel" ZNTWikiPageInfo;
//           "error" ZNTWikiError; else ZNTWikiItem
//   other   count 0, no items
// Records share the answer's dictionaries; items() makes new ones each call.
//
// Paging (size: the page size, start: this page's first result):
//   size         1 for an error; else the number after the first of
//                allowedKeysForLimits() found in the used query (its
//                leading digits, 0 when none), 10 when none is found
//   start        the first non-zero "continue" offset of
//                allowedKeysForOffsets() less size (0 when that is not
//                above size, or without "continue")
//   currentPage  start / size + 1; 0 when size is 0
//   pageCount    count / size rounded up, at least 1; 0 when size is 0
//   page N       (1 to pageCount) the used query with "sroffset=" set to
//                (N - 1) * size + 1 (at least 1), or that pair put after
//                the limit pair when there is no "sroffset="; "" when the
//                address has neither, or the value is not a number or ends
//                the address
// completed(): the answer holds "batchcomplete". Built once, then read;
// shared by reference; one thread at a time.

#include "webservices/core/ZNTWSQueryResults.h"

namespace ZNTWikiMediaLib {

class ZNTWikiQueryResults : public ZNTWebServicesCoreLib::ZNTWSQueryResults {
public:
    static constexpr qint64 kDefaultPageSize = 10;

    explicit ZNTWikiQueryResults(const Dictionary& data);              // shared
    explicit ZNTWikiQueryResults(const JsonItem& item);                // copied
    explicit ZNTWikiQueryResults(JsonItem&& item);                     // handed over when it can be
    explicit ZNTWikiQueryResults(const ZNTMetadataLib::XmlNodeRef& node); // no used query
    // The empty answer: count 0, no items, no used query.
    static std::shared_ptr<ZNTWikiQueryResults> empty();

    qint64 count() const override;
    qint64 currentPage() const override;
    qint64 pageCount() const override;
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items() const override;
    virtual bool completed() const;

    QString queryUsed() const { return mQueryUsed; }
    static QStringList allowedKeysForLimits();    // "srlimit=", "limit=", "gsrlimit"
    static QStringList allowedKeysForOffsets();   // "sroffset", "gpsoffset"

protected:
    QString p_getPageUrl(qint64 page) const override;

private:
    bool p_isError() const;
    Dictionary p_getPagesDictionary() const;      // null when "query"."pages" is no object
    qint64 p_maxRecordsCount() const;
    qint64 p_startIndex() const;

    QString mQueryUsed;
};

using ZNTWikiQueryResultsRef = std::shared_ptr<ZNTWikiQueryResults>;

} // namespace ZNTWikiMediaLib
