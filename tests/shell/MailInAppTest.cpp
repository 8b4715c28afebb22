// Sending by mail as the running application has it: the shell installs
// the mail sheets, and the library window's commands open them.
#include "shell/AppShellTestSupport.h"

#include "ui/shared/MailSheets.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "ui/web/SendMailView.h"

#include <QPushButton>

// Triggers the mail command from the shared menu bar with the library window active, waits until a
// sheet holding a SendMailView shows, checks that view, then cancels it.
TEST_F(RunningAppFixture, TheLibraryWindowsMailCommandOpensTheMailSheet)
{
    // The cast gives null both when no sheets are installed and when they are of another type.
    ASSERT_NE(dynamic_cast<SendMailSheets*>(MailSheets::instance()), nullptr);
    LibraryViewerWind* window = libraryWindows().value(0);
    ASSERT_TRUE(window);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const MenuItemRef item = MainMenuBar::shared().find(QStringLiteral("SharingSendMailBook"));
    ASSERT_TRUE(item);
    ASSERT_EQ(item->tag.toString(), QStringLiteral("send_mail"));
    item->action()->trigger();

    // Becomes null if the sheet is deleted, so the last wait can test it without a dangling
    // pointer.
    QPointer<PanelUtilsSheetWind> sheet;
    ASSERT_TRUE(spinUntil([&] {
        // findChildren also returns hidden panels, hence the visibility test.
        for (PanelUtilsSheetWind* shown : window->findChildren<PanelUtilsSheetWind*>())
            if (shown->isVisible() && shown->findChild<SendMailView*>())
                sheet = shown;
        return !sheet.isNull();
    }));
    auto* view = sheet->findChild<SendMailView*>();
    EXPECT_EQ(view->size(), QSize(SendMailView::kWidth, SendMailView::kHeight));
    EXPECT_FALSE(view->hasTarget()) << "an empty library has no active book";
    saveScreenshot(sheet.data(), QStringLiteral("send_mail_sheet_in_app"));
    QTest::mouseClick(view->BtnCancel(), Qt::LeftButton);
    // Either deleting or hiding the sheet counts as closed.
    EXPECT_TRUE(spinUntil([&] { return !sheet || !sheet->isVisible(); }));
}
