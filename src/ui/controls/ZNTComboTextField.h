#pragma once
// ZNTComboTextField: a number in a text field (TextVal) with drawn up and
// down arrows (UDArrows) beside it. The arrows step it by increment; when
// typing is enabled the user may type it; code sets it through setValue().
// Every setting of another number is clamped to the limits, shown and
// announced by ValueChanged (a request beyond a limit too: the clamped number
// is written again). The text is in the user's locale, whole numbers without
// a decimal part. While the text field has the focus, the Up and Down keys
// work as the arrows.
// Typing: a last character that is no digit, "." or "," is taken off again;
// otherwise the whole text is read as a number in the user's locale (a
// trailing separator ignored) and set. A text emptied by typing sets
// noneValue where there is one, else shows no number (showsValue() false).
// Event-loop thread only; Qt owns the field and its children.

#include "core/Pair.h"
#include "platform/gui/ZNTContainerControl.h"

#include <functional>
#include <optional>

class QLineEdit;
class ZNTUpDownArrows;

class ZNTComboTextField : public ZNTContainerControl {
    Q_OBJECT
public:
    explicit ZNTComboTextField(QWidget* parent = nullptr);

    double increment = 1.0;
    // A number that stands for none (a collection number's -1): held, it
    // shows as an empty text, and value() answers it.
    std::optional<double> noneValue;

    double value() const { return mValue; }
    void setValue(double x); // NaN and the held number change nothing

    // No number shown (the field stands for values that differ): the text
    // is empty and value() keeps its number. Any value set or typed, an
    // arrow included, shows again.
    void showNoValue();
    bool showsValue() const { return !mNoValue; }

    // Lower limit left, upper limit right; none for no limits. Setting them
    // does not move the held number.
    std::optional<Pair> limits() const { return mLimits; }
    void setLimits(const std::optional<Pair>& limits) { mLimits = limits; }

    bool inputEnabled() const;
    void setInputEnabled(bool enabled);

    QString textFont() const;
    void setTextFont(const QString& family);
    double textSize() const;
    void setTextSize(double points);

    QLineEdit* textVal() const { return mTextVal; }
    ZNTUpDownArrows* udArrows() const { return mArrows; }

    std::function<void()> valueChangedHandler;

protected:
    virtual void onValueChanged();

    virtual void TextVal_TextChange();
    virtual void UDArrows_Down();
    virtual void UDArrows_Up();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double p_clampValue(double x) const;
    QString pp_text(double x) const;

    QLineEdit* mTextVal = nullptr;
    ZNTUpDownArrows* mArrows = nullptr;
    double mValue = 0;
    std::optional<Pair> mLimits;
    bool mInputIsByVar = false;
    bool mNoValue = false;
};
