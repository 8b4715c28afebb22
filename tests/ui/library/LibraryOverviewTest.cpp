// The library overview (its layout, the in-place edit, saving the icon,
// name and description, a failed write), the library editor and the start
// placard, on a real library folder.
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"

#include "core/TextUtilities.h"
#include "core/ToolRunner.h"
#include "core/ZNTDataReference.h"
#include "core/gui/PictureUtilities.h"
#include "database/records/DBLocation.h"
#include "database/records/DBResourceFormat.h"
#include "ebook/record/ZNTEBook.h"
#include "model/book/AppBook.h"
#include "database/records/AppDatabaseSettings.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTPopupView.h"
#include "ui/library/LibraryEditView.h"
#include "ui/library/LibraryReportView.h"
#include "ui/library/NewLibraryStartView.h"
#include "ui/shared/BookCoreHTMLViewer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextDocument>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Drives the library overview, the library editor and the start placard as real widgets, and
// compares their geometry, text, pixels and stored values with exact expectations. The
// LibraryPanes tests share a fixture that connects a database in a fresh temporary folder and
// stores a known name and description. A typical test hands a view the library, waits for the
// report, edits some fields, then checks both the widgets and the settings read back from disk.
// Reports and saves finish through the event loop, so a signal spy has to be in place before the
// report arrives, and a save has to be polled until its state clears.
QImage solid(int width, int height, const QColor& colour)
{
    // A QImage built from a size has uninitialised pixels, so the fill has to follow. An opaque
    // colour gives each pixel alpha 255, the value opaqueRows looks for.
    QImage made(width, height, QImage::Format_ARGB32);
    made.fill(colour);
    return made;
}

QImage storedIcon(const AppDatabaseRef& library)
{
    return LibraryEditView::libraryIcon(library);
}

// The rows of a picture whose middle column is opaque, as [first, last].
std::pair<int, int> opaqueRows(const QImage& picture)
{
    // A result of -1 for both means that no opaque row was found. Gaps between the first and last
    // row are not noticed.
    int first = -1;
    int last = -1;
    for (int y = 0; y < picture.height(); ++y) {
        // Only full opacity counts, so a row blended with the transparent margin by scaling is
        // left out.
        if (picture.pixelColor(picture.width() / 2, y).alpha() == 255) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return {first, last};
}

// The contrast (WCAG's ratio) of the line of report that holds text: its
// most common colour is the background, and the ratio is that of its pixel
// farthest from it. Returns the ratio and the background.
std::pair<double, QRgb> lineContrast(BookCoreHTMLViewer* report, const QString& text)
{
    const QTextCursor found = report->document()->find(text);
    // A real contrast ratio is at least 1, so 0 makes text that is absent fail the caller's
    // minimum instead of passing unnoticed.
    if (found.isNull())
        return {0.0, 0};
    // The rectangle is in viewport coordinates, which is why the viewport is grabbed and not the
    // whole widget. The cursor stands at the end of the match, so a match that wraps is measured
    // on its last line.
    const QRect caret = report->cursorRect(found);
    const QRect line(0, caret.top(), report->viewport()->width(), caret.height());
    const QImage picture = report->viewport()->grab(line).toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y)];
    // The starting value needs no special case: value() gives 0 for a colour that was not counted,
    // so the first colour met replaces it.
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    // Relative luminance runs from 0 for black to 1 for white. With the 0.05 added below, white on
    // black gives 1.05 / 0.05 = 21, the highest ratio possible.
    const auto luminance = [](QRgb rgb) {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
    };
    // 1 is the ratio of a colour to itself, so a strip of a single colour ends with 1.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double a = luminance(it.key()) + 0.05;
        const double b = luminance(background) + 0.05;
        // The lighter value is divided by the darker, so light text on a dark tile and the reverse
        // are measured alike. Taking the maximum picks the core of the glyphs over their smoothed
        // edges, which lie nearer the background.
        best = std::max(best, std::max(a, b) / std::min(a, b));
    }
    return {best, background};
}

class LibraryPanes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use mLibrary
        // without checking it.
        ASSERT_TRUE(mFolder.isValid());
        mLibrary = std::make_shared<AppDatabase>();
        ASSERT_TRUE(mLibrary->connect(AppDatabase::libraryConnector(FolderItem(mFolder.path()))));
        mLibrary->dbSettings()->setCustomName(QStringLiteral("Home"));
        mLibrary->dbSettings()->setDescription(QStringLiteral("Books at home"));
        // Puts the name and description on disk, where readBack and the byte comparison of the
        // editor test look for them.
        ASSERT_TRUE(mLibrary->dbSettings()->write());
    }
    QString settingsPath() const { return QDir(mFolder.path()).filePath(QStringLiteral("info.plist")); }
    // Shows view over the library, at its design size, once its report is in.
    bool shownWithItsReport(LibraryReportView& view) const
    {
        view.resize(510, 550);
        view.show();
        // The spy is attached before setSource so that the report's signal cannot be missed.
        // wait() looks for an emission that comes after it is called, so this relies on the report
        // arriving through the event loop and not inside setSource.
        QSignalSpy shown(view.DBReportViewer(), &BookCoreHTMLViewer::reportShown);
        view.setSource(mLibrary);
        return shown.wait(10000);
    }
    // Builds new settings from the file each time, so a test sees what was written and not what
    // mLibrary holds in memory.
    AppDatabaseSettings readBack() const { return AppDatabaseSettings(FolderItem(settingsPath())); }

    // Members are destroyed in reverse order, so the fixture lets go of the library before the
    // folder is deleted.
    QTemporaryDir mFolder;
    AppDatabaseRef mLibrary;
};

} // namespace

// One view goes through report, edit, cancel, save and icon removal. Each stage starts from what
// the one before left, so the order of the blocks matters.
TEST_F(LibraryPanes, OverviewLaysOutAndEditsInPlace)
{
    LibraryReportView view;
    view.resize(510, 550);
    view.show();
    view.setSource(mLibrary);
    EXPECT_EQ(view.BtnEdit()->geometry(), QRect(5, 521, 119, 20));
    EXPECT_FALSE(view.BtnClose()->isVisible());
    EXPECT_TRUE(view.LibraryIcon()->readOnly);
    EXPECT_TRUE(view.LibraryIcon()->image().isNull()) << "no icon: the well shows its backdrop";
    EXPECT_EQ(view.LibraryIcon()->noImageBackdrop().size(), QSize(128, 128));
    // Attaching the spy after setSource is early enough here because nothing in between runs the
    // event loop.
    QSignalSpy shown(view.DBReportViewer(), &BookCoreHTMLViewer::reportShown);
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_TRUE(view.DBReportViewer()->toPlainText().contains(QStringLiteral("Books at home")));
    saveScreenshot(&view, QStringLiteral("s1-overview"));

    // The same button opens the edit and, while editing, saves it; BtnClose is the one that
    // cancels.
    QTest::mouseClick(view.BtnEdit(), Qt::LeftButton);
    ASSERT_TRUE(view.isEditing());
    // The view loses 352 of its 550 pixels. Close lands as far from the bottom as the edit button
    // was, 521 - 352 = 169, and the edit button moves to 32 above it.
    EXPECT_EQ(view.height(), 198);
    EXPECT_EQ(view.LabelName()->geometry(), QRect(134, 2, 374, 20));
    EXPECT_EQ(view.TextDBName()->geometry(), QRect(134, 34, 374, 22));
    EXPECT_EQ(view.LabelDescription()->geometry().top(), 68);
    EXPECT_EQ(view.TextDBDescription()->geometry().top(), 100);
    EXPECT_EQ(view.TextDBDescription()->height(), 94);
    EXPECT_EQ(view.BtnEdit()->y(), 137);
    EXPECT_EQ(view.BtnClose()->y(), 169);
    EXPECT_EQ(view.TextDBName()->text(), QStringLiteral("Home"));
    EXPECT_FALSE(view.LibraryIcon()->readOnly);
    saveScreenshot(&view, QStringLiteral("s1-overview-editing"));

    view.pp_editBegin();                             // a second call changes nothing
    EXPECT_EQ(view.height(), 198);

    // Cancel stores nothing and gives the well back the stored icon.
    view.LibraryIcon()->setImage(solid(10, 10, Qt::red));
    view.TextDBName()->setText(QStringLiteral("Elsewhere"));
    QTest::mouseClick(view.BtnClose(), Qt::LeftButton);
    EXPECT_FALSE(view.isEditing());
    EXPECT_EQ(view.height(), 550);
    EXPECT_EQ(view.BtnEdit()->geometry(), QRect(5, 521, 119, 20));
    // The fixture stores no icon, so getting the stored one back means an empty image.
    EXPECT_TRUE(view.LibraryIcon()->image().isNull());
    EXPECT_EQ(mLibrary->dbSettings()->customName(), QStringLiteral("Home"));

    // Save: a 400 x 200 picture becomes a 128 x 128 icon, the picture 128 x 64 in its middle.
    view.pp_editBegin();
    view.LibraryIcon()->setImage(solid(400, 200, Qt::red));
    view.TextDBName()->setText(QString());
    // The angle brackets show that the report escapes the text: read as a tag, the word between
    // them would be gone from the plain text checked below.
    view.TextDBDescription()->setPlainText(QStringLiteral("Moved <house>"));
    // Forgets the first report, so that a non-empty spy further down means a report shown after
    // the save.
    shown.clear();
    QTest::mouseClick(view.BtnEdit(), Qt::LeftButton);
    // These two checks have to come before the polling below, which runs the event loop and lets
    // the save finish.
    EXPECT_TRUE(view.isSaving()) << "the file is written on a worker";
    EXPECT_FALSE(view.BtnEdit()->isEnabled()) << "no second save meanwhile";
    QTRY_VERIFY_WITH_TIMEOUT(!view.isEditing(), 10000);
    const QImage icon = storedIcon(mLibrary);
    ASSERT_EQ(icon.size(), QSize(128, 128));
    // The picture's 64 rows start at (128 - 64) / 2 = 32 and end at 32 + 64 - 1 = 95.
    EXPECT_EQ(opaqueRows(icon), std::make_pair(32, 95));
    EXPECT_EQ(icon.pixelColor(64, 64), QColor(Qt::red));
    const AppDatabaseSettings written = readBack();
    EXPECT_EQ(written.customName(), QString()) << "an empty name is stored empty";
    EXPECT_EQ(written.description(), QStringLiteral("Moved <house>"));
    // The new report may already have come while the save was polled, and wait() would not count
    // that one, so both cases are accepted.
    ASSERT_TRUE(!shown.isEmpty() || shown.wait(10000)) << "the report is shown again";
    EXPECT_TRUE(view.DBReportViewer()->toPlainText().contains(QStringLiteral("Moved <house>")));

    // An empty well removes the icon.
    view.pp_editBegin();
    view.LibraryIcon()->clear();
    // true saves, as the edit button does during an edit; false gives the edit up, as BtnClose
    // does.
    view.p_editStop(true);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isEditing(), 10000);
    EXPECT_TRUE(storedIcon(mLibrary).isNull());
    EXPECT_FALSE(readBack().icon().isValid());
}

// A library whose settings hold the database file's name (a new one's) is
// named by its folder in the overview's report and its edit field, as its
// window is titled; saved unchanged, the stored name stays as it was.
TEST_F(LibraryPanes, TheOverviewNamesTheLibraryAsItsWindowDoes)
{
    mLibrary->dbSettings()->setCustomName(QString(AppDatabase::kDatabaseFileName));
    ASSERT_TRUE(mLibrary->dbSettings()->write());
    const QString folderName = QFileInfo(mFolder.path()).fileName();
    ASSERT_EQ(mLibrary->libraryName(), folderName);
    LibraryReportView view;
    ASSERT_TRUE(shownWithItsReport(view));
    const QString report = view.DBReportViewer()->toPlainText();
    EXPECT_TRUE(report.startsWith(folderName + QStringLiteral(" ("))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("Folvane.fvl")));
    saveScreenshot(&view, QStringLiteral("overview-named-by-folder"));

    QTest::mouseClick(view.BtnEdit(), Qt::LeftButton);
    ASSERT_TRUE(view.isEditing());
    EXPECT_EQ(view.TextDBName()->text(), folderName);
    saveScreenshot(&view, QStringLiteral("overview-named-by-folder-editing"));
    // The field shows the folder's name while another value is stored. Writing the field back as
    // it stands would freeze the folder's present name into the settings.
    QTest::mouseClick(view.BtnEdit(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isEditing(), 10000);
    EXPECT_EQ(readBack().customName(), QString(AppDatabase::kDatabaseFileName)) << "the folder still names it";

    // The pane of its own says the same.
    LibraryEditView editor;
    editor.setSource(mLibrary);
    EXPECT_EQ(editor.TextDBName()->text(), folderName);
}

// "Inside Library Folder" is the folder's own bytes, as `du -sb` counts them,
// counted on the report's worker: a book whose stored format names a file of
// 2.5 Gb that is not there counts nothing, the files that are there count.
TEST_F(LibraryPanes, OverviewCountsTheBytesTheLibraryFolderHolds)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(QStringLiteral("Gone"));
    auto book = std::make_shared<AppBook>(record);
    auto format = std::make_shared<DBResourceFormat>();
    format->setFormat(QStringLiteral("epub"));
    // 2.5 * 1024 * 1024 in units of Kb is 2.5 Gb. The length is only claimed by the record: the
    // test writes no file at the format's location.
    format->setLength(2.5 * 1024 * 1024);
    format->setLengthUnit(QStringLiteral("Kb"));
    format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(QByteArray("Books/Gone/Gone.epub"),
                                                                       DBLocation::libraryRelativeKind()));
    book->addFormat(format);
    QList<AppBookRef> books{book};
    ASSERT_EQ(mLibrary->updateBooks(books).size(), 1);
    writeFile(mFolder.filePath(QStringLiteral("Covers/c1.jpg")), QByteArray(70000, 'c'));
    writeFile(mFolder.filePath(QStringLiteral("Books/Kept/Kept.pdf")), QByteArray(1300000, 'p'));

    LibraryReportView view;
    ASSERT_TRUE(shownWithItsReport(view));
    saveScreenshot(&view, QStringLiteral("overview_inside_size"));

    // du measures after the report was made, so the two agree only as long as nothing changes the
    // folder in between.
    ToolRequest request;
    request.tool = QStringLiteral("du");
    request.arguments = {QStringLiteral("-sb"), mFolder.path()};
    const ToolResult du = ToolRunner().run(request);
    ASSERT_TRUE(du.succeeded()) << du.errorText.toStdString();
    // du prints the count, a tab and the path. Text that is no number would become 0, which the
    // lower bound below catches.
    const quint64 bytes = QString::fromUtf8(du.standardOutput).section(QLatin1Char('\t'), 0, 0).toULongLong();
    const QString text = view.DBReportViewer()->toPlainText();
    // The count goes through the formatter first, so the comparison is between formatted texts and
    // not between exact byte counts.
    const QString expected = QStringLiteral("Inside Library Folder: ") + ZNTCoreLib::zntBytesLengthToString(double(bytes));
    EXPECT_TRUE(text.contains(expected)) << "du -sb: " << bytes << "\n" << text.toStdString();
    // The two files written above hold 70000 + 1300000 = 1370000 bytes. The database, the settings
    // and the folders themselves come on top, so the total has to be greater.
    EXPECT_GT(bytes, 1370000u);
    EXPECT_LT(bytes, 3u * 1024 * 1024) << "no 2.5 Gb of a file that is not there";
}

TEST_F(LibraryPanes, OverviewKeepsTheEditWhenTheSettingsCannotBeWritten)
{
    LibraryReportView view;
    // The report's reader opens a connection of its own, which writes a
    // missing settings file: it has to be done before the file goes.
    ASSERT_TRUE(shownWithItsReport(view));
    view.pp_editBegin();
    view.TextDBName()->setText(QStringLiteral("Unsaved"));
    // A folder where the settings file was: no one can write it, not even root.
    ASSERT_TRUE(QFile::remove(settingsPath()));
    // mkdir fails on a name that is taken, so the file has to be removed first.
    ASSERT_TRUE(QDir().mkdir(settingsPath()));
    ScopedErrorRecorder recorder;
    view.p_editStop(true);
    // Polls isSaving and not isEditing as the other tests do: after a failed write the edit stays
    // open, so waiting for its end would time out.
    QTRY_VERIFY_WITH_TIMEOUT(!view.isSaving(), 10000);
    ASSERT_EQ(recorder.reports().size(), 1);
    EXPECT_EQ(recorder.reports().first().message, QStringLiteral("Could not save “%1”.").arg(settingsPath()));
    EXPECT_EQ(recorder.reports().first().explanation,
              QStringLiteral("A folder is in its place (Is a directory). No file was made."));
    EXPECT_TRUE(view.isEditing()) << "the pane stays with the edits";
    EXPECT_TRUE(view.BtnEdit()->isEnabled()) << "ready for another try";
    EXPECT_EQ(view.TextDBName()->text(), QStringLiteral("Unsaved"));
}

// In the library window's dark popover the library's folder link and the
// text around it read on the dark tile: a pixel check on a grab.
TEST_F(LibraryPanes, OverviewsTextAndLinkAreReadableInTheDarkPopover)
{
    QWidget window;
    window.resize(900, 700);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(380, 10, 36, 22);
    window.show();
    // The popover is placed against the anchor, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* view = new LibraryReportView(&window);
    view->resize(510, 550);
    view->hide();
    // Declared after window, so the popover is destroyed before the window and its children.
    ZNTMacWindows::ZNTNSPopover popover;
    view->setNsPopoverRef(&popover);
    ZNTCocoaGUICoreLib::ZNTNSViewController controller;
    controller.setView(ZNTCocoaGUICoreLib::ZNTNSView::of(view));
    popover.setContentViewController(controller);
    popover.setContentSize(ZNTMacOSCoreLib::OSSize(view->size()));
    popover.setAppearance(ZNTMacWindows::ZNTNSPopover::NSPopoverAppearanceHUD);
    QSignalSpy shown(view->DBReportViewer(), &BookCoreHTMLViewer::reportShown);
    view->setSource(mLibrary);
    popover.show(anchor, ZNTCocoaCoreLib::NSRectEdge::maxY);
    ASSERT_TRUE(shown.wait(10000));
    // Handles pending layout and paint events before any pixels are grabbed.
    QApplication::processEvents();

    // The link is the block that holds the folder's path.
    BookCoreHTMLViewer* report = view->DBReportViewer();
    const QTextCursor found = report->document()->find(mFolder.path());
    ASSERT_FALSE(found.isNull());
    // For a selection, charFormat describes the character before the cursor's position, here the
    // last one of the path.
    ASSERT_TRUE(found.charFormat().isAnchor());
    saveScreenshot(popover.testOnlyHost(), QStringLiteral("m2-overview-in-popover"));
    const auto [contrast, background] = lineContrast(report, mFolder.path());
    // 4.5 is the WCAG AA minimum for text of normal size.
    EXPECT_GE(contrast, 4.5) << "the link's contrast with its background, background "
                             << QColor(background).name().toStdString();
    // The text around it: the description and the dates.
    for (const QString& text : {QStringLiteral("Books at home"), QStringLiteral("Last Backup")}) {
        const auto [bodyContrast, bodyBackground] = lineContrast(report, text);
        EXPECT_GE(bodyContrast, 4.5) << text.toStdString() << ": background "
                                     << QColor(bodyBackground).name().toStdString();
    }
    popover.Close();
}

TEST_F(LibraryPanes, OverviewInADrawnPopoverSetsItsHeight)
{
    QWidget window;
    window.resize(900, 800);
    auto* popup = new ZNTPopupView(QSize(520, 574), &window);
    auto* view = new LibraryReportView();
    view->resize(510, 550);
    popup->setAttachedView(view);
    // The view was made without a parent. Attaching it makes it the popup's child, and the popup
    // in turn belongs to the window, so neither needs a delete.
    ASSERT_EQ(view->parentWidget(), popup);
    view->setSource(mLibrary);
    view->p_editBegin();
    // The popup keeps 24 pixels more than its view: 198 + 24 = 222 while editing and 550 + 24 =
    // 574 otherwise. Both heights are read without waiting, so the change has to happen inside the
    // calls.
    EXPECT_EQ(popup->height(), 222);
    view->p_editStop(false);
    EXPECT_EQ(popup->height(), 574);
}

TEST_F(LibraryPanes, OverviewHandsASystemPopoverToTheEditor)
{
    // Declared before the view, so it outlives the view that refers to it.
    ZNTMacWindows::ZNTNSPopover popover;
    LibraryReportView view;
    view.resize(510, 550);
    view.setNsPopoverRef(&popover);
    view.setSource(mLibrary);
    // With a system popover set, the view does not turn its own fields editable but makes an
    // editor as its child and passes on the library and the popover.
    view.pp_editBegin();
    ASSERT_NE(view.editor(), nullptr);
    EXPECT_EQ(view.editor()->source(), mLibrary);
    EXPECT_EQ(view.editor()->nsPopoverRef().data(), &popover);
    EXPECT_EQ(popover.contentSize().width(), 524);
    EXPECT_EQ(popover.contentSize().height(), 330);
    EXPECT_FALSE(view.BtnClose()->isVisible());
    view.pp_editBegin();
    EXPECT_EQ(view.findChildren<LibraryEditView*>().size(), 1) << "one hand-over";

    // The bounds are inclusive on both sides: in a view of 510 x 550, x = 510 and y = 550 are
    // still taken, one past the last pixel, while -1 and 551 are not.
    struct Press { int x; int y; bool taken; };
    for (const Press p : {Press{510, 10, true}, Press{-1, 10, false}, Press{10, 551, false}, Press{0, 550, true}})
        EXPECT_EQ(view.onMouseDown(p.x, p.y), p.taken) << p.x << "," << p.y;
}

TEST_F(LibraryPanes, EditorStoresTheIconFittedAndCloseWritesNothing)
{
    const QByteArray before = readFile(settingsPath());
    {
        // The inner scope destroys this editor before the file is compared, so a write made on
        // destruction would be caught as well.
        LibraryEditView editor;
        editor.setSource(mLibrary);
        EXPECT_EQ(editor.TextDBName()->text(), QStringLiteral("Home"));
        editor.TextDBName()->setText(QStringLiteral("Changed"));
        editor.LibraryIcon()->setImage(solid(256, 128, Qt::blue));
        saveScreenshot(&editor, QStringLiteral("s1-editor"));
        QTest::mouseClick(editor.BtnClose(), Qt::LeftButton);
    }
    EXPECT_EQ(readFile(settingsPath()), before) << "Close writes nothing";

    LibraryEditView editor;
    editor.setSource(mLibrary);
    editor.LibraryIcon()->setImage(solid(256, 128, Qt::blue));
    editor.TextDBDescription()->setPlainText(QStringLiteral("New words"));
    // Shown explicitly, because an editor that was hidden all along would pass the check that
    // saving closes it.
    editor.show();
    QTest::mouseClick(editor.BtnEdit(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!editor.isSaving(), 10000);
    EXPECT_FALSE(editor.isVisible()) << "closed once saved";
    const QImage icon = storedIcon(mLibrary);
    ASSERT_EQ(icon.size(), QSize(128, 128));
    EXPECT_EQ(opaqueRows(icon), std::make_pair(32, 95));
    EXPECT_EQ(readBack().description(), QStringLiteral("New words"));
}

TEST(NewLibraryStartView, TextsAndCentring)
{
    NewLibraryStartView placard;
    EXPECT_EQ(placard.LabelWelcome()->text(), QStringLiteral("Welcome to Folvane"));
    EXPECT_EQ(placard.LabelActionDrag()->text(), QStringLiteral("Drag a folder or a book file directly into Folvane."));
    EXPECT_EQ(placard.LabelWelcomeExp()->font().pixelSize(), 17) << "16.8 designed points, one per pixel";
    EXPECT_FALSE(placard.AppIcon()->pixmap().isNull()) << "the application icon";

    // Qt holds back the resize events of a hidden widget until it is shown, so the placard has to
    // be visible for the resizes below.
    placard.show();
    EXPECT_EQ(placard.AppIcon()->x(), 280) << "designed place until a resize";
    EXPECT_EQ(placard.PLacardActions()->x(), 20);
    saveScreenshot(&placard, QStringLiteral("s1-placard"));

    struct Row { int width; int icon; int group; };
    // The positions fit widths of 128 and 648 with the half truncated toward zero. At 601 the
    // icon's 236.5 becomes 236, and the group, wider than the placard, starts at -23.5, which
    // becomes -23.
    for (const Row r : {Row{1000, 436, 176}, Row{601, 236, -23}}) {
        placard.resize(r.width, 440);
        QApplication::processEvents();
        EXPECT_EQ(placard.AppIcon()->x(), r.icon) << r.width;
        EXPECT_EQ(placard.PLacardActions()->x(), r.group) << r.width;
    }
}
