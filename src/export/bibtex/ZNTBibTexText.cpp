// The writing rules of ZNTBibTexLib.h: what keeps a value, a key or a name
// from ending its entry early or starting another.
#include "export/bibtex/ZNTBibTexLib.h"

#include <QVarLengthArray>
#include <algorithm>
#include <string_view>

namespace ZNTBibTexLib {

namespace {

bool isTeXSpecial(char16_t c)
{
    return c == u'&' || c == u'%' || c == u'$' || c == u'#' || c == u'_';
}

// What each ASCII character asks of a value, a key and a name, looked up once
// per character: the writers pass most texts through untouched.
enum CharacterRule : quint8 {
    kBreaksValue = 1,     // a brace, a backslash, a line break or a tab
    kTeXSpecial = 2,      // gets a backslash unless verbatim
    kLeftOutOfKey = 4,    // dropped from a citation key
    kNameCharacter = 8,   // kept in a field or type name
};

struct CharacterRules {
    quint8 rules[128] = {};
    constexpr void mark(std::u16string_view characters, quint8 rule)
    {
        for (const char16_t c : characters)
            rules[c] |= rule;
    }
    constexpr CharacterRules()
    {
        mark(u"{}\\\n\r\t", kBreaksValue);
        mark(u"&%$#_", kTeXSpecial);
        mark(u",{}()\"'#%=\\", kLeftOutOfKey);
        mark(u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_", kNameCharacter);
    }
};

constexpr CharacterRules kRules;

bool needsWork(QStringView value, bool verbatim)
{
    const quint8 wanted = verbatim ? quint8(kBreaksValue) : quint8(kBreaksValue | kTeXSpecial);
    for (const QChar qc : value) {
        const char16_t c = qc.unicode();
        if (c < 128 && (kRules.rules[c] & wanted))
            return true;
    }
    return false;
}

bool isNameCharacter(QChar c)
{
    if (c.unicode() < 128)
        return kRules.rules[c.unicode()] & kNameCharacter;
    return c.isLetterOrNumber();
}

// Whether c is left out of a citation key.
bool isLeftOutOfKey(QChar c)
{
    if (c.unicode() < 128)
        return (kRules.rules[c.unicode()] & kLeftOutOfKey) || c.isSpace();
    return c.isSpace();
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

    // Characters that stay as they are go out a run at a time.
    qsizetype run = 0;                               // where the run not yet written starts
    const auto flush = [&](qsizetype upTo) {
        out += value.sliced(run, upTo - run);
        run = upTo;
    };
    qsizetype nextStray = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = value[i].unicode();
        if (c == u'\r' || c == u'\n' || c == u'\t') {
            flush(i);
            out += QLatin1Char(' ');
            if (c == u'\r' && i + 1 < n && value[i + 1] == QLatin1Char('\n'))
                ++i;
            run = i + 1;
        } else if ((c == u'{' || c == u'}') && nextStray < strays.size() && strays[nextStray] == i) {
            flush(i);
            // A brace meant as "\{" or "\}" loses that backslash to its command.
            qsizetype backslashes = 0;
            while (backslashes < i && value[i - 1 - backslashes] == QLatin1Char('\\'))
                ++backslashes;
            if (backslashes % 2 == 1)
                out.chop(1);
            out += c == u'{' ? QLatin1String("{\\textbraceleft}") : QLatin1String("{\\textbraceright}");
            ++nextStray;
            run = i + 1;
        } else if (c == u'\\' && i == n - 1 && loneBackslashAtEnd) {
            flush(i);
            out += QLatin1String("{\\textbackslash}");
            run = i + 1;
        } else if (!verbatim && isTeXSpecial(c) && (i == 0 || value[i - 1] != QLatin1Char('\\'))) {
            flush(i);                                // the character starts the next run
            out += QLatin1Char('\\');
        }
    }
    flush(n);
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
    return field.size() == 3 && field.compare(QLatin1String("doi"), Qt::CaseInsensitive) == 0;
}

void appendCitationKey(QString& out, QStringView key)
{
    qsizetype kept = 0;                              // the clean run not yet appended
    const qsizetype n = key.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!isLeftOutOfKey(key[i]))
            continue;
        out += key.sliced(kept, i - kept);
        kept = i + 1;
    }
    out += key.sliced(kept);
}

QString safeCitationKey(QStringView key)
{
    QString out;
    appendCitationKey(out, key);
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
