#pragma once
// SQLDateInputField: a one-line field for a date typed in SQL form,
// "YYYY-MM-DD". The input mask keeps typing to that shape; a character the
// mask refuses in the year puts the current year there, and one refused on a
// separator puts the hyphen back. Every change of the text, typed or set by
// code, is read again:
//   "2017"        the year 2017
//   "2017-05"     May 2017; "2017-13" and "2017-00" the year 2017
//   "2017-05-12"  12 May 2017; a full text that is no date gives none and
//                 raises TextChange instead of DateChange
//   shorter than four characters or a year not above 0: none, no event
// A partial date stays partial: no month or day is made up.
// Event-loop thread only; Qt owns the field through its parent.

#include "ebook/record/PublicationDate.h"

#include <QLineEdit>
#include <functional>
#include <optional>

class SQLDateInputField : public QLineEdit {
    Q_OBJECT
public:
    // The mask of the field, in QLineEdit's syntax: digits optional, so that
    // a year or a year and month can be typed alone.
    static constexpr QLatin1String kInputMask{"0000-00-00"};

    explicit SQLDateInputField(QWidget* parent = nullptr);

    // The date read from the text by the last change; none when it gave none.
    std::optional<ZNTEBookLib::PublicationDate> currentDate() const { return mCurDate; }

    // The typed text without the mask's trailing separators and blanks
    // (maskedTypedText).
    QString typedText() const;

    std::function<void()> openHandler;
    std::function<void()> textChangeHandler;
    std::function<void()> dateChangeHandler;

protected:
    virtual void onOpen();
    virtual void onTextChange(); // a full text that is no date
    virtual void onDateChange(); // after every reading that gave a date


private:
    void p_parse();
    void pp_repair();

    std::optional<ZNTEBookLib::PublicationDate> mCurDate;
};
