/*
 * Lets the person type or pick keywords in an editable combo box filled from the offered list. On
 * commit, keywordsToPost turns the text into one offered keyword, a list, or an invalid QVariant,
 * and onCommit posts whatever is valid.
 */
#include "ui/forms/KeywordEditView.h"

#include <QComboBox>
#include <QCompleter>

const PopoverFieldEditor::Frame KeywordEditView::kFrame{QSize(446, 55), 378, 407, 3, false};

KeywordEditView::KeywordEditView(const QStringList& offered, QWidget* parent)
    : PopoverFieldEditor(kFrame, parent)
    , mData(offered)
{
    using L = ZNTControlLocks;
    mComboKeywords = new QComboBox(this);
    mComboKeywords->setEditable(true);
    mComboKeywords->setInsertPolicy(QComboBox::NoInsert);
    mComboKeywords->setFont(smallSystemFont());
    mComboKeywords->addItems(offered);
    // Adding rows to an empty combo box selects the first one; this and the next line make the
    // editor start blank.
    mComboKeywords->setCurrentIndex(-1);
    mComboKeywords->setEditText(QString());
    mComboKeywords->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    mComboKeywords->completer()->setCompletionMode(QCompleter::InlineCompletion);
    mComboKeywords->setToolTip(localized(QStringLiteral("HelpKeywords")));
    place(mComboKeywords, QRect(7, 33, 432, 20), L::left | L::right | L::bottom);
    addFrameButtons();
}

QVariant KeywordEditView::keywordsToPost(const QString& text, const QStringList& offered)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return QVariant();
    // The whole text is compared before any splitting, so an offered keyword that itself holds a
    // comma stays in one piece.
    for (const QString& keyword : offered)
        if (keyword.compare(typed, Qt::CaseInsensitive) == 0)
            return keyword;
    QStringList parts{typed};
    // One separator is used per text, and the first found in this order wins: "a;b,c" splits at
    // the comma into "a;b" and "c".
    for (const QChar separator : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('|')}) {
        if (typed.contains(separator)) {
            parts = typed.split(separator);
            break;
        }
    }
    QStringList keywords;
    for (const QString& part : parts)
        if (const QString keyword = part.trimmed(); !keyword.isEmpty())
            keywords.append(keyword);
    // Text such as "," splits into empty parts only and gives an invalid QVariant, which onCommit
    // takes as nothing to post.
    return keywords.isEmpty() ? QVariant() : QVariant(keywords);
}

bool KeywordEditView::onCommit()
{
    const QVariant keywords = keywordsToPost(mComboKeywords->currentText(), mData);
    if (keywords.isValid())
        post(QStringLiteral("keywordchanged"), keywords);
    return true;
}
