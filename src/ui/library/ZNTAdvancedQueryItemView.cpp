/*
 * Builds one search row from plain Qt widgets and turns their signals into coded reports for the
 * owner. A signal enters through a slot such as PopupKey_Change, goes on to a p_default… handler
 * that does the row's own work, and ends in pp_report, the one place that calls itemActionHandler.
 * The first show event sets mIsOpen; until then p_updateKeys does nothing, so keys may be replaced
 * before the row is seen without a report. Signals of the two pop-ups are blocked wherever the row
 * itself empties them, which keeps such housekeeping from reaching the owner as a choice.
 */
#include "ui/library/ZNTAdvancedQueryItemView.h"

#include "core/Variant.h"
#include "ui/controls/MaskedText.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTRectangle.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// No alpha is given and none is needed: QColor built from a QRgb ignores the alpha byte and is
// opaque.
constexpr QRgb kRowBorder = 0xE3E3E3;

} // namespace

ZNTAdvancedQueryItemView::ZNTAdvancedQueryItemView(const KeyList& keys, QWidget* parent)
    : ZNTContainerControl(parent)
    , mKeys(keys)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    resize(kWidth, kHeight);
    using L = ZNTControlLocks;
    ZNTControlLocks* locks = ZNTControlLocks::of(this);

    // Made first so that it lies lowest: later siblings stack above earlier ones, and the band
    // would otherwise cover the controls.
    mBorderRect = new ZNTRectangle(this);
    mBorderRect->setObjectName(QStringLiteral("BorderRect"));
    mBorderRect->setGeometry(0, 0, kWidth, kHeight);
    mBorderRect->setBorderWidth(1);
    mBorderRect->setBorderColorTopLeft(QColor(kRowBorder));
    mBorderRect->setBorderColorBottomRight(QColor(kRowBorder));
    mBorderRect->setFillColor(Qt::white);
    locks->setLocks(mBorderRect, L::left | L::top | L::right | L::bottom);

    mPopupKey = new QComboBox(this);
    mPopupKey->setObjectName(QStringLiteral("PopupKey"));
    mPopupKey->setGeometry(9, 5, 178, 20);
    locks->setLocks(mPopupKey, L::left | L::top | L::bottom);

    mPopupCondition = new QComboBox(this);
    mPopupCondition->setObjectName(QStringLiteral("PopupCondition"));
    mPopupCondition->setGeometry(199, 5, 150, 20);
    locks->setLocks(mPopupCondition, L::left | L::top | L::bottom);

    mDataToSearch = new QLineEdit(this);
    mDataToSearch->setObjectName(QStringLiteral("DataToSearch"));
    mDataToSearch->setGeometry(361, 5, 245, 22);
    QPalette field = mDataToSearch->palette();
    field.setColor(QPalette::Base, Qt::white);
    field.setColor(QPalette::Text, Qt::black);
    mDataToSearch->setPalette(field);
    // Held at both sides, the field takes up the whole change in width: in a row 774 wide it is
    // 345 wide and "+" moves from 618 to 718.
    locks->setLocks(mDataToSearch, L::left | L::top | L::right | L::bottom);

    const auto button = [this, locks](const char* name, const char* caption, int left) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 4, 24, 24);
        b->setFocusPolicy(Qt::StrongFocus);
        // Return belongs to the window's default button, whatever has the focus.
        b->setAutoDefault(false);
        locks->setLocks(b, L::top | L::right | L::bottom);
        return b;
    };
    mBtnAdd = button("BtnAdd", "+", 618);
    mBtnRem = button("BtnRem", "-", 644);

    // The calls run in chain order, because each one places its second widget directly after its
    // first.
    setTabOrder(mPopupKey, mPopupCondition);
    setTabOrder(mPopupCondition, mDataToSearch);
    setTabOrder(mDataToSearch, mBtnAdd);
    setTabOrder(mBtnAdd, mBtnRem);

    // Connected last, so nothing done while building the row is reported. The index signals fire
    // only on a change: choosing the current entry again reports nothing.
    connect(mPopupKey, &QComboBox::currentIndexChanged, this, &ZNTAdvancedQueryItemView::PopupKey_Change);
    connect(mPopupCondition, &QComboBox::currentIndexChanged, this,
            &ZNTAdvancedQueryItemView::PopupCondition_Change);
    connect(mDataToSearch, &QLineEdit::textChanged, this, &ZNTAdvancedQueryItemView::DataToSearch_TextChange);
    connect(mBtnAdd, &QPushButton::clicked, this, &ZNTAdvancedQueryItemView::BtnAdd_Action);
    connect(mBtnRem, &QPushButton::clicked, this, &ZNTAdvancedQueryItemView::BtnRem_Action);
}

// ---- properties

void ZNTAdvancedQueryItemView::setKeys(const KeyList& keys)
{
    mKeys.clear();
    for (const ZNTAdvancedQueryKeyForItemRef& key : keys) {
        // Null references are dropped along with the keys that call themselves invalid.
        if (key && key->isValid())
            mKeys.append(key);
    }
    p_updateKeys();
}

QString ZNTAdvancedQueryItemView::searchText() const
{
    return maskedTypedText(*mDataToSearch);
}

void ZNTAdvancedQueryItemView::setSearchText(const QString& text)
{
    // The field emits textChanged for text set by code as well as typed text, so a real change
    // here also reports code 4.
    mDataToSearch->setText(text);
}

void ZNTAdvancedQueryItemView::setIndex(qint64 index)
{
    mItemIndex = index;
    p_updateBackColor();
}

void ZNTAdvancedQueryItemView::setFillcolor(const QColor& colour)
{
    mFillColor = colour;
    p_updateBackColor();
}

ZNTAdvancedQueryKeyForItemRef ZNTAdvancedQueryItemView::selectedKey() const
{
    const int row = mPopupKey->currentIndex();
    return row < 0 ? nullptr : variantObject<ZNTAdvancedQueryKeyForItem>(mPopupKey->itemData(row));
}

QString ZNTAdvancedQueryItemView::selectedCondition() const
{
    const int row = mPopupCondition->currentIndex();
    return row < 0 ? QString() : mPopupCondition->itemData(row).toString();
}

// ---- opening

void ZNTAdvancedQueryItemView::showEvent(QShowEvent* event)
{
    ZNTContainerControl::showEvent(event);
    // Show events come again each time a hidden row reappears; the filling and the opening reports
    // belong to the first one alone.
    if (mIsOpen)
        return;
    // Set before p_updateKeys, which returns at once while the row is not open.
    mIsOpen = true;
    p_updateKeys();
    p_updateBackColor();
    pp_report(opened, QVariant());
    onOpen();
}

void ZNTAdvancedQueryItemView::onOpen()
{
    // Called through the virtual onOpen, so an override that does not call this one silences
    // openHandler.
    if (openHandler)
        openHandler();
}

void ZNTAdvancedQueryItemView::p_updateKeys()
{
    if (!mIsOpen)
        return;
    {
        // Filling is no choice: the first key is chosen below, once.
        const QSignalBlocker quiet(mPopupKey);
        mPopupKey->clear();
        for (const ZNTAdvancedQueryKeyForItemRef& key : std::as_const(mKeys))
            mPopupKey->addItem(key ? key->label() : QString(), objectVariant(key));
        // QComboBox selects the first entry added to an empty list by itself. Without this reset
        // the index would already be 0, and setCurrentIndex(0) below would change nothing and emit
        // nothing.
        mPopupKey->setCurrentIndex(-1);
    }
    if (mPopupKey->count() > 0)
        mPopupKey->setCurrentIndex(0);               // as a person's choice: PopupKey_Change runs
}

void ZNTAdvancedQueryItemView::p_updateBackColor()
{
    // Compared with 0 because the remainder keeps the sign: -3 % 2 is -1, so a test for 1 would
    // miss negative odd indexes.
    mBorderRect->setFillColor(mItemIndex % 2 == 0 ? mFillColor : QColor(Qt::white));
}

// ---- events

void ZNTAdvancedQueryItemView::PopupKey_Change()
{
    p_defaultKeyChangedHandler();
}

void ZNTAdvancedQueryItemView::PopupCondition_Change()
{
    p_defaultConditionChangedHandler();
}

void ZNTAdvancedQueryItemView::DataToSearch_TextChange()
{
    p_defaultQueryTextChangedHandler();
}

void ZNTAdvancedQueryItemView::BtnAdd_Action()
{
    p_defaultAddHandler();
}

void ZNTAdvancedQueryItemView::BtnRem_Action()
{
    p_defaultCloseHandler();
}

void ZNTAdvancedQueryItemView::p_defaultAddHandler()
{
    pp_report(addRow, QVariant());
}

void ZNTAdvancedQueryItemView::p_defaultCloseHandler()
{
    if (itemActionHandler) {
        pp_report(removeRow, QVariant());
        return;
    }
    // Whoever holds the row forgets it when it is deleted.
    close();
    // Deferred because this runs inside the clicked signal of a button that is the row's own
    // child.
    deleteLater();
}

void ZNTAdvancedQueryItemView::p_defaultKeyChangedHandler()
{
    // If the field held text, this raises code 4 ahead of code 2, with the old mask still on and
    // selectedKey() already giving the new key.
    mDataToSearch->setText(QString());
    {
        // Emptying the list moves its index to -1, which would otherwise be reported as code 3.
        const QSignalBlocker quiet(mPopupCondition);
        mPopupCondition->clear();
    }
    if (const ZNTAdvancedQueryKeyForItemRef key = selectedKey())
        mDataToSearch->setInputMask(key->inputMask());
    // Sent as a 64-bit integer, so the variant holds a qint64 and not an int.
    pp_report(keyChanged, qint64(mPopupKey->currentIndex()));
}

void ZNTAdvancedQueryItemView::p_defaultConditionChangedHandler()
{
    // An owner that fills the empty pop-up on code 2 without blocking its signals hears this too,
    // since the first entry added becomes the current one.
    pp_report(conditionChanged, QVariant());
}

void ZNTAdvancedQueryItemView::p_defaultQueryTextChangedHandler()
{
    // This is the field's raw text, with a mask's separators left in; searchText() gives it
    // without the untyped ones.
    pp_report(textChanged, mDataToSearch->text());
}

void ZNTAdvancedQueryItemView::pp_report(qint64 code, const QVariant& value)
{
    if (itemActionHandler)
        itemActionHandler(code, mItemIndex, this, value);
}
