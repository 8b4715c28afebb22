// The collection form: its layout, what it shows for one or several
// collections, its commit on a real library, its notifications and drops,
// its form files and its searches.
#include "ui/forms/FormsLibrarySupport.h"
#include "support/DialogAnswerer.h"
#include "support/QuietShell.h"
#include "support/ScreenshotSupport.h"

#include "core/Pair.h"
#include "core/Variant.h"
#include "core/gui/OptionKey.h"
#include "database/records/DBLocation.h"
#include "model/book/AppModelEnvironment.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTUpDownArrows.h"
#include "ui/forms/BookCollectionView.h"
#include "ui/forms/FormOptionalViews.h"
#include "ui/forms/LabelLocation.h"
#include "ui/forms/LocationEditView.h"
#include "ui/forms/NoteEditView.h"
#include "ui/forms/TextEditorView.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "websearch/RemoteSearchTestSupport.h"
#include "library/LibraryCollections.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTextEdit>
#include <QUrl>

namespace {

// The note role keeps these records apart from the annotation with role 'uid' in which a saved
// identifier is stored.
DBAnnotationsRef noteRecord(const QString& text)
{
    return std::make_shared<DBAnnotations>(text, QString(DBAnnotations::kRoleNote));
}

// A test usually stores collections with addCollection(), shows them with open(), works the
// controls, calls commit(), and then compares rows read from the library with the posts the shell
// recorded. The fixture owns the host window and the form is its child, so opening a second form
// in the same test destroys the first.
class CollectionFormTest : public ::testing::Test {
protected:
    // install() hands back the service it replaces. It is kept so that TearDown() can restore it
    // and later tests do not get this test's answers.
    void SetUp() override { previous = DialogService::install(answers); }
    void TearDown() override
    {
        // The host goes first and takes its child form with it, while the answering dialog service
        // is still installed for anything the form does as it closes.
        host.reset();
        // Objects released with deleteLater() would otherwise wait for an event loop that may not
        // run again before the fixture's members are destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DialogService::install(previous);
        // The key override is not a member of the fixture, so it outlives the test. An empty value
        // drops it, or a test that forced the key down would change the queries of the next one.
        ZNTPlatform::testOnlySetCommandKeyDown(std::nullopt);
    }
    // Stores a collection with its rating and notes, then reads it back by its id. Tests therefore
    // hold the record as the library gives it, not the object built here. The id is known because
    // library.addCollection() runs before the update.
    AppBookCollectionRef addCollection(const QString& title, double rating = 0, const QStringList& notes = {})
    {
        auto collection = library.addCollection(title);
        collection->collection()->setRating(rating);
        QList<DBAnnotationsRef> records;
        for (const QString& text : notes)
            records.append(noteRecord(text));
        collection->setNotes(records);
        // EXPECT rather than ASSERT, because a googletest ASSERT returns without a value and
        // cannot stand in a method that returns one. The same holds for the other helpers with a
        // result.
        EXPECT_TRUE(LibraryCollections(*library.db).updateCollections(collection));
        return LibraryCollections(*library.db).collectionByID(collection->collection()->id());
    }
    // Builds a form at its design size and returns once it is exposed and idle. The books are
    // those the collection is to be linked to, and the list is empty for plain editing. The search
    // timer is replaced before the collections are handed over, so no search can start with the
    // real adapters.
    BookCollectionView* open(const QList<AppBookCollectionRef>& collections, const QList<AppBookRef>& books = {})
    {
        // Assigning a new host deletes the previous one together with its form. References to the
        // old form's controls must not be used after a second open().
        host = std::make_unique<QWidget>();
        host->resize(BookCollectionView::kDesignSize);
        form = new BookCollectionView(library.db, books, host.get());
        // Searches ask recording stand-ins, never the web: each finds one
        // record while the test does not hold it.
        auto search = std::make_unique<AppRemoteMDSearch>();
        search->setAdapters(recorder.adaptersFor(*search));
        form->testOnlySetSearchTimer(new AppRemoteMDSearchTimer(std::move(search)));
        form->editCollections(collections);
        host->show();
        // Focus, mouse clicks and pixel grabs need a window that is really on screen, so the
        // helper waits for that and not only for show().
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        EXPECT_TRUE(settle([&] { return !form->workPending(); }));
        return form;
    }
    // Calls the form's update directly, without the button, and waits for the work to end.
    void commit()
    {
        form->p_doUpdate();
        // A successful commit closes the form and may delete it during the wait. The QPointer then
        // reads null, and a form that is gone counts as finished.
        EXPECT_TRUE(settle([&] { return !form || !form->workPending(); }));
    }
    // Reads the first column of the list's rows, so it tells what the form shows at that moment,
    // whether or not it has been saved.
    QStringList notesShown() const
    {
        QStringList rows;
        for (int row = 0; row < form->ListNotes()->rows()->rowCount(); ++row)
            rows.append(form->ListNotes()->rows()->cell(row, 0));
        return rows;
    }
    // A snapshot of the four tables a commit may touch. With every column selected and the rows
    // ordered by id, two equal snapshots mean that no row was added, removed or altered, including
    // notes and book links.
    QStringList everything() const
    {
        return library.rows(QStringLiteral("SELECT * FROM collection ORDER BY id"))
            + library.rows(QStringLiteral("SELECT * FROM annotations ORDER BY id"))
            + library.rows(QStringLiteral("SELECT * FROM collection_annotations_link ORDER BY id"))
            + library.rows(QStringLiteral("SELECT * FROM resource_collection_link ORDER BY id"));
    }
    // Finds a menu entry by the tag in its data, so the tests do not depend on the visible
    // wording. An unknown tag gives null.
    QAction* menuAction(const char* tag) const
    {
        for (QAction* action : form->optionsMenu()->actions())
            if (action->data().toString() == QLatin1String(tag))
                return action;
        return nullptr;
    }
    QList<QuietShell::Post> changes() const
    {
        QList<QuietShell::Post> out;
        for (const QuietShell::Post& post : shell.posts)
            if (post.name == QLatin1String("collectionChanged"))
                out.append(post);
        return out;
    }
    // The file is closed when the local QFile goes out of scope on return, so the bytes are
    // complete before the caller can open the item.
    FolderItem writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return FolderItem(path);
    }
    // A form file of a collection holding these values.
    FolderItem formFile(const QString& title, double rating, const QStringList& notes)
    {
        // Policy, periodicity and identifier are fixed here. The import tests look for exactly
        // these values, so changing one means changing their expectations too.
        CollectionFormValues values;
        values.title = title;
        values.rating = rating;
        values.policy = QStringLiteral("Closed");
        values.periodicity = QStringLiteral("Annual");
        values.identifier = QStringLiteral("0000-0001");
        for (const QString& text : notes)
            values.notes.append({0, text});
        // The values pass through the form's own conversion and export code, so the file has the
        // format the form writes and not one put together by hand. There is no cover picture.
        const AppBookCollectionRef made =
            CollectionFormFiles::formCollection(values, QImage(), nullptr, AppModelEnvironment::shared()->localizedLists());
        // exportTo() is given the folder and returns the item of the file it wrote, whose path the
        // callers use.
        return made->exportTo(FolderItem(files.path()));
    }

    // Set by the test while a search may be looping on it in another thread, hence atomic. While
    // it is true, searches stay unfinished, which gives a test time to look at the running state.
    std::atomic<bool> held{false};
    RemoteSearchTest::Recorder recorder{[this](RemoteSearchAdapter, RemoteSearchWork& work) {
        // The loop also ends on a stop request. Otherwise a form closed while a search is held
        // would leave that search spinning.
        while (held.load() && !work.stopRequested())
            QThread::msleep(1);
    }};
    // Gives the distinct titles asked for, in order of first appearance. Several adapters may be
    // asked for the same title, so a title is listed once however many calls carry it, and calls
    // without a title are skipped.
    QStringList searchedTitles() const
    {
        QStringList titles;
        for (const RemoteSearchTest::Recorder::Call& call : recorder.calls())
            if (call.request.title && !titles.contains(call.request.title->text))
                titles.append(call.request.title->text);
        return titles;
    }
    FormsLibrary library{QStringLiteral("Collections")};
    QuietShell shell{QStringLiteral("collectionChanged")};
    std::shared_ptr<Answerer> answers = std::make_shared<Answerer>();
    std::shared_ptr<DialogService> previous;
    QTemporaryDir files;
    std::unique_ptr<QWidget> host;
    // A QPointer because the form can disappear through its own commit or with the host. It turns
    // null then, and the tests check it before using the form after a commit.
    QPointer<BookCollectionView> form;
};

} // namespace

// ---- Layout

TEST_F(CollectionFormTest, ControlsStandWhereDesignedAndFollowTheirLocks)
{
    open({addCollection(QStringLiteral("Dune"))});
    // Maps to form coordinates, since some controls are nested in others and their own geometry is
    // relative to their parent.
    const auto place = [&](QWidget* control) { return QRect(control->mapTo(form, QPoint(0, 0)), control->size()); };
    struct Row {
        const char* name;
        QWidget* control;
        QRect designed;
        // The rectangle expected after the form has grown by d in both directions.
        QRect resized;                               // 40 wider and taller
    };
    const int d = 40;
    // The two rectangles show how each control is anchored. The notes list keeps its top and grows
    // from 227 to 267 high, the globe below it moves from 540 to 580, the description grows both
    // ways, and the header buttons move right with the edge.
    const Row rows[] = {
        {"header", form->TopHeaderView1(), {0, 0, 916, 46}, {0, 0, 916 + d, 46}},
        {"title", form->LabelForm(), {49, 14, 371, 20}, {49, 14, 371, 20}},
        {"options", form->ZNTButtonOptions(), {809, 6, 40, 32}, {809 + d, 6, 40, 32}},
        {"commit", form->ZNTButtonImport(), {854, 6, 27, 33}, {854 + d, 6, 27, 33}},
        {"cancel", form->ZNTButtonClose(), {885, 6, 25, 33}, {885 + d, 6, 25, 33}},
        {"rating", form->BookRating(), {547, 79, 80, 20}, {547, 79, 80, 20}},
        {"title field", form->TextTitle(), {214, 79, 321, 20}, {214, 79, 321, 20}},
        {"policy", form->ComboAccrualPolicy(), {214, 184, 202, 20}, {214, 184, 202, 20}},
        {"notes", form->ListNotes(), {214, 298, 413, 227}, {214, 298, 413, 227 + d}},
        {"ISSN", form->TextIdentifier(), {214, 238, 413, 20}, {214, 238, 413, 20}},
        {"globe", form->NetworkIcon(), {214, 540, 24, 24}, {214, 540 + d, 24, 24}},
        {"web page", form->LabelWeb1(), {250, 545, 320, 16}, {250, 545 + d, 320, 16}},
        {"web-page buttons", form->BtnLocation(), {576, 540, 48, 18}, {576, 540 + d, 48, 18}},
        {"description", form->TextSynopsis(), {639, 79, 273, 482}, {639, 79, 273 + d, 482 + d}},
        {"cover", form->CollectionCover(), {2, 58, 200, 320}, {2, 58, 200, 320}},
        {"link 0", form->LinkIcon(0), {611, 58, 16, 16}, {611, 58, 16, 16}},
        {"link 2", form->LinkIcon(2), {611, 163, 16, 16}, {611, 163, 16, 16}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(place(row.control), row.designed) << row.name;
    // The icon is a child of the label, which is why its expected position is right only after
    // mapping to the form.
    EXPECT_EQ(form->LinkIcon(0)->parentWidget(), form->LabelRating());
    // Index 2 is the last icon. An index on either side of the range gives null.
    EXPECT_EQ(form->LinkIcon(3), nullptr);
    EXPECT_EQ(form->LinkIcon(-1), nullptr);
    form->resize(BookCollectionView::kDesignSize + QSize(d, d));
    for (const Row& row : rows)
        EXPECT_EQ(place(row.control), row.resized) << row.name << " resized";
}

TEST_F(CollectionFormTest, TabFollowsTheDesignedOrder)
{
    open({addCollection(QStringLiteral("Tabs"))});
    // Qt delivers focus only within the active window. Without this, focusWidget() could be null
    // and the key would have no target.
    QApplication::setActiveWindow(host.get());
    host->activateWindow();
    // The walk starts inside the rating's text part, so the first Tab is expected to land on the
    // title field.
    form->BookRating()->textVal()->setFocus();
    const QList<QWidget*> expected = {form->TextTitle(), form->TextTitleSort(), form->ComboAccrualPolicy(),
                                      form->ComboAccrualPeriodicity(), form->ListNotes(), form->BtnNotes(),
                                      form->BtnLocation(), form->TextIdentifier(), form->TextSynopsis()->TextEditor()};
    for (QWidget* next : expected) {
        // Each Tab goes to whichever widget has the focus now, so one wrong stop usually makes the
        // following steps fail as well. The first message is the one to read.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // A composite control passes the focus to a child, so a focused descendant counts as
        // reaching the control.
        EXPECT_TRUE(focus == next || next->isAncestorOf(focus))
            << qPrintable(next->objectName()) << " got " << (focus ? qPrintable(focus->objectName()) : "none");
    }
}

TEST_F(CollectionFormTest, GrabsShowABlackTitleAndLinkIconsOnlyWhenCombined)
{
    const AppBookCollectionRef one = addCollection(QStringLiteral("Dune"), 4, {QStringLiteral("Sand")});
    open({one});
    form->LabelForm()->setStyleSheet(QStringLiteral("color: #ffffff;"));   // as the host window does
    form->TopHeaderView1()->repaint();
    saveScreenshot(form, QStringLiteral("collection-form-single"));
    // The style sheet asked for white, yet after the header is repainted the palette in effect
    // must give black text.
    EXPECT_EQ(form->LabelForm()->palette().color(QPalette::WindowText), QColor(Qt::black));
    for (int i = 0; i < BookCollectionView::kLinkIconCount; ++i)
        EXPECT_FALSE(form->LinkIcon(i)->isVisible());
    // This grab of the single form is used twice: for the background pixel here, and further down
    // as the picture without link icons that the combined form is compared with.
    const QImage grab = form->grab().toImage();
    const QImage tile = ZNTControlDrawing::formBackground();
    ASSERT_FALSE(tile.isNull());
    const QPoint spot(207, 450);                     // between the cover well and the notes
    // The background tile repeats from the form's top left corner, so the remainder gives the
    // matching tile pixel. With a tile 64 wide, x = 207 would fall on column 15.
    const QColor expected = tile.pixelColor(spot.x() % tile.width(), spot.y() % tile.height());
    // The grabbed image is in device pixels. At a ratio of 2 the point (207, 450) is pixel (414,
    // 900).
    const QColor shown = grab.pixelColor(spot * grab.devicePixelRatio());
    // The differences of the three channels are added and may reach 12 in all, which leaves room
    // for small colour changes in drawing.
    EXPECT_LE(std::abs(shown.red() - expected.red()) + std::abs(shown.green() - expected.green())
                  + std::abs(shown.blue() - expected.blue()),
              12);

    open({one, addCollection(QStringLiteral("Rings"), 2)});
    saveScreenshot(form, QStringLiteral("collection-form-combined"));
    for (int i = 0; i < BookCollectionView::kLinkIconCount; ++i)
        EXPECT_TRUE(form->LinkIcon(i)->isVisible()) << i;
    // Title, description, cover and web page are locked with several collections shown, while
    // shared values such as the policy stay editable.
    EXPECT_FALSE(form->TextTitle()->isEnabled());
    EXPECT_FALSE(form->TextSynopsis()->isEnabled());
    EXPECT_FALSE(form->CollectionCover()->isEnabled());
    EXPECT_FALSE(form->BtnLocation()->isEnabled());
    EXPECT_TRUE(form->ComboAccrualPolicy()->isEnabled());
    // The stored ratings are 4 and 2, and the combined form shows their average.
    EXPECT_EQ(form->BookRating()->value(), 3);
    // The picture under a link icon is the link's, not the background's.
    const QImage link = ZNTControlDrawing::resourcePicture(QStringLiteral("link"), QStringLiteral("png"));
    // Without the link picture there is nothing to tell apart from the background, so the pixel
    // comparison is skipped.
    if (!link.isNull()) {
        const QImage combined = form->grab().toImage();
        const QRect icon(form->LinkIcon(1)->mapTo(form, QPoint(0, 0)), QSize(16, 16));
        int differing = 0;
        // QRect::bottom() and right() are the last row and column inside the rectangle, so the
        // loops include them and cover 16 x 16 = 256 pixels.
        for (int y = icon.top(); y <= icon.bottom(); ++y)
            for (int x = icon.left(); x <= icon.right(); ++x)
                differing += combined.pixelColor(QPoint(x, y) * combined.devicePixelRatio())
                             != grab.pixelColor(QPoint(x, y) * grab.devicePixelRatio());
        // More than 20 of the 256 pixels must differ from the form without icons. An icon that is
        // visible but draws only background would give about none.
        EXPECT_GT(differing, 20);
    }
}

TEST_F(CollectionFormTest, RatingArrowsStopAtZeroAndFive)
{
    open({addCollection(QStringLiteral("Dune"), 4.5)});
    ZNTComboTextField* rating = form->BookRating();
    // The value cannot be typed, so the arrows are the way to change it here.
    EXPECT_FALSE(rating->inputEnabled());
    const auto click = [&](bool up) {
        ZNTUpDownArrows* arrows = rating->udArrows();
        // Both arrows are drawn in one widget. A click 2 pixels from the top hits the upper one,
        // and a click near the bottom edge the lower one.
        const QPoint at(arrows->width() / 2, up ? 2 : arrows->height() - 3);
        QTest::mouseClick(arrows, Qt::LeftButton, {}, at);
    };
    click(true);
    EXPECT_EQ(rating->value(), 5);
    // The first click brought 4.5 to 5. This one is made at the limit and must not go past it.
    click(true);
    EXPECT_EQ(rating->value(), 5);
    // At half a point a click, ten clicks bring 5 down to 0, so twelve also cover clicks made at
    // the lower limit.
    for (int i = 0; i < 12; ++i)
        click(false);
    EXPECT_EQ(rating->value(), 0);
}

// ---- Committing on a real library

TEST_F(CollectionFormTest, CommitStoresTheEditsAndTellsOnce)
{
    const AppBookCollectionRef dune = addCollection(QStringLiteral("Dune"), 4);
    open({dune});
    // The two fields are stored differently: the title loses its outer spaces, while the
    // identifier keeps them.
    form->TextTitle()->setText(QStringLiteral("  Dune Saga  "));
    form->TextIdentifier()->setText(QStringLiteral(" 1234-5678 "));
    commit();
    // Hidden and already deleted both count as closed.
    EXPECT_FALSE(form && form->isVisible()) << "the form closes";
    EXPECT_EQ(library.rows(QStringLiteral("SELECT title, rating FROM collection")),
              QStringList{QStringLiteral("title=QString:Dune Saga|rating=double:4")});
    // The identifier is not a column of the collection. It is an annotation with role 'uid', its
    // text prefixed with "ISSN^".
    EXPECT_EQ(library.rows(QStringLiteral("SELECT content FROM annotations WHERE role = 'uid'")),
              QStringList{QStringLiteral("content=QString:ISSN^ 1234-5678 ")});
    const QList<QuietShell::Post> posts = changes();
    // One commit gives one post. Its sender wraps the library and its data is a list of the stored
    // collections, here with the new title in it.
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(variantObject<AppDatabase>(posts.first().sender), library.db);
    const QVariantList stored = posts.first().data.toList();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(variantObject<AppBookCollection>(stored.first())->collection()->title(), QStringLiteral("Dune Saga"));
}

TEST_F(CollectionFormTest, AnUntouchedCommitWritesAndTellsNothing)
{
    const AppBookCollectionRef a = addCollection(QStringLiteral("A"), 2, {QStringLiteral("x")});
    const AppBookCollectionRef b = addCollection(QStringLiteral("B"), 4);
    const QStringList before = everything();
    // The first round shows one collection, the second both. The combined form has a single rating
    // control for the stored 2 and 4, and an untouched commit must not write its value over either
    // of them.
    for (const QList<AppBookCollectionRef>& shown : {QList<AppBookCollectionRef>{a}, QList<AppBookCollectionRef>{a, b}}) {
        open(shown);
        commit();
        EXPECT_FALSE(form && form->isVisible());
        EXPECT_EQ(everything(), before) << shown.size();
    }
    // Checked after the loop, so it covers both commits.
    EXPECT_TRUE(changes().isEmpty());
}

TEST_F(CollectionFormTest, ANewCollectionForSelectedBooksIsAddedAndLinked)
{
    QList<AppBookRef> books;
    for (const char* title : {"One", "Two", "Three"})
        books.append(library.addBook(QLatin1String(title)));
    // This collection was made in memory and never stored, so the commit has to add it before it
    // can link the books.
    open({std::make_shared<AppBookCollection>(QStringLiteral("Untitled"))}, books);
    form->TextTitle()->setText(QStringLiteral("Trilogy"));
    commit();
    EXPECT_EQ(library.rows(QStringLiteral("SELECT title FROM collection")), QStringList{QStringLiteral("title=QString:Trilogy")});
    // One link row for each of the three books.
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM resource_collection_link")).size(), 3);
    // Adding the collection and linking its books still gives a single post.
    EXPECT_EQ(changes().size(), 1);
}

TEST_F(CollectionFormTest, AFailedCommitKeepsTheFormAndItsEdits)
{
    const AppBookCollectionRef dune = addCollection(QStringLiteral("Dune"));
    const QStringList before = everything();
    open({dune});
    form->TextTitle()->setText(QStringLiteral("Dune Saga"));
    // Makes writes to the collection table fail, so the commit cannot succeed. Writing is allowed
    // again as soon as the attempt is over.
    library.refuseWrites(QStringLiteral("collection"));
    commit();
    library.allowWrites();
    // ASSERT, because the lines below use the form and would crash on null.
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->TextTitle()->text(), QStringLiteral("Dune Saga"));
    EXPECT_EQ(answers->alerts.size(), 1);
    EXPECT_FALSE(form->testOnlyLastMessage().isEmpty());
    // The snapshot also covers the annotation and link tables, so a commit that failed halfway and
    // left some rows behind would show here.
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(changes().isEmpty());
}

TEST_F(CollectionFormTest, NotesAreRemovedAndEditedInPlaceAndTheEditIsSaved)
{
    const AppBookCollectionRef dune = addCollection(QStringLiteral("Dune"), 0, {QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")});
    open({dune});
    ZNTCoreList* notes = form->ListNotes();
    // Segment 1 acts on the selected note and is enabled only while there is one.
    EXPECT_FALSE(form->BtnNotes()->segment(1).enabled) << "nothing selected";
    notes->setFocus();
    QTest::keyClick(notes, Qt::Key_Delete);
    EXPECT_EQ(notesShown().size(), 3) << "Delete with nothing selected";
    // Rows count from 0, so this selects "n2".
    notes->setSelected(1, true);
    EXPECT_TRUE(form->BtnNotes()->segment(1).enabled);
    QTest::keyClick(notes, Qt::Key_Delete);
    EXPECT_EQ(notesShown(), (QStringList{QStringLiteral("n1"), QStringLiteral("n3")}));
    // Removing the row leaves nothing selected. The neighbour does not take over the selection, so
    // a second Delete would not remove another note.
    EXPECT_FALSE(form->BtnNotes()->segment(1).enabled);

    notes->setSelected(0, true);
    QTest::keyClick(notes, Qt::Key_Return);
    // An item view creates its in-place editor as a child of its viewport, so that is where to
    // look for it.
    auto* editor = notes->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor) << "Return opens the note for editing in the list";
    editor->setText(QStringLiteral("n1 edited"));
    // Emits the delegate's signal by name, which hands the editor's text to the list without a key
    // press or a change of focus. The next test ends the edit with real keys instead.
    QMetaObject::invokeMethod(notes->itemDelegate(), "commitData", Q_ARG(QWidget*, editor));
    ASSERT_EQ(notesShown().first(), QStringLiteral("n1 edited"));
    commit();
    // Joined through the link table, so only notes still linked to a collection count. "n2" must
    // be absent and "n1" must carry its new text.
    EXPECT_EQ(library.rows(QStringLiteral("SELECT a.content FROM annotations a JOIN collection_annotations_link l "
                                          "ON l.annotationsID = a.id WHERE a.role = 'note' ORDER BY a.id")),
              (QStringList{QStringLiteral("content=QString:n1 edited"), QStringLiteral("content=QString:n3")}));
}

// In a sheet, as the library window shows the form, each key typed.
TEST_F(CollectionFormTest, ANoteEditedInPlaceWithTheKeysIsSaved)
{
    for (const Qt::Key end : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(end == Qt::Key_Return ? "ended with Return" : "ended with Tab");
        // Each round stores another "Saga" in the same library. The notes of the first stay there,
        // which is why the query below is limited to this round's collection id.
        const AppBookCollectionRef saga = addCollection(QStringLiteral("Saga"), 0, {QStringLiteral("n1"), QStringLiteral("n2")});
        open({saga});
        showInSheet(host.get(), form);
        editNoteInPlace(form->ListNotes(), 1, QStringLiteral("n2 edited"), end);
        EXPECT_EQ(notesShown(), (QStringList{QStringLiteral("n1"), QStringLiteral("n2 edited")}));
        // Clicks the real commit button, unlike commit(), so the way the edit ends and the
        // button's own handling are both part of the test.
        QTest::mouseClick(form->ZNTButtonImport(), Qt::LeftButton);
        EXPECT_TRUE(settle([&] { return !form || !form->workPending(); }));
        EXPECT_EQ(library.rows(QStringLiteral("SELECT a.content FROM annotations a JOIN collection_annotations_link l "
                                              "ON l.annotationsID = a.id WHERE l.collectionID = %1 ORDER BY a.id")
                                   .arg(saga->collection()->id())),
                  (QStringList{QStringLiteral("content=QString:n1"), QStringLiteral("content=QString:n2 edited")}));
    }
}

// ---- Notifications and drops

TEST_F(CollectionFormTest, NotificationsAboutTheCollectionShownOrItsSearchCopy)
{
    const AppBookCollectionRef dune = addCollection(QStringLiteral("Dune"));
    const AppBookCollectionRef rings = addCollection(QStringLiteral("Rings"));
    open({dune});
    // Starts a search to obtain a copy. The query becomes the title of the copy, not of the
    // collection shown.
    form->p_webSearch(5, QStringLiteral("Dune Query"));
    const AppBookCollectionRef copy = form->searchCopy();
    ASSERT_TRUE(copy);
    // Waits for the search to end, so that its results cannot arrive among the notifications sent
    // by hand below.
    ASSERT_TRUE(settle([&] { return !form->searchTimer()->isRunning(); }));
    EXPECT_EQ(copy->collection()->title(), QStringLiteral("Dune Query"));
    EXPECT_EQ(dune->collection()->title(), QStringLiteral("Dune")) << "the collection shown changes only at save";
    QImage picture(30, 40, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QVariant db = objectVariant(library.db);
    // One notification and its expected outcome: consumed is what handleNotification() returns,
    // and coverTaken tells whether the cover well holds a picture afterwards.
    struct Row {
        const char* why;
        QString name;
        QVariant sender;
        QVariant data;
        bool consumed;
        bool coverTaken;
    };
    // The form goes by more than the name. A collectionChanged sent by the library with a list is
    // the post of a save and is left alone, whereas the same name with a pair, as sent further
    // down, is taken. A note is refused when its sender is not the form's own editor.
    const Row rows[] = {
        {"cover of the shown", QStringLiteral("changedcollectioncover"), {}, Pair(objectVariant(dune), picture).toVariant(), true, true},
        {"cover of another", QStringLiteral("changedcollectioncover"), {}, Pair(objectVariant(rings), picture).toVariant(), false, false},
        {"cover of the copy", QStringLiteral("changedcollectioncover"), {}, Pair(objectVariant(copy), picture).toVariant(), true, true},
        {"the save's own post", QStringLiteral("collectionChanged"), db, QVariantList{objectVariant(dune)}, false, false},
        {"a note from another form's editor", QStringLiteral("notechanged"), objectVariant(noteRecord(QStringLiteral("x"))), QStringLiteral("x"), false, false},
    };
    for (const Row& row : rows) {
        // Empties the well before each row. Otherwise the picture taken in the first row would
        // still be there in the second and look like a wrong acceptance.
        form->CollectionCover()->setImage(QImage());
        EXPECT_EQ(form->handleNotification(row.name, row.sender, row.data), row.consumed) << row.why;
        EXPECT_EQ(!form->CollectionCover()->image().isNull(), row.coverTaken) << row.why;
    }
    // Series data applied to the copy fills the controls; the shown one stays.
    copy->collection()->setTitle(QStringLiteral("Dune Chronicles"));
    copy->collection()->setRating(3.5);
    // The pair's first part names the collection to read from, and its second part may be empty.
    EXPECT_TRUE(form->handleNotification(QStringLiteral("collectionChanged"), {}, Pair(objectVariant(copy), QVariant()).toVariant()));
    EXPECT_EQ(form->TextTitle()->text(), QStringLiteral("Dune Chronicles"));
    EXPECT_EQ(form->BookRating()->value(), 3.5);
    EXPECT_EQ(dune->collection()->title(), QStringLiteral("Dune"));
    // ... and the shown collection's own change refills the form.
    EXPECT_TRUE(form->handleNotification(QStringLiteral("collectionChanged"), {}, Pair(objectVariant(dune), QVariant()).toVariant()));
    // The title and rating taken from the copy are overwritten with the values of the collection
    // shown.
    EXPECT_EQ(form->TextTitle()->text(), QStringLiteral("Dune"));

    // A combined form takes nothing about its second collection.
    open({dune, rings});
    // Rings is among the collections shown, but second in the list, so its cover is not taken.
    EXPECT_FALSE(form->handleNotification(QStringLiteral("changedcollectioncover"), {},
                                          Pair(objectVariant(rings), picture).toVariant()));
}

TEST_F(CollectionFormTest, TheFormsOwnEditorsAddNotesAndAWebPage)
{
    open({addCollection(QStringLiteral("Dune"), 0, {QStringLiteral("Sand")})});
    form->p_addNote();
    // ASSERT, since the next line reaches into the popover's content.
    ASSERT_TRUE(form->PopoverMac()->isShown());
    auto* editor = qobject_cast<NoteEditView*>(form->PopoverMac()->contentViewController().view().widget());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->width(), form->ListNotes()->width());
    // The sender is the form's own editor, so the notification is consumed even when the text
    // repeats a note and nothing is added.
    EXPECT_TRUE(form->handleNotification(QStringLiteral("notechanged"), QVariant::fromValue<QObject*>(editor), QStringLiteral("SAND")));
    EXPECT_EQ(notesShown(), QStringList{QStringLiteral("Sand")}) << "equal ignoring case: consumed, not added";
    EXPECT_TRUE(form->handleNotification(QStringLiteral("notechanged"), QVariant::fromValue<QObject*>(editor), QStringLiteral("Spice")));
    EXPECT_EQ(notesShown(), (QStringList{QStringLiteral("Sand"), QStringLiteral("Spice")}));
    auto location = std::make_shared<DBLocation>(QByteArray("https://example.org/dune"), QStringLiteral("urlType"));
    EXPECT_TRUE(form->handleNotification(QStringLiteral("locationchanged"), QVariant::fromValue<QObject*>(editor), objectVariant(location)));
    // Compares shared pointers: the label holds the very object that was sent, not an equal copy.
    EXPECT_EQ(form->LabelWeb1()->location(), location);
    EXPECT_TRUE(form->BtnLocation()->segment(1).enabled);

    // The web-page editor: as wide as the notes list, 10 points taller.
    form->p_EditLocation();
    // The popover may open some time after the call, so the test waits for it.
    ASSERT_TRUE(settle([&] { return form->PopoverMac()->isShown(); }));
    QWidget* page = form->PopoverMac()->contentViewController().view().widget();
    ASSERT_TRUE(qobject_cast<LocationEditView*>(page));
    EXPECT_EQ(form->PopoverMac()->contentSize().width(), form->ListNotes()->width());
    EXPECT_EQ(form->PopoverMac()->contentSize().height(), LocationEditView::kFrame.size.height() + FormOptionalViews::kExtraHeight);
    // The picture is taken only if the popover has a host widget to grab.
    if (form->PopoverMac()->testOnlyHost())
        saveScreenshot(form->PopoverMac()->testOnlyHost(), QStringLiteral("collection-form-web-page-editor"));

    // The cover's help tag tells its size; none without a picture.
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::red);
    form->CollectionCover()->setImage(dot);
    EXPECT_EQ(form->CollectionCover()->toolTip(), QStringLiteral("1 x 1 pxl"));
    form->CollectionCover()->setImage(QImage());
    EXPECT_TRUE(form->CollectionCover()->toolTip().isEmpty());
}

TEST_F(CollectionFormTest, DroppedTextReplacesTheDescriptionAndAFormFileFillsTheForm)
{
    open({addCollection(QStringLiteral("Dune"))});
    form->TextSynopsis()->setText(QStringLiteral("Old text"));
    QMimeData text;
    text.setText(QStringLiteral("Dropped"));
    // Plain text replaces the whole description. It is not appended to "Old text".
    form->p_handleDrop(text, Qt::CopyAction);
    EXPECT_EQ(form->TextSynopsis()->TextEditor()->toPlainText(), QStringLiteral("Dropped"));

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(formFile(QStringLiteral("Foundation"), 4.5, {QStringLiteral("Psychohistory")}).path())});
    form->p_handleDrop(file, Qt::CopyAction);
    // A dropped file is read as pending work, so the controls are checked only once the form is
    // idle again.
    ASSERT_TRUE(settle([&] { return !form->workPending(); }));
    EXPECT_EQ(form->TextTitle()->text(), QStringLiteral("Foundation"));
    EXPECT_EQ(form->BookRating()->value(), 4.5);
    EXPECT_EQ(notesShown(), QStringList{QStringLiteral("Psychohistory")});
}

// ---- Form files

TEST_F(CollectionFormTest, ImportAppendsNotesAndFilesOfAnotherKindChangeNothing)
{
    open({addCollection(QStringLiteral("Dune"), 2, {QStringLiteral("One"), QStringLiteral("Two")})});
    // The whole set of form values is kept, so a refused file that changed any one of them would
    // be noticed.
    const CollectionFormValues before = form->currentValues();
    // A well-formed form with a title. The first two files below hold it under other extensions,
    // so they are refused for their kind and not for their content.
    const QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                             "<key>title</key><string>Other</string></dict></plist>";
    // Two files with the wrong extension, one .fvser that is no plist, and one .fvser that is a
    // plist but has only a location key.
    const FolderItem others[] = {
        writeFile(QStringLiteral("text.txt"), plist), writeFile(QStringLiteral("person.fvcnt"), plist),
        writeFile(QStringLiteral("broken.fvser"), "not a plist"),
        writeFile(QStringLiteral("kind.fvser"), "<plist version=\"1.0\"><dict><key>location</key><string>x</string></dict></plist>"),
    };
    for (const FolderItem& other : others) {
        // The files go into the same form one after the other, and the check after each one names
        // the file that changed something.
        form->pp_importForm(other);
        ASSERT_TRUE(settle([&] { return !form->workPending(); }));
        EXPECT_EQ(form->currentValues(), before) << qPrintable(other.path());
    }
    form->pp_importForm(formFile(QStringLiteral("Foundation"), 0, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    ASSERT_TRUE(settle([&] { return !form->workPending(); }));
    // The two stored notes stay and the three imported ones are added, which makes five.
    EXPECT_EQ(notesShown().size(), 5);
    // A rating of 0 in the file is a value like any other and replaces the 2 shown before.
    EXPECT_EQ(form->BookRating()->value(), 0);
    EXPECT_EQ(form->TextIdentifier()->text(), QStringLiteral("0000-0001"));
}

TEST_F(CollectionFormTest, ExportNamesTheFileAfterTheTitle)
{
    open({addCollection(QStringLiteral("Dune"), 4.5)});
    // A title of blanks gives no file name, so the export falls back on "Untitled Collection".
    form->TextTitle()->setText(QStringLiteral("   "));
    // The file dialog will be answered with this folder. The name inside it is chosen by the form.
    answers->files = {files.path()};
    form->optionsAction(menuAction("export"));
    ASSERT_TRUE(settle([&] { return !form->workPending(); }));
    const QString written = files.filePath(QStringLiteral("Untitled Collection.fvser"));
    ASSERT_TRUE(QFile::exists(written));
    // Reading the file back with the form's own reader shows that it can be imported again, not
    // only that it exists.
    const AppBookCollectionRef back = CollectionFormFiles::readForm(FolderItem(written));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->collection()->rating(), 4.5);
}

// ---- Menu and searches

TEST_F(CollectionFormTest, BackgroundSearchesRunOnACopyTitledWithTheQuery)
{
    const AppBookCollectionRef dune = addCollection(QStringLiteral("Dune"));
    open({dune});
    // With the command key down the query comes from the sort title, not the title. "Dune Saga,
    // The" is cut at the comma and gives "Dune Saga".
    ZNTPlatform::testOnlySetCommandKeyDown(true);
    form->TextTitleSort()->setText(QStringLiteral("Dune Saga, The"));
    // Must be set before the search starts, or it could finish before the second request and the
    // progress wheel are looked at.
    held = true;
    form->optionsAction(menuAction("webmeta"));
    ASSERT_TRUE(form->searchTimer()->isRunning());
    const AppBookCollectionRef first = form->searchCopy();
    form->optionsAction(menuAction("searchweb_image"));
    // The same copy object means that the second request did not begin a search of its own.
    EXPECT_EQ(form->searchCopy(), first) << "a search asked while one runs is dropped";
    EXPECT_TRUE(settle([&] { return form->ProgressSearch()->isVisible(); }));
    // The searches have to be released before the wait below, which would otherwise run out while
    // they are still held.
    held = false;
    ASSERT_TRUE(settle([&] { return !form->searchTimer()->isRunning() && !form->ProgressSearch()->isVisible(); }));
    // The title asked for is the query put on the copy, while the stored collection keeps "Dune".
    EXPECT_EQ(searchedTitles(), QStringList{QStringLiteral("Dune Saga")});
    EXPECT_EQ(dune->collection()->title(), QStringLiteral("Dune"));

    // A leading separator gives an empty query: the stored title is searched.
    form->TextTitleSort()->setText(QStringLiteral(", Saga"));
    form->optionsAction(menuAction("searchweb_image"));
    ASSERT_TRUE(settle([&] { return !form->searchTimer()->isRunning(); }));
    EXPECT_EQ(form->searchCopy()->collection()->title(), QStringLiteral("Dune"));

    // A collection never stored gets the library as its copy's owner.
    open({std::make_shared<AppBookCollection>(QStringLiteral("Untitled"))});
    form->p_webSearch(3, QStringLiteral("Rings"));
    ASSERT_TRUE(form->searchCopy());
    // The collection itself has no owner yet, so the copy takes the library the form was opened
    // with.
    EXPECT_EQ(form->searchCopy()->collection()->owner(), library.db);
    ASSERT_TRUE(settle([&] { return !form->searchTimer()->isRunning(); }));
}

TEST_F(CollectionFormTest, MenuAndQueryFollowTheCommandKey)
{
    open({addCollection(QStringLiteral("Dune"))});
    QStringList entries;
    for (QAction* action : form->optionsMenu()->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->data().toString());
    // Tags in menu order, with "-" for a separator. menuAction() relies on the same tags.
    EXPECT_EQ(entries, (QStringList{"searchweb", "-", "searchwikipedia", "webmeta", "-", "searchweb_image", "-",
                                    "export", "import"}));

    struct Call {
        QString plugin;
        QStringList words;
    };
    QList<Call> calls;
    // Takes the place of the real plugin call and records it. The lambda refers to the local list,
    // so each request is waited for before the test moves on.
    form->testOnlyPluginSearch = [&](const QString& plugin, const QStringList& words, const QString&) {
        calls.append({plugin, words});
    };
    struct Row {
        const char* sort;
        bool command;
        const char* query;
    };
    // The sort title is cut at its first comma or semicolon: "Foundation, Trilogy; Box" gives
    // "Foundation". A hyphen does not separate, so "Star-Dust" stays whole. An empty sort title,
    // or the key not held, gives the title "Dune".
    const Row rows[] = {
        {"Foundation, Trilogy; Box", true, "Foundation"}, {"Star-Dust; Saga", true, "Star-Dust"},
        {"Rings, The", true, "Rings"}, {"dune", true, "Dune"}, {"", true, "Dune"}, {"Rings, The", false, "Dune"},
    };
    for (const Row& row : rows) {
        form->TextTitleSort()->setText(QLatin1String(row.sort));
        ZNTPlatform::testOnlySetCommandKeyDown(row.command);
        // Cleared for each row, so that the wait below sees this row's call and first() is not one
        // from an earlier row.
        calls.clear();
        form->optionsAction(menuAction("searchwikipedia"));
        ASSERT_TRUE(settle([&] { return !calls.isEmpty(); })) << row.sort;
        EXPECT_EQ(calls.first().plugin, QStringLiteral("wikipediaSearch"));
        EXPECT_EQ(calls.first().words, QStringList{QLatin1String(row.query)}) << row.sort;
    }
    calls.clear();
    ZNTPlatform::testOnlySetCommandKeyDown(false);
    form->optionsAction(menuAction("searchweb"));
    ASSERT_TRUE(settle([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls.first().plugin, QStringLiteral("googleSearch"));
    // The web search puts the title in quotation marks as one phrase. The Wikipedia rows above
    // expect it bare.
    EXPECT_EQ(calls.first().words, QStringList{QStringLiteral("\"Dune\"")});
}

TEST_F(CollectionFormTest, CombinedModeSearchesTheWebButNotForMetadataAndExportsNothing)
{
    open({addCollection(QStringLiteral("Dune"), 2, {QStringLiteral("Sand")}), addCollection(QStringLiteral("Rings"), 4)});
    int plugins = 0;
    form->testOnlyPluginSearch = [&](const QString&, const QStringList&, const QString&) { ++plugins; };
    // Both of these searches need a single collection to copy, so with two shown neither a timer
    // nor a copy may come into being.
    for (const char* tag : {"webmeta", "searchweb_image"}) {
        form->optionsAction(menuAction(tag));
        EXPECT_FALSE(form->searchTimer()->isRunning()) << tag;
        EXPECT_FALSE(form->searchCopy()) << tag;
    }
    form->optionsAction(menuAction("searchweb"));
    form->optionsAction(menuAction("searchwikipedia"));
    // The two plugin searches still work in combined mode, one call for each.
    ASSERT_TRUE(settle([&] { return plugins == 2; }));

    // A folder is on offer, so if nothing is written it is not for want of a destination.
    answers->files = {files.path()};
    form->optionsAction(menuAction("export"));
    ASSERT_TRUE(settle([&] { return !form->workPending(); }));
    // Has to come before formFile() below, which writes its file into this same folder.
    EXPECT_TRUE(QDir(files.path()).entryList(QDir::Files).isEmpty());

    // Import fills only what combined mode saves.
    const FolderItem file = formFile(QStringLiteral("Foundation"), 4.5, {QStringLiteral("Psychohistory")});
    form->pp_importForm(file);
    ASSERT_TRUE(settle([&] { return !form->workPending(); }));
    // Rating, policy and periodicity are shared values and are taken from the file.
    EXPECT_EQ(form->BookRating()->value(), 4.5);
    EXPECT_EQ(form->ComboAccrualPolicy()->currentText(), QStringLiteral("Closed"));
    EXPECT_EQ(form->ComboAccrualPeriodicity()->currentText(), QStringLiteral("Annual"));
    // The imported note is added after the one already shown.
    EXPECT_EQ(notesShown(), (QStringList{QStringLiteral("Sand"), QStringLiteral("Psychohistory")}));
    // Title and identifier are in the file too, but they belong to a single collection and stay
    // empty here.
    EXPECT_TRUE(form->TextTitle()->text().isEmpty());
    EXPECT_TRUE(form->TextIdentifier()->text().isEmpty());
}
