#pragma once
// The texts every list must order as the user expects (letter case ignored,
// numbers as numbers, "Ü" beside "U"), in the order they are stored, and the
// order they must show in, under English and German rules alike. The two
// "Salt" titles are equal to the rules: a list may show them either way
// round, so orders are compared through SortTable::compared.

#include "core/TextCollation.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace SortTable {

inline QStringList stored()
{
    return {QStringLiteral("apple"),   QStringLiteral("Banana"), QStringLiteral("the Salt"),
            QStringLiteral("The Salt"), QStringLiteral("Ünïcode"), QStringLiteral("Zebra"),
            QStringLiteral("Item 2"),  QStringLiteral("Item 10")};
}

inline QStringList shown()
{
    return {QStringLiteral("apple"),    QStringLiteral("Banana"),   QStringLiteral("Item 2"),
            QStringLiteral("Item 10"),  QStringLiteral("the Salt"), QStringLiteral("The Salt"),
            QStringLiteral("Ünïcode"), QStringLiteral("Zebra")};
}

inline QStringList reversed(QStringList texts)
{
    std::reverse(texts.begin(), texts.end());
    return texts;
}

// An order with the texts that differ only in letter case made one, so that
// two lists compare equal whichever way round they show such texts.
inline QStringList compared(const QStringList& texts)
{
    QStringList folded;
    for (const QString& text : texts)
        folded.append(text.toCaseFolded());
    return folded;
}

// The languages whose rules the table is shown under.
inline QList<QLocale> languages()
{
    return {QLocale(QLocale::English), QLocale(QLocale::German)};
}

} // namespace SortTable

// Sorts under a language's rules for the life of the scope.
class ScopedCollationLocale {
public:
    explicit ScopedCollationLocale(const QLocale& locale)
        : mPrevious(TextCollation::locale())
    {
        TextCollation::setLocale(locale);
    }
    ~ScopedCollationLocale() { TextCollation::setLocale(mPrevious); }
    ScopedCollationLocale(const ScopedCollationLocale&) = delete;
    ScopedCollationLocale& operator=(const ScopedCollationLocale&) = delete;

private:
    QLocale mPrevious;
};
