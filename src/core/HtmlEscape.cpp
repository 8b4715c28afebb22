#include "core/HtmlEscape.h"

namespace {

// Text with &, < and > written as entities, and the two quote marks too
// when the text goes inside an attribute.
QString escaped(const QString& text, bool quotes)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += quotes ? QLatin1String("&quot;") : QLatin1String("\""); break;
        case '\'': out += quotes ? QLatin1String("&#39;") : QLatin1String("'"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QString htmlEscaped(const QString& text)
{
    return escaped(text, true);
}

QString htmlTextEscaped(const QString& text)
{
    return escaped(text, false);
}
