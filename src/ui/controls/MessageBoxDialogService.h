#pragma once
// The dialog service over QMessageBox: what the program installs. Each alert
// is an application-modal message box (no parent window: it may come while
// no window is open). Event-loop thread only, like every dialog.

#include "core/gui/DialogService.h"

class QMessageBox;

class MessageBoxDialogService final : public DialogService {
public:
    void showAlert(const Alert& alert) override;

    // The box showAlert() runs, filled but not shown; the caller owns it.
    static QMessageBox* alertBox(const Alert& alert);
};
