/*
 * Picks the report for an item by its class and lets the embedded viewer display it. The viewer is
 * a child kept at the full size of this view; pp_setViewer is the one place that installs or
 * replaces it, and the other methods rely on it being there.
 */
#include "ui/shared/ReportView.h"

#include "base/ZNTBundledApp.h"
#include "core/Variant.h"
#include "ebook/record/ZNTEBook.h"
#include "library/AppDatabase.h"
#include "ui/shared/BookCoreHTMLViewer.h"

#include <QMouseEvent>

ReportView::ReportView(QWidget* parent)
    : ZNTContainerControl(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    // The widget is still hidden, so Qt holds back the resize event until it is shown. By then the
    // viewer exists, which resizeEvent uses without a check.
    resize(264, 164);
    pp_setViewer(new BookCoreHTMLViewer);
}

ReportView::ReportView(const QVariant& item, bool brief, bool showImage, QWidget* parent)
    : ReportView(parent)
{
    display(item, brief, showImage);
}

void ReportView::testOnlySetReportViewer(BookCoreHTMLViewer* viewer)
{
    pp_setViewer(viewer);
}

void ReportView::pp_setViewer(BookCoreHTMLViewer* viewer)
{
    // Refusing null keeps mViewer valid once it is set, and refusing the current viewer keeps the
    // delete below from destroying the one being installed.
    if (!viewer || viewer == mViewer)
        return;
    delete mViewer;
    mViewer = viewer;
    mViewer->setObjectName(QStringLiteral("ReportViewer"));
    mViewer->setParent(this);
    mViewer->setGeometry(rect());
    // Needed when the viewer is replaced while this view is on screen: a child added to a visible
    // parent stays hidden until shown.
    mViewer->show();
}

void ReportView::resizeEvent(QResizeEvent* event)
{
    ZNTContainerControl::resizeEvent(event);
    mViewer->setGeometry(rect()); // locked to all four edges
}

void ReportView::display(const QVariant& item, bool brief, bool showImage)
{
    mViewer->setRelativeTo(
        ZNTApplicationLib::ZNTBundledApp::shared().resource(QStringLiteral("bookForm"), QStringLiteral("css"), QString()));
    // Each cast gives null for an item of another class, so the first match decides and the order
    // matters.
    if (const AppBookRef book = variantObject<AppBook>(item))
        mViewer->displayReport(book, brief, showImage);
    else if (const ZNTEBookLib::ZNTEBookRef record = variantObject<ZNTEBookLib::ZNTEBook>(item))
        mViewer->displayReport(record);
    else if (const AppBookCollectionRef collection = variantObject<AppBookCollection>(item))
        mViewer->displayReport(collection, brief, showImage);
    else if (const AppBookContributorRef contributor = variantObject<AppBookContributor>(item))
        mViewer->displayReport(contributor, brief, showImage);
    else if (const AppDatabaseRef database = variantObject<AppDatabase>(item))
        mViewer->displayReport(database, brief, showImage);
    else
        mViewer->defaultStatus();
}

bool ReportView::Event_MouseDown(int x, int y) const
{
    // Both far edges count: at 264 x 164 the point (264, 164) is inside and (265, 0) is not. This
    // also covers a position that toPoint rounds up to the edge, such as 263.6.
    return x >= 0 && y >= 0 && x <= width() && y <= height();
}

void ReportView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // An ignored press is passed on by Qt to the parent widget.
    if (Event_MouseDown(at.x(), at.y()))
        event->accept();
    else
        event->ignore();
}
