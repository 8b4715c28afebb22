/*
 * Shows a library's icon beside its report and lets the user edit its name, description and icon.
 * p_init() supplies the library, and the Edit button then takes one of two paths: inside a
 * ZNTNSPopover the popover's content is replaced by a LibraryEditView, otherwise this view shrinks
 * and swaps the report for its own fields. The in-place path runs from p_editBegin() through
 * p_editStop() to pp_editEnd(), which puts the layout back. mEditing keeps an edit from starting
 * twice, and mSaving holds off further stops until the save has reported back.
 */
#include "ui/library/LibraryReportView.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "library/AppDatabase.h"
#include "services/AppImageExport.h"
#include "core/Variant.h"
#include "core/gui/ZNTGUIUtilities.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTPopupView.h"
#include "ui/library/LibraryEditView.h"
#include "ui/shared/BookCoreHTMLViewer.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>

LibraryReportView::LibraryReportView(QWidget* parent)
    : ZNTContainerControl(parent)
{
    resize(kDesignSize);
    mLocks = ZNTControlLocks::of(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    using L = ZNTControlLocks;

    mLibraryIcon = new BookCoverWell(this);
    mLibraryIcon->setGeometry(3, 2, 128, 128);
    mLibraryIcon->dragEnabled = false;
    mLibraryIcon->setNoImageBackdrop(LibraryEditView::genericLibraryPicture(mLibraryIcon->size()));
    mLibraryIcon->readOnly = true;
    mLocks->setLocks(mLibraryIcon, L::left | L::top);

    const auto label = [this](const char* key, const QRect& bounds) {
        auto* made = new QLabel(localizedText(key), this);
        made->setGeometry(bounds);
        made->setStyleSheet(QStringLiteral("color: white;"));
        made->hide();
        mLocks->setLocks(made, L::left | L::top);
        return made;
    };
    // These positions are provisional, to the right of the report, which ends at x = 508.
    // p_editBegin() lays out the labels and fields from the report's frame before it shows them.
    mLabelName = label("Name", QRect(595, -20, 198, 20));
    mLabelDescription = label("Description", QRect(595, 70, 198, 20));

    mTextDBName = new QLineEdit(this);
    mTextDBName->setGeometry(595, 9, 154, 22);
    mTextDBName->setFrame(false);
    mTextDBName->hide();
    mLocks->setLocks(mTextDBName, L::left | L::top);
    mTextDBDescription = new QTextEdit(this);
    mTextDBDescription->setGeometry(595, 102, 154, 64);
    mTextDBDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTextDBDescription->hide();
    mLocks->setLocks(mTextDBDescription, L::left | L::top);

    mBtnEdit = new QPushButton(localizedText("Edit"), this);
    mBtnEdit->setGeometry(5, 339, 120, 20);
    mLocks->setLocks(mBtnEdit, L::left | L::bottom);

    mDBReportViewer = new BookCoreHTMLViewer(this);
    mDBReportViewer->setGeometry(134, 2, 374, 396);
    mLocks->setLocks(mDBReportViewer, L::left | L::top | L::right | L::bottom);
    mDBReportViewer->defaultStatus();

    mBtnClose = new QPushButton(localizedText("Cancel"), this);
    mBtnClose->setGeometry(5, 371, 119, 20);
    mBtnClose->hide();
    mLocks->setLocks(mBtnClose, L::left | L::bottom);
    // In a QDialog push buttons are auto-default, and Return typed in the name field could then
    // click one of them.
    for (QPushButton* button : {mBtnEdit, mBtnClose})
        button->setAutoDefault(false);
    // Both buttons share one spot: "Edit" stands where "Cancel" would.
    mBtnEdit->setGeometry(mBtnClose->geometry());

    // One button serves as Edit and as Save; mEditing decides which, and the text is changed to
    // match when editing starts and ends.
    connect(mBtnEdit, &QPushButton::clicked, this, [this] {
        if (mEditing)
            p_editStop(true);
        else
            pp_editBegin();
    });
    connect(mBtnClose, &QPushButton::clicked, this, [this] { p_editStop(false); });
    // Reads mDB when an export is asked for, so it uses the library p_init() set last.
    mLibraryIcon->exportCoverHandler = [this](BookCoverWell&, const QString& format) {
        AppImageExport::bookImageExport(objectVariant(mDB), format, window());
    };

    mBackground = ZNTControlDrawing::formBackground();
}

void LibraryReportView::paintEvent(QPaintEvent*)
{
    if (mBackground.isNull())
        return;
    QPainter painter(this);
    ZNTGUIUtilities::GraphicsContext g{painter, size()};
    ZNTGUIUtilities::fillBackground(g, mBackground, ZNTGUIUtilities::fillingMode::tile);
}

bool LibraryReportView::onMouseDown(int x, int y) const
{
    // Both edges count as inside: in a view 200 wide, x = 0 and x = 200 are taken and x = 201 is
    // not.
    return x >= 0 && x <= width() && y >= 0 && y <= height();
}

void LibraryReportView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // An accepted press stops here; an ignored one is passed on by Qt to the parent widget.
    if (onMouseDown(at.x(), at.y()))
        event->accept();
    else
        event->ignore();
}

void LibraryReportView::p_init(const AppDatabaseRef& library)
{
    // With a null library the well keeps its present picture, while the report falls back to its
    // default status.
    if (library)
        mLibraryIcon->setImage(LibraryEditView::libraryIcon(library));
    mDB = library;
    pp_showReport();
}

void LibraryReportView::pp_showReport()
{
    if (mDB)
        mDBReportViewer->displayReport(mDB, false, true);
    else
        mDBReportViewer->defaultStatus();
}

void LibraryReportView::pp_editBegin()
{
    // The cast also gives null when no popover is set, so editing then happens in place.
    if (qobject_cast<ZNTMacWindows::ZNTNSPopover*>(mmPopoverRef.data()))
        pp_handOver();
    else
        p_editBegin();
}

void LibraryReportView::pp_handOver()
{
    if (mEditing)
        return;
    mEditing = true;
    // Used below without a test, because pp_editBegin() calls this only after the same cast has
    // succeeded.
    auto* popover = qobject_cast<ZNTMacWindows::ZNTNSPopover*>(mmPopoverRef.data());
    mEditor = new LibraryEditView(this);
    // Keeps the editor outside this view's area while it is still a child here: one of 300 by 200
    // goes to (-300, -200).
    mEditor->move(-mEditor->width(), -mEditor->height());
    mEditor->setSource(mDB);
    mEditor->setNsPopoverRef(mmPopoverRef);
    // The editor itself becomes the popover's content, at its own size.
    ZNTCocoaGUICoreLib::ZNTNSViewController controller;
    controller.setView(ZNTCocoaGUICoreLib::ZNTNSView::of(mEditor));
    popover->setContentViewController(controller);
    popover->setContentSize(ZNTMacOSCoreLib::OSSize(mEditor->width(), mEditor->height()));
}

// The widget whose height changes for editing: the ZNTPopupView drawn around this view if that is
// its parent, otherwise the view itself.
QWidget* LibraryReportView::pp_host()
{
    if (auto* drawn = qobject_cast<ZNTPopupView*>(parentWidget()))
        return drawn;
    return this;
}

void LibraryReportView::p_editBegin()
{
    if (mEditing)
        return;
    mEditing = true;
    QWidget* host = pp_host();
    // Must be taken before the resize below; pp_editEnd() restores the height from it.
    mExpandedBounds = host->geometry();
    mLibraryIcon->readOnly = false;
    mLibraryIcon->setFocusPolicy(Qt::StrongFocus);

    const QRect icon = mLibraryIcon->geometry();
    // Room for the icon and the two buttons stacked under it, with gaps of 12 and a margin of 4.
    // With the constructor's sizes that is 2 + 128 + 12 + 20 + 12 + 20 + 4 = 198, and a
    // surrounding popup gets 222.
    const int h = icon.top() + icon.height() + 12 + mBtnEdit->height() + 12 + mBtnClose->height() + 4;
    if (host != this)
        host->resize(host->width(), h + 24);
    else
        resize(width(), h);
    mLocks->follow();                                // also while hidden, when Qt defers the resize event

    mDBReportViewer->hide();
    // Read after the locks have been applied, so the fields take the width the report has in the
    // resized view.
    const QRect report = mDBReportViewer->geometry();
    mLabelName->setGeometry(report.left(), report.top(), report.width(), mLabelName->height());
    const QRect name = mLabelName->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap. With the
    // report at y = 2 and a label 20 high, the name field starts at 21 + 1 + 12 = 34.
    mTextDBName->setGeometry(name.left(), name.bottom() + 1 + 12, name.width(), mTextDBName->height());
    mLabelDescription->setGeometry(name.left(), mTextDBName->geometry().bottom() + 1 + 12, name.width(),
                                   mLabelDescription->height());
    const int areaTop = mLabelDescription->geometry().bottom() + 1 + 12;
    // The description takes what height is left, down to 4 pixels above the lower edge.
    mTextDBDescription->setGeometry(name.left(), areaTop, name.width(), height() - 4 - areaTop);

    // Null without a library or without its settings; both fields then start empty.
    const auto settings = mDB ? mDB->dbSettings() : nullptr;
    mTextDBName->setText(settings ? mDB->libraryName() : QString());
    mTextDBDescription->setPlainText(settings ? settings->description() : QString());
    for (QWidget* control : {static_cast<QWidget*>(mLabelName), static_cast<QWidget*>(mLabelDescription),
                             static_cast<QWidget*>(mTextDBName), static_cast<QWidget*>(mTextDBDescription)})
        control->show();

    mBtnEdit->setText(localizedText("Save"));
    // Makes room for Cancel, which appears in the spot the two buttons share.
    mBtnEdit->move(mBtnEdit->x(), mBtnClose->y() - 12 - mBtnEdit->height());
    mBtnClose->show();
}

void LibraryReportView::p_editStop(bool save)
{
    // Cancel stays clickable during a save, so this test is what keeps it from ending the edit
    // before the result is known.
    if (!mEditing || mSaving)
        return;
    if (save) {
        // Set before the call, so that the callback clears it correctly even if it runs at once.
        mSaving = true;
        mBtnEdit->setEnabled(false);
        LibraryEditView::saveLibraryInfo(mDB, mLibraryIcon->image(), mTextDBName->text(),
                                         mTextDBDescription->toPlainText(), this, [this](bool saved) {
                                             mSaving = false;
                                             mBtnEdit->setEnabled(true);
                                             if (saved)  // else reported; the edits stay on show
                                                 pp_editEnd(true);
                                         });
        return;
    }
    // What the well shows is the stored icon again.
    mLibraryIcon->setImage(LibraryEditView::libraryIcon(mDB));
    // The text fields need no reset, since p_editBegin() fills them from the library each time.
    pp_editEnd(false);
}

void LibraryReportView::pp_editEnd(bool saved)
{
    mEditing = false;
    mLibraryIcon->setFocusPolicy(Qt::NoFocus);
    for (QWidget* control : {static_cast<QWidget*>(mLabelName), static_cast<QWidget*>(mLabelDescription),
                             static_cast<QWidget*>(mTextDBName), static_cast<QWidget*>(mTextDBDescription)})
        control->hide();
    QWidget* host = pp_host();
    // Only the height goes back to its earlier value; the width stays as it is now.
    host->resize(host->width(), mExpandedBounds.height());
    mLocks->follow();
    mDBReportViewer->show();
    mLibraryIcon->readOnly = true;
    mBtnEdit->setText(localizedText("Edit"));
    mBtnClose->hide();
    // Has to come after the locks are applied, when Cancel has reached its place in the restored
    // height.
    mBtnEdit->setGeometry(mBtnClose->geometry());
    // After a cancel nothing in the library has changed, so the report already loaded is simply
    // shown again.
    if (saved)
        pp_showReport();
}
