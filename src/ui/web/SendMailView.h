#pragma once
// SendMailView: the sheet in which the person sends one book, or the
// metadata of several books, by mail: the recipient's address, an optional
// message and, for one book, whether its metadata goes along. It composes
// nothing itself: AppBookServices writes the mail and hands it to the
// system's transport, on a worker.
//
// 443 x 328. Controls (left, top, width x height, locks):
//   LabelAddress       20,  14, 403 x 17   left top right     "To" + ":", bold, small font
//   ComboAddress       20,  33, 403 x 26   left top right     editable; rows: the offered addresses
//   LabelAddress1      20,  69, 403 x 17   left top right     "Message (Optional)" + ":", bold, small
//   TextBody           20,  88, 403 x 168  all sides          plain text; Tab moves the focus
//   CheckSendMetaInfo  20, 264, 403 x 20   left right bottom  "Include Book Metadata" (never
//                                                             localised); unchecked; hidden for a list
//   ProgressWheel      20, 292,  24 x 24   left bottom        turns while a mail is sent
//   BtnCancel         243, 290,  88 x 28   right bottom       "Cancel"
//   BtnSend           335, 290,  88 x 28   right bottom       "Send"; disabled at start
// Focus order: ComboAddress, CheckSendMetaInfo, TextBody, BtnSend,
// BtnCancel. Neither button is a default button.
//
// Rules:
//  1. Send is enabled exactly when the address box holds one whole mail
//     address (zntMailAddressCheck: nothing around it), the sheet has a
//     target and no mail is being sent. A single book is a target once a
//     worker has found a file of it on disk; a list always is.
//  2. Send: the controls but Cancel are disabled and the wheel turns while
//     the services send on a worker; the sheet stays live. Sent: the sound
//     "sendbymailSent.wav" among the resources plays (a missing one only
//     silences) and the sheet closes. Not sent: the services have shown
//     why; the sheet stays open with the address and the message as they
//     were, and Send can be pressed again.
//  3. Cancel (or the view going or being hidden) stops a running send: the transport is
//     killed. Cancel closes the sheet that holds the view, else the view
//     alone (a view placed in another window leaves that window open).
//
// Event-loop thread only; nothing here waits on a file or the transport.

#include "model/book/AppBook.h"
#include "services/AppBookServices.h"
#include "ui/shared/MailSheets.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;
class ZNTProgressWheel;

// What the views send with: the book services, and the preferences whose
// recent addresses are offered and joined.
struct MailServices {
    AppBookServices books;
    std::shared_ptr<AppPreference> addresses;
};

class SendMailView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 443;
    static constexpr int kHeight = 328;

    // One book (none: no target).
    SendMailView(const AppBookRef& book, const MailServices& services, QWidget* parent = nullptr);
    // The metadata of books, in their order.
    SendMailView(const QList<AppBookRef>& books, const MailServices& services, QWidget* parent = nullptr);
    ~SendMailView() override;

    bool isListMode() const { return mListMode; }
    bool hasTarget() const { return mHasTarget; }
    bool isSending() const { return mSending != nullptr; }

    QLabel* LabelAddress() const { return mLabelAddress; }
    QComboBox* ComboAddress() const { return mComboAddress; }
    QLabel* LabelAddress1() const { return mLabelMessage; }
    QTextEdit* TextBody() const { return mTextBody; }
    QCheckBox* CheckSendMetaInfo() const { return mCheckMetadata; }
    ZNTProgressWheel* ProgressWheel() const { return mWheel; }
    QPushButton* BtnCancel() const { return mBtnCancel; }
    QPushButton* BtnSend() const { return mBtnSend; }

    void pp_send();
    void pp_dismiss();

    // Test seam: what plays the sound (the file's path; empty when the
    // resource is missing). None: the sound module again.
    static void testOnlySetSoundPlayer(std::function<void(const QString& file)> player);

Q_SIGNALS:
    // A send has ended (tests).
    void sendEnded(bool sent);
    // A single book's file was looked for (tests).
    void targetChecked(bool hasTarget);

protected:
    // The sheet closing by other means (Escape) stops a running send too.
    void hideEvent(QHideEvent* event) override;

private:
    SendMailView(const MailServices& services, QWidget* parent);
    void pp_emailAddressChanged();
    void pp_sendEnded(bool sent);
    void pp_setSending(bool sending);

    MailServices mServices;
    QList<AppBookRef> mBooks;
    bool mListMode = false;
    bool mHasTarget = false;
    std::shared_ptr<MailSending> mSending;
    QString mSoundFile;                              // found on a worker when the view is made

    QLabel* mLabelAddress = nullptr;
    QComboBox* mComboAddress = nullptr;
    QLabel* mLabelMessage = nullptr;
    QTextEdit* mTextBody = nullptr;
    QCheckBox* mCheckMetadata = nullptr;
    ZNTProgressWheel* mWheel = nullptr;
    QPushButton* mBtnCancel = nullptr;
    QPushButton* mBtnSend = nullptr;
};

// The application's MailSheets: makes the views with the services that
// services() gives at that moment. An empty list gives no view, so no
// sheet shows.
class SendMailSheets : public MailSheets {
public:
    explicit SendMailSheets(std::function<MailServices()> services) : mServices(std::move(services)) {}
    QWidget* newSendMailView(const AppBookRef& book) override;
    QWidget* newSendMailView(const QList<AppBookRef>& books) override;

private:
    std::function<MailServices()> mServices;
};
