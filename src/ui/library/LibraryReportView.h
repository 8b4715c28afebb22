#pragma once
// LibraryReportView: the library overview the library window shows in its
// popover (510 x 550; designed at 510 x 400): the library's icon in a well
// with "Edit" under it and, filling the rest, the library report, all over
// the tiled "bookFormBck" picture.
//
// Editing depends on the host. In a system popover (nsPopoverRef names a
// ZNTNSPopover) "Edit" hands the popover over to a LibraryEditView, placed
// in the popover directly at its own size. Anywhere else the pane edits in
// place: the report gives way to the name and description fields, the well
// becomes editable, "Edit" becomes "Save" and "Cancel" shows, and the host
// (a drawn popover holding the pane, else the pane itself) shrinks to fit;
// Save stores the settings and shows the report again, Cancel stores
// nothing and gives the well back the stored icon. A settings file that
// cannot be written is reported and the pane stays in the edit.
//
// The report is built on a worker (BookCoreHTMLViewer): setting source
// shows the icon and the default report at once, the report when it is
// ready. Event-loop thread only.

#include "library/AppDatabaseRef.h"
#include "platform/gui/ZNTContainerControl.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTPopoverable.h"
#include "ui/library/LibraryEditView.h"

#include <QRect>

class BookCoreHTMLViewer;
class BookCoverWell;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class LibraryReportView : public ZNTContainerControl, public ZNTPopoverable {
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{510, 400};

    explicit LibraryReportView(QWidget* parent = nullptr);

    AppDatabaseRef source() const { return mDB; }
    void setSource(const AppDatabaseRef& library) { p_init(library); }
    QPointer<QObject> nsPopoverRef() const override { return mmPopoverRef; }
    void setNsPopoverRef(const QPointer<QObject>& host) override { mmPopoverRef = host; }

    void p_init(const AppDatabaseRef& library);
    void pp_editBegin();
    void p_editBegin();
    void p_editStop(bool save);                      // a save ends the edit when it reports back
    bool isEditing() const { return mEditing; }
    bool isSaving() const { return mSaving; }
    // The editor the popover was handed over to; none before a hand-over.
    LibraryEditView* editor() const { return mEditor; }

    // A press inside the pane, edges included, is taken.
    bool onMouseDown(int x, int y) const;

    BookCoverWell* LibraryIcon() const { return mLibraryIcon; }
    QLabel* LabelName() const { return mLabelName; }
    QLabel* LabelDescription() const { return mLabelDescription; }
    QLineEdit* TextDBName() const { return mTextDBName; }
    QTextEdit* TextDBDescription() const { return mTextDBDescription; }
    QPushButton* BtnEdit() const { return mBtnEdit; }
    BookCoreHTMLViewer* DBReportViewer() const { return mDBReportViewer; }
    QPushButton* BtnClose() const { return mBtnClose; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* pp_host();
    void pp_handOver();
    void pp_showReport();
    void pp_editEnd(bool saved);

    AppDatabaseRef mDB;
    bool mEditing = false;
    bool mSaving = false;                            // a save is on its worker
    QRect mExpandedBounds;
    QPointer<QObject> mmPopoverRef;
    QPointer<LibraryEditView> mEditor;
    QImage mBackground;
    ZNTControlLocks* mLocks = nullptr;               // the view's own, made with it

    BookCoverWell* mLibraryIcon = nullptr;
    QLabel* mLabelName = nullptr;
    QLabel* mLabelDescription = nullptr;
    QLineEdit* mTextDBName = nullptr;
    QTextEdit* mTextDBDescription = nullptr;
    QPushButton* mBtnEdit = nullptr;
    BookCoreHTMLViewer* mDBReportViewer = nullptr;
    QPushButton* mBtnClose = nullptr;
};
