/*
 * Edits the name and address of one location record that the caller handed in. The constructor
 * builds the fields, connects the address check and then loads the record, so a loaded address
 * takes the same path as a typed one. The inherited commit calls onCommit, which tests the address
 * before it touches the record, then posts that record and lets the editor close.
 */
#include "ui/forms/LocationEditView.h"

#include "core/Variant.h"
#include "core/ZNTDataReference.h"
#include "ui/controls/SegmentedControl.h"

#include <QComboBox>
#include <QStringListModel>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

const PopoverFieldEditor::Frame LocationEditView::kFrame{QSize(446, 101), 380, 409, 3, false};

LocationEditView::LocationEditView(const QStringList& labels, const DBLocationRef& location, QWidget* parent)
    : PopoverFieldEditor(kFrame, parent)
    , mData(labels)
    , mSource(location)
{
    using L = ZNTControlLocks;
    mLabel3 = newCaption(localized(QStringLiteral("Name")), this);
    place(mLabel3, QRect(10, 8, 178, 16), L::left | L::top);
    mComboLabels = new QComboBox(this);
    mComboLabels->setEditable(true);
    mComboLabels->setInsertPolicy(QComboBox::NoInsert);
    mComboLabels->setFont(smallSystemFont());
    // completer() is null until the box is editable, so setEditable(true) has to come first.
    mComboLabels->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    mComboLabels->completer()->setCompletionMode(QCompleter::InlineCompletion);
    place(mComboLabels, QRect(10, 29, 430, 23), L::left | L::top | L::right);
    mLabel2 = newCaption(QStringLiteral("URL"), this);
    place(mLabel2, QRect(10, 58, 100, 16), L::left | L::top);
    mLabelRefused = new QLabel(localized(QStringLiteral("Enter a full web address, such as https://example.org/")), this);
    mLabelRefused->setFont(smallSystemFont());
    mLabelRefused->setStyleSheet(QStringLiteral("color: #c00000;"));
    mLabelRefused->hide();
    place(mLabelRefused, QRect(44, 58, 396, 16), L::left | L::top | L::right);
    mTextUrl = new QLineEdit(this);
    mTextUrl->setFont(smallSystemFont());
    place(mTextUrl, QRect(10, 80, 430, 22), L::left | L::top | L::right);
    addFrameButtons();

    // A library may name thousands of labels: one model at once, and no
    // measuring of every label for the box's width (its place is fixed).
    mComboLabels->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    mComboLabels->setModel(new QStringListModel(labels, mComboLabels));
    // Setting a filled model selects its first row; -1 undoes that, so an editor without a
    // location does not show an unrelated label.
    mComboLabels->setCurrentIndex(-1);
    // Connected before the text is loaded, so a stored redirect link is unwrapped on opening; the
    // record keeps its old address until a commit.
    connect(mTextUrl, &QLineEdit::textChanged, this, [this] { pp_urlChanged(); });
    if (!location) {
        for (QWidget* field : {static_cast<QWidget*>(mComboLabels), static_cast<QWidget*>(mTextUrl)})
            field->setEnabled(false);
        SBtnCommit()->setEnabled(false);
        return;
    }
    mComboLabels->setEditText(location->label());
    // Bytes that are not UTF-8 show with replacement characters.
    mTextUrl->setText(QString::fromUtf8(location->content().value_or(QByteArray())));
}

// For "x/url?q=T&sa=D" the cut falls at 9 and leaves "x/url?q=T"; "url?q=" is found at 2, and 2 +
// 6 = 8 is where "T" starts. Cutting at the first "&sa=" means that the result cannot hold another
// one, which ends the repeat in pp_urlChanged.
QString LocationEditView::pp_cleanUpURL(const QString& url)
{
    const qsizetype sa = url.indexOf(QLatin1String("&sa="), 0, Qt::CaseInsensitive);
    if (sa < 0)
        return url;
    const QString head = url.left(sa);
    const QLatin1String redirect("url?q=");
    const qsizetype target = head.indexOf(redirect, 0, Qt::CaseInsensitive);
    return target < 0 ? head : head.mid(target + redirect.size());
}

bool LocationEditView::isAcceptableUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

void LocationEditView::pp_urlChanged()
{
    // setText() below emits textChanged at once, so a cleaned text runs this method again, nested;
    // that inner run clears the mark and the outer one just returns.
    const QString text = mTextUrl->text();
    const QString cleaned = pp_cleanUpURL(text);
    if (cleaned != text) {
        mTextUrl->setText(cleaned);                  // its own change finds nothing more to clean
        return;
    }
    pp_markUrl(false);
}

void LocationEditView::pp_markUrl(bool marked)
{
    if (mUrlMarked == marked)
        return;
    mUrlMarked = marked;
    mTextUrl->setStyleSheet(marked ? QStringLiteral("QLineEdit { border: 2px solid #d00000; }") : QString());
    mLabelRefused->setVisible(marked);
}

bool LocationEditView::onCommit()
{
    // p_commit() is public and can run although the button is off; true then closes the editor
    // with nothing posted.
    if (!mSource)
        return true;
    const QString address = mTextUrl->text();
    if (!isAcceptableUrl(address)) {
        pp_markUrl(true);
        mTextUrl->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const ZNTCoreLib::ZNTDataReference reference(address);
    mSource->setLabel(mComboLabels->currentText());
    mSource->setContent(reference.content());
    mSource->setDataType(reference.dataType());
    post(QStringLiteral("locationchanged"), objectVariant(mSource));
    return true;
}
