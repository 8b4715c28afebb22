#pragma once
// Escaping text for HTML: every generated page, report and rich-text
// conversion goes through this, for element text and attribute values alike.

#include <QString>

// & < > " and ' become entities; everything else stays as it is.
QString htmlEscaped(const QString& text);

// & < > only: for element text, where quotes are plain characters (titles
// keep their apostrophes as written).
QString htmlTextEscaped(const QString& text);
