#pragma once
// The dialog service over QMessageBox, QFileDialog and QColorDialog: what the program
// installs. A request with a window is window-modal within it (the window
// parents the dialog); without one it is application-modal (it may come
// while no window is open). Event-loop thread only, like every dialog.

#include "core/gui/DialogService.h"

class QFileDialog;
class QMessageBox;

class MessageBoxDialogService final : public DialogService {
public:
    void showAlert(const Alert& alert) override;
    bool confirm(const Alert& alert) override;
    Answer ask(const Alert& alert) override;
    QStringList chooseFiles(const FileRequest& request) override;
    std::optional<QColor> chooseColor(const ColorRequest& request) override;

    // The boxes the calls run, filled but not shown; the caller owns them.
    static QMessageBox* alertBox(const Alert& alert);
    // A file dialog starts in the folder the last one answered in this run
    // (the chosen folder, or the chosen files' folder) while it exists, else
    // in Documents (the home folder when there is none): never in the
    // folder the program was started from.
    static QFileDialog* fileDialog(const FileRequest& request);
    static QString startFolder();
};
