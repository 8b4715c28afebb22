#include "ui/controls/MaskedText.h"

#include <QLineEdit>
#include <QSet>

namespace {

// The separators of an input mask: every character that stands for
// itself (QLineEdit::inputMask's syntax: a backslash makes the next one
// literal; ";c" at the end names the blank).
QSet<QChar> maskSeparators(QString mask)
{
    static const QString placeholders = QStringLiteral("AaNnXx9D0d#HhBb");
    static const QString modifiers = QStringLiteral("<>!");
    if (mask.size() >= 2 && mask.at(mask.size() - 2) == QLatin1Char(';'))
        mask.chop(2);
    QSet<QChar> separators;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('\\') && i + 1 < mask.size())
            separators.insert(mask.at(++i));
        else if (!placeholders.contains(c) && !modifiers.contains(c))
            separators.insert(c);
    }
    return separators;
}

} // namespace

QString maskedTypedText(const QLineEdit& field)
{
    QString text = field.text();
    if (field.inputMask().isEmpty())
        return text;
    const QSet<QChar> separators = maskSeparators(field.inputMask());
    while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || separators.contains(text.back())))
        text.chop(1);
    return text;
}
