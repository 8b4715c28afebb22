// The import pane's items: the short form beside the list (showing and
// editing the selection), merging selected items into one, deleting them,
// and the list's own events that lead there (selection, double click,
// Delete, rows dragged onto a row).
#include "ui/import/BooksImportView.h"

#include "model/book/AppBookKinds.h"
#include "core/FileUtilities.h"
#include "core/ThreadHandOver.h"
#include "core/Variant.h"
#include "staging/AppImportDatabase.h"
#include "staging/AppImportStaging.h"
#include "staging/ImportItemBooks.h"
#include "model/book/AppBook.h"
#include "platform/gui/ZNTCoreList.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/import/BookFormShortView.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

// What a drag of rows of the import list carries: the list's own mark (the
// rows themselves are read from the selection at the drop; only the list
// that started the drag takes it).
constexpr QLatin1String kRowsMimeType{"application/x-folvane-import-rows"};

QByteArray rowsDragMark(const QObject* list)
{
    return QByteArray::number(quintptr(list), 16);
}

bool isRowsDragOf(const QObject* list, const QMimeData* data)
{
    return data && data->hasFormat(QString(kRowsMimeType)) && data->data(QString(kRowsMimeType)) == rowsDragMark(list);
}

// The slide moves the list's edge this far a step, at most a step a millisecond.
constexpr int kSlideStep = 50;
constexpr int kSlideIntervalMs = 1;

} // namespace

// ---- The list's events

void BooksImportView::pp_wireItemHandlers()
{
    mListImport->changeHandler = [this] {
        if (!mRemovingRows)
            p_editSelection(false);
    };
    // Change comes when the first selected row changes; rows added or taken
    // further down change only the count.
    mListImport->selectionChangeHandler = [this] {
        if (mRemovingRows || mSelectedCount == mListImport->selectedCount())
            return;
        mSelectedCount = mListImport->selectedCount();
        p_updateReport();
    };
    mListImport->keyActionDeleteHandler = [this] { p_deleteSelection(); };
    // Drags of rows start here and end on a row of this list; files dragged
    // from elsewhere go on to the pane.
    mListImport->setAcceptDrops(true);
    mListImport->viewport()->setAcceptDrops(true);
    mListImport->viewport()->installEventFilter(this);

    mSlideTimer = new QTimer(this);
    mSlideTimer->setTimerType(Qt::PreciseTimer);
    mSlideTimer->setInterval(kSlideIntervalMs);
    connect(mSlideTimer, &QTimer::timeout, this, [this] { pp_slideStep(); });
}

int BooksImportView::pp_rowAtViewport(const QPoint& position) const
{
    const QModelIndex index = mListImport->indexAt(position);
    return index.isValid() ? index.row() : -1;
}

// A press on a selected row may start a drag of the selection: the press is
// held back so that the selection stays; without a drag, the release
// selects that row alone (as the list does for a click).
bool BooksImportView::pp_listViewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        mRowPressRow = -1;
        if (mouse->button() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier)
            return false;
        const int row = pp_rowAtViewport(mouse->position().toPoint());
        if (row < 0 || !mListImport->isSelected(row))
            return false;
        mRowPressRow = row;
        mRowPressPosition = mouse->position().toPoint();
        mListImport->setFocus(Qt::MouseFocusReason);
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mRowPressRow < 0 || !(mouse->buttons() & Qt::LeftButton))
            return false;
        if ((mouse->position().toPoint() - mRowPressPosition).manhattanLength() < QApplication::startDragDistance())
            return true;
        mRowPressRow = -1;
        auto* drag = new QDrag(mListImport);
        auto* data = new QMimeData;
        data->setData(QString(kRowsMimeType), rowsDragMark(mListImport));
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (mRowPressRow < 0)
            return false;
        const QModelIndex index = mListImport->model()->index(mRowPressRow, 0);
        mRowPressRow = -1;
        mListImport->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        const int row = pp_rowAtViewport(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (row >= 0)
            p_editSelection(false);
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!isRowsDragOf(mListImport, drag->mimeData()))
            return false;                            // files: the pane's
        p_dragOverRow(pp_rowAtViewport(drag->position().toPoint()));
        drag->setDropAction(Qt::MoveAction);
        drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        // A drag that left the list highlights nothing (a highlight left
        // behind would mark a row that no drop will reach).
        if (mmLastDragOverRow >= 0)
            p_dragOverRow(-1);
        return false;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!isRowsDragOf(mListImport, drop->mimeData()))
            return false;
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        p_dropOnRow(pp_rowAtViewport(drop->position().toPoint()));
        return true;
    }
    default:
        return false;
    }
}

void BooksImportView::p_dragOverRow(int row)
{
    const int before = int(mmLastDragOverRow);
    mmLastDragOverRow = row;
    for (const int changed : {before, row}) {
        if (changed >= 0 && changed < mListImport->count())
            mListImport->viewport()->update(mListImport->visualRect(mListImport->model()->index(changed, 0)));
    }
}

// A drop after the last row or beside the rows merges nothing.
void BooksImportView::p_dropOnRow(int row)
{
    const int highlighted = int(mmLastDragOverRow);
    mmLastDragOverRow = -1;
    if (highlighted >= 0 && highlighted < mListImport->count())
        mListImport->viewport()->update(mListImport->visualRect(mListImport->model()->index(highlighted, 0)));
    if (row >= 0 && row < mListImport->count())
        p_createMergedBook(row);
}

// ---- The short form's slide

void BooksImportView::p_DisplayView(BookFormShortView* form)
{
    if (mSlideTimer->isActive())
        pp_finishSlide();                            // the running slide ends where it was going
    mBookForm = form;
    mTransitioning = true;
    const QRect list = mListImport->geometry();
    mSlideIn = form != nullptr;
    if (form) {
        mSlideTarget = qMax(0, width() - form->width());
        // A list lower than the form's design would squeeze its fields onto
        // each other: the form keeps its design height and scrolls.
        auto* frame = new QScrollArea(this);
        frame->setFrameShape(QFrame::NoFrame);
        frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frame->setWidgetResizable(true);
        frame->setGeometry(mSlideTarget + list.left() + 2, list.top(), form->width(), list.height());
        form->setMinimumHeight(BookFormShortView::kDesignSize.height());
        frame->setWidget(form);
        mBookFormHost = frame;
        ZNTGUIUtilities::colorForLabelsInView(form, QColor(0xFF, 0xFF, 0xFF));
        frame->show();
        frame->raise();
    } else {
        mSlideTarget = qMax(0, width() - list.left());
    }
    mSlideTimer->start();
    pp_slideStep();
}

void BooksImportView::pp_slideStep()
{
    QRect list = mListImport->geometry();
    const int now = list.width();
    const int next = mSlideIn ? qMax(mSlideTarget, now - kSlideStep) : qMin(mSlideTarget, now + kSlideStep);
    list.setWidth(next);
    mListImport->setGeometry(list);
    if (next == mSlideTarget)
        pp_finishSlide();
}

void BooksImportView::pp_finishSlide()
{
    mSlideTimer->stop();
    QRect list = mListImport->geometry();
    list.setWidth(mSlideTarget);
    mListImport->setGeometry(list);
    mListImport->viewport()->update();
    mTransitioning = false;
    if (mProgView)
        pp_placeStopButton();                        // centres the overlay again, the button under it
    Q_EMIT slideFinished();
}

// ---- Showing items in the short form

void BooksImportView::p_displayBookResource(const QList<DBResourceForImportRef>& items)
{
    const bool changed = mRows->storeEdits();
    QList<DBResourceForImportRef> shown;
    for (const DBResourceForImportRef& item : items) {
        if (item)
            shown.append(item);
    }
    ++mShowRequest;                                  // an older request's items are no longer to show
    if (shown.isEmpty()) {
        if (mBookForm) {
            mBookForm->close();
            if (QWidget* frame = mBookFormHost) {
                mLocks->remove(frame);
                frame->hide();
                frame->deleteLater();                // the form with it
            }
            p_DisplayView(nullptr);
        }
        p_updateReport();
        Q_EMIT itemsShown();
        return;
    }
    mRows->setEditing(shown);

    // Items never read are read on a worker; the form takes the items when
    // they arrive.
    QList<std::pair<DBResourceForImportRef, FolderItem>> toRead;
    for (const DBResourceForImportRef& item : shown) {
        const FolderItem file = item->loaded() ? FolderItem() : item->file();
        if (!file.isNull())
            toRead.append({item, file});
    }
    if (toRead.isEmpty()) {
        pp_showItems(shown, changed);
        return;
    }
    p_updateReport();
    ++mItemsLoading;
    const quint64 request = mShowRequest;
    QList<FolderItem> files;
    for (const auto& entry : toRead)
        files.append(entry.second);
    QPointer<BooksImportView> self(this);
    QThreadPool::globalInstance()->start(ThreadHandOver::task([self, files, toRead, request, changed] {
        QList<AppBookRef> books;
        for (const FolderItem& file : files)
            books.append(AppBookKinds::bookForFile(file, true));
        ThreadHandOver::invoke(qApp, [self, toRead, books, request, changed] {
            if (!self)
                return;
            --self->mItemsLoading;
            if (self->mClosed)
                return;
            bool stored = false;
            for (int i = 0; i < toRead.size(); ++i) {
                const DBResourceForImportRef& item = toRead.at(i).first;
                // An item the form edits by now keeps what it shows.
                if (item->loaded() || (self->mBookForm && self->mBookForm->editedItems().contains(item)))
                    continue;
                ImportItemBooks::loadBook(*item, books.at(i));
                if (item->loaded() && item->exists() && self->tempDB())
                    stored = self->tempDB()->updateResource(item) || stored;
            }
            if (request == self->mShowRequest)
                self->pp_showItems(self->mRows->editing(), changed || stored);
        }, Qt::QueuedConnection);
    }));
}

void BooksImportView::pp_showItems(const QList<DBResourceForImportRef>& items, bool listsChanged)
{
    if (!mBookForm) {
        auto* form = new BookFormShortView(this);
        p_DisplayView(form);
        form->initDynamicLists(tempDB().get());
        form->edit(items);
        mLocks->setLocks(mBookFormHost, ZNTControlLocks::top | ZNTControlLocks::bottom | ZNTControlLocks::right);
    } else {
        if (listsChanged)
            mBookForm->initDynamicLists(tempDB().get());
        mBookForm->edit(items);
    }
    p_updateReport();
    Q_EMIT itemsShown();
}

// The web metadata search that a change of selection stops comes with the
// pane's web searches; none runs yet. The options entries that follow the
// shown items take their states in p_updateReport.
void BooksImportView::p_editSelection(bool all)
{
    // What was looked up or opened for the last selection goes.
    mWeb->pp_cancelArticleAnalysis();
    mWeb->abortSearch();
    mWeb->pp_cleanupResultsView();
    QList<DBResourceForImportRef> items;
    mSelectedCount = 0;
    const qint64 first = mListImport->activeItemIndex();
    if (first >= 0) {
        if (!all) {
            mSelectedCount = mListImport->selectedCount();
            if (const DBResourceForImportRef item = itemAt(int(first)))
                items.append(item);
        } else {
            for (int row = 0; row < mListImport->count(); ++row) {
                if (!mListImport->isSelected(row))
                    continue;
                if (const DBResourceForImportRef item = itemAt(row))
                    items.append(item);
            }
            mSelectedCount = items.size();
        }
    }
    p_displayBookResource(items);
}

// ---- Merging and deleting

void BooksImportView::p_createMergedBook(int row)
{
    // The command merges into the row the selection grew from (the one
    // clicked first), not into whichever selected row the list shows on top.
    if (row == -1)
        row = int(mListImport->anchorIndex());
    if (row < 0)
        return;
    QList<int> selected;
    for (int i = 0; i < mListImport->count(); ++i) {
        if (mListImport->isSelected(i))
            selected.append(i);
    }
    bool merged = false;
    {
        const QScopedValueRollback<bool> removing(mRemovingRows, true);
        merged = mRows->merge(row, selected);
    }
    // What is left selected is counted and shown again.
    if (merged)
        p_editSelection(false);
}

void BooksImportView::p_deleteSelection()
{
    QList<int> selected;
    for (int row = 0; row < int(mListImport->count()); ++row) {
        if (mListImport->isSelected(row))
            selected.append(row);
    }
    {
        // Its files may be staged again.
        const QScopedValueRollback<bool> removing(mRemovingRows, true);
        mRows->remove(selected);
    }
    mSelectedCount = 0;
    if (mBookForm)
        p_displayBookResource({});
    p_updateReport();
}
