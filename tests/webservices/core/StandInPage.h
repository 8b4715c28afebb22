#pragma once
// A service's result page in miniature, for the tests of pages and
// sessions: its numbers come from the answer ("page", "pages"), its page
// addresses from the request it repeats ("usedQuery" and "&page=<n>").

#include "webservices/core/ZNTWSQueryResults.h"

class StandInPage : public ZNTWebServicesCoreLib::ZNTWSQueryResults {
public:
    StandInPage() = default;
    explicit StandInPage(const JsonItem& item) : ZNTWSQueryResults(item) {}
    qint64 currentPage() const override { return integerForKey(QStringLiteral("page")); }
    qint64 pageCount() const override { return integerForKey(QStringLiteral("pages")); }

protected:
    QString p_getPageUrl(qint64 page) const override
    {
        if (page < 1 || page > pageCount())
            return QString();
        return usedQuery() + QStringLiteral("&page=") + QString::number(page);
    }
};
