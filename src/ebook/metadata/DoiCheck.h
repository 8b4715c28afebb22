#pragma once
// Picking a DOI (a name that begins with the directory indicator "10.") out
// of a piece of text, such as one word of an article's first page.
// A pure function: callable from any thread.

#include <QString>

namespace ZNTMetadataLib {

// The first DOI in text: from an occurrence of "10." up to the next white
// space, without the punctuation that follows a DOI in running text (".",
// ",", ";", quotes, and ")" or "]" that close nothing inside it); it
// must hold a "/" after its prefix. A candidate without one is passed over
// for a later occurrence. The empty text when there is none.
// "doi:10.1000/182." and "https://doi.org/10.1000/182" both give 10.1000/182.
QString doiCheck(const QString& text);

} // namespace ZNTMetadataLib
