#pragma once
// What a person typed into a line edit that has an input mask: its text
// less the mask's separators and blanks left at its end, where nothing was
// typed ("2001--" under "0000-00-00" is "2001", "4." under "00.0" is "4").
// A field without a mask gives its text unchanged, blanks and all.
// Event-loop thread only (it reads a widget).

#include <QString>

class QLineEdit;

QString maskedTypedText(const QLineEdit& field);
