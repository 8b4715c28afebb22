// The cover well's context menu: what it offers in each state, what each
// item does, Browse with a file that is no picture, and ExportCover.
#include "ui/controls/BookCoverWell.h"

#include "core/Pair.h"
#include "core/gui/DialogService.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Both sides are small and one colour fills them, so reading a single pixel is enough to tell
// which picture the well holds.
QImage picture(const QColor& colour)
{
    QImage made(20, 10, QImage::Format_ARGB32);
    made.fill(colour);
    return made;
}

// The captions of the menu, separators as "-", the submenu as "Export>[...]".
QStringList captions(QMenu* menu)
{
    QStringList out;
    // A submenu's action goes through this function again, so its items are listed inside the
    // brackets with the same rules as the outer menu.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            out << QStringLiteral("-");
        else if (action->menu())
            out << action->text() + QStringLiteral(">[") + captions(action->menu()).join(QLatin1Char(',')) + u']';
        else
            out << action->text();
    }
    return out;
}

// Looks at the menu's own actions and not inside submenus. The result is null when no action
// carries the tag, so callers assert on it before they use it.
QAction* actionTagged(QMenu* menu, const QString& tag)
{
    for (QAction* action : menu->actions()) {
        if (action->data().toString() == tag)
            return action;
    }
    return nullptr;
}

// Answers the open-file dialog with one file.
class ChooseOne : public DialogService {
public:
    explicit ChooseOne(QString file) : mFile(std::move(file)) {}
    void showAlert(const Alert&) override {}
    // The request is ignored: the same file comes back whatever kind of file was asked for, so the
    // well itself has to deal with one that holds no picture.
    QStringList chooseFiles(const FileRequest&) override { return {mFile}; }

private:
    QString mFile;
};

} // namespace

TEST(BookCoverWell, MenuOffersWhatTheWellsStateAllows)
{
    struct Row {
        const char* why;
        bool readOnly;
        bool hasPicture;
        bool clipboardPicture;
        QStringList expected;
    };
    const QString exportMenu = QStringLiteral("Export>[PNG,JPEG,TIFF,BMP]");
    // Both read-only rows put a picture on the clipboard, so Paste is missing there because of
    // readOnly and not for want of something to paste. A separator stands before Browse even when
    // no item comes above it.
    const Row rows[] = {
        {"writable with a picture", false, true, true,
         {"Cut", "Copy", "Paste", "Delete", "-", "Browse\u2026", "-", exportMenu}},
        {"writable with a picture, nothing to paste", false, true, false,
         {"Cut", "Copy", "Delete", "-", "Browse\u2026", "-", exportMenu}},
        {"writable and empty, nothing to paste", false, false, false, {"-", "Browse\u2026"}},
        {"writable and empty", false, false, true, {"Paste", "-", "Browse\u2026"}},
        {"read-only with a picture", true, true, true, {"Copy", "-", exportMenu}},
        {"read-only and empty", true, false, true, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The clipboard is shared by the whole process. Each row sets or clears it, because a
        // picture left by an earlier row would bring Paste into a row that expects none.
        if (r.clipboardPicture)
            QApplication::clipboard()->setImage(picture(Qt::blue));
        else
            QApplication::clipboard()->clear();
        BookCoverWell well;
        well.resize(128, 128);
        if (r.hasPicture)
            well.setImage(picture(Qt::red));
        well.readOnly = r.readOnly;
        QMenu menu;
        // The return value tells whether there is anything to show: it is false just for the row
        // whose list is empty, the read-only empty well.
        EXPECT_EQ(well.constructContextualMenu(&menu), !r.expected.isEmpty());
        EXPECT_EQ(captions(&menu), r.expected);
    }
}

TEST(BookCoverWell, DeleteEmptiesTheWellAndExportRaisesTheTypeOfTheItem)
{
    BookCoverWell well;
    well.setImage(picture(Qt::red));
    QList<bool> changes;                             // true: a picture, false: none
    // Set after the first setImage, so the red picture put in above is not counted among the
    // changes.
    well.pictureChangedHandler = [&](const QImage& now) { changes.append(!now.isNull()); };
    QStringList exported;
    well.exportCoverHandler = [&](BookCoverWell& from, const QString& format) {
        EXPECT_EQ(&from, &well);
        exported << format;
    };

    QMenu menu;
    well.constructContextualMenu(&menu);
    // The export submenu is found by its place as the last action. An item added behind it would
    // make this null, and the assertion stops the test before the loop.
    QMenu* exportMenu = menu.actions().last()->menu();
    ASSERT_NE(exportMenu, nullptr);
    // The items are handed to the well directly, without opening the menu. The handler appends in
    // the order of the items, so the list below also fixes that order.
    for (QAction* item : exportMenu->actions())
        EXPECT_TRUE(well.contextualMenuAction(item));
    EXPECT_EQ(exported, (QStringList{"public.png", "public.jpeg", "public.tiff", "com.microsoft.bmp"}));

    // The item is found by its tag and its caption is checked apart from that: the tag is "clear"
    // while the person reads "Delete".
    QAction* remove = actionTagged(&menu, QStringLiteral("clear"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("Delete"));
    EXPECT_TRUE(well.contextualMenuAction(remove));
    EXPECT_TRUE(well.image().isNull());
    // One entry in all: the four exports before it announced no change of picture, and Delete
    // announced exactly one.
    EXPECT_EQ(changes, QList<bool>{false}) << "PictureChanged with none";
}

TEST(BookCoverWell, BrowseTakesAPictureAndKeepsTheWellForAFileThatIsNone)
{
    QTemporaryDir folder;
    const QString good = QDir(folder.path()).filePath(QStringLiteral("cover.png"));
    picture(Qt::green).save(good);
    // The name ends in .png but the content is plain text, so the suffix alone would let it
    // through and the refusal has to come from reading the file.
    const QString bad = writeFile(QDir(folder.path()).filePath(QStringLiteral("notes.png")), "not a picture");

    BookCoverWell well;
    well.setImage(picture(Qt::red));
    QMenu menu;
    well.constructContextualMenu(&menu);
    QAction* browse = actionTagged(&menu, QStringLiteral("browse"));
    ASSERT_NE(browse, nullptr);

    // install hands back the service that was in place. It is kept so that the last line can
    // restore it for the tests that follow.
    auto previous = DialogService::install(std::make_shared<ChooseOne>(bad));
    well.contextualMenuAction(browse);
    EXPECT_EQ(well.image().pixelColor(0, 0), QColor(Qt::red)) << "the picture stays";

    // The result is dropped here because it is the first ChooseOne; keeping it in previous would
    // lose the service to be restored.
    DialogService::install(std::make_shared<ChooseOne>(good));
    well.contextualMenuAction(browse);
    EXPECT_EQ(well.image().pixelColor(0, 0), QColor(Qt::green));
    DialogService::install(previous);
}
