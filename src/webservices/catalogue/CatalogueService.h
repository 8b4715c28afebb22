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

#include <QString>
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

} // namespace WebCatalogue
