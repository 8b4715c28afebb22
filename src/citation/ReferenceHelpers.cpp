/*
 * Turns raw book fields into the pieces that a reference is made of: page ranges, capitalised
 * titles, web addresses and DOIs. The functions are independent of each other and keep no state
 * about a book. Where a field has nothing usable they return an empty string, while the page
 * function that works on a template removes its fragment instead, so that no placeholder is left
 * there.
 */
#include "citation/ReferenceHelpers.h"

#include "ebook/record/ZNTEBook.h"

#include <QStringList>

namespace ZNTCitationLib {

namespace {

// Compares the whole word, ignoring letter case: "The" is a small word, "them" is not. The caller
// strips punctuation first.
bool isSmallWord(const QString& word)
{
    static const QStringList small = {
        QStringLiteral("a"),  QStringLiteral("an"), QStringLiteral("the"), QStringLiteral("and"),
        QStringLiteral("but"), QStringLiteral("or"), QStringLiteral("for"), QStringLiteral("nor"),
        QStringLiteral("of"), QStringLiteral("in"), QStringLiteral("on"),  QStringLiteral("at"),
        QStringLiteral("to"), QStringLiteral("by"), QStringLiteral("as"),
    };
    return small.contains(word, Qt::CaseInsensitive);
}

// Whether a word ends a clause after which the next word opens again (a
// subtitle after a colon, a second sentence).
bool endsClause(const QString& word)
{
    return word.endsWith(QLatin1Char(':')) || word.endsWith(QLatin1Char('?')) || word.endsWith(QLatin1Char('!'))
        || word.endsWith(QChar(0x2014));
}

// One word of a title: its first letter raised, or the whole word lowered
// when it is a small word that stays lower case. A word with a capital after
// its first letter is left alone.
QString capitalisedWord(const QString& word, bool smallWordStaysLower)
{
    // Skips opening punctuation, so in "(the" the letter to change is at index 1. A word of
    // punctuation alone has no such letter and is returned unchanged.
    qsizetype first = 0;
    while (first < word.size() && !word.at(first).isLetterOrNumber())
        ++first;
    if (first == word.size())
        return word;
    // Keeps abbreviations and mixed forms as they are: "DNA" and "eBook" both have a capital after
    // the first letter.
    for (qsizetype i = first + 1; i < word.size(); ++i) {
        if (word.at(i).isUpper())
            return word;
    }
    // Closing punctuation is cut off for the lookup only: "of," is tested as "of", and the comma
    // stays in the result.
    qsizetype end = word.size();
    while (end > first && !word.at(end - 1).isLetterOrNumber())
        --end;
    QString out = word;
    // Changing one letter is enough to lower the whole word, since words with a later capital have
    // already returned.
    if (smallWordStaysLower && isSmallWord(word.mid(first, end - first)))
        out[first] = out.at(first).toLower();
    else
        out[first] = out.at(first).toUpper();
    return out;
}

} // namespace

void pp_pageRangeToCitation(const QString& range, ReferenceText& reference, const QString& fragment)
{
    // value() gives an empty string for a missing field, so "12" and "12-" both have a first page
    // and no last one. "-15" has no first page and takes the fragment out.
    const QStringList fields = range.split(QLatin1Char('-'));
    const QString first = fields.value(0);
    const QString last = fields.value(1);
    if (range.isEmpty() || first.isEmpty()) {
        reference.remove(fragment);
        return;
    }
    const auto fill = [&](ReferenceText& text, bool isFragment) {
        if (!last.isEmpty()) {
            text.replace(QStringLiteral("^pst"), first);
            text.replace(QStringLiteral("^pend"), last);
            return;
        }
        // The plural mark is changed inside the fragment only. In the whole reference a "pp."
        // could belong to other text.
        if (isFragment)
            text.replace(QStringLiteral("pp."), {ReferenceText::templateText(QStringLiteral("p."))});
        text.replace(QStringLiteral("^pst"), first);
        // The hyphen goes together with the end placeholder, so "^pst-^pend" with the range "12"
        // becomes "12" and not "12-".
        text.remove(QStringLiteral("-^pend"));
    };
    // When fillFragment() answers false, the placeholders are filled in the reference as a whole.
    if (!reference.fillFragment(fragment, [&](ReferenceText& text) { fill(text, true); }))
        fill(reference, false);
}

QString pp_pageRangeToCitation(const QString& range)
{
    if (range.isEmpty())
        return QString();
    const QStringList pieces = range.split(QLatin1Char('-'));
    if (pieces.first().isEmpty())
        return QString();
    // Needs a page on both sides of the hyphen: "12-15" gives "pp. 12-15", while "12" and "12-"
    // give "p. 12".
    if (pieces.size() >= 2 && !pieces.at(1).isEmpty())
        return QLatin1String("pp. ") + range;
    return QLatin1String("p. ") + pieces.first();
}

QString pp_titleToCapitalizedTitle(const QString& title, bool firstWordOnly)
{
    if (title.isEmpty())
        return QString();
    // Splitting keeps the empty pieces between double spaces, so joining restores the original
    // spacing. The loops below have to skip those pieces.
    QStringList words = title.split(QLatin1Char(' '));
    if (firstWordOnly) {
        words[0] = capitalisedWord(words.at(0), false);
        return words.join(QLatin1Char(' '));
    }
    qsizetype firstWord = -1;
    qsizetype lastWord = -1;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words.at(i).isEmpty())
            continue;
        if (firstWord < 0)
            firstWord = i;
        lastWord = i;
    }
    QString previous;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString word = words.at(i);
        if (word.isEmpty())
            continue;
        // The first word, the last word and a word after a clause end are raised even when small:
        // "the art of war: a history" becomes "The Art of War: A History", with "a" raised because
        // "war:" precedes it.
        const bool opens = i == firstWord || i == lastWord || endsClause(previous);
        words[i] = capitalisedWord(word, !opens);
        previous = word;
    }
    return words.join(QLatin1Char(' '));
}

QString pp_getURL(const ZNTEBookLib::ZNTEBook& book, bool withoutScheme)
{
    const QString location = book.location();
    if (!location.isEmpty()) {
        const QStringList pieces = location.split(QLatin1String("://"));
        const QString scheme = pieces.first();
        // A location with another scheme, or with none, is passed over and the source is tried
        // instead.
        if (pieces.size() >= 2
            && (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
                || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                || scheme.compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0)) {
            const QString url = withoutScheme ? pieces.at(1) : location;
            // Without its scheme a location can have nothing left, and then the source is tried as
            // well.
            if (!url.isEmpty())
                return url;
        }
    }
    const QString source = book.source();
    return source.contains(QLatin1String("://")) ? source : QString();
}

QString pp_getDOI(const ZNTEBookLib::ZNTEBook& book)
{
    for (const Pair& identifier : book.identifiers()) {
        // Matches any identifier kind that contains "doi" in either letter case. The first match
        // decides, even if its value is empty.
        if (identifier.left.toString().contains(QLatin1String("doi"), Qt::CaseInsensitive))
            return identifier.right.toString();
    }
    return QString();
}

} // namespace ZNTCitationLib
