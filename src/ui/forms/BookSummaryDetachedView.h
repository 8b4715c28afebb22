#pragma once
// BookSummaryDetachedView: the floating panel that shows the HTML summary
// report of one collection or contributor over a library window. The
// window creates it with its item and sets the QObject property "data" to
// the next item a summary request names, which replaces the report in
// place. The person drags it by the margins around the report.
//
//   SummaryView  ReportView, the item's full report with its picture   15, 20, 631 x 476
//   BtnClose     ZNTButtonIcon "hud_closebox" / "hud_closebox-P" (png)   315, 497, 30 x 30
//
// Closing (the close button): the panel closes ("windclosed" once, as every
// DetachedPanel), then, when Alt (the Option key) is down at that moment and
// the item is a contributor or a collection, posts "dataeditingneeded" with
// the item, its library as sender (the library its record belongs to, kept
// from the last item that had one), or the panel's window when none is known.
// Event-loop thread only; Qt owns it through its parent.

#include "ui/forms/DetachedPanel.h"

#include <memory>

class AppDatabase;
class ReportView;
class ZNTButtonIcon;

class BookSummaryDetachedView : public DetachedPanel {
    Q_OBJECT
    Q_PROPERTY(QVariant data READ data WRITE setData)
public:
    static constexpr QSize kSize{660, 534};

    explicit BookSummaryDetachedView(const QVariant& item = QVariant(), QWidget* parent = nullptr);

    QVariant data() const { return mData; }
    // Any value: shown by the report view (anything it does not know shows
    // its empty report); a contributor's or a collection's library is noted.
    void setData(const QVariant& item);
    std::shared_ptr<AppDatabase> ownerLibrary() const { return mOwnerDB.lock(); }

    ReportView* SummaryView() const { return mSummaryView; }
    ZNTButtonIcon* BtnClose() const { return mBtnClose; }

    void p_close();

private:
    QVariant mData;
    std::weak_ptr<AppDatabase> mOwnerDB;
    ReportView* mSummaryView = nullptr;
    ZNTButtonIcon* mBtnClose = nullptr;
};
