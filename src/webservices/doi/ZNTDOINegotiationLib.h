#pragma once
// What the scholarly clients share about a DOI on its way into a request.
// A DOI often comes from an article's pages, so it may carry "doi:", a
// resolver's address, punctuation or characters that would end a path or a
// query ("?", "#", "%", blanks): requestDoi() keeps the DOI alone and
// encodedDoi() writes it so that nothing in it changes the request.
// Pure functions: any thread.

#include <QString>

namespace ZNTDOINegotiationLib {

// The DOI in text (ebook/metadata's doiCheck: "doi:" and resolver
// addresses dropped, trailing punctuation too); empty when text holds none.
QString requestDoi(const QString& text);

// doi percent-encoded piece by piece between its "/", which stay: UTF-8,
// every byte but A-Z a-z 0-9 - . _ ~ encoded, a piece that is only "." or
// ".." written %2E or %2E%2E (so it can never climb a path).
// "10.1000/a?b#c" gives "10.1000/a%3Fb%23c".
QString encodedDoi(const QString& doi);

} // namespace ZNTDOINegotiationLib
