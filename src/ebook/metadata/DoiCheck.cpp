#include "ebook/metadata/DoiCheck.h"

namespace ZNTMetadataLib {

namespace {

bool isQuote(QChar c)
{
    switch (c.unicode()) {
    case u'"':
    case u'\'':
    case u'\x00AB': // «
    case u'\x00BB': // »
    case u'\x2018': // ‘
    case u'\x2019': // ’
    case u'\x201C': // “
    case u'\x201D': // ”
        return true;
    default:
        return false;
    }
}

// Whether the last character of candidate is punctuation around the DOI
// rather than part of it. A closing bracket belongs to the DOI when it
// closes one opened inside it (10.1002/(SICI)1097).
bool endsWithTrailingPunctuation(const QString& candidate)
{
    const QChar last = candidate.back();
    if (last == u'.' || last == u',' || last == u';' || isQuote(last))
        return true;
    if (last == u')' || last == u']') {
        const QChar open = last == u')' ? QChar(u'(') : QChar(u'[');
        return candidate.count(last) > candidate.count(open);
    }
    return false;
}

} // namespace

QString doiCheck(const QString& text)
{
    static const QLatin1String prefix("10.");
    for (qsizetype start = text.indexOf(prefix); start >= 0; start = text.indexOf(prefix, start + 1)) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        QString candidate = text.mid(start, end - start);
        while (candidate.size() > prefix.size() && endsWithTrailingPunctuation(candidate))
            candidate.chop(1);
        if (candidate.indexOf(QLatin1Char('/'), prefix.size()) >= 0)
            return candidate;
    }
    return QString();
}

} // namespace ZNTMetadataLib
