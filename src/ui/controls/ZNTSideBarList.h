#pragma once
// ZNTSideBarList: the source-list side bar. One column of rows, each a small
// picture and a title on a light background (E5EAEE), folder rows and
// separator rows (title "-", a grey band, never selectable), a grey splitter
// line along the right edge, and that edge (its two rightmost pixel columns)
// dragged with the mouse to widen or narrow the list.
//
// Rows: a flat vector held by the list's own model (the view asks only for
// the rows it shows, so hundreds of thousands of rows go in and out in one
// step). Every row has a title, a uid (folder rows only: its presence makes
// a row a folder), an icon (the picture scaled to the row height - 4), a
// removable flag (removable unless told) and user data (the Boolean true
// unless set). rowTag() gives them as a Dictionary with "title", "uid",
// "icon", "removable" and "userdata". A row without an icon asks its owner
// (pictureRequiredHandler) when it is painted, and stores a picture it is
// given.
//
// The list "opens" when it is first polished: the default row height becomes
// 24 when it is unset (-1), and the right edge becomes draggable.
// Event-loop thread only; Qt owns the list through its parent.

#include "core/Dictionary.h"

#include <QImage>
#include <QListView>
#include <span>
#include <functional>

class ZNTSideBarModel;

class ZNTSideBarList : public QListView {
    Q_OBJECT
public:
    explicit ZNTSideBarList(QWidget* parent = nullptr);

    bool resizable = false;                          // true once the list opens
    int minWidth = 20;                               // a drag never reaches this width or less

    int defaultRowHeight() const { return mDefaultRowHeight; }
    void setDefaultRowHeight(int height);
    qint64 rowCount() const;
    qint64 listIndex() const;                        // the selected row, -1 when none
    void setListIndex(qint64 row);                   // -1 clears the selection
    void setListIndexQuietly(qint64 row);            // the same without changeHandler

    void AddFolder(const QString& text);
    void AddRow(const QStringList& texts);
    // Appends rows of (title, user data), all removable or none, as one
    // insertion: for long lists (tens of thousands of rows) in one step.
    void AddRows(const QList<std::pair<QString, QVariant>>& rows, bool removable);
    // The same, each row moved out of rows.
    void AddRowsMoved(std::span<std::pair<QString, QVariant>> rows, bool removable);
    // Makes room for count rows more: a long list appended a part at a time
    // then never moves the rows already in.
    void ReserveRows(qint64 count);
    void InsertRow(qint64 row, const QString& text, int indentation = 0);
    void AddSeparator();
    void RemoveRow(qint64 row);                      // beeps and keeps a row that is not removable
    void DeleteAllRows(bool removableOnly);
    // Removes at most atMost removable rows, the last first; true when no
    // removable row is left (a long list can so go a part per turn).
    bool DeleteRemovableRows(qint64 atMost);

    QImage RowPicture(qint64 row) const;
    void setRowPicture(qint64 row, const QImage& picture);
    bool rowRemovable(qint64 row) const;
    void setRowRemovable(qint64 row, bool removable);
    bool isFolder(qint64 row) const;
    QVariant rowUserData(qint64 row) const;
    void setRowUserData(qint64 row, const QVariant& value);
    QString rowText(qint64 row) const;               // "" outside the list
    void setRowText(qint64 row, const QString& text);
    bool isSeparator(qint64 row) const;
    Dictionary rowTag(qint64 row) const;             // null outside the list

    QImage defaultImage() const { return mImageDefault; }
    void setDefaultImage(const QImage& picture);

    bool p_isInResizeArea(int x, int y) const;
    void p_trackingResizing(int x);

    // Events raised to the owner.
    std::function<void()> openHandler;
    std::function<void()> resizedHandler;
    std::function<void()> mouseExitHandler;
    // A click on a row that is not a separator; true consumes it.
    std::function<bool(qint64 row, qint64 column, int x, int y)> cellClickHandler;
    std::function<QImage(qint64 row)> pictureRequiredHandler;
    std::function<void()> changeHandler;
    std::function<void()> beepHandler;               // the system beep unless set (tests count beeps)

    bool testOnlyIsResizing() const { return mResizing; }
    static const QColor kBackgroundColor;
    static const QColor kSeparatorColor;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class ZNTSideBarDelegate;

    void pp_open();
    void pp_addRow(qint64 at, const QString& title, const QString& uid = QString());
    void pp_selectionChanged();
    void pp_beep();
    // The picture a row is drawn with: its own, else the owner's (stored),
    // else the default one for this paint only.
    QImage pp_pictureForPaint(qint64 row);

    ZNTSideBarModel* mRows;
    int mDefaultRowHeight = -1;
    int mLastDraggedX = 0;
    bool mResizing = false;
    QImage mImageDefault;
    qint64 mmLastSelIndex = -1;
};
