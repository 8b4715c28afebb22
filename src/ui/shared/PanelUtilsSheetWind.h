#pragma once
// PanelUtilsSheetWind: a sheet that hosts one view over its parent window:
// window-modal, placed against the parent's top edge (just under its title
// area), centred across it. The caller embeds the view (embedView) and shows
// the sheet with ShowModalWithin; the view closes the sheet when it is done.
// No close, minimize or maximize button; resizable; 608 x 400 until a view
// gives it its size, never below 64 x 64. Titled "Untitled" until its view
// has a window title: then it shows the view's, and follows it. Quit (the
// "FileQuit" command or its shortcut) closes the sheet, then ends the
// application.
// Event-loop thread only. Qt owns the sheet through its parent.

#include "ui/shared/MenuCommands.h"

#include <QDialog>

class PanelUtilsSheetWind : public QDialog, public MenuWindow {
    Q_OBJECT
public:
    static constexpr qint64 kSheetFrame = 8;

    explicit PanelUtilsSheetWind(QWidget* parent = nullptr, qint64 frame = kSheetFrame);

    qint64 frame() const { return mFrame; }
    void embedView(QWidget* view);
    // What a view embedded in a sheet does when it is done: closes the sheet
    // that holds it; false (nothing closed) when no sheet holds it.
    static bool closeSheetOf(QWidget* view);
    // Modal over parent (none: over the sheet's own parent) until the sheet
    // closes; answers the dialog's result. The event loop keeps running.
    int ShowModalWithin(QWidget* parent = nullptr);

    const MenuHandlers& menuHandlers() const override { return mHandlers; }
    virtual bool _FileQuit_Action();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pp_placeUnderTitle();
    void pp_showTitleOf(QWidget* view);

    qint64 mFrame = kSheetFrame;
    MenuHandlers mHandlers;
};
