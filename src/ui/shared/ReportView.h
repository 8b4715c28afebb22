#pragma once
// ReportView: a small view that shows the HTML report of one item in a
// BookCoreHTMLViewer filling it. It writes no HTML: display() chooses the
// report by the item's class, in this order (a subclass counts as its
// class): AppBook, ZNTEBook (the options are not passed), AppBookCollection,
// AppBookContributor, AppDatabase; anything else, none included, shows the
// default report. Before each display the viewer's relativeTo becomes the
// application's resource "bookForm.css" (none when missing).
//
// ZNTPopoverable: it keeps the weak reference its host gives it and never
// reads it itself. A press inside it, edges included, is its own.
// Event-loop thread only; Qt owns it through its parent.

#include "platform/gui/ZNTContainerControl.h"
#include "ui/controls/ZNTPopoverable.h"

#include <QVariant>

class BookCoreHTMLViewer;

class ReportView : public ZNTContainerControl, public ZNTPopoverable {
    Q_OBJECT
public:
    explicit ReportView(QWidget* parent = nullptr);
    ReportView(const QVariant& item, bool brief, bool showImage, QWidget* parent = nullptr);

    void display(const QVariant& item, bool brief, bool showImage);
    BookCoreHTMLViewer* ReportViewer() const { return mViewer; }

    QPointer<QObject> nsPopoverRef() const override { return mmPopoverRef; }
    void setNsPopoverRef(const QPointer<QObject>& host) override { mmPopoverRef = host; }

    // True when the press at (x, y) (the view's coordinates) is the view's.
    bool Event_MouseDown(int x, int y) const;

    // Puts viewer (owned from now on) in place of the current one.
    void testOnlySetReportViewer(BookCoreHTMLViewer* viewer);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pp_setViewer(BookCoreHTMLViewer* viewer);

    BookCoreHTMLViewer* mViewer = nullptr;
    QPointer<QObject> mmPopoverRef;
};
