#pragma once
// ZNTWSQueryIterator: what the program knows of one page of a service's
// results: whether it is the first or the last, how many results there
// are, which page it is of how many, the records on it, and the addresses
// of the next page and of any page (empty when there is none). An interface
// without data; ZNTWSQueryResults implements it for every service.

#include "webservices/core/ZNTWSObject.h"

#include <QList>
#include <QString>

namespace ZNTWebServicesCoreLib {

class ZNTWSQueryIterator {
public:
    virtual ~ZNTWSQueryIterator() = default;

    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    virtual qint64 count() const = 0;
    virtual qint64 currentPage() const = 0;              // counted from 1
    virtual qint64 pageCount() const = 0;
    virtual QList<ZNTWSObjectRef> items() const = 0;
    virtual QString nextPageUrl() const = 0;
    virtual QString pageUrl(qint64 page) const = 0;
};

} // namespace ZNTWebServicesCoreLib
