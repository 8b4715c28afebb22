/*
 * Takes the preferred language from a locale, and cuts language tags at their first separator.
 */
#include "core/SystemBridges.h"

#include <QLocale>
#include <QRegularExpression>

namespace ZNTCoreLib {

QString OSSystemLanguage()
{
    return uiLanguageOf(QLocale::system());
}

QString uiLanguageOf(const QLocale& locale)
{
    // value(0) answers an empty string when the list is empty.
    const QString first = locale.uiLanguages().value(0);
    // Exact: "C" is the locale's name, not a language's code.
    if (locale.language() == QLocale::C || first == QLatin1String("C"))
        return QStringLiteral("en");
    return first;
}

QString primaryLanguageSubtag(const QString& tag)
{
    static const QRegularExpression separator(QStringLiteral("[-_.@]"));
    // In "de_DE.UTF-8" the first match is '_' at 2, which leaves "de".
    const qsizetype end = tag.indexOf(separator);
    return end < 0 ? tag : tag.left(end);
}

} // namespace ZNTCoreLib
