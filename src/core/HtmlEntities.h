#pragma once
// Character references of HTML (&amp;, &eacute;, &#8217;, &#x2019;) in a
// text turned into the characters they stand for. Pure: any thread.

#include <QString>

namespace ZNTCoreLib {

// text with every reference of HTML 4's named set (and colon, sol, Tab,
// NewLine) or by number replaced by its character; a number that is no
// character (0, a surrogate, past U+10FFFF) gives U+FFFD, as in browsers. A
// name that is not known, "&#" without digits and a bare "&" stay as
// written. The ";" may be left out, as browsers read old pages.
QString htmlEntitiesDecoded(const QString& text);

} // namespace ZNTCoreLib
