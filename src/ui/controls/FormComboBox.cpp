/*
 * Configures a stock QComboBox in one call, keeping no state of its own.
 */
#include "ui/controls/FormComboBox.h"

#include "ui/controls/SmallSystemFont.h"

#include <QComboBox>
#include <QCompleter>

QComboBox* newFormComboBox(QWidget* parent, const QRect& frame)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setGeometry(frame);
    box->setFont(smallSystemFont(box->font()));
    // The completer exists only because setEditable(true) ran above; without that, completer() is
    // null.
    box->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    box->completer()->setCompletionMode(QCompleter::InlineCompletion);
    return box;
}
