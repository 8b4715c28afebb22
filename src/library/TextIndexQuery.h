#pragma once
// How the library's text indexes (trigram tables over the books' texts and
// the contributors' names) are asked: which keys they can answer, a key as
// a phrase of their query language, and when their matches are exactly
// LIKE's.

#include <QList>
#include <QString>

// The text index answers a key of three characters or more (its runs of
// three); shorter keys are matched by scanning.
inline bool pp_indexCanFind(const QString& key)
{
    return key.toUcs4().size() >= 3;
}

// key as one phrase of the index's query language: between double quotes,
// a double quote doubled; every other character stands for itself.
inline QString pp_indexPhrase(const QString& key)
{
    return QLatin1Char('"') + QString(key).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Whether the index's matches of key are exactly the rows LIKE '%key%'
// keeps, so that no second look at the row is needed. The index folds
// letter case over all of Unicode, LIKE over ASCII only: for a key in ASCII
// the two differ only where a text holds one of the two characters that
// fold onto ASCII letters, U+212A KELVIN SIGN (k) and U+017F LONG S (s). A
// key with k, s or anything beyond ASCII is looked at again.
inline bool pp_indexMatchesLike(const QString& key)
{
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || u == 'k' || u == 'K' || u == 's' || u == 'S')
            return false;
    }
    return true;
}
