#pragma once
// Escaping text for HTML: every generated page, report and rich-text
// conversion goes through this, for element text and attribute values alike.
// Markup that came from outside (a book's description) goes through
// htmlSanitized() instead, the one place that decides what of it may stand
// in our pages.
//
// Free functions without state: any thread. None of them fails.

#include <QString>

// & < > " and ' become entities; everything else stays as it is.
QString htmlEscaped(const QString& text);

// & < > only: for element text, where quotes are plain characters (titles
// keep their apostrophes as written).
QString htmlTextEscaped(const QString& text);

// An HTML fragment from outside made safe to put inside an element of a
// page: nothing in it can load, run or reach outside the fragment.
//  1. Only these elements stay, with no attribute: a b big blockquote br cite
//     code dd del div dl dt em h1-h6 hr i ins kbd li mark ol p pre q s small
//     span strike strong sub sup tt u ul var. An "a" keeps its href when that
//     is an http, https or mailto address (read as a browser reads it:
//     entities decoded, tabs and line breaks dropped); without one the "a"
//     goes and its text stays.
//  2. Elements whose content is code, raw text, a form or a foreign document
//     go with their content: script style iframe object applet svg math
//     form template select textarea title noscript noembed noframes xmp
//     plaintext head canvas audio video. Any other element (img, embed, link,
//     font, body, an unknown name) goes and its content stays.
//  3. Comments, declarations and processing instructions go; a tag broken
//     off by the end of the text goes with the rest of it.
//  4. Text is escaped (< > and a "&" that starts no entity); entities are
//     kept as written; NUL characters go.
//  5. The result is balanced: an end tag closes what is open above its
//     element, one with nothing open to close goes, a new paragraph or list
//     item closes the one before it, and whatever is still open is closed at
//     the end. Nesting deeper than 100 elements keeps its text only.
QString htmlSanitized(const QString& html);
