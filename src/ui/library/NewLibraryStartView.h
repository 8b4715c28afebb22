#pragma once
// NewLibraryStartView: the placard a library window lays over its books view
// while the library holds no books. It greets the person with the
// application's icon and name and shows, each under a picture, the three
// ways of filling a library (drag, the Import items, the Search Disks For
// items). It has no commands and calls nothing of the window: the window
// creates, embeds and closes it.
//
// Designed at 718 x 440, white, following its parent's size. On every
// resize the icon and the action group are centred across the width
// (left = W / 2 - width / 2, truncated toward zero; no minimum, so a narrow
// placard puts the group's left below 0). Until its width first changes the
// controls stand where they were designed.
// Event-loop thread only.

#include "platform/gui/ZNTContainerControl.h"

class QLabel;

class NewLibraryStartView : public ZNTContainerControl {
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{718, 440};

    explicit NewLibraryStartView(QWidget* parent = nullptr);

    void p_handleResizing();

    QLabel* AppIcon() const { return mAppIcon; }
    QLabel* LabelWelcome() const { return mLabelWelcome; }
    QLabel* LabelWelcomeExp() const { return mLabelWelcomeExp; }
    QWidget* PLacardActions() const { return mActions; }
    QLabel* DragIcon() const { return mDragIcon; }
    QLabel* ImportIcon() const { return mImportIcon; }
    QLabel* SearchIcon() const { return mSearchIcon; }
    QLabel* LabelActionDrag() const { return mLabelActionDrag; }
    QLabel* LabelActionImport() const { return mLabelActionImport; }
    QLabel* LabelActionSearch() const { return mLabelActionSearch; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int mLaidOutWidth = kDesignSize.width();
    QLabel* mAppIcon = nullptr;
    QLabel* mLabelWelcome = nullptr;
    QLabel* mLabelWelcomeExp = nullptr;
    QWidget* mActions = nullptr;
    QLabel* mDragIcon = nullptr;
    QLabel* mImportIcon = nullptr;
    QLabel* mLabelActionDrag = nullptr;
    QLabel* mLabelActionImport = nullptr;
    QLabel* mSearchIcon = nullptr;
    QLabel* mLabelActionSearch = nullptr;
};
