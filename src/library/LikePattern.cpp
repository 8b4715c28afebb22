// LikePattern: typed text as a LIKE pattern of itself.
#include "library/LikePattern.h"

QString LikePattern::escaped(const QString& text)
{
    // Pairs with kEscape: "\" marks the next character as itself.
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

QString LikePattern::containing(const QString& text)
{
    return QLatin1Char('%') + escaped(text) + QLatin1Char('%');
}
