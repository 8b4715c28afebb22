/*
 * Reads a date from the field's text on each change and reports through virtual hooks that call
 * optional handlers. textChanged runs p_parse, which works on the trimmed text and stores mCurDate
 * before raising onDateChange. inputRejected runs pp_repair, whose insert, when it alters the
 * text, leads back into p_parse.
 */
#include "ui/controls/SQLDateInputField.h"

#include "core/FirstPolish.h"
#include "ui/controls/MaskedText.h"

#include <QDate>
#include <QRegularExpression>

namespace {

// The leading decimal number of a text, 0 when it has none.
int leadingNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = digits.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString fourDigits(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

} // namespace

SQLDateInputField::SQLDateInputField(QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    setInputMask(QString(kInputMask));
    setMaxLength(10);
    connect(this, &QLineEdit::textChanged, this, [this] { p_parse(); });
    connect(this, &QLineEdit::inputRejected, this, [this] { pp_repair(); });
    openOnFirstShow(this, [this] { onOpen(); });
}

QString SQLDateInputField::typedText() const
{
    return maskedTypedText(*this);
}

void SQLDateInputField::p_parse()
{
    // Cleared first, so an early return leaves no date rather than the previous one.
    mCurDate.reset();
    const QString t = typedText();
    if (t.size() < 4)
        return;
    const int year = leadingNumber(t.left(4));
    if (year <= 0)
        return;
    const QStringList parts = t.split(QLatin1Char('-'));
    std::optional<ZNTEBookLib::PublicationDate> date;
    if (parts.size() == 3) {
        date = ZNTEBookLib::PublicationDate::parse(t);
        if (!date || date->precision() != ZNTEBookLib::PublicationDate::Precision::Day) {
            onTextChange();
            return;
        }
    } else {
        // A missing or impossible month falls back to the year: "2017-13" gives 13, so month is 0
        // and "2017" is parsed, while "2017-5" becomes "2017-05".
        const int number = parts.size() == 2 ? leadingNumber(parts.at(1)) : 0;
        const int month = number > 0 && number < 13 ? number : 0;
        const int readYear = leadingNumber(parts.at(0));
        // The check above saw only the first four characters; this one reads the whole part, so a
        // longer year is refused here.
        if (readYear <= 0 || readYear > 9999)
            return;
        date = ZNTEBookLib::PublicationDate::parse(
            month ? fourDigits(readYear) + QLatin1Char('-') + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'))
                  : fourDigits(readYear));
        if (!date)
            return;
    }
    mCurDate = date;
    onDateChange();
}

void SQLDateInputField::pp_repair()
{
    // Positions counted from 1: the year is 1 to 4, the separators 5 and 8.
    const int p = cursorPosition() + 1;
    if (p < 5) {
        // Selecting all four places makes insert replace the whole year, digits already typed
        // included.
        setSelection(0, 4);
        insert(QString::number(QDate::currentDate().year()));
    } else if (p == 5 || p == 8) {
        // With the cursor before the first separator p is 5, so the character at index 4 is
        // selected and overwritten.
        setSelection(p - 1, 1);
        insert(QStringLiteral("-"));
    }
}

void SQLDateInputField::onOpen()
{
    if (openHandler)
        openHandler();
}

void SQLDateInputField::onTextChange()
{
    if (textChangeHandler)
        textChangeHandler();
}

void SQLDateInputField::onDateChange()
{
    if (dateChangeHandler)
        dateChangeHandler();
}
