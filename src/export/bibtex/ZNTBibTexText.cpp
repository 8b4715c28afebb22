// The writing rules of ZNTBibTexLib.h: what keeps a value, a key or a name
// from ending its entry early or starting another.
#include "export/bibtex/ZNTBibTexLib.h"

#include <QVarLengthArray>
#include <algorithm>

namespace ZNTBibTexLib {

namespace {

bool isTeXSpecial(char16_t c)
{
    return c == u'&' || c == u'%' || c == u'$' || c == u'#' || c == u'_';
}

bool needsWork(QStringView value, bool verbatim)
{
    for (const QChar qc : value) {
        const char16_t c = qc.unicode();
        if (c == u'{' || c == u'}' || c == u'\\' || c == u'\n' || c == u'\r' || c == u'\t'
            || (!verbatim && isTeXSpecial(c)))
            return true;
    }
    return false;
}

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_');
}

} // namespace

void appendValue(QString& out, QStringView value, bool verbatim)
{
    if (!needsWork(value, verbatim)) {
        out += value;
        return;
    }
    const qsizetype n = value.size();
    // The braces without a partner, by position. Readers of .bib files count
    // every brace, a backslash before it or not, so no escape can hide one:
    // a stray brace is written as the command that prints it.
    QVarLengthArray<qsizetype, 16> open;
    QVarLengthArray<qsizetype, 16> strays;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = value[i].unicode();
        if (c == u'{')
            open.append(i);
        else if (c == u'}') {
            if (open.isEmpty())
                strays.append(i);
            else
                open.removeLast();
        }
    }
    for (qsizetype at : open)
        strays.append(at);
    std::sort(strays.begin(), strays.end());
    // A lone backslash at the end would take the closing brace along in TeX.
    qsizetype trailing = 0;
    while (trailing < n && value[n - 1 - trailing] == QLatin1Char('\\'))
        ++trailing;
    const bool loneBackslashAtEnd = trailing % 2 == 1;

    qsizetype nextStray = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar qc = value[i];
        const char16_t c = qc.unicode();
        if (c == u'\r' || c == u'\n' || c == u'\t') {
            out += QLatin1Char(' ');
            if (c == u'\r' && i + 1 < n && value[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if ((c == u'{' || c == u'}') && nextStray < strays.size() && strays[nextStray] == i) {
            // A brace meant as "\{" or "\}" loses that backslash to its command.
            qsizetype backslashes = 0;
            while (backslashes < i && value[i - 1 - backslashes] == QLatin1Char('\\'))
                ++backslashes;
            if (backslashes % 2 == 1)
                out.chop(1);
            out += c == u'{' ? QLatin1String("{\\textbraceleft}") : QLatin1String("{\\textbraceright}");
            ++nextStray;
        } else if (c == u'\\' && i == n - 1 && loneBackslashAtEnd) {
            out += QLatin1String("{\\textbackslash}");
        } else {
            if (!verbatim && isTeXSpecial(c) && (i == 0 || value[i - 1] != QLatin1Char('\\')))
                out += QLatin1Char('\\');
            out += qc;
        }
    }
}

QString safeValue(QStringView value, bool verbatim)
{
    QString out;
    appendValue(out, value, verbatim);
    return out;
}

QString safeValueOf(const QString& value, bool verbatim)
{
    return needsWork(value, verbatim) ? safeValue(value, verbatim) : value;
}

bool isVerbatimField(QStringView field)
{
    return field.compare(QLatin1String("doi"), Qt::CaseInsensitive) == 0;
}

QString safeCitationKey(QStringView key)
{
    QString out;
    out.reserve(key.size());
    for (const QChar c : key) {
        if (c.isSpace())
            continue;
        switch (c.unicode()) {
        case u',': case u'{': case u'}': case u'(': case u')': case u'"': case u'\'':
        case u'#': case u'%': case u'=': case u'\\':
            continue;
        default:
            out += c;
        }
    }
    return out;
}

void appendName(QString& out, QStringView name)
{
    bool clean = true;
    for (const QChar c : name)
        clean = clean && isNameCharacter(c);
    if (clean) {
        out += name;
        return;
    }
    for (const QChar c : name)
        if (isNameCharacter(c))
            out += c;
}

} // namespace ZNTBibTexLib
