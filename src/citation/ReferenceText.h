#pragma once
// ReferenceText: the working text of one reference while a style fills its
// template. A builder runs a fixed sequence of steps on it; each step finds
// the first occurrence of one literal (placeholder or fragment, letter case
// ignored) and replaces or removes it.
//
// Rules it keeps:
//  1. Single pass: a value put in by a step is never searched again. Only the
//     template's own text is searched, so a title holding "^publisher" or
//     "editor" stays as it is, and a match never spans a value.
//  2. First occurrence only; a literal that is not there changes nothing.
//  3. A removal never leaves two blanks in a row in the template's text, nor
//     a blank at its end (before the closing brace of an RTF template): when
//     a blank is left on both sides of the removed literal, or before the
//     end, one goes.
//  4. No doubled period: a value that ends with "." takes the place of a
//     period that the template writes right after it (formatting between
//     them aside), and a removal between two periods keeps one. So "et al."
//     or "n.d." before the template's own full stop leaves one stop.
//  5. A removal takes its separators along: a comma, semicolon or colon of
//     the template left right before a closing mark (".", ",", ";", ":",
//     ")", "]") or before the end goes, so "Press, ^pubyear." without a
//     year reads "Press."; so does one left right after an opening ("(",
//     "[", a period and its blank).
//     In an RTF template the blank that ends a control word ("\i0 ") is no
//     visible blank, and rule 3 leaves it alone.
//  6. Values are escaped for the kind of template: in an RTF template
//     ("{\rtf...") a value's "\", "{" and "}" are escaped and characters
//     outside ASCII become \uN; line breaks and tabs in a value become
//     blanks. A plain-text template takes values as they are.
//
// A value type; used by one thread at a time. Nothing here fails.

#include <QList>
#include <QString>
#include <functional>

namespace ZNTCitationLib {

class ReferenceText {
public:
    // One piece of a replacement: template text (searched by later steps) or
    // a value (never searched).
    struct Piece {
        QString text;
        bool isValue = true;
    };
    static Piece value(const QString& text) { return Piece{text, true}; }
    static Piece templateText(const QString& text) { return Piece{text, false}; }

    explicit ReferenceText(const QString& templateText);

    bool isRtf() const { return mRtf; }
    bool contains(const QString& literal) const;
    // Replaces the first occurrence of literal with value; true when found.
    bool replace(const QString& literal, const QString& value);
    // Replaces the first occurrence of literal with pieces; true when found.
    bool replace(const QString& literal, const QList<Piece>& pieces);
    // Removes the first occurrence of literal (rules 3 to 5); true when found.
    bool remove(const QString& literal);
    // Removes the first of literals that occurs; true when one did.
    bool removeFirstOf(std::initializer_list<QString> literals);
    // Finds literal and lets fill() work on the matched text alone, as it
    // stands in the template (its own spelling), before it goes back in its
    // place. True when found.
    bool fillFragment(const QString& literal, const std::function<void(ReferenceText&)>& fill);

    // The finished reference, values escaped by rule 6.
    QString text() const;

private:
    struct Segment {
        QString text;
        bool isValue;
    };
    struct Match {
        qsizetype segment = -1;
        qsizetype offset = -1;
    };

    ReferenceText() = default;
    Match p_find(const QString& literal) const;
    void p_splice(const Match& match, qsizetype length, const QList<Segment>& pieces, bool tidyBlanks);
    void p_dropDoubledPeriods();
    bool p_endsWithVisibleBlank(const QString& text) const;

    QList<Segment> mSegments; // template runs are maximal: no two in a row
    bool mRtf = false;
};

// A value as RTF text: "\", "{", "}" escaped, non-ASCII as \uN with "?" as
// the fallback character, line breaks and tabs as blanks.
QString rtfEscaped(const QString& value);

} // namespace ZNTCitationLib
