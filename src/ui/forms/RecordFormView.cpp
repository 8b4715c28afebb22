/*
 * Keeps a record form and its background jobs in step: reads go to the library's readers, writes
 * to its writer and disk work to the thread pool, and the answers come back on the event-loop
 * thread. Each job raises mPending when it is asked and lowers it when it is answered, even if the
 * form has closed meanwhile. mClosed turns away new work on the event-loop thread, while mAlive
 * carries the same news to the workers. pp_close sets both once, and a closed form cannot be
 * opened again. Drags on registered child controls are routed through the form's event filter.
 */
#include "ui/forms/RecordFormView.h"

#include "base/AppFileTypes.h"
#include "base/FileType.h"
#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/ThreadHandOver.h"
#include "core/Variant.h"
#include "core/gui/DialogService.h"
#include "core/gui/OptionKey.h"
#include "database/records/DBLocation.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryStatus.h"
#include "library/AppLibraryWriter.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/SmallSystemFont.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/forms/FormControls.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/FormFileExport.h"
#include "ui/shared/GuardedCall.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QThreadPool>
#include <QUrl>

namespace {

// Null while there is no application shell, so callers test the result before they use it.
ZNTCoreNotificationLib::ZNTNotificationCenter* recordFormCentre()
{
    AppShell* shell = AppShell::instance();
    return shell ? shell->notificationCenter() : nullptr;
}

// URLs that are not local are skipped: a web link followed by two files gives the first of the two
// files. Without a local file the result is a null FolderItem.
FolderItem recordFormDraggedFile(const QMimeData& item)
{
    for (const QUrl& url : item.urls())
        if (url.isLocalFile())
            return FolderItem(url.toLocalFile());
    return {};
}

} // namespace

RecordFormView::RecordFormView(const AppDatabaseRef& library, const QSize& designSize, QWidget* parent)
    : ZNTContainerControl(parent)
    , mDataSource(library)
{
    resize(designSize);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    mLocks = ZNTControlLocks::of(this);
    mViews = std::make_unique<FormOptionalViews>(this);
    // Without a root folder both mReaders and mWriter stay null. pp_read then does nothing, and
    // pp_write answers false.
    if (const FolderItem folder = mDataSource ? mDataSource->rootFolder() : FolderItem(); !folder.isNull()) {
        mReaders = std::make_unique<AppLibraryReaders>(folder, 1);
        mWriter = std::make_unique<AppLibraryWriter>(folder);
        // The reader's connection opens now, on its worker, not when the
        // person first asks for something read.
        mReaders->start([](AppDatabase*) {});
    }
    acceptFormDrops(this);
}

RecordFormView::~RecordFormView()
{
    // Here the virtual call inside pp_close reaches only this class's pp_closing, because the
    // subclass part is already destroyed. If the subclass destructor has closed the form first,
    // this call returns at once. It comes before the readers and writer are handed away, so that
    // reads still queued find mAlive false.
    pp_close();
    // A confirmed commit still finishes on the worker.
    closeOnWorker(std::move(mReaders), std::move(mWriter));
}

// ---- Helpers

QString RecordFormView::localizedText(const char* key)
{
    // The leading :: picks the free function; without it this member would call itself.
    // formPicture below relies on the same.
    return ::localizedText(key);
}

QImage RecordFormView::formPicture(const char* name, const char* type)
{
    return ::formPicture(name, type);
}

bool RecordFormView::optionKeyDown()
{
    return ZNTPlatform::optionKeyDown();
}

// A local file is judged by its type alone, even when the item also carries text. If no form type
// is registered, any local file is accepted.
bool RecordFormView::offersFormDrop(const QMimeData& item)
{
    if (item.hasText() && !item.hasUrls())
        return true;
    const FileType* forms = AppFileTypes::ApplicationForm();
    const FolderItem file = recordFormDraggedFile(item);
    if (!file.isNull())
        return !forms || forms->matches(file);
    return item.hasText();
}

// Text without URLs goes straight to the text handler. With URLs a local file comes first, and
// text is used only when there is none: a dragged web link that has text ends at the text handler,
// a dragged file at the file handler. At most one handler runs.
void RecordFormView::dropHandler(const QMimeData& item, const std::function<void(const QString&)>& text,
                                 const std::function<void(const FolderItem&)>& file)
{
    if (item.hasText() && !item.hasUrls()) {
        text(item.text());
        return;
    }
    if (const FolderItem dropped = recordFormDraggedFile(item); !dropped.isNull()) {
        file(dropped);
        return;
    }
    if (item.hasText())
        text(item.text());
}

// ---- Building

QLabel* RecordFormView::pp_caption(const char* key, const QRect& frame, int locks, QWidget* holder)
{
    return newFormCaption(this, key, frame, locks, holder);
}

QLineEdit* RecordFormView::pp_textField(const QRect& frame, int locks)
{
    QLineEdit* field = newFormField(this, frame, locks);
    QPalette palette = field->palette();
    // Base and Text are set as a pair, so the field stays black on white whatever palette it was
    // made with.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    field->setPalette(palette);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    return field;
}

SegmentedControl* RecordFormView::pp_addRemoveSegments(const QRect& frame, int locks)
{
    return newAddRemoveSegments(this, frame, locks);
}

ZNTButtonIconView* RecordFormView::pp_headerButton(TopHeaderView* header, const QRect& frame, int locks,
                                                   const char* normal, const char* pressed)
{
    auto* button = new ZNTButtonIconView(header);
    button->setGeometry(frame);
    // The button is a child of the header, so its locks belong to the header's set and not to the
    // form's mLocks.
    ZNTControlLocks::of(header)->setLocks(button, ZNTControlLocks::Locks(locks));
    // Without a normal picture no icons are set and pressed is ignored. Without a pressed one a
    // null image is passed in its place.
    if (normal)
        button->setIcons(formPicture(normal, "png"), pressed ? formPicture(pressed, "png") : QImage());
    return button;
}

void RecordFormView::keepTitleBlack(TopHeaderView* header, QLabel* title)
{
    // The handler lives in the header and may outlast the label, so it holds a QPointer and tests
    // it on each paint.
    header->paintHandler = [title = QPointer<QLabel>(title)](QPainter&, const QRegion&) {
        if (!title)
            return;
        // The host colours labels by palette or by style sheet: both go.
        if (title->palette().color(QPalette::WindowText) == Qt::black && title->styleSheet().isEmpty())
            return;
        // A colour from a style sheet overrides the palette, so the sheet must go before the black
        // can show. Both changes cause a repaint; the test above ends the cycle, since it finds a
        // black label without a style sheet the next time.
        title->setStyleSheet(QString());
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        title->setPalette(palette);
    };
}

void RecordFormView::acceptFormDrops(QWidget* target)
{
    target->setAcceptDrops(true);
    // The form gets its own drags through its event overrides; only other widgets need the filter
    // to bring theirs here.
    if (target != this)
        target->installEventFilter(this);
}

void RecordFormView::refuseDrops(QWidget* target)
{
    target->setAcceptDrops(true);                    // the drag ends here: never at the form behind
    target->installEventFilter(this);
    // Membership in this list is what tells eventFilter to refuse. It is looked at first, so a
    // control passed to both acceptFormDrops and refuseDrops refuses.
    mRefusing.append(target);
}

// ---- Drops

void RecordFormView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && offersFormDrop(*event->mimeData()))
        event->acceptProposedAction();
}

void RecordFormView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData() && offersFormDrop(*event->mimeData()))
        event->acceptProposedAction();
}

void RecordFormView::dropEvent(QDropEvent* event)
{
    if (!event->mimeData())
        return;
    event->acceptProposedAction();
    const QMimeData& item = *event->mimeData();
    // Read after acceptProposedAction, which sets the drop action to the proposed one, so the
    // handler is told the action that was accepted.
    const Qt::DropAction action = event->dropAction();
    runGuarded(QStringLiteral("form drop"), [&] { p_handleDrop(item, action); });
}

bool RecordFormView::eventFilter(QObject* watched, QEvent* event)
{
    const bool refusing = mRefusing.contains(qobject_cast<QWidget*>(watched));
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves all
        // three types.
        auto* drag = static_cast<QDropEvent*>(event);
        if (refusing) {
            // Taken with no action: Qt would hand an ignored drag to the form behind.
            drag->setDropAction(Qt::IgnoreAction);
            drag->accept();
        } else if (event->type() == QEvent::Drop) {
            // A drop on a child takes the same path as one on the form, so p_handleDrop is not
            // told which control was hit.
            dropEvent(drag);
        } else if (drag->mimeData() && offersFormDrop(*drag->mimeData())) {
            drag->acceptProposedAction();
        } else {
            drag->ignore();
        }
        // Stops the control's own handling; a line edit would otherwise insert dropped text
        // itself.
        return true;
    }
    default:
        return ZNTContainerControl::eventFilter(watched, event);
    }
}

// ---- Popover and search timer

void RecordFormView::showInPopover(ZNTContainerControl* editor, QWidget* anchor, FormOptionalViews::Anchor kind)
{
    mViews->showInPopover(editor, anchor, kind);
}

void RecordFormView::pp_cleanupOptionalViews()
{
    if (mViews->popover()->isShown())
        mViews->popover()->Close();
}

AppRemoteMDSearchTimer* RecordFormView::searchTimer()
{
    // Made through the same setter as a test's timer, so both get the same parent and handlers.
    if (!mSearchTimer)
        testOnlySetSearchTimer(new AppRemoteMDSearchTimer(this));
    return mSearchTimer;
}

// The form owns the timer: a different earlier one is deleted and the new one becomes its child.
// Passing the current timer only wires it again; passing null leaves none, and searchTimer() makes
// a new one when next asked.
void RecordFormView::testOnlySetSearchTimer(AppRemoteMDSearchTimer* timer)
{
    if (mSearchTimer && mSearchTimer != timer)
        delete mSearchTimer;
    mSearchTimer = timer;
    if (!timer)
        return;
    timer->setParent(this);
    // mWheel and mCompleted are read when the handlers run, not when they are set, so
    // wireSearchTimer may be called before or after the timer is made.
    timer->actionHandler = [this] {
        if (!mWheel)
            return;
        if (mWheel->isHidden())
            mWheel->show();
        mWheel->update();
    };
    timer->completedHandler = [this, timer](qint64 count) {
        if (mWheel)
            mWheel->hide();
        // With a count of 0 or less, alertNoServiceReached is asked first. If it returns true the
        // completion is skipped; if false, mCompleted still receives that count.
        if (count <= 0 && !mClosed && alertNoServiceReached(*timer, window()))
            return;
        if (mCompleted && !mClosed)
            runGuarded(QStringLiteral("form search"), [&] { mCompleted(count); });
    };
}

void RecordFormView::wireSearchTimer(ZNTProgressWheel* wheel, std::function<void(qint64 count)> completed)
{
    mWheel = wheel;
    mCompleted = std::move(completed);
}

// ---- Work

void RecordFormView::pp_started()
{
    ++mPending;
}

// Emits only on the step from 1 to 0. With two jobs out, the first answer takes 2 to 1 silently
// and the second emits workFinished.
void RecordFormView::pp_answered()
{
    if (mPending > 0 && --mPending == 0)
        Q_EMIT workFinished();
}

// The job stays counted while its answer runs. If that answer starts another read, mPending goes
// 1, 2, 1 and workFinished waits for the new read. A closed form or an empty answer skips the call
// but still counts down.
void RecordFormView::pp_deliver(std::function<void()> answer)
{
    ThreadHandOver::invoke(this, [this, answer = std::move(answer)] {
        if (!mClosed && answer)
            runGuarded(QStringLiteral("form answer"), answer);
        pp_answered();                               // after the answer: it may ask for more
    });
}

// A worker must not test self, as the form could be deleted right after the test. The application
// object carries the answer to the event-loop thread, where the form is destroyed, and the test is
// made there. If the form is gone, the answer is dropped.
void RecordFormView::pp_handOver(const QPointer<RecordFormView>& self, std::function<void()> answer)
{
    ThreadHandOver::invoke(QCoreApplication::instance(), [self, answer = std::move(answer)]() mutable {
        if (self)
            self->pp_deliver(std::move(answer));
    });
}

void RecordFormView::pp_readLocationLabels(std::function<void(const QStringList& labels)> show)
{
    // Without a library show is called before this method returns, so the caller must be ready for
    // it at once.
    if (!mDataSource) {
        show({});
        return;
    }
    const QString table = DBLocation().nameOfAssociatedDBTable();
    pp_read([table, show = std::move(show)](AppDatabase* db) -> std::function<void()> {
        QStringList labels;
        if (db)
            for (const QVariant& value : db->automaticList(table, QStringLiteral("label"), QStringLiteral("ASC")))
                labels.append(value.toString());
        return [labels, show] { show(labels); };
    });
}

// read runs on the reader's worker and must leave widgets alone; whatever touches the form belongs
// in the function it returns. Without readers, or once closed, read is not called and nothing is
// counted.
void RecordFormView::pp_read(std::function<std::function<void()>(AppDatabase* db)> read)
{
    if (!mReaders || mClosed)
        return;
    pp_started();
    const QPointer<RecordFormView> self(this);
    // The closure shares ownership of the flag, so it can be tested after the form has been
    // deleted.
    mReaders->start([self, alive = mAlive, read = std::move(read)](AppDatabase* db) {
        // A read dropped because the form closed still counts as answered.
        std::function<void()> answer = alive->load() ? read(db) : std::function<void()>();
        pp_handOver(self, std::move(answer));
    });
}

// A commit that is turned away here never calls done, so a caller must not wait for it.
void RecordFormView::pp_commit(std::function<bool(AppDatabase& db)> write, std::function<void(bool ok)> done)
{
    if (!mWriter || mCommitting || mClosed)
        return;
    mCommitting = true;
    pp_write(
        [write = std::move(write)](AppDatabase& db) {
            return AppLibraryWriter::inOneTransaction(db, [&] { return write(db); });
        },
        [this, done = std::move(done)](bool ok) {
            // Cleared before done runs, so done may start the next commit. If the form closes
            // first, this part is not reached and the flag stays set, but mClosed turns commits
            // away by then.
            mCommitting = false;
            if (done)
                done(ok);
        });
}

void RecordFormView::pp_write(std::function<bool(AppDatabase& db)> write, std::function<void(bool ok)> done)
{
    if (mClosed)
        return;
    // Answered within the call and not counted, so workFinished does not follow.
    if (!mWriter) {
        if (done)
            done(false);
        return;
    }
    pp_started();
    mWriter->start(this, std::move(write), [this, done = std::move(done)](bool ok, AppLibraryStatus::Code) {
        if (!mClosed && done)
            runGuarded(QStringLiteral("form write"), [&] { done(ok); });
        pp_answered();
    });
}

// Needs no library. Jobs share the global pool, so two of them may overlap and finish in either
// order. mAlive is tested only before work begins: work already running goes to its end, and its
// answer is dropped if the form has closed.
void RecordFormView::pp_work(std::function<std::function<void()>()> work)
{
    if (mClosed)
        return;
    pp_started();
    const QPointer<RecordFormView> self(this);
    QThreadPool::globalInstance()->start(ThreadHandOver::task([self, alive = mAlive, work = std::move(work)] {
        std::function<void()> answer = alive->load() ? work() : std::function<void()>();
        pp_handOver(self, std::move(answer));
    }));
}

void RecordFormView::pp_exportFile(const AppExchangeFile::Form& form, const FolderItem& chosen)
{
    if (chosen.isNull() || mClosed)
        return;
    pp_started();
    exportFormFile(this, form, chosen, [this](const FormFileExportOutcome& outcome) {
        // Counted before the message is shown, so workFinished can come ahead of the alert. A
        // cancelled export shows none.
        pp_answered();
        if (outcome.written.isNull() && !outcome.cancelled && !mClosed)
            pp_tell(localizedText("The form file could not be written.")
                    + (outcome.failure.isEmpty() ? QString() : u'\n' + outcome.failure));
    });
}

void RecordFormView::pp_chooseAndExport()
{
    const FolderItem folder = ZNTApplicationLib::ZNTBundledApp::shared().localizedDialogChooseFolder(
        localizedText("Export Form"), QString(), window());
    // The folder is passed on as it came, so an override must allow for a null one. pp_exportFile
    // returns at once when its target is null.
    pp_exportForm(folder);
}

void RecordFormView::pp_chooseAndImport()
{
    const FileType* forms = AppFileTypes::ApplicationForm();
    const QList<FolderItem> chosen = ZNTApplicationLib::ZNTBundledApp::shared().localizedDialogChooseFile(
        localizedText("Import Form"), QString(), forms ? forms->nameFilter() : QString(), false, window());
    if (!chosen.isEmpty() && !chosen.first().isNull())
        pp_importForm(chosen.first());
}

// QImage shares its pixels between copies, so the caller must move in its last copy. If another is
// still held, the pixels are freed wherever that one goes.
void RecordFormView::releaseOnWorker(QImage picture)
{
    if (picture.isNull())
        return;
    QThreadPool::globalInstance()->start(ThreadHandOver::task([picture = std::move(picture)]() mutable {
        picture = QImage();
    }));
}

void RecordFormView::pp_post(const QString& name, const QVariant& data)
{
    if (auto* c = recordFormCentre())
        c->notify(name, objectVariant(mDataSource), data);
}

void RecordFormView::pp_tell(const QString& message, const QString& explanation)
{
    // Stored before the alert is shown, so both texts can already be read while it is up.
    mLastMessage = message;
    mLastExplanation = explanation;
    showFormAlert(message, explanation);
}

// ---- Lifecycle

void RecordFormView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    FormOptionalViews::paintBackground(this, painter);
}

void RecordFormView::showEvent(QShowEvent* event)
{
    ZNTContainerControl::showEvent(event);
    pp_open();
}

// Hiding the form alone, inside a window that stays visible, does not close it.
void RecordFormView::hideEvent(QHideEvent* event)
{
    ZNTContainerControl::hideEvent(event);
    // Hidden with its window: the form is closing.
    if (mOpened && !window()->isVisible())
        pp_close();
}

void RecordFormView::closeEvent(QCloseEvent* event)
{
    pp_close();
    ZNTContainerControl::closeEvent(event);
}

// Later show events return here, and a closed form that is shown again stays closed. The form is
// already a listener when pp_opened runs.
void RecordFormView::pp_open()
{
    if (mOpened || mClosed)
        return;
    mOpened = true;
    if (auto* c = recordFormCentre())
        c->add(this);
    pp_opened();
}

// One closing can arrive here several times, from p_dismiss, the close event, the hide event and
// the destructor; only the first does the work.
void RecordFormView::pp_close()
{
    if (mClosed)
        return;
    // Both flags change before pp_closing, so work asked for from that hook is turned away.
    mClosed = true;
    mAlive->store(false);
    pp_closing();                                    // shown or not: what it started stops
    mOpened = false;
    mViews->closeAll();
    if (mSearchTimer && mSearchTimer->isRunning()) {
        // Taken off before the abort, so that aborting cannot run the completion on a closing
        // form.
        mSearchTimer->completedHandler = nullptr;
        mSearchTimer->abort();
    }
    if (mWheel)
        mWheel->hide();
    if (auto* c = recordFormCentre())
        c->remove(this);
}

// Closes the form's state first, so the events caused by closing the window find nothing left to
// do. A form that is its own window closes itself.
void RecordFormView::p_dismiss()
{
    pp_close();
    if (QWidget* host = window(); host && host != this)
        host->close();
    else
        close();
}
