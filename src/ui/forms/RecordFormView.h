#pragma once
// RecordFormView: what the record forms (the contributor form, the
// collection form, the book form) share: the frame, the popover, the search
// timer, the commit on the library's writer, the reads on its reader, the
// form files and the drops. A form derives from it, builds its controls with
// the helpers below and answers the drops and form files it takes
// (p_handleDrop, pp_exportForm, pp_importForm; by default it takes none).
//
// Frame: the form paints "bookFormBck" (jpg) tiled from its top-left corner
// (nothing without the picture). keepTitleBlack() makes the title label of
// the header black again each time the header paints (its host window gives
// every label of the form white text; the other labels keep it).
//
// Lifecycle: made with the library (may be none: then nothing is read or
// written and a commit only closes). Shown: the form registers once with the
// application's notification centre. Closed (p_dismiss, its window closing,
// or going): it leaves the centre, closes its popover, ends a running search
// and drops every answer still to come: nothing reports to a closed form.
//
// Work (the interface thread never waits):
//  - pp_read: a read on the form's own reader connection; the answer runs
//    on the event-loop thread while the form is open.
//  - pp_commit: write runs on the library's writer in one transaction (true
//    from write and a commit that held, else nothing of it stays); done(ok)
//    on the event-loop thread while the form is open. One commit at a time:
//    a commit asked while one runs is dropped.
//  - pp_write: write runs on the library's writer as it is (it opens its
//    own transactions); done(ok) as for a commit, done(false) at once
//    without a library.
//  - pp_work: a short piece of disk work (a form file read) on a worker.
//  - pp_exportFile: the form file through exportFormFile (asks before
//    replacing a file; a failed write is reported).
//  - pp_chooseAndExport / pp_chooseAndImport: the options menu's "Export
//    Form" and "Import Form": a folder or a form file chosen, handed to the
//    form's pp_exportForm / pp_importForm.
// workPending() is true while any of them has not answered; workFinished()
// is emitted when the last has.
//
// Drops: acceptFormDrops(target) lets target (the form itself or one of its
// controls) take dragged text and form files (".fvcnt", ".fvser") and hand
// each drop to p_handleDrop(item, action); refuseDrops(target) makes a
// control refuse every drag (Qt would otherwise hand it to the form). dropHandler(item) is the shared
// dispatch: text to the text handler, else the first file to the file
// handler.
//
// Popover: showInPopover() places an editor as FormOptionalViews does
// (one editor at a time; a link label anchor: the label's width, edge 1,
// +10; any other control: edge 0, +10). isOwnEditor() tells the form's own
// editor's notifications apart.
//
// Search timer: searchTimer() is made on first use (a form never searched
// makes none); it raises nothing until a search starts. wireSearchTimer()
// shows the wheel while a search runs, hides it at the end and then calls
// the form's completion with the count.
//
// Event-loop thread only; Qt owns the form through its window.

#include "core/FolderItem.h"
#include "core/ZNTNotificationCenter.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppExchangeFile.h"
#include "platform/gui/ZNTContainerControl.h"
#include "ui/forms/FormOptionalViews.h"

#include <QImage>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

class AppLibraryReaders;
class AppLibraryWriter;
class AppRemoteMDSearchTimer;
class QLabel;
class QLineEdit;
class QMimeData;
class SegmentedControl;
class TopHeaderView;
class ZNTButtonIconView;
class ZNTControlLocks;
class ZNTProgressWheel;

class RecordFormView : public ZNTContainerControl, public ZNTCoreNotificationLib::ZNTNotificationListener {
    Q_OBJECT
public:
    RecordFormView(const AppDatabaseRef& library, const QSize& designSize, QWidget* parent = nullptr);
    ~RecordFormView() override;

    const AppDatabaseRef& dataSource() const { return mDataSource; }
    FormOptionalViews* optionalViews() const { return mViews.get(); }
    ZNTMacWindows::ZNTNSPopover* PopoverMac() const { return mViews->popover(); }
    // The form's search timer, made on first use.
    AppRemoteMDSearchTimer* searchTimer();
    // A timer of a test's (stand-in sessions): taken over, wired as the form's.
    void testOnlySetSearchTimer(AppRemoteMDSearchTimer* timer);
    bool isOpen() const { return mOpened; }

    // Closes the form without saving: its window when it has one of its own.
    void p_dismiss();
    // Closes the popover when it is shown (a finished search, the form going).
    void pp_cleanupOptionalViews();

    bool workPending() const { return mPending > 0; }
    // Whether the form has a library to read and write (its readers and writer).
    bool hasLibrary() const { return mReaders != nullptr; }
    // The message the form showed last (a failed commit or export).
    QString testOnlyLastMessage() const { return mLastMessage; }
    QString testOnlyLastExplanation() const { return mLastExplanation; } // what the last alert said under its message

    // Whether Alt (the Option key) is held now.
    static bool optionKeyDown();
    static QString localizedText(const char* key);
    // A picture of the application's resources, read and decoded once.
    static QImage formPicture(const char* name, const char* type);
    // Whether item offers what a record form takes: text, or a form file.
    static bool offersFormDrop(const QMimeData& item);

    // Drops on the form and on the controls that take them.
    virtual void p_handleDrop(const QMimeData& item, Qt::DropAction action) { Q_UNUSED(item) Q_UNUSED(action) }

Q_SIGNALS:
    // Every read, write and file operation asked has answered.
    void workFinished();

protected:
    // ---- Building
    ZNTControlLocks* locks() const { return mLocks; }
    QLabel* pp_caption(const char* key, const QRect& frame, int locks, QWidget* holder = nullptr);
    QLineEdit* pp_textField(const QRect& frame, int locks);
    // An add/remove pair of push segments ("add", "minus"), the second off.
    SegmentedControl* pp_addRemoveSegments(const QRect& frame, int locks);
    // A header button with its normal and pressed pictures.
    ZNTButtonIconView* pp_headerButton(TopHeaderView* header, const QRect& frame, int locks, const char* normal,
                                       const char* pressed);
    void keepTitleBlack(TopHeaderView* header, QLabel* title);
    void acceptFormDrops(QWidget* target);
    // target takes no drop, nor hands one on to the form behind it.
    void refuseDrops(QWidget* target);
    // text: the dragged text; file: the first dragged file.
    static void dropHandler(const QMimeData& item, const std::function<void(const QString& text)>& text,
                            const std::function<void(const FolderItem& file)>& file);

    // ---- Popover and search timer
    void showInPopover(ZNTContainerControl* editor, QWidget* anchor, FormOptionalViews::Anchor kind);
    bool isOwnEditor(const QVariant& sender) const { return mViews->isOwnEditor(sender); }
    void wireSearchTimer(ZNTProgressWheel* wheel, std::function<void(qint64 count)> completed);

    // ---- Work off the interface thread
    // read gets the reader's connection (none when the library did not open)
    // and answers what runs on the event-loop thread afterwards.
    void pp_read(std::function<std::function<void()>(AppDatabase* db)> read);
    // The labels the library's web locations have (ascending, each once),
    // read on the reader, handed to show; none without a library.
    void pp_readLocationLabels(std::function<void(const QStringList& labels)> show);
    void pp_commit(std::function<bool(AppDatabase& db)> write, std::function<void(bool ok)> done);
    void pp_write(std::function<bool(AppDatabase& db)> write, std::function<void(bool ok)> done);
    bool isCommitting() const { return mCommitting; }
    // work runs on a worker; then deliver on the event-loop thread while open.
    void pp_work(std::function<std::function<void()>()> work);
    void pp_exportFile(const AppExchangeFile::Form& form, const FolderItem& chosen);
    void pp_chooseAndExport();
    void pp_chooseAndImport();
    virtual void pp_exportForm(const FolderItem& folder) { Q_UNUSED(folder) }
    virtual void pp_importForm(const FolderItem& file) { Q_UNUSED(file) }
    // Posts name on the application's centre, sender the form's library.
    void pp_post(const QString& name, const QVariant& data);
    // Lets picture go on a worker: freeing a photograph's pixels (tens of
    // megabytes) would hold the event loop.
    static void releaseOnWorker(QImage picture);
    // Shows message in an alert (and keeps it for tests).
    void pp_tell(const QString& message, const QString& explanation = {});

    // ---- Lifecycle hooks
    virtual void pp_opened() {}
    virtual void pp_closing() {}
    // Closes the form for good (see Lifecycle); a subclass's destructor
    // calls it while its own pp_closing can still run.
    void pp_close();

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pp_open();
    void pp_started();
    void pp_answered();
    // Runs answer on the event-loop thread while this form is open.
    void pp_deliver(std::function<void()> answer);
    // From any thread: answer to self's event loop, then pp_deliver.
    static void pp_handOver(const QPointer<RecordFormView>& self, std::function<void()> answer);

    AppDatabaseRef mDataSource;
    std::unique_ptr<FormOptionalViews> mViews;
    std::unique_ptr<AppLibraryReaders> mReaders;
    std::unique_ptr<AppLibraryWriter> mWriter;
    AppRemoteMDSearchTimer* mSearchTimer = nullptr;
    QPointer<ZNTProgressWheel> mWheel;
    std::function<void(qint64)> mCompleted;
    ZNTControlLocks* mLocks = nullptr;
    QString mLastMessage;
    QString mLastExplanation;
    int mPending = 0;
    bool mOpened = false;
    bool mClosed = false;
    bool mCommitting = false;
    QList<QPointer<QWidget>> mRefusing;              // the controls refuseDrops() closed
    // Cleared when the form closes; workers' answers check it.
    std::shared_ptr<std::atomic<bool>> mAlive = std::make_shared<std::atomic<bool>>(true);
};
