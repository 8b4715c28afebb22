#include "core/SystemBridges.h"

#include <QLocale>
#include <QRegularExpression>

namespace ZNTCoreLib {

QString OSSystemLanguage()
{
    return QLocale::system().uiLanguages().value(0);
}

QString primaryLanguageSubtag(const QString& tag)
{
    static const QRegularExpression separator(QStringLiteral("[-_.@]"));
    const qsizetype end = tag.indexOf(separator);
    return end < 0 ? tag : tag.left(end);
}

} // namespace ZNTCoreLib
