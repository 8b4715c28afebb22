#pragma once
// DialogService: the one way the program asks a person something in a modal
// dialog. The program installs the one over message boxes and file dialogs
// (ui/controls/MessageBoxDialogService.h); tests answer with a stand-in of
// their own, so that nothing waits for a person. Event-loop thread only: a
// worker never opens a dialog (the error-report presenter queues its reports
// to the loop).
//
// Requests are plain values holding texts that are already localised: the
// callers (ZNTBundledApp's dialogs) look them up, the service only shows.
// A request with a window is shown modally within that window; without one,
// modally for the whole application. Every call returns once the person has
// answered; a cancelled dialog is an ordinary answer (false, no files).

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class DialogService {
public:
    enum class AlertIcon { Stop, Caution, Note };
    struct Alert {
        AlertIcon icon = AlertIcon::Stop;
        QString message;                         // the main text; may be empty
        QString explanation;                     // the smaller text under it; may be empty
        QString actionCaption;                   // empty: the platform's default caption
        bool withCancel = false;                 // a cancel button besides the action button
        QString cancelCaption;                   // empty: the platform's default caption
        QString alternateCaption;                // ask() only: a third button when not empty
        QString otherCaption;                    // ask() only: a fourth button, beside the third
        QPointer<QObject> window;                // a QWidget to be modal within; none: the application
        QString details;                         // shown on request (technical: a status code); may be empty
    };
    enum class Answer { Action, Cancel, Alternate, Other };
    enum class FileDialogKind { Save, ChooseFiles, ChooseFolder };
    struct FileRequest {
        FileDialogKind kind = FileDialogKind::ChooseFiles;
        QString prompt;                          // empty: none shown
        QString actionCaption;                   // empty: the platform's default caption
        QString suggestedName;                   // Save only: shown unchanged
        QString filter;                          // ChooseFiles only: the caller's filter, unchanged
        bool multiple = false;                   // ChooseFiles only
        QString directory;                       // the folder it opens in; empty: the platform's choice
        QPointer<QObject> window;
    };
    struct ColorRequest {
        QString prompt;                          // empty: none shown
        QColor initial;                          // the colour the chooser opens with
        QPointer<QObject> window;
    };

    virtual ~DialogService() = default;
    // Shows alert modally; returns when the person has dismissed it.
    virtual void showAlert(const Alert& alert) = 0;
    // Shows alert with its cancel button; true when the action button was
    // pressed. The default answers false: a service without buttons cancels.
    virtual bool confirm(const Alert& alert);
    // Shows alert with its cancel button and, when alternateCaption is not
    // empty, a third button (and a fourth when otherCaption is not empty);
    // answers the button pressed. The default asks confirm(): Action or Cancel.
    virtual Answer ask(const Alert& alert);
    // The chosen files (or folder), in the dialog's order; empty when the
    // person cancelled. The default cancels.
    virtual QStringList chooseFiles(const FileRequest& request);
    // The colour chosen; none when the person cancelled. The default cancels.
    virtual std::optional<QColor> chooseColor(const ColorRequest& request);

    // The service the application's dialogs use; none before the shell
    // installs one (the dialogs then answer as cancelled). install() returns
    // the one it replaces.
    static std::shared_ptr<DialogService> installed();
    static std::shared_ptr<DialogService> install(std::shared_ptr<DialogService> service);
};
