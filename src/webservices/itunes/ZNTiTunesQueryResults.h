#pragma once
// ZNTiTunesQueryResults: the answer of one iTunes search or look-up, which
// the store always sends as one single page: currentPage() and pageCount()
// are 1, so bof() and eof() hold and there is no other page to ask for. It
// keeps no request ("usedQuery").
//
// What is read of the answer's object (every other member stays unread):
//   "resultCount"  count(); 0 when absent
//   "results"      items(): a new ZNTiTunesItem for every object, in order,
//                  over that object's own dictionary; anything else in the
//                  list is skipped; none without the list
// Built once, then read; shared by reference; one thread at a time.

#include "webservices/core/ZNTWSQueryResults.h"
#include "webservices/itunes/ZNTiTunesItem.h"

namespace ZNTiTunesLib {

class ZNTiTunesQueryResults : public ZNTWebServicesCoreLib::ZNTWSQueryResults {
public:
    explicit ZNTiTunesQueryResults(const Dictionary& data) : ZNTWSQueryResults(data) {} // shared
    explicit ZNTiTunesQueryResults(const JsonItem& item) : ZNTWSQueryResults(item) {}   // copied
    explicit ZNTiTunesQueryResults(JsonItem&& item) : ZNTWSQueryResults(std::move(item)) {} // handed over when it can be

    qint64 count() const override;
    qint64 currentPage() const override { return 1; }
    qint64 pageCount() const override { return 1; }
    QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items() const override;
};

using ZNTiTunesQueryResultsRef = std::shared_ptr<ZNTiTunesQueryResults>;

} // namespace ZNTiTunesLib
