/*
 * Couples a line edit and a pair of up/down arrows to one number. Typing, arrow clicks and the Up
 * and Down keys all end in setValue, which clamps the number, writes it back as text and reports
 * the change. Because writing the text signals a text change in turn, mInputIsByVar marks the
 * control's own writes so that they are not taken for typing. mNoValue marks a field without a
 * number, while mValue still holds the last one.
 */
#include "ui/controls/ZNTComboTextField.h"

#include "ui/controls/ZNTUpDownArrows.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <cmath>

namespace {

QLocale userLocale()
{
    QLocale locale;
    // Group separators would read back as typing of their own.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

bool isNumericOrSeparator(QChar c)
{
    return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',');
}

} // namespace

ZNTComboTextField::ZNTComboTextField(QWidget* parent) : ZNTContainerControl(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(96, 24);
    mTextVal = new QLineEdit(this);
    mTextVal->setObjectName(QStringLiteral("TextVal"));
    mTextVal->setGeometry(0, 1, 82, 22);
    // Typing is off until setInputEnabled(true); the arrows and the Up and Down keys work
    // regardless.
    mTextVal->setReadOnly(true);
    mTextVal->installEventFilter(this);
    mArrows = new ZNTUpDownArrows(this);
    mArrows->setObjectName(QStringLiteral("UDArrows"));
    mArrows->setGeometry(83, 1, 13, 23);
    connect(mTextVal, &QLineEdit::textChanged, this, [this] { TextVal_TextChange(); });
    mArrows->upHandler = [this] { UDArrows_Up(); };
    mArrows->downHandler = [this] { UDArrows_Down(); };
}

double ZNTComboTextField::p_clampValue(double x) const
{
    if (!mLimits)
        return x;
    const double lower = mLimits->left.toDouble();
    const double upper = mLimits->right.toDouble();
    if (x < lower)
        return lower;
    if (x > upper)
        return upper;
    return x;
}

QString ZNTComboTextField::pp_text(double x) const
{
    const QLocale locale = userLocale();
    // The 1e15 bound keeps the cast to qint64 in range and sends infinities to the other branch.
    // 3.0 is shown as 3, and 2.5 takes the branch below.
    if (std::floor(x) == x && std::fabs(x) < 1e15)
        return locale.toString(qint64(x));
    return locale.toString(x, 'f', QLocale::FloatingPointShortest);
}

void ZNTComboTextField::setValue(double x)
{
    // Returning on an equal number leaves the text untouched: after 2, typing a separator still
    // reads as 2, and rewriting would delete the separator before 2.5 could be completed. The
    // comparison uses x before clamping, so 12 typed over a held upper limit of 10 goes on and the
    // text is set back to 10.
    if (std::isnan(x) || (x == mValue && !mNoValue))
        return;
    // The held number shown again (typed back after an emptied text) is no change.
    const bool changed = !(mNoValue && x == mValue);
    mNoValue = false;
    mValue = p_clampValue(x);
    // setText emits textChanged before it returns; without the flag TextVal_TextChange would
    // handle this text as input and call setValue again.
    mInputIsByVar = true;
    mTextVal->setText(noneValue && mValue == *noneValue ? QString() : pp_text(mValue));
    mInputIsByVar = false;
    if (changed)
        onValueChanged();
}

void ZNTComboTextField::showNoValue()
{
    // mValue is kept and no change is reported. The flag matters here too, since an emptied text
    // would otherwise set noneValue.
    mNoValue = true;
    mInputIsByVar = true;
    mTextVal->clear();
    mInputIsByVar = false;
}

void ZNTComboTextField::TextVal_TextChange()
{
    if (mInputIsByVar)
        return;
    const QString text = mTextVal->text();
    if (text.isEmpty()) {
        // Emptied (Backspace): the number that stands for none, else no number.
        if (noneValue)
            setValue(*noneValue);
        else
            mNoValue = true;
        return;
    }
    if (!isNumericOrSeparator(text.back())) {
        mTextVal->setText(text.chopped(1)); // runs this again for the next character
        return;
    }
    const QLocale locale = userLocale();
    bool ok = false;
    double x = locale.toDouble(text, &ok);
    if (!ok && !text.back().isDigit())
        x = locale.toDouble(text.chopped(1), &ok); // "2." while typing "2.5"
    // Text that does not parse stays as typed and leaves the held number alone.
    if (ok)
        setValue(x);
}

void ZNTComboTextField::UDArrows_Up()
{
    // Steps from the held number even while the field shows none; setValue applies the limits.
    setValue(mValue + increment);
}

void ZNTComboTextField::UDArrows_Down()
{
    setValue(mValue - increment);
}

bool ZNTComboTextField::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the key before the line edit does, so stepping also works while the field is
    // read-only; returning true keeps the key from the line edit.
    if (watched == mTextVal && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            if (key == Qt::Key_Up)
                UDArrows_Up();
            else
                UDArrows_Down();
            return true;
        }
    }
    return ZNTContainerControl::eventFilter(watched, event);
}

void ZNTComboTextField::resizeEvent(QResizeEvent* event)
{
    // At 96 by 24 the formulas below give the constructor's geometry: text at (0, 1) sized 82 by
    // 22, arrows at (83, 1) sized 13 by 23.
    ZNTContainerControl::resizeEvent(event);
    // The text field keeps its left edge and its distances to the right and
    // bottom edges; the arrows keep theirs to the right and bottom.
    mTextVal->setGeometry(0, height() - 23, width() - 14, 22);
    mArrows->setGeometry(width() - 13, height() - 23, 13, 23);
}

bool ZNTComboTextField::inputEnabled() const
{
    return !mTextVal->isReadOnly();
}

void ZNTComboTextField::setInputEnabled(bool enabled)
{
    mTextVal->setReadOnly(!enabled);
}

QString ZNTComboTextField::textFont() const
{
    return mTextVal->font().family();
}

void ZNTComboTextField::setTextFont(const QString& family)
{
    QFont f = mTextVal->font();
    // An empty family goes back to the application's default font.
    f.setFamily(family.isEmpty() ? QFont().family() : family);
    mTextVal->setFont(f);
}

double ZNTComboTextField::textSize() const
{
    return mTextVal->font().pointSizeF();
}

void ZNTComboTextField::setTextSize(double points)
{
    QFont f = mTextVal->font();
    // Qt accepts only point sizes above zero, so zero or less selects the default font's size.
    f.setPointSizeF(points > 0 ? points : QFont().pointSizeF());
    mTextVal->setFont(f);
}

void ZNTComboTextField::onValueChanged()
{
    if (valueChangedHandler)
        valueChangedHandler();
}
