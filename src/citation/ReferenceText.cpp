#include "citation/ReferenceText.h"

#include "core/RtfWriter.h"

#include <algorithm>

namespace ZNTCitationLib {

QString rtfEscaped(const QString& value)
{
    // A reference is one line: line ends and tabs become blanks.
    const auto breaks = [](QChar c) { return c == u'\n' || c == u'\r' || c == u'\t'; };
    if (std::none_of(value.cbegin(), value.cend(), breaks))
        return RtfWriter::escapedText(value);
    QString oneLine = value;
    for (QChar& c : oneLine) {
        if (breaks(c))
            c = u' ';
    }
    return RtfWriter::escapedText(oneLine);
}

ReferenceText::ReferenceText(const QString& templateText)
    : mRtf(templateText.startsWith(QLatin1String("{\\rtf"), Qt::CaseInsensitive))
{
    if (!templateText.isEmpty())
        mSegments.append(Segment{templateText, false});
}

namespace {

// The first occurrence of an ASCII literal in text, letter case ignored as
// QString::indexOf ignores it (each character case folded), without its
// per-character folding of the whole text.
qsizetype indexOfAscii(const QString& text, const QString& literal)
{
    const qsizetype n = literal.size();
    const QChar* t = text.constData();
    const QChar* l = literal.constData();
    const auto folded = [](QChar c) -> char16_t {
        const char16_t u = c.unicode();
        if (u < 0x80)
            return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
        return c.toCaseFolded().unicode();
    };
    const char16_t first = folded(l[0]);
    const char16_t firstUpper = (first >= 'a' && first <= 'z') ? char16_t(first - 32) : first;
    for (qsizetype at = 0; at + n <= text.size(); ++at) {
        const char16_t u = t[at].unicode();
        if (u != first && u != firstUpper && (u < 0x80 || folded(t[at]) != first))
            continue;
        qsizetype j = 1;
        while (j < n && folded(t[at + j]) == folded(l[j]))
            ++j;
        if (j == n)
            return at;
    }
    return -1;
}

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

ReferenceText::Match ReferenceText::p_find(const QString& literal) const
{
    if (literal.isEmpty())
        return Match();
    const bool ascii = isAscii(literal);
    for (qsizetype i = 0; i < mSegments.size(); ++i) {
        const Segment& s = mSegments.at(i);
        if (s.isValue)
            continue;
        const qsizetype at = ascii ? indexOfAscii(s.text, literal) : s.text.indexOf(literal, 0, Qt::CaseInsensitive);
        if (at >= 0)
            return Match{i, at};
    }
    return Match();
}

bool ReferenceText::contains(const QString& literal) const
{
    return p_find(literal).segment >= 0;
}

void ReferenceText::p_splice(const Match& match, qsizetype length, const QList<Segment>& pieces, bool tidyBlanks)
{
    const QString whole = mSegments.at(match.segment).text;
    QString before = whole.left(match.offset);
    QString after = whole.mid(match.offset + length);
    const bool lastRun = match.segment == mSegments.size() - 1;
    const bool atEnd = lastRun && (after.isEmpty() || (mRtf && after == QLatin1String("}")));
    if (tidyBlanks && p_endsWithVisibleBlank(before)) {
        if (after.startsWith(QLatin1Char(' ')))
            after.remove(0, 1);
        else if (atEnd)
            before.chop(1);
    }

    if (tidyBlanks && before.endsWith(QLatin1Char('.')) && after.startsWith(QLatin1Char('.')))
        after.remove(0, 1); // "Tech. Rep." and ".": one period

    // "Press, ^pubyear." without the year: the comma has nothing left to separate.
    static const QString separators = QStringLiteral(",;:");
    static const QString closings = QStringLiteral(".,;:)]");
    if (tidyBlanks && !before.isEmpty() && separators.contains(before.back())
        && (atEnd || (!after.isEmpty() && closings.contains(after.front()))))
        before.chop(1);
    // "Acta. (^issue):45" without the issue: nothing before the colon either.
    // A period opens only with its blank: "diss., ^x" keeps its comma.
    if (tidyBlanks && !after.isEmpty() && separators.contains(after.front())) {
        const bool blank = p_endsWithVisibleBlank(before);
        const QString head = blank ? before.chopped(1) : before;
        if (head.endsWith(QLatin1Char('(')) || head.endsWith(QLatin1Char('['))
            || (blank && head.endsWith(QLatin1Char('.')))) {
            after.remove(0, 1);
            if (after.startsWith(QLatin1Char(' ')))
                after.remove(0, 1); // "( 2019)" and "Acta.  45" lose the blank too
        }
    }

    // One pass: the runs before the match, the pieces between what is left
    // of the matched run, the runs after it; empty pieces vanish, and
    // template text that meets template text becomes one run, so that a
    // later literal can match across the join.
    QList<Segment> spliced;
    spliced.reserve(mSegments.size() + pieces.size() + 2);
    const auto append = [&spliced](const QString& text, bool isValue) {
        if (text.isEmpty())
            return;
        if (!isValue && !spliced.isEmpty() && !spliced.last().isValue)
            spliced.last().text += text;
        else
            spliced.append(Segment{text, isValue});
    };
    for (qsizetype i = 0; i < match.segment; ++i)
        append(mSegments.at(i).text, mSegments.at(i).isValue);
    append(before, false);
    for (const Segment& piece : pieces)
        append(piece.text, piece.isValue);
    append(after, false);
    for (qsizetype i = match.segment + 1; i < mSegments.size(); ++i)
        append(mSegments.at(i).text, mSegments.at(i).isValue);
    mSegments.swap(spliced);
    p_dropDoubledPeriods();
}

bool ReferenceText::p_endsWithVisibleBlank(const QString& text) const
{
    if (!text.endsWith(QLatin1Char(' ')))
        return false;
    if (!mRtf)
        return true;
    // The blank after a control word ("\i0 ", "\par ") only ends the word.
    qsizetype at = text.size() - 1;
    while (at > 0 && text.at(at - 1).isDigit())
        --at;
    if (at > 0 && text.at(at - 1) == QLatin1Char('-'))
        --at;
    const qsizetype letters = at;
    while (at > 0 && text.at(at - 1).isLetter())
        --at;
    return at == letters || at == 0 || text.at(at - 1) != QLatin1Char('\\');
}

void ReferenceText::p_dropDoubledPeriods()
{
    for (qsizetype i = 0; i + 1 < mSegments.size(); ++i) {
        const Segment& value = mSegments.at(i);
        Segment& next = mSegments[i + 1];
        if (!value.isValue || next.isValue || !value.text.endsWith(QLatin1Char('.')))
            continue;
        // Formatting between the value and the period does not count: the
        // end of a group, or a control word with its delimiter.
        qsizetype at = 0;
        const QString& t = next.text;
        while (mRtf && at < t.size()) {
            if (t.at(at) == QLatin1Char('}')) {
                ++at;
            } else if (t.at(at) == QLatin1Char('\\') && at + 1 < t.size() && t.at(at + 1).isLetter()) {
                ++at;
                while (at < t.size() && t.at(at).isLetter())
                    ++at;
                if (at < t.size() && t.at(at) == QLatin1Char('-'))
                    ++at;
                while (at < t.size() && t.at(at).isDigit())
                    ++at;
                if (at < t.size() && t.at(at) == QLatin1Char(' '))
                    ++at;
            } else {
                break;
            }
        }
        if (at < t.size() && t.at(at) == QLatin1Char('.'))
            next.text.remove(at, 1);
    }
}

bool ReferenceText::replace(const QString& literal, const QString& value)
{
    return replace(literal, QList<Piece>{Piece{value, true}});
}

bool ReferenceText::replace(const QString& literal, const QList<Piece>& pieces)
{
    const Match m = p_find(literal);
    if (m.segment < 0)
        return false;
    QList<Segment> segments;
    for (const Piece& p : pieces)
        segments.append(Segment{p.text, p.isValue});
    p_splice(m, literal.size(), segments, false);
    return true;
}

bool ReferenceText::remove(const QString& literal)
{
    const Match m = p_find(literal);
    if (m.segment < 0)
        return false;
    p_splice(m, literal.size(), {}, true);
    return true;
}

bool ReferenceText::removeFirstOf(std::initializer_list<QString> literals)
{
    for (const QString& literal : literals) {
        if (remove(literal))
            return true;
    }
    return false;
}

bool ReferenceText::fillFragment(const QString& literal, const std::function<void(ReferenceText&)>& fill)
{
    const Match m = p_find(literal);
    if (m.segment < 0)
        return false;
    ReferenceText fragment;
    fragment.mRtf = mRtf;
    fragment.mSegments.append(Segment{mSegments.at(m.segment).text.mid(m.offset, literal.size()), false});
    fill(fragment);
    p_splice(m, literal.size(), fragment.mSegments, false);
    return true;
}

QString ReferenceText::text() const
{
    QString out;
    for (const Segment& s : mSegments)
        out += (s.isValue && mRtf) ? rtfEscaped(s.text) : s.text;
    return out;
}

} // namespace ZNTCitationLib
