// The contributor form on a real library, hosted as the library window hosts
// it (a sheet at its size, every label white): its controls and how they
// follow a resize, its frame in pixels, what it shows of an author, of a
// publisher and of nothing, its listening, the commit (checked in SQL), the
// notifications and the popover, the form files and the drops.
#include "ui/forms/FormsLibrarySupport.h"
#include "support/DialogAnswerer.h"
#include "support/QuietShell.h"
#include "support/ScreenshotSupport.h"

#include "base/AppFileTypes.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "core/gui/PictureUtilities.h"
#include "database/records/DBLocation.h"
#include "model/book/AppBookContributor.h"
#include "model/book/AppExchangeFile.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/forms/BookContributorView.h"
#include "ui/forms/FormOptionalViews.h"
#include "ui/forms/LabelLocation.h"
#include "ui/forms/LocationEditView.h"
#include "ui/forms/TextEditorView.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "library/LibraryContributors.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The form, counting the drops that reach it.
class CountingForm : public BookContributorView {
public:
    using BookContributorView::BookContributorView;
    void p_handleDrop(const QMimeData& item, Qt::DropAction action) override
    {
        // Counted before the base class sees it, so a drop counts whatever becomes of its content.
        // The base then handles it as usual, which lets the drop test also check the import.
        ++drops;
        BookContributorView::p_handleDrop(item, action);
    }
    int drops = 0;
};

QImage filled(int width, int height, QColor colour)
{
    // RGB32 has no alpha, and one flat colour makes two pictures of the same size and colour
    // compare equal.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The address is stored as UTF-8 bytes and the tests decode it the same way. The default label
// "Home" is what the popover test reads back from the editor.
DBLocationRef webPage(const QString& address, const QString& label = QStringLiteral("Home"))
{
    auto location = std::make_shared<DBLocation>(address.toUtf8(), QStringLiteral("urlType"));
    location->setLabel(label);
    return location;
}

// The forms are made by open(), which gives a test one sheet at a time. The shell, the library and
// the folder for files are members, so they outlive the sheet that TearDown deletes.
class ContributorFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppFileTypes::initialize();                  // as the program's start-up does: the form files' type
        previous = DialogService::install(dialogs);
    }
    void TearDown() override
    {
        // The guarded pointer is null when a test has already deleted the sheet, and deleting null
        // does nothing.
        delete sheet.data();
        // Objects given to deleteLater() would otherwise wait for an event loop that does not run
        // again here, and would outlive the library they may refer to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Put back last, so that anything the closing sheet still asks meets the test's answers
        // and not a real dialog.
        DialogService::install(previous);
    }
    // Stored, then read whole as the side bar reads it.
    AppBookContributorRef addContributor(const QString& name, const QString& role = QStringLiteral("aut"),
                                         const std::function<void(AppBookContributor&)>& fill = {})
    {
        // The fill function runs after the role is set and before the record is stored, so
        // whatever it sets goes into the library. The contributor returned is a new object read
        // back from there, not the one built here.
        auto contributor = std::make_shared<AppBookContributor>(name);
        contributor->role = role;
        if (fill)
            fill(*contributor);
        EXPECT_TRUE(LibraryContributors(*library.db).updateContributors(contributor));
        // The id is read after updateContributors, because the new record gets it when it is
        // stored.
        return LibraryContributors(*library.db).contributorByID(contributor->contributor()->id(), role);
    }
    CountingForm* open(const AppBookContributorRef& contributor)
    {
        // Deletes the sheet of an earlier open(), if there is one. A test that opens twice must
        // not use the first form afterwards.
        delete sheet.data();
        form = new CountingForm(library.db);
        auto* window = new PanelUtilsSheetWind(nullptr);
        window->embedView(form);
        // This comes after embedding, as in the library window, and turns every label white. The
        // form has to make its own title black again.
        ZNTGUIUtilities::colorForLabelsInView(form, Qt::white);
        form->setCurrentContributor(contributor);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        sheet = window;
        // Loading may go on after the window is exposed. The form is handed back when that work is
        // over, so a test's edits are not overwritten by it.
        settled();
        return form;
    }
    // A form that no longer exists counts as settled, so this can follow a commit or a close that
    // takes the form away.
    void settled() { EXPECT_TRUE(settle([&] { return !form || !form->workPending(); })); }
    void commit()
    {
        // The write goes on after p_doUpdate returns. Reading the tables before the form has
        // settled could find the old rows.
        form->p_doUpdate();
        settled();
    }
    QString cell(const QString& sql) const { return library.rows(sql).value(0).section(u':', 1); }
    QString contributorRow(qint64 id) const
    {
        return library.rows(QStringLiteral("SELECT * FROM contributor WHERE id = %1").arg(id)).value(0);
    }
    // Rows are ordered by id, so two results are equal only when no row of the four tables was
    // added, removed or changed in between.
    QStringList everything() const
    {
        QStringList rows;
        for (const char* table : {"contributor", "annotations", "location", "pictures"})
            rows += library.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)));
        return rows;
    }
    // The fields a form file can change, as shown.
    QStringList shown() const
    {
        // The description is taken as the form would store it, not as plain text. The portrait is
        // represented by its cache key, so even an equal picture set again counts as a change. A
        // form without a web page gives an empty string in that place.
        return {form->TextTitle()->text(), form->TextTitleSort()->text(), form->TextSynopsis()->text(),
                form->LabelWeb1()->location() ? QString::fromUtf8(*form->LabelWeb1()->location()->content()) : QString(),
                QString::number(form->ContributorCover()->image().cacheKey())};
    }
    // Builds the path only: the file need not exist, and one test relies on that.
    FolderItem formFile(const QString& name) const { return FolderItem(files.path() + u'/' + name); }
    // Posts add up over a test until it clears the list, so a test with several commits counts
    // them all.
    int contributorChangedPosts() const { return int(shell.posts.size()); }

    QuietShell shell{QStringLiteral("contributorChanged")};
    FormsLibrary library{QStringLiteral("Contributors")};
    QTemporaryDir files;
    std::shared_ptr<Answerer> dialogs = std::make_shared<Answerer>();
    std::shared_ptr<DialogService> previous;
    // Guarded pointers turn null when the widget is deleted, which settled() and the checks on the
    // sheet depend on.
    QPointer<CountingForm> form;
    QPointer<PanelUtilsSheetWind> sheet;
};

TEST_F(ContributorFormTest, ControlsFollowAResizeAndTheFrameIsTiledWithABlackTitle)
{
    open(addContributor(QStringLiteral("Ann Lee")));
    // Fatal on another size, because every rectangle in the table below belongs to this one.
    ASSERT_EQ(form->size(), BookContributorView::kDesignSize);
    EXPECT_FALSE(form->ProgressSearch()->isVisible());
    // Without a web page there is nothing to remove, so segment 1 is off while segment 0, which
    // sets a page, stays on.
    EXPECT_FALSE(form->BtnLocation()->segment(1).enabled);
    EXPECT_TRUE(form->BtnLocation()->segment(0).enabled);

    struct Place {
        QWidget* control;
        QRect before;
    };
    // Rectangles are x, y, width and height within the control's parent.
    const QList<Place> places = {
        {form->ZNTButtonImport(), {616, 6, 27, 33}},  {form->ZNTButtonClose(), {649, 6, 25, 33}},
        {form->ZNTButtonOptions(), {568, 6, 40, 32}}, {form->ProgressSearch(), {522, 7, 40, 32}},
        {form->TextTitle(), {214, 79, 463, 20}},      {form->TextTitleSort(), {214, 131, 463, 20}},
        {form->TextSynopsis(), {214, 184, 463, 300}}, {form->ContributorCover(), {2, 58, 200, 272}},
        {form->NetworkIcon(), {214, 491, 24, 24}},    {form->LabelWeb1(), {250, 496, 363, 16}},
        {form->BtnLocation(), {625, 491, 48, 18}},    {form->HeaderIcon(), {5, 7, 32, 32}},
        {form->LabelForm(), {50, 13, 389, 20}}};
    for (const Place& place : places)
        EXPECT_EQ(place.control->geometry(), place.before) << place.control->objectName().toStdString();

    sheet->resize(sheet->size() + QSize(100, 80));
    // The form follows the sheet through events, so its new size is waited for. Were it wrong,
    // every rectangle below would fail for that one reason.
    ASSERT_TRUE(settle([&] { return form->width() == 780 && form->height() == 601; }));
    // With 100 more across and 80 more down, the buttons at the right move (616 to 716), the name
    // fields widen (463 to 563), the description also grows taller (300 to 380) and the bottom row
    // moves down (491 to 571). The portrait and the header picture stay where they were.
    const QList<Place> after = {
        {form->ZNTButtonImport(), {716, 6, 27, 33}},  {form->ZNTButtonClose(), {749, 6, 25, 33}},
        {form->ZNTButtonOptions(), {668, 6, 40, 32}}, {form->ProgressSearch(), {622, 7, 40, 32}},
        {form->TextTitle(), {214, 79, 563, 20}},      {form->TextTitleSort(), {214, 131, 563, 20}},
        {form->TextSynopsis(), {214, 184, 563, 380}}, {form->ContributorCover(), {2, 58, 200, 272}},
        {form->NetworkIcon(), {214, 571, 24, 24}},    {form->LabelWeb1(), {250, 576, 463, 16}},
        {form->BtnLocation(), {725, 571, 48, 18}},    {form->HeaderIcon(), {5, 7, 32, 32}},
        {form->LabelForm(), {50, 13, 489, 20}}};
    for (const Place& place : after)
        EXPECT_EQ(place.control->geometry(), place.before) << place.control->objectName().toStdString();

    // The grab paints the header: the title turns black, the captions stay white.
    const QImage grab = form->grab().toImage();
    saveScreenshot(grab, QStringLiteral("contributor_form"));
    EXPECT_EQ(form->LabelForm()->palette().color(QPalette::WindowText), QColor(Qt::black));
    for (QLabel* caption : {form->LabelTitle(), form->LabelTitleSort(), form->LabelSynopsis()})
        EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(Qt::white)) << caption->text().toStdString();
    EXPECT_EQ(form->LabelWeb1()->textColor(), QColor(Qt::white));
    EXPECT_EQ(form->LabelWeb1()->text(), QStringLiteral("Web Page: n/a"));
    // Only the title's own rectangle is grabbed, so dark pixels elsewhere on the form cannot pass
    // for the title.
    const QImage titleGrab = form->grab(form->LabelForm()->geometry()).toImage();
    bool dark = false;
    for (int y = 0; y < titleGrab.height() && !dark; ++y)
        for (int x = 0; x < titleGrab.width() && !dark; ++x)
            dark = qGray(titleGrab.pixel(x, y)) < 60;
    EXPECT_TRUE(dark) << "the title is drawn in black";

    // The background picture repeats from the top-left corner, where no control lies.
    const QImage tile = ZNTControlDrawing::resourcePicture(QStringLiteral("bookFormBck"), QStringLiteral("jpg"))
                            .convertToFormat(QImage::Format_RGB32);
    // Fatal on a missing picture: its width and height would be 0 and are divided by below.
    ASSERT_FALSE(tile.isNull());
    const QImage pane = grab.convertToFormat(QImage::Format_RGB32);
    // The first two points lie under the portrait, which ends at y 330, and the third in the gap
    // between its right edge at 202 and the fields at 214. The second point, at y 560, exists only
    // in the grown form, so the tiling has to reach the added area.
    for (const QPoint at : {QPoint(100, 400), QPoint(100, 560), QPoint(205, 340)}) {
        // The remainder gives the pixel inside the repeated tile: were the tile 64 wide, x 205
        // would read its column 13. A picture stretched or centred over the pane would give other
        // colours here.
        const QRgb expected = tile.pixel(at.x() % tile.width(), at.y() % tile.height());
        const QRgb got = pane.pixel(at);
        // The three channel differences together may come to 6, which leaves room for small
        // rounding in drawing and conversion.
        EXPECT_LE(std::abs(qRed(got) - qRed(expected)) + std::abs(qGreen(got) - qGreen(expected))
                      + std::abs(qBlue(got) - qBlue(expected)),
                  6)
            << at.x() << "," << at.y();
    }
}

TEST_F(ContributorFormTest, ThePortraitsSizeIsItsHelpTagAndTheHeaderFollowsIt)
{
    open(addContributor(QStringLiteral("Ann Lee")));
    // Scaled by the same function and to the same 32 by 32 as the form's header picture, so the
    // two can be compared pixel by pixel.
    const QImage author = ZNTCoreLib::zntPictureScaled(BookContributorView::formPicture("author", "png"), 32, 32);
    struct Row {
        QImage picture;
        const char* tag;
    };
    // The empty picture comes last, after two real ones, so the row checks that the help tag is
    // cleared and the header goes back to the author picture, not merely that they start that way.
    const Row rows[] = {{filled(600, 800, Qt::red), "600 x 800 pxl"}, {filled(1, 1, Qt::blue), "1 x 1 pxl"}, {QImage(), ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        form->ContributorCover()->setImage(row.picture);
        EXPECT_EQ(form->ContributorCover()->toolTip(), QString::fromLatin1(row.tag));
        if (row.picture.isNull())
            EXPECT_EQ(form->headerIconPicture(), author) << "the author picture when there is no portrait";
        else
            EXPECT_EQ(form->headerIconPicture(), ZNTCoreLib::zntPictureScaled(row.picture, 32, 32));
    }
}

TEST_F(ContributorFormTest, WhatIsShownFollowsTheRole)
{
    const auto picture = [](const char* name) { return BookContributorView::formPicture(name, "png"); };
    struct Row {
        const char* role;                            // nullptr: no contributor
        const char* title;
        const char* placeholder;
        const char* header;
    };
    // The role is matched without regard to case, so "AUT" is an author. An empty role gets the
    // publisher's title with the neutral header picture, while no contributor at all gets the
    // author's title with that same picture.
    const Row rows[] = {{"aut", "Author Form", "authorplaceholder", "author"},
                        {"AUT", "Author Form", "authorplaceholder", "author"},
                        {"pbl", "Publisher Form", "dottedrect", "publisher"},
                        {"", "Publisher Form", "dottedrect", "mycollection"},
                        {nullptr, "Author Form", "dottedrect", "mycollection"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.role ? row.role : "none");
        // Stays null for the last row, which opens the form on nobody.
        AppBookContributorRef contributor;
        if (row.role) {
            contributor = addContributor(QStringLiteral("Ann Lee"), QString::fromLatin1(row.role), [](AppBookContributor& c) {
                c.description = QStringLiteral("Wrote books.");
                c.setLocation(webPage(QStringLiteral("https://example.org/ann")));
            });
        }
        open(contributor);
        EXPECT_EQ(form->LabelForm()->text(), QString::fromLatin1(row.title));
        EXPECT_EQ(form->ContributorCover()->noImageBackdrop(), picture(row.placeholder));
        // The placeholder is the well's backdrop and not its image, so a form without a portrait
        // holds a null picture.
        EXPECT_TRUE(form->ContributorCover()->image().isNull());
        EXPECT_EQ(form->headerIconPicture(), ZNTCoreLib::zntPictureScaled(picture(row.header), 32, 32));
        EXPECT_EQ(form->TextTitle()->text(), row.role ? QStringLiteral("Ann Lee") : QString());
        EXPECT_EQ(form->TextTitleSort()->text(), row.role ? QStringLiteral("Lee, Ann") : QString());
        EXPECT_EQ(form->TextSynopsis()->TextEditor()->toPlainText(), row.role ? QStringLiteral("Wrote books.") : QString());
        // Web page and remove segment go together when a contributor is loaded: both present for
        // every role here, both absent for nobody.
        EXPECT_EQ(form->LabelWeb1()->location() != nullptr, row.role != nullptr);
        EXPECT_EQ(form->BtnLocation()->segment(1).enabled, row.role != nullptr);
    }

    // Showing the same contributor again drops the edits; the minus segment
    // clears the web page and stays on.
    form->TextTitle()->setText(QStringLiteral("Edited"));
    // The loop's last row left the form on nobody, so showing the current contributor again means
    // showing none, and the name field is emptied.
    form->setCurrentContributor(form->currentContributor());
    EXPECT_EQ(form->TextTitle()->text(), QString());
    const AppBookContributorRef ann = addContributor(QStringLiteral("Ann Lee"), QStringLiteral("aut"), [](AppBookContributor& c) {
        c.setLocation(webPage(QStringLiteral("https://example.org/ann")));
        c.setImage(filled(300, 400, Qt::green));
    });
    open(ann);
    EXPECT_FALSE(form->ContributorCover()->image().isNull()) << "the stored portrait";
    form->TextTitle()->setText(QStringLiteral("Edited"));
    // The same object is set again, not another one. The form must not skip it as unchanged, or
    // "Edited" would stay in the field.
    form->setCurrentContributor(ann);
    EXPECT_EQ(form->TextTitle()->text(), QStringLiteral("Ann Lee"));
    // Calling the handler with 1 acts as a click on the minus segment.
    form->BtnLocation()->actionHandler(1);
    EXPECT_EQ(form->LabelWeb1()->location(), nullptr);
    EXPECT_TRUE(form->BtnLocation()->segment(1).enabled);
}

TEST_F(ContributorFormTest, EachFormListensWhileOpenAndCancelPostsNothing)
{
    auto* centre = shell.notificationCenter();
    // Taken before a form is open, so it counts the shell's own listening and the form adds
    // exactly one to it.
    const qsizetype before = centre->count();
    for (const char* name : {"Ann Lee", "Bo Ek"}) {
        SCOPED_TRACE(name);
        open(addContributor(QString::fromLatin1(name)));
        EXPECT_EQ(centre->count(), before + 1);
        // A second registration here would leave one behind after the close, and the closed form
        // would still be told of changes.
        form->show();                                // shown again: still once
        EXPECT_EQ(centre->count(), before + 1);
        form->TextTitle()->setText(QStringLiteral("Not saved"));
        // The close button's handler is Cancel: the typed name is dropped, the sheet is hidden and
        // the listening ends at once, without waiting for the sheet to be deleted.
        form->ZNTButtonClose()->actionHandler(nullptr);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(centre->count(), before);
    }
    // Any write or post still on its way would have landed by now, which gives the two checks
    // below their meaning.
    settled();
    EXPECT_EQ(contributorChangedPosts(), 0);
    EXPECT_EQ(library.rows(QStringLiteral("SELECT name FROM contributor ORDER BY id")).join(u','),
              QStringLiteral("name=QString:Ann Lee,name=QString:Bo Ek"));
}

// Saved through the form's own button, after keys typed or none: a plain
// text description the person did not touch stays byte for byte as stored
// (the editor would hand back its own rich text), and with no edit at all
// nothing is written and nothing announced.
TEST_F(ContributorFormTest, AnUntouchedDescriptionIsWrittenBackAsStored)
{
    const QString plain = QStringLiteral("Plain words, no markup.\nA second line.");
    struct Row {
        const char* why;
        const char* typed;                           // at the end of the name; none: no edit
        const char* name;
        int posts;
    };
    const Row rows[] = {
        {"saved with no edit", nullptr, "Ann", 0},
        {"only the name edited", " Lee", "Ann Lee", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        shell.posts.clear();
        // Each row stores a contributor of its own, so the second does not start from what the
        // first one saved.
        const AppBookContributorRef ann = addContributor(QStringLiteral("Ann"), QStringLiteral("aut"),
                                                         [&](AppBookContributor& c) { c.description = plain; });
        const qint64 id = ann->contributor()->id();
        const QString description = QStringLiteral("SELECT a.content FROM annotations a JOIN contributor c "
                                                   "ON c.descriptionID = a.id WHERE c.id = %1").arg(id);
        // Fatal on a difference, since the checks after the save mean nothing unless the library
        // held the plain text to begin with.
        ASSERT_EQ(cell(description), plain);
        // Taken after the record is stored, so it holds everything the save could alter.
        const QStringList before = everything();
        open(ann);
        if (r.typed) {
            // The click gives the field the focus and End moves the caret behind the last letter,
            // so " Lee" is added to "Ann" and does not split it.
            QTest::mouseClick(form->TextTitle(), Qt::LeftButton);
            QTest::keyClick(form->TextTitle(), Qt::Key_End);
            QTest::keyClicks(form->TextTitle(), QString::fromUtf8(r.typed));
        }
        // Despite its name this is the button that saves and closes the form.
        QTest::mouseClick(form->ZNTButtonImport(), Qt::LeftButton);
        settled();
        // The sheet may be hidden or already deleted: either one counts as closed.
        EXPECT_FALSE(sheet && sheet->isVisible()) << "saved and closed";
        EXPECT_EQ(cell(description), plain);
        EXPECT_EQ(cell(QStringLiteral("SELECT name FROM contributor WHERE id = %1").arg(id)), QLatin1String(r.name));
        // For the edited row the contributor's row changes rightly, so all tables are compared for
        // the unedited row alone.
        if (!r.typed)
            EXPECT_EQ(everything(), before);
        EXPECT_EQ(contributorChangedPosts(), r.posts);
    }
}

TEST_F(ContributorFormTest, CommitStoresWhatTheFormShowsAndSaysSoOnce)
{
    const AppBookContributorRef ann = addContributor(QStringLiteral("Ann"), QStringLiteral("aut"), [](AppBookContributor& c) {
        c.setImage(filled(300, 400, Qt::green));
        c.setLocation(webPage(QStringLiteral("https://example.org/old")));
    });
    const qint64 id = ann->contributor()->id();
    // Kept to compare with after the commit: a portrait written again, even an equal one, could
    // show as a changed or additional row.
    const QStringList pictures = library.rows(QStringLiteral("SELECT * FROM pictures"));
    ASSERT_EQ(pictures.size(), 1);

    open(ann);
    // Spaces around a name are removed on saving, so "Ann Lee" is stored. The sort form of three
    // spaces comes down to nothing and is stored empty, with no sort form made up from the name.
    form->TextTitle()->setText(QStringLiteral("  Ann Lee  "));
    form->TextTitleSort()->setText(QStringLiteral("   "));
    form->TextSynopsis()->setText(QStringLiteral("{\\rtf1\\ansi {\\b Bold} words}"));
    // Address and label are both replaced, by a new location object that has never been stored.
    form->LabelWeb1()->setLocation(webPage(QStringLiteral("https://example.org/new"), QStringLiteral("Site")));
    commit();

    EXPECT_EQ(cell(QStringLiteral("SELECT name FROM contributor WHERE id = %1").arg(id)), QStringLiteral("Ann Lee"));
    EXPECT_EQ(cell(QStringLiteral("SELECT sort FROM contributor WHERE id = %1").arg(id)), QString());
    EXPECT_TRUE(cell(QStringLiteral("SELECT a.content FROM annotations a JOIN contributor c ON c.descriptionID = a.id "
                                    "WHERE c.id = %1").arg(id))
                    .startsWith(QLatin1String("{\\rtf")));
    EXPECT_EQ(cell(QStringLiteral("SELECT l.data FROM location l JOIN contributor c ON c.locationID = l.id WHERE c.id = %1").arg(id)),
              QStringLiteral("https://example.org/new"));
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM location")).size(), 1) << "the row written over";
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM pictures")), pictures) << "an untouched portrait is not written";

    // Fatal unless there is exactly one post, because the next lines read the first.
    ASSERT_EQ(shell.posts.size(), 1);
    EXPECT_EQ(variantObject<AppDatabase>(shell.posts.first().sender), library.db);
    // The post carries the very object the form was opened on, whose values are compared next.
    // Whoever hears it gets the saved state without reading the library again.
    EXPECT_EQ(variantObject<AppBookContributor>(shell.posts.first().data), ann);
    EXPECT_EQ(ann->contributor()->name(), QStringLiteral("Ann Lee")) << "the shown contributor took the saved values";
    EXPECT_EQ(QString::fromUtf8(*ann->location()->content()), QStringLiteral("https://example.org/new"));
    EXPECT_FALSE(sheet->isVisible());

    // An emptied well drops the stored picture.
    open(ann);
    // A null image is an emptied well. The picture's row must go and the contributor's pictureID
    // return to 0, so that it does not point at a missing row.
    form->ContributorCover()->setImage(QImage());
    commit();
    EXPECT_TRUE(library.rows(QStringLiteral("SELECT * FROM pictures")).isEmpty());
    EXPECT_EQ(cell(QStringLiteral("SELECT pictureID FROM contributor WHERE id = %1").arg(id)), QStringLiteral("0"));
    // Posts are not cleared in this test: one from the first commit and one from this.
    EXPECT_EQ(shell.posts.size(), 2);

    // A new portrait is stored.
    open(ann);
    // The contributor has no picture at this point, so the single row found after the commit must
    // be the new one.
    form->ContributorCover()->setImage(filled(30, 40, Qt::red));
    commit();
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM pictures")).size(), 1);
    EXPECT_NE(cell(QStringLiteral("SELECT pictureID FROM contributor WHERE id = %1").arg(id)), QStringLiteral("0"));
}

// A sort form typed in the form is marked as typed, so that no book's file
// takes its place later; an edit of anything else keeps the mark.
TEST_F(ContributorFormTest, ATypedSortFormIsMarkedAsTyped)
{
    const AppBookContributorRef ibn = addContributor(QStringLiteral("Ibn Battuta"), QStringLiteral("aut"));
    const qint64 id = ibn->contributor()->id();
    // Sort form and mark are read as one text, so a change in either one shows. "Battuta, Ibn
    // al-|3" is the typed form followed by its mark.
    const auto stored = [&] {
        return cell(QStringLiteral("SELECT sort || '|' || sortOrigin FROM contributor WHERE id = %1").arg(id));
    };
    open(ibn);
    form->TextTitleSort()->setText(QStringLiteral("Battuta, Ibn al-"));
    commit();
    EXPECT_EQ(stored(), QStringLiteral("Battuta, Ibn al-|3"));

    // The same object is opened again, so the mark must have come back into it with the first
    // commit or be left alone by the second. Losing it in either place would show as another
    // number.
    open(ibn);
    form->TextSynopsis()->setText(QStringLiteral("A traveller."));
    commit();
    EXPECT_EQ(stored(), QStringLiteral("Battuta, Ibn al-|3"));
}

TEST_F(ContributorFormTest, AFailedCommitKeepsTheFormAndItsEdits)
{
    const AppBookContributorRef ann = addContributor(QStringLiteral("Ann Lee"));
    const AppBookContributorRef press = addContributor(QStringLiteral("Quay Press"), QStringLiteral("pbl"));
    // One snapshot serves all rows, because none of them may store anything.
    const QStringList stored = everything();
    struct Row {
        const char* name;
        const char* refused;                         // the table refusing every change; none: no refusal
        bool publisher = false;
    };
    // The contributor's own row, and its description's, refused in turn, for an author and a publisher.
    const Row rows[] = {{"Bo Ek", "contributor"},       {"Bo Ek", "annotations"},
                        {"Bo Press", "contributor", true}, {"Bo Press", "annotations", true},
                        {"   ", nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ' ' + (row.refused ? row.refused : "") + (row.publisher ? " publisher" : ""));
        // Each turn opens one of the two stored contributors again in a new form. Its stored name
        // is noted first, to be compared after the failure.
        const AppBookContributorRef shownContributor = row.publisher ? press : ann;
        const QString storedName = shownContributor->contributor()->name();
        open(shownContributor);
        // Cleared after the form is open, so the one alert counted below belongs to the commit.
        dialogs->alerts.clear();
        // Writes are refused after loading, so it is the commit that runs into them. The last row
        // refuses nothing: there the blank name alone must stop the save.
        if (row.refused)
            library.refuseWrites(QLatin1String(row.refused));
        // The field must keep exactly what was typed, including the three blanks of the last row,
        // which are not trimmed away in the form.
        form->TextTitle()->setText(QString::fromLatin1(row.name));
        form->TextSynopsis()->setText(QStringLiteral("Kept"));
        commit();
        // Lifted before the checks and before the next row, whose refusal may be for another
        // table.
        library.allowWrites();
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(form->TextTitle()->text(), QString::fromLatin1(row.name));
        EXPECT_EQ(form->TextSynopsis()->TextEditor()->toPlainText(), QStringLiteral("Kept"));
        EXPECT_EQ(dialogs->alerts.size(), 1);
        EXPECT_EQ(shell.posts.size(), 0);
        // With "annotations" refused, the contributor's own row must be unchanged as well: a name
        // stored without its description would show here.
        EXPECT_EQ(everything(), stored);
        // The contributor in memory keeps its old name too, so other views that hold it do not
        // show a name that was never saved.
        EXPECT_EQ(shownContributor->contributor()->name(), storedName);
    }
    // Without a library the commit only closes.
    delete sheet.data();
    // This form stands in no sheet and has no parent, so the test deletes it itself.
    auto* alone = new BookContributorView(nullptr);
    alone->setCurrentContributor(ann);
    alone->show();
    alone->p_doUpdate();
    EXPECT_FALSE(alone->isVisible());
    delete alone;
}

TEST_F(ContributorFormTest, NotificationsReachTheFormOnlyForWhatItShows)
{
    const AppBookContributorRef ann = addContributor(QStringLiteral("Ann Lee"), QStringLiteral("aut"), [](AppBookContributor& c) {
        c.setLocation(webPage(QStringLiteral("https://example.org/ann")));
    });
    open(ann);
    const QImage found = filled(60, 80, Qt::magenta);
    // The same record read a second time: equal in its id but another object. It is renamed so
    // that its data would be noticed if the form took them.
    const AppBookContributorRef equal = LibraryContributors(*library.db).contributorByID(ann->contributor()->id(), QStringLiteral("aut"));
    equal->contributor()->setName(QStringLiteral("From Elsewhere"));
    // The contributor goes on the left. On the right goes a picture, or nothing when the
    // contributor's own data should be shown again.
    const auto pair = [](const AppBookContributorRef& c, const QVariant& right) {
        return QVariant::fromValue(Pair(objectVariant(c), right));
    };
    struct Row {
        const char* what;
        const char* name;
        QVariant data;
        bool consumed;
        const char* title;                           // the name field afterwards
        bool portrait;                               // the well holds the found picture
    };
    // The form compares objects, not ids, so the equal copy is passed on. A contributor outside a
    // pair, as a commit posts it, is passed on too. For the shown object a picture goes to the
    // well and leaves the typed name, while an empty right half reloads the fields and turns
    // "Typed" back into "Ann Lee". Both notification names work.
    const Row rows[] = {
        {"an equal copy", "contributorChanged", pair(equal, QVariant()), false, "Typed", false},
        {"a commit's post", "contributorChanged", objectVariant(ann), false, "Typed", false},
        {"a picture for the shown one", "contributorimageChanged", pair(ann, found), true, "Typed", true},
        {"data for the shown one", "contributorimageChanged", pair(ann, QVariant()), true, "Ann Lee", false},
        {"a picture under the other name", "contributorChanged", pair(ann, found), true, "Typed", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Showing the contributor again removes the portrait and the name left by the row before,
        // so each row starts alike.
        form->setCurrentContributor(ann);
        form->TextTitle()->setText(QStringLiteral("Typed"));
        // True means that the form took the message, false that it goes on to others.
        EXPECT_EQ(form->handleNotification(QString::fromLatin1(row.name), QVariant(), row.data), row.consumed);
        EXPECT_EQ(form->TextTitle()->text(), QString::fromLatin1(row.title));
        EXPECT_EQ(form->ContributorCover()->image() == found, row.portrait);
        EXPECT_TRUE(ann->image().isNull()) << "the contributor itself is not touched";
    }

    // The form's own web-page editor, as wide as the label, 10 points higher than itself.
    form->p_EditLocation();
    // The popover opens some time after the call, so it is waited for. The checks below need its
    // content.
    ASSERT_TRUE(settle([&] { return form->PopoverMac()->isShown(); }));
    auto* editor = qobject_cast<LocationEditView*>(form->PopoverMac()->contentViewController().view().widget());
    ASSERT_TRUE(editor);
    EXPECT_EQ(form->PopoverMac()->contentSize().width(), form->LabelWeb1()->width());
    EXPECT_EQ(form->PopoverMac()->contentSize().height(), LocationEditView::kFrame.size.height() + FormOptionalViews::kExtraHeight);
    // The host may be missing, and the picture and the position are then not checked.
    if (QWidget* host = form->PopoverMac()->testOnlyHost()) {
        saveScreenshot(host, QStringLiteral("contributor_form_web_page"));
        // Screen y grows downwards, so a smaller value lies higher.
        EXPECT_LT(host->geometry().center().y(), form->LabelWeb1()->mapToGlobal(form->LabelWeb1()->rect().center()).y())
            << "above the label (edge 1)";
    }
    EXPECT_EQ(editor->source()->label(), QStringLiteral("Home")) << "a copy of the shown page";
    // Being a copy, the page can be edited in the popover without altering what the form shows
    // until the editor announces the change.
    EXPECT_NE(editor->source(), form->LabelWeb1()->location());
    // The form tells its own editor by the sender, so the messages below pass this one.
    const QVariant own = QVariant::fromValue<QObject*>(editor);
    // A message from its own editor is taken whatever its name, and an unknown name changes
    // nothing.
    EXPECT_TRUE(form->handleNotification(QStringLiteral("somethingelse"), own, QVariant()));
    // With a page as data the shown page is replaced and can be removed. Without data, as in the
    // message after it, the page is cleared. The two spellings show that case does not matter.
    EXPECT_TRUE(form->handleNotification(QStringLiteral("locationchanged"), own, objectVariant(webPage(QStringLiteral("https://example.org/b")))));
    EXPECT_EQ(QString::fromUtf8(*form->LabelWeb1()->location()->content()), QStringLiteral("https://example.org/b"));
    EXPECT_TRUE(form->BtnLocation()->segment(1).enabled);
    EXPECT_TRUE(form->handleNotification(QStringLiteral("LocationChanged"), own, QVariant()));
    EXPECT_EQ(form->LabelWeb1()->location(), nullptr);
    // Clearing through the editor turns the segment off, unlike the minus segment itself, which
    // stays on after its click.
    EXPECT_FALSE(form->BtnLocation()->segment(1).enabled);

    // Another form's editor passes on.
    BookContributorView other(library.db);
    auto* stranger = new LocationEditView({}, webPage(QStringLiteral("https://example.org/c")));
    // The editor names the popover it belongs to. This one names the other form's, so the form
    // under test must refuse a message that otherwise looks like those above.
    stranger->setNsPopoverRef(QPointer<QObject>(other.PopoverMac()));
    EXPECT_FALSE(form->handleNotification(QStringLiteral("locationchanged"), QVariant::fromValue<QObject*>(stranger),
                                          objectVariant(stranger->source())));
    EXPECT_EQ(form->LabelWeb1()->location(), nullptr);
    // It has no parent and is deleted here, ahead of the form whose popover it refers to.
    delete stranger;
    // The edits stayed in the controls: without a commit the contributor keeps its name and its
    // web page.
    EXPECT_EQ(ann->contributor()->name(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(QString::fromUtf8(*ann->location()->content()), QStringLiteral("https://example.org/ann"));
}

TEST_F(ContributorFormTest, ExportWritesWhatTheFormShowsInsideTheFolder)
{
    const AppBookContributorRef ann = addContributor(QStringLiteral("Ann"));
    const qint64 id = ann->contributor()->id();
    open(ann);
    // Export takes the text in the fields, not the stored record, and trims it: the blanks are
    // missing from the name in the file and from the file's own name, "Ann Lee.fvcnt".
    form->TextTitle()->setText(QStringLiteral("  Ann Lee  "));
    form->TextTitleSort()->setText(QString());
    form->pp_exportForm(FolderItem(files.path()));
    settled();
    const FolderItem written = formFile(QStringLiteral("Ann Lee.fvcnt"));
    ASSERT_TRUE(written.exists());
    AppBookContributor read(written);
    EXPECT_EQ(read.contributor()->name(), QStringLiteral("Ann Lee"));
    // The sort field was empty, and the contributor read from the file has its name as the sort
    // form.
    EXPECT_EQ(read.contributor()->sort(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(read.role, QStringLiteral("aut"));
    // The library still holds the old value, so exporting has not saved the form.
    EXPECT_EQ(cell(QStringLiteral("SELECT sort FROM contributor WHERE id = %1").arg(id)), QStringLiteral("Ann"));

    // A second export asks; Replace leaves one file, the second's.
    form->TextTitleSort()->setText(QStringLiteral("Second"));
    // Answers the question about the existing file with yes, which stands for Replace. Without the
    // question the count of confirmations would stay 0.
    dialogs->confirmAnswer = true;
    form->pp_exportForm(written);                    // a file stands for its folder
    settled();
    EXPECT_EQ(dialogs->confirmations.size(), 1);
    EXPECT_EQ(AppBookContributor(written).contributor()->sort(), QStringLiteral("Second"));

    // A name that climbs out of the folder stays in it.
    form->TextTitle()->setText(QStringLiteral("../x/Ann"));
    form->pp_exportForm(FolderItem(files.path()));
    settled();
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(files.path() + QStringLiteral("/../x")));
    // No export so far may have raised an alert, so the single one counted below comes from the
    // missing folder.
    EXPECT_TRUE(dialogs->alerts.isEmpty());

    // A folder that is gone: nothing written, and the person is told.
    form->pp_exportForm(FolderItem(files.path() + QStringLiteral("/gone")));
    settled();
    EXPECT_EQ(dialogs->alerts.size(), 1);
    // The missing folder is not created to make the export succeed, and the form stays open with
    // its contents.
    EXPECT_FALSE(QFileInfo::exists(files.path() + QStringLiteral("/gone")));
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(ContributorFormTest, NothingReachesAFormThatHasClosed)
{
    const AppBookContributorRef ann = addContributor(QStringLiteral("Ann Lee"));
    auto other = std::make_shared<AppBookContributor>(QStringLiteral("Other Name"));
    // A good file with another name: if it were read into the form after all, the field would show
    // "Other Name".
    const FolderItem file = AppExchangeFile::write(other->exportForm(), FolderItem(files.path()));
    open(ann);
    form->pp_importForm(file);
    form->TextTitle()->setText(QStringLiteral("Typed"));
    form->ZNTButtonClose()->actionHandler(nullptr);   // before the file is read
    // Waits until the reading has ended, so that a result which still reached the closed form
    // would be visible now.
    settled();
    EXPECT_EQ(form->TextTitle()->text(), QStringLiteral("Typed"));
    EXPECT_EQ(shell.notificationCenter()->count(), 1) << "the shell alone listens";
    // A second way for a closed form to act: the field differs from the record, so a commit that
    // went ahead would store "Typed" and post.
    form->p_doUpdate();                              // a closed form writes nothing
    settled();
    EXPECT_TRUE(shell.posts.isEmpty());
    EXPECT_EQ(cell(QStringLiteral("SELECT name FROM contributor")), QStringLiteral("Ann Lee"));
}

TEST_F(ContributorFormTest, ImportTakesOnlyAGoodFileOfTheSameRole)
{
    const AppBookContributorRef ann = addContributor(QStringLiteral("Ann Lee"), QStringLiteral("aut"), [](AppBookContributor& c) {
        c.description = QStringLiteral("Shown");
    });
    // The files: a good author's with a portrait, a publisher's, the same as a
    // collection file, cut short, and one whose location is a text.
    auto author = std::make_shared<AppBookContributor>(QStringLiteral("Imported Name"));
    author->description = QStringLiteral("Imported words");
    author->setImage(filled(90, 120, Qt::red));
    author->setLocation(webPage(QStringLiteral("https://example.org/imported")));
    const FolderItem good = AppExchangeFile::write(author->exportForm(), FolderItem(files.path()));
    ASSERT_FALSE(good.isNull());
    author->role = QStringLiteral("pbl");
    AppExchangeFile::Form publisher = author->exportForm();
    // The form's name becomes the file's name. With another one the publisher's file does not meet
    // the good author's file in the same folder.
    publisher.name = QStringLiteral("Publisher");
    const FolderItem publisherFile = AppExchangeFile::write(publisher, FolderItem(files.path()));
    // The bytes are those of the good file, so nothing but the extension can be the reason to
    // refuse it.
    const QString collectionFile = files.path() + QStringLiteral("/Imported.fvser");
    ASSERT_TRUE(QFile::copy(good.path(), collectionFile));
    QFile whole(good.path());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(files.path() + QStringLiteral("/Cut.fvcnt"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Half the bytes, taken from a file known to be good, leave a beginning that looks right and a
    // missing end.
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    // Set back to author, so that the next file has the right role and is refused for its location
    // alone.
    author->role = QStringLiteral("aut");
    AppExchangeFile::Form textLocation = author->exportForm();
    // A text stands where the location's data belong. The rest of the file is good, so taking its
    // name or portrait and skipping the location would also fail the test.
    textLocation.data.setValue(QStringLiteral("location"), QStringLiteral("https://example.org/text"));
    textLocation.name = QStringLiteral("Text Location");
    ASSERT_FALSE(AppExchangeFile::write(textLocation, FolderItem(files.path())).isNull());

    open(ann);
    // All five values are compared after each refused file, which shows that a file is taken whole
    // or not at all.
    const QStringList before = shown();
    // The last name has no file behind it: a missing file is refused like a bad one.
    for (const FolderItem& file : {publisherFile, FolderItem(collectionFile), FolderItem(cut.fileName()),
                                   formFile(QStringLiteral("Text Location.fvcnt")), formFile(QStringLiteral("None.fvcnt"))}) {
        SCOPED_TRACE(file.name().toStdString());
        form->pp_importForm(file);
        settled();
        EXPECT_EQ(shown(), before);
    }

    // The good file comes last, on the same form. It shows that the refusals above were due to the
    // files, and that none of them left the form unable to import.
    form->pp_importForm(good);
    settled();
    EXPECT_EQ(form->TextTitle()->text(), QStringLiteral("Imported Name"));
    EXPECT_EQ(form->TextSynopsis()->TextEditor()->toPlainText(), QStringLiteral("Imported words"));
    EXPECT_EQ(QString::fromUtf8(*form->LabelWeb1()->location()->content()), QStringLiteral("https://example.org/imported"));
    EXPECT_EQ(form->ContributorCover()->image().size(), QSize(90, 120));
    EXPECT_FALSE(form->BtnLocation()->segment(1).enabled) << "the import leaves the segment as it was";
    EXPECT_TRUE(library.rows(QStringLiteral("SELECT * FROM pictures")).isEmpty()) << "nothing stored before the commit";
    commit();
    // The commit stores the imported portrait and name in the record that was shown: the import
    // has filled that contributor's form and not made a new contributor.
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM pictures")).size(), 1);
    EXPECT_EQ(cell(QStringLiteral("SELECT name FROM contributor WHERE id = %1").arg(ann->contributor()->id())),
              QStringLiteral("Imported Name"));
}

TEST_F(ContributorFormTest, DropsReachTheFormExceptOnTheSortName)
{
    const AppBookContributorRef ann = addContributor(QStringLiteral("Ann Lee"));
    auto dropped = std::make_shared<AppBookContributor>(QStringLiteral("Dropped Name"));
    const FolderItem file = AppExchangeFile::write(dropped->exportForm(), FolderItem(files.path()));
    ASSERT_FALSE(file.isNull());
    open(ann);
    // Qt gives a drop to the widget that accepted the drag's enter event, so the enter has to be
    // sent first. Both events are delivered before sendEvent returns, after which the data can be
    // deleted.
    const auto drop = [](QWidget* target, QMimeData* data) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        delete data;
    };
    // New data for every drag, because the drop above deletes what it was given.
    const auto formFileDrag = [&] {
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(file.path())});
        return data;
    };
    struct Row {
        const char* where;
        QWidget* target;
        int reaches;
    };
    // The text editor takes its drops on its viewport, as scroll areas do, so that is the target
    // and not the editor itself. The child controls have to hand the drop on to the form. The sort
    // name does not, and expects 0.
    const Row rows[] = {{"the pane", form, 1},
                        {"the name", form->TextTitle(), 1},
                        {"the description", form->TextSynopsis()->TextEditor()->viewport(), 1},
                        {"the portrait", form->ContributorCover(), 1},
                        {"the sort name", form->TextTitleSort(), 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        const int before = form->drops;
        drop(row.target, formFileDrag());
        // The counter runs on through all the rows, so the difference is compared: 1 also rules
        // out a drop handled by both the control and the form.
        EXPECT_EQ(form->drops - before, row.reaches);
    }
    settled();
    EXPECT_EQ(form->TextTitle()->text(), QStringLiteral("Dropped Name")) << "the dropped file was imported";

    // Text on the name replaces the description, not the name.
    auto* text = new QMimeData;
    // The data hold plain text and no file address, so the drop cannot be taken for a form file.
    text->setText(QStringLiteral("Dropped words"));
    drop(form->TextTitle(), text);
    EXPECT_EQ(form->TextTitle()->text(), QStringLiteral("Dropped Name"));
    EXPECT_EQ(form->TextSynopsis()->TextEditor()->toPlainText(), QStringLiteral("Dropped words"));
}

} // namespace
