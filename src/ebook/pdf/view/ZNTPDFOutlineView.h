#pragma once
// ZNTPDFOutlineView: the outline (bookmarks) of the document a ZNTPDFView
// shows, as a one-column tree beside it; choosing an entry moves the view
// there. The first row names the document's file; the outline's first
// level follows it. Rows are made lazily: a reload adds the first level,
// expanding a row adds its children, collapsing it removes them (and those
// of its expanded children); a row's label is read when it is painted.
//
// The list holds its view weakly (QPointer): it never keeps a view alive
// and reads none once the view is gone. A document without a file gives an
// empty list. Event-loop thread only.

#include "ebook/pdf/view/ZNTPDFView.h"

#include <QColor>
#include <QPointer>
#include <QTreeWidget>
#include <memory>

namespace ZNTPDFLib {

class ZNTPDFOutline;

class ZNTPDFOutlineView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ZNTPDFOutlineView(QWidget* parent = nullptr);

    ZNTPDFView* attachedView() const { return mmPDFViewRef.data(); }
    // Attaching another view (or none) rebuilds the rows; the same view does nothing.
    void setAttachedView(ZNTPDFView* view);
    QColor backGroundColor() const { return mmBackColor; }
    void setBackGroundColor(const QColor& colour);
    // Rebuilds the rows from the attached view's document. The first
    // level's entries start closed, so a first expansion shows children.
    virtual void reload();

    // The entry a row stands for; none for the file row of a document
    // without an outline (and for rows that are not the list's).
    static std::shared_ptr<ZNTPDFOutline> entryOf(const QTreeWidgetItem* row);

private:
    void pp_addChild(const std::shared_ptr<ZNTPDFOutline>& entry, QTreeWidgetItem* parent);
    void pp_removeChildren(QTreeWidgetItem* row);
    void p_expanded(QTreeWidgetItem* row);
    void p_collapsed(QTreeWidgetItem* row);
    void p_selectionChanged();

    QPointer<ZNTPDFView> mmPDFViewRef;
    std::shared_ptr<ZNTPDFOutline> mmOutlineRoot;
    QColor mmBackColor = Qt::white;
};

} // namespace ZNTPDFLib
