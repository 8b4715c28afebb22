#pragma once
// The combo box of the metadata forms' fields (authors, publisher, language,
// type, genre, collection): editable, never adding what is typed to its
// rows, in the small system font, completing inline from its rows with
// letter case ignored. Event-loop thread; Qt owns it through parent.

#include <QRect>

class QComboBox;
class QWidget;

QComboBox* newFormComboBox(QWidget* parent, const QRect& frame);
