#pragma once
// DialogService: the one way the program asks a person something in a modal
// dialog. The program installs the message-box one (ui/controls/
// MessageBoxDialogService.h); tests answer with a stand-in of their own, so
// that nothing waits for a person. Event-loop thread only: a worker never
// opens a dialog (the error-report presenter queues its reports to the loop).

#include <QString>

class DialogService {
public:
    enum class AlertIcon { Stop, Caution, Note };
    struct Alert {
        AlertIcon icon = AlertIcon::Stop;
        QString message;                         // the main text; may be empty
        QString explanation;                     // the smaller text under it; may be empty
    };

    virtual ~DialogService() = default;
    // Shows alert modally; returns when the person has dismissed it.
    virtual void showAlert(const Alert& alert) = 0;
};
