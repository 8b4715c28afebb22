/*
 * Shows what a web search found, either as a list with a report on the active row or as a shelf of
 * pictures in the same place. The display methods choose the layout, fill it and, for the list,
 * select the first row, which brings up its report through ListResults_Change. mmActiveTarget, the
 * object being edited, decides how found records are converted and which options are offered.
 * Double-clicks and the options menu lead to the methods that take data over into that target;
 * those announce the result through pp_post and may end the panel through p_close.
 */
#include "ui/web/WebServiceMetadataView.h"
#include "core/FirstPolish.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "core/ZNTNotificationCenter.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "model/book/AppBookCover.h"
#include "model/conversions/AppBookCollectionWSConversion.h"
#include "model/conversions/AppBookContributorWSConversion.h"
#include "model/conversions/AppBookWSConversion.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTButtonIcon.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTMenuPopup.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/BookCoreHTMLViewer.h"
#include "ui/shared/PanelUtilsModalWindow.h"
#include "ui/shared/ReportView.h"
#include "ui/web/WebResultsList.h"

#include <QEvent>
#include <QPainter>
#include <utility>

namespace {

// Shared by the constructor and displayDataFound, which removes this tip for store offers and puts
// it back for other results.
const char* const kListHelp = "Double-click a list item to save its metadata into the current book";

} // namespace

WebServiceMetadataView::WebServiceMetadataView(bool displayTabletBackground, QWidget* parent)
    : ZNTMovableView(parent)
    , mmDisplayTabletBackground(displayTabletBackground)
{
    // The backdrop is left to pp_open because it is made at the size the view has at that moment;
    // a host can still resize the view after constructing it.
    openOnFirstPolish(this, [this] { pp_open(); });
    using L = ZNTControlLocks;
    setObjectName(QStringLiteral("WebServiceMetadataView"));
    resize(kSize);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    ZNTControlLocks* locks = ZNTControlLocks::of(this);

    mListResults = new WebResultsList(kRowHeight, this);
    mListResults->setObjectName(QStringLiteral("ListResults"));
    mListResults->setGeometry(15, 20, 412, 476);
    mListResults->setToolTip(localizedText(kListHelp));
    locks->setLocks(mListResults, L::left | L::top | L::right | L::bottom);
    mListResults->paintRowHandler = [this](QPainter& painter, const QSize& cell, qint64 row, bool selected) {
        pp_paintRow(painter, cell, row, selected);
    };
    mListResults->changeHandler = [this] { ListResults_Change(); };
    // The set of selected rows can change while the active row stays the same, so the button is
    // updated here as well as in ListResults_Change.
    mListResults->selectionChangeHandler = [this] { mButtonOptions->setEnabled(mListResults->selectedCount() > 0); };
    mListResults->doubleClickHandler = [this] { ListResults_DoubleClick(); };

    mReportBook = new ReportView(this);
    mReportBook->setObjectName(QStringLiteral("ReportBook"));
    mReportBook->setGeometry(430, 20, 216, 476);
    // The view itself is translucent and fills nothing, so the report needs a white ground of its
    // own to be readable.
    QPalette white = mReportBook->palette();
    white.setColor(QPalette::Window, Qt::white);
    mReportBook->setPalette(white);
    mReportBook->setAutoFillBackground(true);
    // Locked on the right but not on the left: when the view gets wider the report keeps its width
    // and the list takes up the extra space.
    locks->setLocks(mReportBook, L::top | L::right | L::bottom);

    mListCovers = new ZNTShelfView(this);
    mListCovers->setObjectName(QStringLiteral("ListCovers"));
    // Spans the list and the report together: 15 + 631 = 646, which is also where the report ends
    // (430 + 216). The shelf and the other two must therefore never be visible at once.
    mListCovers->setGeometry(15, 20, 631, 476);
    mListCovers->setFocusPolicy(Qt::StrongFocus);
    mListCovers->drawEmptyPlaceHolder = false;
    mListCovers->dragEnabled = false;
    mListCovers->setToolTip(localizedText("Double-click an image to save it as cover of current book"));
    mListCovers->setBackground(ZNTControlDrawing::resourcePicture(QStringLiteral("library_teque_wood_row_bck"),
                                                                  QStringLiteral("png")));
    mListCovers->vOffsetInRow = 40;
    mListCovers->drawBackgroundForEveryRow = true;
    mListCovers->accelerateForScrolling = false;
    mListCovers->hSpaceBetweenItems = 20;
    mListCovers->vSpaceBetweenItems = 20;
    mListCovers->setScale(1.0);
    mListCovers->selectionColor = QColor(0, 0, 0);
    mListCovers->doubleClickHandler = [this](const ZNTViewableItemRef& item) { ListCovers_DoubleClick(item); };
    mListCovers->hide();
    locks->setLocks(mListCovers, L::left | L::top | L::right | L::bottom);

    mBtnClose = new ZNTButtonIcon(this);
    mBtnClose->setObjectName(QStringLiteral("BtnClose"));
    mBtnClose->setGeometry(315, 499, 30, 30);
    mBtnClose->setFocusPolicy(Qt::NoFocus);
    mBtnClose->setButtonStyle(ZNTButtonIcon::kStylePush);
    mBtnClose->initWithIcons(ZNTControlDrawing::resourcePicture(QStringLiteral("hud_closebox"), QStringLiteral("png")),
                             ZNTControlDrawing::resourcePicture(QStringLiteral("hud_closebox-P"), QStringLiteral("png")));
    mBtnClose->actionHandler = [this] { p_close(); };
    locks->setLocks(mBtnClose, L::left | L::bottom);

    mButtonOptions = new SegmentedControl(this);
    mButtonOptions->setObjectName(QStringLiteral("ButtonOptions"));
    mButtonOptions->setGeometry(40, 500, 30, 26);
    mButtonOptions->setSelectionType(SegmentedControl::selectNone);
    mButtonOptions->setControlStyle(5);
    mButtonOptions->addSegment(QString(), 30);
    mButtonOptions->sizeToFit();
    mButtonOptions->setSegmentIcon(0, ZNTControlDrawing::resourcePicture(QStringLiteral("action"), QStringLiteral("tiff")));
    mButtonOptions->actionHandler = [this](qint64 segment) { ButtonOptions_Action(segment); };
    // No row is selected yet, and each entry of the menu works on the selected rows.
    mButtonOptions->setEnabled(false);
    locks->setLocks(mButtonOptions, L::left | L::bottom);

    setTabOrder(mBtnClose, mReportBook);
    setTabOrder(mReportBook, mListResults);
    setTabOrder(mListResults, mListCovers);
    setTabOrder(mListCovers, mButtonOptions);
}

// Makes the backdrop once, for paintEvent to copy. A null mBackdrop means there is none, so each
// early return here leaves a view that paints nothing behind its controls.
void WebServiceMetadataView::pp_open()
{
    if (!mmDisplayTabletBackground)
        return;
    const QImage picture =
        ZNTControlDrawing::resourcePicture(QStringLiteral("tabletlikebackground"), QStringLiteral("png"));
    if (picture.isNull() || width() <= 0 || height() <= 0)
        return;
    mBackdrop = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the transparent parts of the picture would let them
    // show through.
    mBackdrop.fill(Qt::transparent);
    QPainter painter(&mBackdrop);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretched to the view's size without regard to the picture's own proportions.
    painter.drawImage(mBackdrop.rect(), picture);
}

void WebServiceMetadataView::paintEvent(QPaintEvent*)
{
    if (mBackdrop.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), mBackdrop);      // at the size it was made with
}

void WebServiceMetadataView::resizeEvent(QResizeEvent* event)
{
    ZNTMovableView::resizeEvent(event);
    // The button is locked left and bottom, so it is centred here after each resize: in a width of
    // 660, a button 30 wide goes to 330 - 15 = 315. The constructor's own resize comes before the
    // button exists, but Qt holds back the resize event of a hidden widget until it is shown.
    mBtnClose->move(int(width() / 2.0 - mBtnClose->width() / 2.0), mBtnClose->y());
}

bool WebServiceMetadataView::pp_inModalWindow() const
{
    // Looked up on each call, as the answer depends on where the view is hosted at that moment. It
    // also decides whether a takeover closes the panel before or after its listeners run.
    return qobject_cast<PanelUtilsModalWindow*>(window()) != nullptr;
}

bool WebServiceMetadataView::mouseDown(int x, int y)
{
    // Inside a modal window the press is not passed to the base class, so the panel is not dragged
    // about within its frame.
    if (pp_inModalWindow())
        return false;
    return ZNTMovableView::mouseDown(x, y);
}

// Callers may go on using the view after this returns: pp_announceTargetChanged closes an embedded
// panel and then still reads mmActiveTarget. Deletion is therefore deferred to the event loop. An
// embedded or free-standing view must have been created with new, since it is deleted here even
// without a parent.
void WebServiceMetadataView::p_close()
{
    if (auto* modal = qobject_cast<PanelUtilsModalWindow*>(window())) {
        modal->close();
        return;
    }
    close();
    deleteLater();
}

// Listeners get a pair: the target on the left and the new value on the right, such as a cover
// picture, or an invalid variant when the target itself was already changed. Without a shell or a
// notification centre the message is dropped silently, while changes already made to the target
// remain.
void WebServiceMetadataView::pp_post(const QString& name, const QVariant& left, const QVariant& right)
{
    AppShell* shell = AppShell::instance();
    if (ZNTCoreNotificationLib::ZNTNotificationCenter* centre = shell ? shell->notificationCenter() : nullptr)
        centre->notify(name, QVariant::fromValue<QObject*>(this), Pair(left, right).toVariant());
}

// ---- Listing

void WebServiceMetadataView::pp_showListLayout(bool showOptions)
{
    // Reverses displayCoversFound, whose shelf would otherwise lie over the list and the report.
    mListCovers->setVisible(false);
    mListResults->setVisible(true);
    mReportBook->setVisible(true);
    mButtonOptions->setVisible(showOptions);
    // Without the backdrop the button lines up with the list's left edge, going from x 40 to 15;
    // its height in the view is kept.
    if (showOptions && !mmDisplayTabletBackground)
        mButtonOptions->move(mListResults->x(), mButtonOptions->y());
}

void WebServiceMetadataView::pp_resetReport()
{
    // The display methods clear the report before adding rows, so a search that found nothing does
    // not leave an earlier record's report standing.
    mReportBook->display(QVariant(), true, true);
}

// Rows are added to those already listed; nothing is cleared. That is why pp_selectFirstRow has to
// reckon with row 0 being active already.
void WebServiceMetadataView::pp_appendRows(const QList<QVariant>& items)
{
    for (const QVariant& item : items) {
        mListResults->addItemRow(item);
        // Decoded now, not while painting.
        mListResults->sourceIcon(WebResultRows::sourceKey(item), QSize(kIconWidth, kRowHeight));
    }
}

void WebServiceMetadataView::pp_selectFirstRow()
{
    if (mListResults->count() == 0)
        return;
    // Must be read before the selection is cleared and set again. If row 0 was active before,
    // selecting it may not count as a change, and the report would stay empty.
    const bool alreadyFirst = mListResults->activeItemIndex() == 0;
    mListResults->clearSelection();
    mListResults->setSelected(0, true);
    // The report was reset: the row kept selected shows its report again.
    if (alreadyFirst)
        ListResults_Change();
}

void WebServiceMetadataView::displayDataFound(const QList<ZNTEBookLib::ZNTEBookRef>& records, bool storeOffers)
{
    // Set before any row is added, because painting takes the row's text according to it and a
    // double-click on a record checks it before saving anything.
    mmIsBuyingData = storeOffers;
    pp_showListLayout(!storeOffers);
    mListResults->setToolTip(storeOffers ? QString() : localizedText(kListHelp));
    pp_resetReport();
    QList<QVariant> items;
    for (const ZNTEBookLib::ZNTEBookRef& record : records)
        if (record)
            items.append(objectVariant(record));
    pp_appendRows(items);
    pp_selectFirstRow();
}

// mmActiveTarget must be set before this is called: with no target, or one of another kind, no
// record is converted and the list gets no rows.
void WebServiceMetadataView::displayItemsFound(const QList<ZNTWebServicesCoreLib::ZNTWSObjectRef>& records)
{
    mmIsBuyingData = false;
    pp_showListLayout(true);
    pp_resetReport();
    QList<QVariant> items;
    // The target's kind decides the conversion, a contributor before a collection before a book.
    if (variantObject<AppBookContributor>(mmActiveTarget)) {
        for (const auto& record : records)
            items.append(objectVariant(AppBookContributorWSConversion::contributorForWSObject(record)));
    } else if (variantObject<AppBookCollection>(mmActiveTarget)) {
        for (const auto& record : records)
            if (const AppBookCollectionRef collection = AppBookCollectionWSConversion::collectionForWSObject(record))
                items.append(objectVariant(collection));
    } else if (variantObject<AppBook>(mmActiveTarget)) {
        for (const auto& record : records)
            if (const ZNTEBookLib::ZNTEBookRef book = AppBookWSConversion::ebookForWSObject(record))
                items.append(objectVariant(book));
    }
    // The contributor branch adds its conversions without testing them, so an invalid entry is
    // removed here before it can become a blank row.
    items.removeIf([](const QVariant& item) { return !item.isValid(); });
    pp_appendRows(items);
    pp_selectFirstRow();
}

void WebServiceMetadataView::displayCoversFound(const QList<QImage>& pictures)
{
    mListCovers->setVisible(true);
    mListResults->setVisible(false);
    mReportBook->setVisible(false);
    // The options work on selected list rows, which are out of sight while the shelf is shown.
    mButtonOptions->setVisible(false);
    QList<ZNTViewableItemRef> covers;
    for (const QImage& picture : pictures)
        covers.append(std::make_shared<AppBookCover>(picture, 0));
    if (!covers.isEmpty())
        mListCovers->addItem(covers);
    mmIsBuyingData = false;
    mListCovers->update();
}

void WebServiceMetadataView::ListResults_Change()
{
    // Negative when no row is active; the report viewer then goes back to its default state
    // instead of asking for a row that does not exist.
    const qint64 index = mListResults->activeItemIndex();
    if (index < 0)
        mReportBook->ReportViewer()->defaultStatus();
    else
        mReportBook->display(mListResults->itemAt(index), false, true);
    mButtonOptions->setEnabled(mListResults->selectedCount() > 0);
}

void WebServiceMetadataView::pp_paintRow(QPainter& painter, const QSize& cell, qint64 row, bool selected)
{
    const QVariant item = mListResults->itemAt(row);
    QFont font = mListResults->font();
    font.setPointSize(kTextPointSize);
    painter.setFont(font);
    int textLeft = 4;                                // the list's own text margin
    // Asks with the key pp_appendRows used, so the icon is normally at hand already. Without an
    // icon the text starts at 4 rather than at kTextLeft.
    const QImage icon =
        mListResults->sourceIcon(WebResultRows::sourceKey(item), QSize(kIconWidth, mListResults->defaultRowHeight()));
    if (!icon.isNull()) {
        painter.drawImage(QPoint(0, 0), icon);
        textLeft = kTextLeft;
    }
    const QString text = WebResultRows::rowText(item, mmIsBuyingData);
    if (text.isEmpty())
        return;
    // The active colours are used even when the window is inactive, so a selected row looks the
    // same in both cases.
    painter.setPen(mListResults->palette().color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
    // Two pixels stay free on the right: a cell of 412 without an icon gives the text 412 - 4 - 2
    // = 406.
    mListResults->drawLine(painter, QRect(textLeft, 0, cell.width() - textLeft - 2, cell.height()), text);
}

// ---- Options

MenuItemRef WebServiceMetadataView::pp_createOptionsMenu() const
{
    // The label is translated but the tag is not. ButtonOptions_Action goes by the tag, which also
    // tells apart the three merge entries that share one label.
    const auto entry = [](const char* key, QLatin1String tag) {
        return MenuItem::create(localizedText(key), QString(tag));
    };
    MenuItemRef root = MenuItem::create(QString());
    if (variantObject<AppBook>(mmActiveTarget)) {
        root->append(entry("Save Identifiers from Selection", kSaveIdentifiers));
        root->append(MenuItem::separator());
        root->append(entry("Merge Informations from Selection", kMergeBook));
    } else if (variantObject<AppBookContributor>(mmActiveTarget)) {
        root->append(entry("Merge Informations from Selection", kMergeContributor));
    } else if (variantObject<AppBookCollection>(mmActiveTarget)) {
        root->append(entry("Merge Informations from Selection", kMergeCollection));
    } else {
        // No entry would apply to such a target, and the caller takes null to mean that no menu is
        // opened.
        return nullptr;
    }
    return root;
}

void WebServiceMetadataView::ButtonOptions_Action(qint64 segment)
{
    if (segment != 0)
        return;
    const MenuItemRef menu = pp_createOptionsMenu();
    if (!menu)
        return;
    // Held in the member too, so the entries outlive this call until the next opening replaces
    // them.
    mOptionsMenu = menu;
    const QPoint under = mButtonOptions->mapToGlobal(QPoint(0, mButtonOptions->height()));
    QAction* chosen = ZNTMenuPopup::popUp(menu->menu(), under);
    QString tag;
    // The popup returns a QAction, so the entry it belongs to is searched for. If the menu was
    // dismissed, chosen is null, the tag stays empty and nothing is carried out.
    for (const MenuItemRef& item : menu->allEntries())
        if (chosen && !item->isSeparator() && item->action() == chosen)
            tag = item->tag.toString();
    // Comes last because the chosen method may close the panel; nothing after it touches the view.
    if (tag == kSaveIdentifiers)
        pp_updateIdentifiersWithSelection();
    else if (tag == kMergeBook)
        pp_updateBookDataWithSelection();
    else if (tag == kMergeContributor)
        pp_updateContributorDataWithSelection();
    else if (tag == kMergeCollection)
        pp_updateCollectionDataWithSelection();
}
