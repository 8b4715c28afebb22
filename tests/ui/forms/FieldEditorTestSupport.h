#pragma once
// What the tests of the popover field editors share: the application as the
// windows see it (the quiet shell: a real notification centre whose first
// listener records every post; here with the shipped lists), clicks on the
// frame's buttons, and a host window with a real system popover to show an
// editor in.

#include "support/ScreenshotSupport.h"
#include "support/QuietShell.h"
#include "support/TestSupport.h"

#include "base/AppLists.h"
#include "core/gui/OptionKey.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/forms/PopoverFieldEditor.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// The quiet shell with the shipped lists (the identifier kinds).
class EditorShell final : public QuietShell {
public:
    const AppLists* lists() const override { return &shippedLists; }
    AppLists shippedLists;
};

// The object that posted post.
inline QObject* senderOf(const QuietShell::Post& post)
{
    return post.sender.value<QObject*>();
}

// A click in the middle of a frame button, as the person makes it.
inline void clickButton(SegmentedControl* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(button->width() / 2, button->height() / 2));
}

class FieldEditorFixture : public ::testing::Test {
protected:
    void SetUp() override { ZNTPlatform::testOnlySetOptionKeyDown(false); }
    void TearDown() override
    {
        ZNTPlatform::testOnlySetOptionKeyDown(std::nullopt);
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The names posted so far.
    QStringList postedNames() const
    {
        QStringList names;
        for (const QuietShell::Post& post : shell.posts)
            names.append(post.name);
        return names;
    }
    EditorShell shell;
};

// A window with an anchor button and the system popover that a form owns,
// set up as a form's pp_showPopver sets it up for an editor.
class PopoverHostWindow {
public:
    PopoverHostWindow()
    {
        window.resize(900, 620);
        anchor = new QPushButton(QStringLiteral("Anchor"), &window);
        anchor->setGeometry(300, 20, 120, 24);
        window.show();
        popover.setAnimates(false);
    }
    // Shows editor in the popover below the anchor, as a form does.
    void show(PopoverFieldEditor* editor)
    {
        editor->setNsPopoverRef(QPointer<QObject>(&popover));
        const QSize size = editor->size();
        editor->setParent(&window);
        editor->hide();
        editor->setGeometry(QRect(QPoint(-size.width(), -size.height()), size));
        ZNTCocoaGUICoreLib::ZNTNSViewController controller;
        controller.setView(ZNTCocoaGUICoreLib::ZNTNSView::of(editor));
        popover.setContentViewController(controller);
        popover.setContentSize(ZNTMacOSCoreLib::OSSize(size));
        popover.show(anchor, ZNTCocoaCoreLib::NSRectEdge::maxY);
    }
    QWidget window;
    QPushButton* anchor = nullptr;
    ZNTMacWindows::ZNTNSPopover popover;
};
