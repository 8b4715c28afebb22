#include "citation/ReferenceText.h"

#include "core/RtfWriter.h"

namespace ZNTCitationLib {

QString rtfEscaped(const QString& value)
{
    // A reference is one line: line ends and tabs become blanks.
    QString oneLine = value;
    for (QChar& c : oneLine) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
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

ReferenceText::Match ReferenceText::p_find(const QString& literal) const
{
    if (literal.isEmpty())
        return Match();
    for (qsizetype i = 0; i < mSegments.size(); ++i) {
        const Segment& s = mSegments.at(i);
        if (s.isValue)
            continue;
        const qsizetype at = s.text.indexOf(literal, 0, Qt::CaseInsensitive);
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

    QList<Segment> replacement;
    replacement.append(Segment{before, false});
    replacement.append(pieces);
    replacement.append(Segment{after, false});
    mSegments.removeAt(match.segment);
    for (qsizetype i = 0; i < replacement.size(); ++i)
        mSegments.insert(match.segment + i, replacement.at(i));
    p_merge();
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

void ReferenceText::p_merge()
{
    // Empty pieces vanish, and template text that meets template text becomes
    // one run, so that a later literal can match across the join.
    QList<Segment> merged;
    merged.reserve(mSegments.size());
    for (const Segment& s : std::as_const(mSegments)) {
        if (s.text.isEmpty())
            continue;
        if (!s.isValue && !merged.isEmpty() && !merged.last().isValue)
            merged.last().text += s.text;
        else
            merged.append(s);
    }
    mSegments = merged;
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
