#pragma once
// PanelUtilsModalWindow: a dialog that hosts one view for the whole
// application (application-modal), 600 x 400 until a view gives it its
// size, with a maximize button but no close or minimize button.
//
// Rules:
//  1. backgroundImage, when set, is tiled over the whole window from its
//     top-left corner at its own size; without one the window paints
//     nothing of its own.
//  2. A resizable window that is maximized returns to its former size at
//     once (every time); one that is not resizable stays maximized.
//  3. Quit (the "FileQuit" command or its shortcut) closes the window, then
//     ends the application.
// Event-loop thread only. Qt owns the window through its parent, if any.

#include "ui/shared/MenuCommands.h"

#include <QDialog>
#include <QImage>

class PanelUtilsModalWindow : public QDialog, public MenuWindow {
    Q_OBJECT
public:
    explicit PanelUtilsModalWindow(QWidget* parent = nullptr);

    QImage backgroundImage() const { return mBackgroundImage; }
    void setBackgroundImage(const QImage& picture);
    bool isResizeable() const { return mResizeable; }
    void setResizeable(bool resizeable);

    void embedView(QWidget* view);
    // Modal for the whole application until the window closes; answers the
    // dialog's result. The event loop keeps running.
    int ShowModal();

    const MenuHandlers& menuHandlers() const override { return mHandlers; }
    virtual bool _FileQuit_Action();

protected:
    virtual void Event_Maximize();
    virtual void Event_Restore();
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QImage mBackgroundImage;
    bool mResizeable = true;
    bool mmToRestored = false;
    MenuHandlers mHandlers;
};
