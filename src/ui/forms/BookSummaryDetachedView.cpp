/*
 * Builds a fixed-size panel from a report view and a close button, and remembers the item on show
 * plus a weak reference to the library its record belongs to. Items enter through setData(), from
 * the constructor and later alike, which refreshes the report and that reference together.
 * p_close() reads both back to choose the sender and to decide whether a request to edit follows
 * the closing.
 */
#include "ui/forms/BookSummaryDetachedView.h"

#include "core/Variant.h"
#include "core/gui/OptionKey.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "library/AppDatabase.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "ui/controls/ZNTButtonIcon.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/forms/PopoverFieldEditor.h"
#include "ui/shared/GuardedCall.h"
#include "ui/shared/ReportView.h"

BookSummaryDetachedView::BookSummaryDetachedView(const QVariant& item, QWidget* parent)
    : DetachedPanel(kSize, parent)
{
    using L = ZNTControlLocks;
    setObjectName(QStringLiteral("BookSummaryDetachedView"));
    ZNTControlLocks* locks = ZNTControlLocks::of(this);
    mSummaryView = new ReportView(this);
    mSummaryView->setObjectName(QStringLiteral("SummaryView"));
    mSummaryView->setGeometry(15, 20, 631, 476);
    mSummaryView->setFocusPolicy(Qt::NoFocus);
    locks->setLocks(mSummaryView, L::left | L::top);

    mBtnClose = new ZNTButtonIcon(this);
    mBtnClose->setObjectName(QStringLiteral("BtnClose"));
    mBtnClose->setGeometry(315, 497, 30, 30);
    mBtnClose->setFocusPolicy(Qt::NoFocus);
    mBtnClose->setButtonStyle(ZNTButtonIcon::kStylePush);
    mBtnClose->setToolTip(PopoverFieldEditor::localized(QStringLiteral("Close (Option-click to close and edit data)")));
    locks->setLocks(mBtnClose, L::top | L::right);
    mBtnClose->initWithIcons(ZNTControlDrawing::resourcePicture(QStringLiteral("hud_closebox"), QStringLiteral("png")),
                             ZNTControlDrawing::resourcePicture(QStringLiteral("hud_closebox-P"), QStringLiteral("png")));
    mBtnClose->actionHandler = [this] { runGuarded(QStringLiteral("close"), [this] { p_close(); }); };

    // Comes last because setData() uses mSummaryView, which is null until the lines above have
    // run.
    setData(item);
}

void BookSummaryDetachedView::setData(const QVariant& item)
{
    mData = item;
    mSummaryView->display(item, false, true);
    std::shared_ptr<ZNTDatabaseLib::ZNTDBController> owner;
    if (const auto contributor = variantObject<AppBookContributor>(item)) {
        owner = contributor->contributor() ? contributor->contributor()->owner() : nullptr;
    } else if (const auto collection = variantObject<AppBookCollection>(item)) {
        owner = collection->collection() ? collection->collection()->owner() : nullptr;
    } else {
        return;                                      // another kind keeps the library known so far
    }
    if (!owner) {
        // Reached by a contributor or collection without a record, or whose record has no owner: a
        // library noted for an earlier item must not act as sender for this one.
        mOwnerDB.reset();
        return;
    }
    // An owner of another kind than a library database is passed over.
    if (const auto library = std::dynamic_pointer_cast<AppDatabase>(owner)) {
        mOwnerDB = library;
    }
}

void BookSummaryDetachedView::p_close()
{
    // Item and sender are put into locals before closeAndDelete(), so the post below does not
    // depend on what closing does to the members or to window().
    const QVariant item = mData;
    // The weak reference does not keep a library alive. Once the library is gone, lock() gives
    // null and the window takes its place as sender.
    const std::shared_ptr<AppDatabase> library = mOwnerDB.lock();
    const QVariant sender = library ? objectVariant(library) : QVariant::fromValue<QObject*>(window());
    closeAndDelete();
    const bool editable = variantObject<AppBookContributor>(item) || variantObject<AppBookCollection>(item);
    if (editable && ZNTPlatform::optionKeyDown())
        post(QStringLiteral("dataeditingneeded"), sender, item);
}
