/*
 * Builds the sheet in which the person enters an address and a message and sends books by mail,
 * one sending at a time. Edits of the address lead to pp_emailAddressChanged, which decides
 * whether Send is enabled; pp_send packs the fields into a request and keeps the returned handle
 * in mSending, which doubles as the mark that a sending runs. pp_sendEnded drops the handle and,
 * on success, plays a sound and closes the sheet. Hiding, dismissing or destroying the view stops
 * a running sending.
 */
#include "ui/web/SendMailView.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/TextUtilities.h"
#include "core/WorkerCall.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "ui/web/SoundModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>

namespace {

std::function<void(const QString&)> gMailSoundPlayer; // the test seam

QFont mailSheetFont(const QFont& font, bool bold)
{
    QFont small = font;
    // Follows the given font instead of fixing a size: 13 points become 11, and 26 become 22.
    small.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    small.setBold(bold);
    return small;
}

// Plays file once, through the sound module (loaded on the first sound;
// when it cannot be, that is reported once and no sound plays).
void playSentSound(const QString& file)
{
    // The seam comes before the test for an empty path, so a test is told of the sound even when
    // no file was found.
    if (gMailSoundPlayer) {
        gMailSoundPlayer(file);
        return;
    }
    if (file.isEmpty())
        return;
    if (SoundModule::Player* player = SoundModule::Front::loaded())
        player->play(file);
}

} // namespace

void SendMailView::testOnlySetSoundPlayer(std::function<void(const QString&)> player)
{
    gMailSoundPlayer = std::move(player);
}

SendMailView::SendMailView(const MailServices& services, QWidget* parent)
    : QWidget(parent)
    , mServices(services)
{
    resize(kWidth, kHeight);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(localizedText("Send by Mail"));    // the sheet holding it shows it

    mLabelAddress = new QLabel(localizedText("To") + u':', this);
    mLabelAddress->setFont(mailSheetFont(font(), true));
    mComboAddress = new QComboBox(this);
    mComboAddress->setEditable(true);
    mComboAddress->setInsertPolicy(QComboBox::NoInsert);
    mComboAddress->setFont(mailSheetFont(font(), false));
    // An editable combo box brings its own completer; before setEditable(true) completer() would
    // be null.
    mComboAddress->completer()->setCompletionMode(QCompleter::InlineCompletion);
    mComboAddress->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    mLabelMessage = new QLabel(localizedText("Message (Optional)") + u':', this);
    mLabelMessage->setFont(mailSheetFont(font(), true));
    mTextBody = new QTextEdit(this);
    mTextBody->setAcceptRichText(false);
    // Tab moves on from the message instead of typing a tab, which the tab order below relies on.
    mTextBody->setTabChangesFocus(true);
    mTextBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mTextBody->setFont(mailSheetFont(font(), false));
    mCheckMetadata = new QCheckBox(QStringLiteral("Include Book Metadata"), this);
    mCheckMetadata->setFont(mailSheetFont(font(), false));
    mWheel = new ZNTProgressWheel(this);
    mWheel->hide();
    mBtnCancel = new QPushButton(localizedText("Cancel"), this);
    mBtnSend = new QPushButton(localizedText("Send"), this);
    for (QPushButton* button : {mBtnCancel, mBtnSend}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    mBtnSend->setEnabled(false);

    using L = ZNTControlLocks;
    // Frames are for the design size that resize() set above. The message text is the one control
    // tied to all four edges.
    const struct {
        QWidget* control;
        QRect frame;
        L::Locks locks;
    } places[] = {
        {mLabelAddress, {20, 14, 403, 17}, L::left | L::top | L::right},
        {mComboAddress, {20, 33, 403, 26}, L::left | L::top | L::right},
        {mLabelMessage, {20, 69, 403, 17}, L::left | L::top | L::right},
        {mTextBody, {20, 88, 403, 168}, L::left | L::top | L::right | L::bottom},
        {mCheckMetadata, {20, 264, 403, 20}, L::left | L::right | L::bottom},
        {mWheel, {20, 292, 24, 24}, L::left | L::bottom},
        {mBtnCancel, {243, 290, 88, 28}, L::right | L::bottom},
        {mBtnSend, {335, 290, 88, 28}, L::right | L::bottom},
    };
    ZNTControlLocks* locks = ZNTControlLocks::of(this);
    for (const auto& place : places) {
        place.control->setGeometry(place.frame);
        locks->setLocks(place.control, place.locks);
    }
    setTabOrder(mComboAddress, mCheckMetadata);
    setTabOrder(mCheckMetadata, mTextBody);
    setTabOrder(mTextBody, mBtnSend);
    setTabOrder(mBtnSend, mBtnCancel);

    mComboAddress->addItems(mServices.books.mailAddresses());
    // Filling an empty combo box selects its first entry, so the selection and the text are
    // cleared to start without an address. The signals are connected afterwards, so this clearing
    // triggers no check.
    mComboAddress->setCurrentIndex(-1);
    mComboAddress->setEditText(QString());
    connect(mComboAddress, &QComboBox::editTextChanged, this, [this] { pp_emailAddressChanged(); });
    connect(mComboAddress, &QComboBox::activated, this, [this] { pp_emailAddressChanged(); });
    connect(mBtnSend, &QPushButton::clicked, this, [this] { pp_send(); });
    connect(mBtnCancel, &QPushButton::clicked, this, [this] { pp_dismiss(); });

    // Asked for ahead, on a worker, so that pp_sendEnded need not look for the file; an empty path
    // plays nothing.
    runOnWorker(
        this,
        [] {
            return ZNTApplicationLib::ZNTBundledApp::shared()
                .resource(QStringLiteral("sendbymailSent"), QStringLiteral("wav"), QString())
                .path();
        },
        [this](const QString& file) { mSoundFile = file; });
}

SendMailView::SendMailView(const AppBookRef& book, const MailServices& services, QWidget* parent)
    : SendMailView(services, parent)
{
    // Without a book no look-up starts and targetChecked is not emitted.
    if (!book)
        return;
    mBooks = {book};
    // The book is a target once a file of it is found on disk, which is
    // not asked on the interface thread.
    runOnWorker(
        this, [book] { return !book->firstAvailableFile().isNull(); },
        [this](bool found) {
            // The address may have been typed before this answer came, so Send is judged again,
            // and before the signal, whose receivers then see the button's final state.
            mHasTarget = found;
            pp_emailAddressChanged();
            Q_EMIT targetChecked(found);
        });
}

SendMailView::SendMailView(const QList<AppBookRef>& books, const MailServices& services, QWidget* parent)
    : SendMailView(services, parent)
{
    mListMode = true;
    mBooks = books;
    // Unlike for a single book, the disk is not asked: a list with at least one book counts as a
    // target at once.
    mHasTarget = !books.isEmpty();
    mCheckMetadata->hide();
}

SendMailView::~SendMailView()
{
    // Needed beside hideEvent: when the QWidget destructor hides the view, this class's override
    // is no longer reached.
    if (mSending)
        mSending->stop();
}

void SendMailView::hideEvent(QHideEvent* event)
{
    if (mSending) {
        mSending->stop();
        // Reset before pp_setSending, whose check of the Send button would otherwise still see a
        // sending and leave it disabled.
        mSending.reset();
        pp_setSending(false);
    }
    QWidget::hideEvent(event);
}

void SendMailView::pp_emailAddressChanged()
{
    mBtnSend->setEnabled(!mSending && ZNTCoreLib::zntMailAddressCheck(mComboAddress->currentText()) && mHasTarget);
}

void SendMailView::pp_setSending(bool sending)
{
    for (QWidget* control : {static_cast<QWidget*>(mComboAddress), static_cast<QWidget*>(mTextBody),
                             static_cast<QWidget*>(mCheckMetadata)})
        control->setEnabled(!sending);
    mWheel->setVisible(sending);
    pp_emailAddressChanged();
}

void SendMailView::pp_send()
{
    // Repeats the conditions of the Send button, so a call that does not come from an enabled
    // button starts nothing.
    if (mSending || !mHasTarget || !ZNTCoreLib::zntMailAddressCheck(mComboAddress->currentText()))
        return;
    AppBookServices::MailRequest request;
    request.books = mBooks;
    request.metadataOfBooks = mListMode;
    request.address = mComboAddress->currentText();
    request.message = mTextBody->toPlainText();
    // A list asks for metadata through metadataOfBooks instead, so the hidden check box has no say
    // there.
    request.withMetadata = !mListMode && mCheckMetadata->isChecked();
    mSending = mServices.books.sendOnWorker(request, mServices.addresses, this,
                                            [this](bool sent) { pp_sendEnded(sent); });
    pp_setSending(true);
}

void SendMailView::pp_sendEnded(bool sent)
{
    // A report that comes after hideEvent or pp_dismiss has dropped the handle is ignored: no
    // signal, no sound, no second closing.
    if (!mSending)
        return;
    mSending.reset();
    pp_setSending(false);
    Q_EMIT sendEnded(sent);
    if (!sent)
        return;                                      // the services said why; the texts stay
    playSentSound(mSoundFile);
    pp_dismiss();
}

void SendMailView::pp_dismiss()
{
    if (mSending) {
        mSending->stop();
        // Dropped before closing, so the hideEvent that closing brings finds nothing left to stop.
        mSending.reset();
    }
    // A view that closeSheetOf does not close as part of a sheet closes itself.
    if (!PanelUtilsSheetWind::closeSheetOf(this))
        close();
}

QWidget* SendMailSheets::newSendMailView(const AppBookRef& book)
{
    // Made without a parent, so the caller has to embed or delete it; mServices is called anew for
    // the view.
    return new SendMailView(book, mServices());
}

QWidget* SendMailSheets::newSendMailView(const QList<AppBookRef>& books)
{
    // No view is made for an empty list, so callers must expect null.
    if (books.isEmpty())
        return nullptr;
    return new SendMailView(books, mServices());
}
