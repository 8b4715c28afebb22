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
    if (tidyBlanks && before.endsWith(QLatin1Char(' '))) {
        const bool lastRun = match.segment == mSegments.size() - 1;
        const bool atEnd = lastRun && (after.isEmpty() || (mRtf && after == QLatin1String("}")));
        if (after.startsWith(QLatin1Char(' ')))
            after.remove(0, 1);
        else if (atEnd)
            before.chop(1);
    }

    if (tidyBlanks && before.endsWith(QLatin1Char('.')) && after.startsWith(QLatin1Char('.')))
        after.remove(0, 1); // "Tech. Rep." and ".": one period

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
