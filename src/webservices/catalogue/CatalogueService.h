#pragma once
// What the catalogue clients share: a service's address from the settings,
// and the paging arithmetic: the value of a request's query parameter read
// by its name, the same address with one parameter set, and the number of
// pages a count of results fills.
//
// The query is split at "&" and each part at its first "=": names are
// matched whole and exactly, never as part of a text, so a title
// that holds "startIndex" or "Page", or a parameter "per_page", is never
// taken for the page parameter. Addresses are the sessions' own: their
// escapes and "+" are kept as they are; only the value of the parameter
// set changes. Free functions without state: any thread; none fails.

#include "core/Dictionary.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace WebCatalogue {

// The address entry of service in the web-service settings (read anew at
// each call), https when it names no scheme, without a trailing "/"; empty
// when it is not set.
QString serviceAddress(const QString& service, const QString& entry);

// The value (as written, not decoded) of the last parameter called name in
// the query of address (after its first "?"); none when there is no such
// parameter.
std::optional<QString> queryParameter(const QString& address, const QString& name);

// address with every parameter called name given value (written as it is:
// the caller encodes it); the parameter appended ("?" or "&" first, as the
// address needs) when there is none.
QString withQueryParameter(const QString& address, const QString& name, const QString& value);

// The pages of perPage results that count fills, a last partial page
// counting as one; 0 for no results (or a page size below 1).
qint64 pagesFor(qint64 count, qint64 perPage);

// What a page's request names its page by.
enum class PageParameter {
    startIndex,   // the index of its first result, from 0
    pageNumber,   // its number, from 1
};
// The number of the page whose request is address, from the leading
// integer of the parameter called name; without it (or when it gives 0)
// 1 when there are results (count), else 0.
qint64 currentPageOf(const QString& address, const QString& name, PageParameter kind, qint64 perPage, qint64 count);

// A new record of T for every dictionary in list (a QVariantList), in
// order; anything else in it is skipped, and a value that is no list gives
// none. stopped (when given) is asked before each element: once it holds,
// the records made so far.
template <class Record, class Base>
QList<std::shared_ptr<Base>> recordsOf(const QVariant& list, const std::function<bool()>& stopped = {})
{
    QList<std::shared_ptr<Base>> out;
    const QVariantList elements = list.toList();
    out.reserve(elements.size());
    for (const QVariant& element : elements) {
        if (stopped && stopped())
            break;
        const Dictionary dictionary = Dictionary::fromVariant(element);
        if (!dictionary.isNull())
            out.append(std::make_shared<Record>(dictionary));
    }
    return out;
}

} // namespace WebCatalogue
