#pragma once
// WebServiceMetadataView: the panel in which the person sees and picks what
// a web metadata search found for its active target (a book, a contributor
// or a collection): found items in a list beside the report of the selected
// one, or found pictures on a cover shelf. Embedded it lies over a window,
// draws its tablet backdrop (made once, at its size when it opens) and is
// dragged by its body; in a PanelUtilsModalWindow it draws nothing of its
// own and stays put.
//
//   ListResults    WebResultsList, rows 32 high       15, 20, 412 x 476  locks l t r b
//   ReportBook     ReportView, white                 430, 20, 216 x 476  locks t r b
//   ListCovers     ZNTShelfView, hidden              15, 20, 631 x 476  locks l t r b
//   BtnClose       ZNTButtonIcon "hud_closebox"      315, 499, 30 x 30  locks l b; kept centred
//   ButtonOptions  SegmentedControl, one segment     40, 500, 30 x 26  locks l b; 15 in a modal window
//
// The creator makes the panel, places it, sets activeTarget and calls one
// display operation; a second call appends and selects row 0 again. The
// list layout (list, report, options) and the cover layout (shelf alone)
// never show together; the close button shows in both.
//
// What the person takes over (a double-click, the options menu) is applied
// to the active target in memory and told on the application's
// notification centre, the panel as sender and a Pair as data:
//   "changedBooks"            (book, none)          a found record applied
//   "bookidchanged"           (book, identifiers)   identifiers of the selection
//   "changedcover"            (book, picture)       a picture chosen
//   "changedcollectioncover"  (collection, picture)
//   "contributorimageChanged" (contributor, picture)
//   "contributorChanged"      (contributor, none)   found data applied
//   "collectionChanged"       (collection, none)
// Applying never erases: an empty found value leaves the stored one, found
// identifiers join the book's own, a series without a number keeps the
// book's index, a type is taken only when it is a book type's label; a
// contributor's role is never taken. Contributor and collection changes
// are worked out first and then taken over at once, so a failure changes
// nothing. An embedded panel closes before the listeners run, a modal one
// after them (covers and identifiers: always after).
// Found texts are shown as text: rows are plain, the report escapes.
// Event-loop thread only; Qt owns the panel through its parent.

#include "core/gui/ZNTViewableItem.h"
#include "ebook/record/ZNTEBook.h"
#include "ui/controls/ZNTMovableView.h"
#include "ui/shared/MenuItem.h"
#include "webservices/core/ZNTWSObject.h"

#include <QImage>
#include <QList>
#include <QVariant>

class AppBookCover;
class ReportView;
class SegmentedControl;
class WebResultsList;
class ZNTButtonIcon;
class ZNTShelfView;

class WebServiceMetadataView : public ZNTMovableView {
    Q_OBJECT
public:
    static constexpr QSize kSize{660, 534};
    static constexpr int kRowHeight = 32;
    static constexpr int kIconWidth = 32;
    static constexpr int kTextLeft = 37;
    static constexpr int kTextPointSize = 11;

    // displayTabletBackground: true for a panel embedded over a window,
    // false for the content of a modal window.
    explicit WebServiceMetadataView(bool displayTabletBackground, QWidget* parent = nullptr);

    QVariant activeTarget() const { return mmActiveTarget; }
    void setActiveTarget(const QVariant& target) { mmActiveTarget = target; }
    bool displaysTabletBackground() const { return mmDisplayTabletBackground; }
    bool isBuyingData() const { return mmIsBuyingData; }

    // Found records (storeOffers: priced offers, listed without authors,
    // without the options and never applied).
    void displayDataFound(const QList<ZNTEBookLib::ZNTEBookRef>& records, bool storeOffers);
    void displayCoversFound(const QList<QImage>& pictures);
    // Service records converted by the target's kind: contributors,
    // collections or book records; records that do not convert are left
    // out (a contributor target lists them as contributors without a name).
    void displayItemsFound(const QList<ZNTWebServicesCoreLib::ZNTWSObjectRef>& items);
    // Closes the panel, or the modal window that hosts it.
    void p_close();

    WebResultsList* ListResults() const { return mListResults; }
    ReportView* ReportBook() const { return mReportBook; }
    ZNTShelfView* ListCovers() const { return mListCovers; }
    ZNTButtonIcon* BtnClose() const { return mBtnClose; }
    SegmentedControl* ButtonOptions() const { return mButtonOptions; }
    QImage backdrop() const { return mBackdrop; }
    QSize sizeHint() const override { return kSize; }

    // The options menu for the active target; none for another kind.
    MenuItemRef pp_createOptionsMenu() const;

    static constexpr QLatin1String kSaveIdentifiers{"save_ids"};
    static constexpr QLatin1String kMergeBook{"merge_metadata"};
    static constexpr QLatin1String kMergeContributor{"merge_contributormetadata"};
    static constexpr QLatin1String kMergeCollection{"merge_collectionmetadata"};

protected:
    bool mouseDown(int x, int y) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pp_open();
    void pp_showListLayout(bool showOptions);
    void pp_resetReport();
    void pp_appendRows(const QList<QVariant>& items);
    void pp_selectFirstRow();
    void ListResults_Change();
    void pp_paintRow(QPainter& painter, const QSize& cell, qint64 row, bool selected);
    void ButtonOptions_Action(qint64 segment);
    bool pp_inModalWindow() const;
    void pp_post(const QString& name, const QVariant& left, const QVariant& right);
    // Posts name with (target, none): an embedded panel closes first, a
    // modal one after the listeners when thenClose.
    void pp_announceTargetChanged(const QString& name, bool thenClose = true);

    // Applying (WebServiceMetadataApply.cpp).
    void ListResults_DoubleClick();
    void ListCovers_DoubleClick(const ZNTViewableItemRef& item);
    void pp_updateMetadata(const QVariant& item);
    void pp_updateBookData(const ZNTEBookLib::ZNTEBookRef& found);
    void pp_updateBookDataWithSelection();
    void pp_updateIdentifiersWithSelection();
    void pp_updateTargetImage(const std::shared_ptr<AppBookCover>& cover);
    void pp_updateContributorData(const QVariant& found);
    void pp_updateCollectionData(const QVariant& found);
    void pp_updateContributorDataWithSelection();
    void pp_updateCollectionDataWithSelection();

    QVariant mmActiveTarget;
    const bool mmDisplayTabletBackground;
    bool mmIsBuyingData = false;
    QImage mBackdrop;
    MenuItemRef mOptionsMenu;                        // alive while it is shown

    WebResultsList* mListResults = nullptr;
    ReportView* mReportBook = nullptr;
    ZNTShelfView* mListCovers = nullptr;
    ZNTButtonIcon* mBtnClose = nullptr;
    SegmentedControl* mButtonOptions = nullptr;
};
