/*
 * Turns a scheme and a value into the one text that stores an identifier, and takes such a text
 * apart again. Both directions cut the scheme into words and look them up in the same row table,
 * so a type that one writes is found again by the other. The row found also chooses how the value
 * is cleaned and when it is rejected, which shows as an empty text.
 */
#include "ebook/record/BookIdentifier.h"

#include <QRegularExpression>
#include <QStringList>

namespace ZNTEBookLib {

namespace {

// The words of a scheme: runs of ASCII letters, in small letters.
QStringList schemeWords(const QString& scheme)
{
    QStringList words;
    QString word;
    for (const QChar c : scheme) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) {
            // Setting this bit turns a capital ASCII letter into its small one ("I", 0x49, becomes
            // "i", 0x69); it works because only letters get here.
            word += QChar(u | 0x20);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    // A word at the very end has no separator behind it to close it: "ISBN" is added only here.
    if (!word.isEmpty())
        words.append(word);
    return words;
}

bool isDash(QChar c)
{
    // The hyphen and the dashes that word processors put into printed ISBNs.
    return c == QLatin1Char('-') || (c.unicode() >= 0x2010 && c.unicode() <= 0x2015) || c.unicode() == 0x2212;
}

QString withoutBlanksAndDashes(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (!c.isSpace() && !isDash(c))
            out += c;
    }
    return out;
}

QString normalisedDoi(const QString& value)
{
    static const QRegularExpression head(QStringLiteral("^(?:urn:doi:|doi:|https?://(?:dx\\.)?doi\\.org/)\\s*"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString doi = value;
    const QRegularExpressionMatch match = head.match(doi.trimmed());
    if (match.hasMatch())
        doi = doi.trimmed().mid(match.capturedLength());
    const qsizetype slash = doi.indexOf(QLatin1Char('/'));
    // Without the test for a missing slash, left(-1) would give the whole text, and a bare
    // "10.1000" would pass as a DOI.
    if (slash < 0 || !doi.left(slash).startsWith(QLatin1String("10")))
        return QString();
    return doi;
}

enum class Row { Isbn, Ean, Asin, Google, Itunes, Amazon, GoodReads, LibraryThing, Marvel, ComicVine, Doi, Other };

struct RowWord {
    // In small letters, since schemeWords gives small letters and the look-up compares exactly.
    const char* word;
    Row row;
    const char* scheme; // what other managers write as opf:scheme
};

// Tested in this order: the first word the scheme holds decides.
constexpr RowWord kRows[] = {
    {"isbn", Row::Isbn, "ISBN"},
    {"ean", Row::Ean, "EAN"},
    {"asin", Row::Asin, "ASIN"},
    {"google", Row::Google, "GOOGLE"},
    {"itunes", Row::Itunes, "ITUNES"},
    {"amazon", Row::Amazon, "AMAZON"},
    {"goodreads", Row::GoodReads, "GOODREADS"},
    {"librarything", Row::LibraryThing, "LIBRARYTHING"},
    {"marvel", Row::Marvel, "MARVEL"},
    {"comicvine", Row::ComicVine, "COMICVINE"},
    {"doi", Row::Doi, "DOI"},
};

// Table order settles a scheme with two known words: "Amazon ASIN" gets the "asin" row, which
// stands before "amazon".
const RowWord* rowWordOf(const QString& scheme)
{
    const QStringList words = schemeWords(scheme);
    for (const RowWord& r : kRows) {
        if (words.contains(QLatin1String(r.word)))
            return &r;
    }
    return nullptr;
}

Row rowOf(const QString& scheme)
{
    const RowWord* row = rowWordOf(scheme);
    return row ? row->row : Row::Other;
}

QString joined(const QString& type, const QString& value)
{
    return type + QLatin1Char('|') + value;
}

} // namespace

QString normalisedIsbn(const QString& value)
{
    static const QRegularExpression label(QStringLiteral("^(?:urn:)?isbn(?:-?1[03])?\\s*:?"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString isbn = value.trimmed();
    const QRegularExpressionMatch match = label.match(isbn);
    if (match.hasMatch())
        isbn = isbn.mid(match.capturedLength());
    // The label has to go first. From "ISBN 1034567890" it takes "ISBN " and leaves ten digits;
    // with the blank already gone it would take "ISBN10" and leave eight, which is rejected.
    isbn = withoutBlanksAndDashes(isbn);
    // A ten-digit ISBN may end in the check digit X; the capital makes "080442957x" and
    // "080442957X" one text.
    if (isbn.endsWith(QLatin1Char('x')))
        isbn[isbn.size() - 1] = QLatin1Char('X');
    if (isbn.size() < 10 || isbn.size() > 13)
        return QString();
    return isbn;
}

QString bookUIDToString(const QString& scheme, const QString& value)
{
    if (scheme.trimmed().isEmpty()) {
        // "urn:isbn:9780306406157" names its own scheme.
        static const QRegularExpression urn(QStringLiteral("^urn:([A-Za-z0-9][A-Za-z0-9-]*):(.+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = urn.match(value.trimmed());
        // The captured scheme is never blank, so the second call does not come back here.
        // "urn:uuid:1234" under no scheme gives "uuid|1234".
        if (match.hasMatch())
            return bookUIDToString(match.captured(1), match.captured(2));
    }

    // A row without a case here would fall through to the last return and keep the scheme as its
    // type.
    switch (rowOf(scheme)) {
    case Row::Isbn: {
        const QString isbn = normalisedIsbn(value);
        return isbn.isEmpty() ? QString() : joined(QStringLiteral("ISBN"), isbn);
    }
    case Row::Ean:
        return joined(QStringLiteral("EAN"), withoutBlanksAndDashes(value));
    case Row::Asin:
        return joined(value.size() == 10 ? QStringLiteral("Amazon ID") : QStringLiteral("ASIN"), value);
    case Row::Google:
        return joined(QStringLiteral("Google ID"), value);
    case Row::Itunes:
        return joined(QStringLiteral("iTunes ID"), value);
    case Row::Amazon:
        return joined(QStringLiteral("Amazon ID"), value);
    case Row::GoodReads:
        return joined(QStringLiteral("GoodReads ID"), value);
    case Row::LibraryThing:
        return joined(QStringLiteral("LibraryThing ID"), value);
    case Row::Marvel:
        return joined(QStringLiteral("Marvel ID"), value);
    case Row::ComicVine:
        return joined(QStringLiteral("ComicVine ID"), value);
    case Row::Doi: {
        const QString doi = normalisedDoi(value);
        return doi.isEmpty() ? QString() : joined(QStringLiteral("DOI"), doi);
    }
    case Row::Other:
        break;
    }
    return joined(scheme, value);
}

BookUIDParts bookUIDParts(const QString& text)
{
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar <= 0)
        return {QString(), text};
    const QString type = text.left(bar);
    const RowWord* row = rowWordOf(type);
    // Only the first bar divides, so a value may hold more of them: "DOI|10.1000/a|b" gives
    // "10.1000/a|b".
    return {row ? QString::fromLatin1(row->scheme) : type, text.mid(bar + 1)};
}

} // namespace ZNTEBookLib
