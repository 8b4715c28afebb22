// The book form on a real library: its controls where they are designed and
// how they follow a resize; what it shows of one book and of several; that
// saving writes exactly what the person changed (checked in SQL and in the
// book's folder); its lists, options menu, editors' notifications and
// popovers.
#include "model/book/AppBookFolder.h"
#include "ui/forms/FormsLibrarySupport.h"
#include "support/ScreenshotSupport.h"
#include "support/MenuChooser.h"
#include "support/DamagedTables.h"
#include "support/DiskFaults.h"
#include "support/QuietShell.h"
#include "support/StandInCollector.h"
#include "core/SystemBridges.h"

#include "core/Pair.h"
#include "core/Dictionary.h"
#include "core/ZNTXmlPlistParser.h"
#include "library/LibraryPendingNotes.h"
#include "core/Variant.h"
#include "core/ZNTDataReference.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/records/DBLocation.h"
#include "database/records/DBResourceFormat.h"
#include "database/records/DBReviews.h"
#include "ebook/record/ZNTEBook.h"
#include "base/AppLocalizedLists.h"
#include "library/LibrarySelectionSummary.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppModelEnvironment.h"
#include "platform/gui/ZNTCoreList.h"
#include "services/AppBookFiles.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/SQLDateInputField.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIcon.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTUpDownArrows.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTPopupView.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/forms/BookFormEdits.h"
#include "ui/forms/BookFormSave.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "support/TestSupport.h"
#include "ui/forms/BookFormView.h"
#include "ui/forms/CitationDataFormView.h"
#include "ebook/record/BookCitationData.h"
#include "ui/forms/FormOptionalViews.h"
#include "ui/forms/IdentifierEditView.h"
#include "ui/forms/KeywordEditView.h"
#include "ui/forms/NoteEditView.h"
#include "ui/forms/ReviewEditView.h"
#include "ui/forms/TextEditorView.h"
#include "ui/shared/BookCoreHTMLViewer.h"
#include "library/LibraryReviews.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QDirIterator>
#include <QSet>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// A format record naming a file of the library that need not exist.
DBResourceFormatRef formatRecord(const QString& type)
{
    auto format = std::make_shared<DBResourceFormat>(QString());
    format->setFormat(type);
    format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(QStringLiteral("Books/a/book.") + type));
    return format;
}

// Citation data of a journal article that also names a conference's place.
const char* const kNatureCitation =
    "<citdata><jrnlName>Nature</jrnlName><pgrng>10-12-14</pgrng><confloc>Oslo</confloc></citdata>";

class BookFormTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    AppBookRef addBook(const QString& title, const std::function<void(ZNTEBookLib::ZNTEBook&)>& fill = {})
    {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(title);
        record->setLanguage(QStringLiteral("en"));
        if (fill)
            fill(*record);
        auto book = std::make_shared<AppBook>(record);
        EXPECT_TRUE(library.db->updateBooks(book));
        return book;
    }
    QList<AppBookRef> full(const QList<AppBookRef>& books)
    {
        QList<qint64> ids;
        for (const AppBookRef& book : books)
            ids.append(book->storedID());
        return library.db->fullBooksByIDs(ids);
    }
    BookFormView* open(const QList<AppBookRef>& books, ZNTViewableItemCollector* collector = nullptr)
    {
        host = std::make_unique<QWidget>();
        host->resize(BookFormView::kDesignSize);
        form = new BookFormView(library.db, collector, host.get());
        form->editBooks(books);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        EXPECT_TRUE(settle([&] { return !form->workPending(); }));
        return form;
    }
    // The summary of books as the library window gathers it for a selection.
    std::shared_ptr<const BookSelectionSummary> selectionOf(const QList<AppBookRef>& books)
    {
        QList<qint64> ids;
        for (const AppBookRef& book : books)
            ids.append(book->storedID());
        const auto summary = LibrarySelectionSummary(*library.db).read(ids);
        EXPECT_TRUE(summary);
        return summary ? std::make_shared<const BookSelectionSummary>(*summary) : nullptr;
    }
    BookFormView* openSelection(const QList<AppBookRef>& books, ZNTViewableItemCollector* collector = nullptr)
    {
        host = std::make_unique<QWidget>();
        host->resize(BookFormView::kDesignSize);
        form = new BookFormView(library.db, collector, host.get());
        form->editSelection(full({books.first()}).first(), selectionOf(books));
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        EXPECT_TRUE(settle([&] { return !form->workPending(); }));
        return form;
    }
    void save(bool closeAfterSaving = false)
    {
        form->p_doUpdate(closeAfterSaving);
        EXPECT_TRUE(settle([&] { return !form || !form->workPending(); }));
    }
    // Every row of the book's tables that hang on the book, as the file holds them.
    QStringList dump(qint64 id) const
    {
        const QString n = QString::number(id);
        QStringList rows = library.rows(QStringLiteral("SELECT * FROM resource WHERE id = ") + n);
        for (const char* link : {"resource_contributor_link", "resource_annotations_link", "resource_reviews_link",
                                 "resource_collection_link", "resourceFormat"})
            rows += library.rows(QStringLiteral("SELECT * FROM %1 WHERE resourceID = %2").arg(QLatin1String(link), n));
        for (const char* table : {"annotations", "contributor", "collection", "reviews", "location", "pictures"})
            rows += library.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)));
        // The history less its modification date, which every save renews.
        rows += library.rows(QStringLiteral("SELECT id, objID, creationDate FROM dbobject_history ORDER BY id"));
        return rows;
    }
    QString column(qint64 id, const char* name) const
    {
        const QStringList rows =
            library.rows(QStringLiteral("SELECT %1 FROM resource WHERE id = %2").arg(QLatin1String(name)).arg(id));
        return rows.value(0).section(u':', 1);
    }
    QStringList listRows(const ZNTCoreList* list) const
    {
        QStringList rows;
        for (int row = 0; row < list->rows()->rowCount(); ++row)
            rows.append(list->rows()->cell(row, 0));
        return rows;
    }
    AppBookRef reread(const AppBookRef& book) { return library.db->bookByID(book->storedID()); }
    // A format record of a file made in the library's "Books/a" folder.
    DBResourceFormatRef fileFormat(const char* name)
    {
        QDir().mkpath(library.folder + QStringLiteral("/Books/a"));
        const QString path = library.folder + QStringLiteral("/Books/a/") + QLatin1String(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        auto format = std::make_shared<DBResourceFormat>(QString());
        format->setFormat(QFileInfo(path).suffix());
        format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(path));
        return format;
    }
    // The options menu's entry of that tag; none when it has none.
    QAction* menuAction(const char* tag) const
    {
        for (QAction* action : form->optionsMenu()->actions())
            if (action->data().toString() == QLatin1String(tag))
                return action;
        return nullptr;
    }

    FormsLibrary library{QStringLiteral("Form Library")};
    QuietShell shell{QStringLiteral("addedBooks")};
    std::unique_ptr<QWidget> host;
    QPointer<BookFormView> form;
};

// ---- Layout

TEST_F(BookFormTest, ControlsStandWhereDesignedAndFollowTheirLocks)
{
    open({});
    struct Row {
        const char* name;
        QWidget* control;
        QRect frame;
    };
    const Row rows[] = {
        {"TopHeaderView1", form->controls().TopHeaderView1, {0, 0, 1059, 46}},
        {"ZNTButtonOptions", form->controls().ZNTButtonOptions, {947, 6, 40, 32}},
        {"ZNTButtonImport", form->controls().ZNTButtonImport, {993, 6, 27, 33}},
        {"TextTitle", form->controls().TextTitle, {281, 78, 321, 20}},
        {"ComboAuthors", form->controls().ComboAuthors, {281, 183, 414, 20}},
        {"ComboCollection", form->controls().ComboCollection, {281, 504, 324, 20}},
        {"CollectionIndex", form->controls().CollectionIndex, {617, 504, 78, 22}},
        {"BookCover", form->controls().BookCover, {1, 57, 272, 400}},
        {"ListNotes", form->controls().ListNotes, {707, 570, 349, 158}},
        {"ListKeywords", form->controls().ListKeywords, {281, 569, 414, 104}},
        {"ListIdentifiers", form->controls().ListIdentifiers, {281, 288, 414, 74}},
        {"TextEditorView1", form->controls().TextEditorView1, {707, 78, 349, 446}},
        {"ReportViewer", form->controls().ReportViewer, {1, 460, 272, 268}},
        {"TextSource", form->controls().TextSource, {281, 708, 414, 20}},
        {"LabelHistory", form->controls().LabelHistory, {108, 10, 685, 27}},
        {"LinkIcon 7", form->LinkIcon(7), {985, 542, 16, 16}},
    };
    const auto place = [&](QWidget* control) { return QRect(control->mapTo(form, QPoint(0, 0)), control->size()); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(place(row.control), row.frame);
    }
    EXPECT_EQ(place(form->LinkIcon(8)).topLeft(), QPoint(679, 57));
    EXPECT_EQ(form->LinkIcon(8)->parentWidget(), form->controls().LabelRating) << "member 8 lies inside the rating's caption";

    // Wider and taller by 40: the design's resize table.
    const int d = 40;
    form->resize(BookFormView::kDesignSize + QSize(d, d));
    struct Moved {
        const char* name;
        QWidget* control;
        QRect frame;
    };
    const Moved moved[] = {
        {"header wider", form->controls().TopHeaderView1, {0, 0, 1059 + d, 46}},
        {"options right", form->controls().ZNTButtonOptions, {947 + d, 6, 40, 32}},
        {"close right", form->controls().ZNTButtonClose, {1026 + d, 6, 25, 33}},
        {"synopsis wider and taller", form->controls().TextEditorView1, {707, 78, 349 + d, 446 + d}},
        {"notes wider and down", form->controls().ListNotes, {707, 570 + d, 349 + d, 158}},
        {"notes' buttons right and down", form->controls().BtnNotes, {1003 + d, 538 + d, 48, 18}},
        {"keywords taller", form->controls().ListKeywords, {281, 569, 414, 104 + d}},
        {"report taller", form->controls().ReportViewer, {1, 460, 272, 268 + d}},
        {"source down", form->controls().TextSource, {281, 708 + d, 414, 20}},
        {"title stays", form->controls().TextTitle, {281, 78, 321, 20}},
        {"link 7 right and down", form->LinkIcon(7), {985 + d, 542 + d, 16, 16}},
    };
    for (const Moved& row : moved) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(place(row.control), row.frame);
    }
}

TEST_F(BookFormTest, TabFollowsTheDesignedOrder)
{
    open({addBook(QStringLiteral("Tabs"))});
    QApplication::setActiveWindow(host.get());
    host->activateWindow();
    form->controls().TextTitle->setFocus();
    const QList<QWidget*> expected = {form->controls().ComboAuthors, form->controls().TextEditorView1->TextEditor(),
                                      form->controls().ComboPublisher, form->controls().ComboLanguage, form->controls().ComboType,
                                      form->controls().ComboGenre, form->controls().TextPubDate, form->controls().ComboCollection};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == next || next->isAncestorOf(focus))
            << qPrintable(next->objectName()) << " got " << (focus ? qPrintable(focus->objectName()) : "none");
    }
}

// Tab from the title, key by key, in a sheet as the library window shows the
// form: the cycle passes every control that takes focus by Tab once and
// comes back to the title; Shift+Tab runs it backwards.
TEST_F(BookFormTest, TheTabCyclePassesEveryControlOnceAndComesBack)
{
    open({addBook(QStringLiteral("Tabs"))});
    showInSheet(host.get(), form);
    QSet<QWidget*> takers;                           // what Tab may reach
    for (QWidget* w : form->findChildren<QWidget*>())
        if (w->isVisibleTo(form) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            takers.insert(w);
    const auto name = [](QWidget* w) -> QString {
        for (QWidget* named = w; named; named = named->parentWidget())
            if (!named->objectName().isEmpty())
                return named->objectName() + (named == w ? QString() : QStringLiteral(" (inner)"));
        return QString::fromLatin1(w->metaObject()->className());
    };
    const auto cycle = [&](Qt::KeyboardModifiers modifiers) {
        form->controls().TextTitle->setFocus(Qt::TabFocusReason);
        QList<QWidget*> passed{QApplication::focusWidget()};
        for (int press = 0; press <= takers.size() + 1; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            if (QApplication::focusWidget() == passed.first())
                return passed;
            passed.append(QApplication::focusWidget());
        }
        return passed;                               // never came back
    };
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        SCOPED_TRACE(modifiers == Qt::NoModifier ? "Tab" : "Shift+Tab");
        const QList<QWidget*> passed = cycle(modifiers);
        QStringList names;
        for (QWidget* w : passed)
            names.append(w ? name(w) : QStringLiteral("none"));
        EXPECT_EQ(QSet<QWidget*>(passed.begin(), passed.end()).size(), passed.size()) << qPrintable(names.join(u','));
        QStringList missed;
        for (QWidget* w : takers)
            if (!passed.contains(w))
                missed.append(name(w));
        EXPECT_TRUE(missed.isEmpty()) << "never reached: " << qPrintable(missed.join(u','));
        if (modifiers == Qt::NoModifier)
            EXPECT_EQ(passed.value(1), form->controls().ComboAuthors) << qPrintable(names.join(u','));
    }
}

TEST_F(BookFormTest, GrabShowsTheTiledBackgroundAndABlackHistory)
{
    open({addBook(QStringLiteral("Grabbed"))});
    form->controls().LabelHistory->setStyleSheet(QStringLiteral("color: #ffffff;"));   // as the host window does
    form->controls().TopHeaderView1->repaint();
    const QImage grab = form->grab().toImage();
    saveScreenshot(grab, QStringLiteral("book_form_single"));
    const QImage tile = ZNTControlDrawing::formBackground();
    ASSERT_FALSE(tile.isNull());
    // A spot no control covers, between the cover well and the fields.
    const QPoint spot(276, 300);
    const QColor expected = tile.pixelColor(spot.x() % tile.width(), spot.y() % tile.height());
    const QColor shown = grab.pixelColor(spot * grab.devicePixelRatio());
    EXPECT_LE(std::abs(shown.red() - expected.red()) + std::abs(shown.green() - expected.green())
                  + std::abs(shown.blue() - expected.blue()),
              12);
    EXPECT_EQ(form->controls().LabelHistory->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_TRUE(form->controls().LabelHistory->styleSheet().isEmpty());
}

// ---- Filling

TEST_F(BookFormTest, OneBookFillsEveryControl)
{
    const AppBookRef stored = addBook(QStringLiteral("Harbour Nights"), [](ZNTEBookLib::ZNTEBook& r) {
        r.setAuthors({QString::fromUtf8("Zo\u00eb \u00c5ngstr\u00f6m"), QStringLiteral("Robert Smith")});
        r.setOwnerCollection(QStringLiteral("Harbour Lights"));
        r.setIndexInOwnerCollection(3);
        r.setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("9780441013593"))});
        r.setPublisher(QStringLiteral("Quay Press"));
        r.setCategory(QStringLiteral("Fiction"));
        r.setSource(QStringLiteral("shelf 4"));
        r.setRating(4);
        r.setKeywords({QStringLiteral("sea"), QStringLiteral("night")});
        r.setAnnotations({QStringLiteral("first note")});
    });
    open(full({stored}));
    EXPECT_EQ(form->controls().TextTitle->text(), QStringLiteral("Harbour Nights"));
    EXPECT_EQ(form->controls().ComboAuthors->currentText(), QString::fromUtf8("Zo\u00eb \u00c5ngstr\u00f6m;Robert Smith"));
    EXPECT_EQ(form->controls().ComboCollection->currentText(), QStringLiteral("Harbour Lights"));
    EXPECT_EQ(form->controls().CollectionIndex->value(), 3);
    ASSERT_EQ(listRows(form->controls().ListIdentifiers).size(), 1);
    EXPECT_EQ(listRows(form->controls().ListIdentifiers).first().toLower(), QStringLiteral("isbn:9780441013593"));
    EXPECT_EQ(form->controls().ComboPublisher->currentText(), QStringLiteral("Quay Press"));
    EXPECT_EQ(form->controls().ComboGenre->currentText(), QStringLiteral("Fiction"));
    EXPECT_EQ(form->controls().TextSource->text(), QStringLiteral("shelf 4"));
    EXPECT_EQ(form->controls().BookRating->value(), 4);
    EXPECT_EQ(listRows(form->controls().ListKeywords), (QStringList{QStringLiteral("sea"), QStringLiteral("night")}));
    EXPECT_EQ(listRows(form->controls().ListNotes), QStringList{QStringLiteral("first note")});
    EXPECT_FALSE(form->controls().ComboLanguage->currentText().isEmpty());
    EXPECT_TRUE(form->controls().TextPubDate->text().remove(u'-').trimmed().isEmpty()) << "undated: no made-up date";
    EXPECT_TRUE(form->controls().LabelHistory->isVisible());
    // Each label and its date apart: "Added Date: Thursday, ...".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Added Date: \\S.*, Modification Date: \\S"))
                    .match(form->controls().LabelHistory->text()).hasMatch())
        << form->controls().LabelHistory->text().toStdString();
    EXPECT_EQ(form->controls().HeaderIcon->property("iconName").toString(), QStringLiteral("mybooks"));
    // In one collection: the reveal button, its right edge on the field's.
    EXPECT_TRUE(form->controls().BtnReveal->isVisible());
    EXPECT_EQ(form->controls().BtnReveal->geometry().right(), form->controls().ComboCollection->geometry().right());
    for (int i = 0; i < BookFormView::kLinkIconCount; ++i)
        EXPECT_FALSE(form->LinkIcon(i)->isVisible());
}

// A book without a language shows the library's default one, which is the
// system's when no language holds most books: a language's name, never the
// C locale's "C" (a bare start under LANG=C).
TEST_F(BookFormTest, ABookWithoutALanguageShowsALanguagesName)
{
    const AppBookRef none = addBook(QStringLiteral("No Tongue"), [](ZNTEBookLib::ZNTEBook& r) { r.setLanguage(QString()); });
    addBook(QStringLiteral("Nor This"), [](ZNTEBookLib::ZNTEBook& r) { r.setLanguage(QString()); });
    open(full({none}));
    const QString shown = form->controls().ComboLanguage->currentText();
    EXPECT_EQ(shown, AppModelEnvironment::shared()->localizedLists().longLanguageName(ZNTCoreLib::OSSystemLanguage()));
    EXPECT_NE(shown, QStringLiteral("C"));
    if (QLocale::system().language() == QLocale::C) {
        EXPECT_EQ(shown, AppModelEnvironment::shared()->localizedLists().longLanguageName(QStringLiteral("en")));
    }
    saveScreenshot(form, QStringLiteral("book-form-no-language"));
}

// The rating is typed as well as stepped: digits and Backspace change it,
// the arrows step it, and saving stores what it shows; erased, the book has
// no rating.
TEST_F(BookFormTest, TheRatingTakesTypedDigitsAndBackspace)
{
    const AppBookRef book = addBook(QStringLiteral("Rated"), [](ZNTEBookLib::ZNTEBook& r) { r.setRating(2); });
    struct Row { const char* why; std::function<void(QLineEdit*)> type; double stored; };
    const Row rows[] = {
        {"Backspace, then digits", [](QLineEdit* field) {
             QTest::keyClick(field, Qt::Key_Backspace);
             QTest::keyClicks(field, QStringLiteral("4.5"));
         }, 4.5},
        {"beyond the top: five", [](QLineEdit* field) {
             QTest::keyClick(field, Qt::Key_Backspace);
             QTest::keyClicks(field, QStringLiteral("9"));
         }, 5},
        {"erased: no rating", [](QLineEdit* field) { QTest::keyClick(field, Qt::Key_Backspace); }, 0},
        {"typed, then stepped up", [](QLineEdit* field) {
             QTest::keyClick(field, Qt::Key_Backspace);
             QTest::keyClicks(field, QStringLiteral("3"));
             QTest::keyClick(field, Qt::Key_Up);
         }, 3.5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        open(full({book}));
        QLineEdit* field = form->controls().BookRating->textVal();
        QTest::mouseClick(field, Qt::LeftButton);
        field->end(false);
        r.type(field);
        if (r.stored == 3.5)
            saveScreenshot(form, QStringLiteral("book-form-rating-typed"));
        save(true);
        EXPECT_EQ(reread(book)->book()->rating(), r.stored);
    }
}

TEST_F(BookFormTest, SeveralBooksShowWhatTheyShare)
{
    const AppBookRef a = addBook(QStringLiteral("A"), [](ZNTEBookLib::ZNTEBook& r) {
        r.setRating(4);
        r.setKeywords({QStringLiteral("a"), QStringLiteral("b")});
        r.setType(QStringLiteral("monogrph"));
    });
    const AppBookRef b = addBook(QStringLiteral("B"), [](ZNTEBookLib::ZNTEBook& r) {
        r.setKeywords({QStringLiteral("B"), QStringLiteral("c")});
        r.setType(QStringLiteral("monogrph"));
    });
    const AppBookRef c = addBook(QStringLiteral("C"), [](ZNTEBookLib::ZNTEBook& r) {
        r.setRating(3);
        r.setType(QStringLiteral("article"));
    });
    open(full({a, b, c}));
    EXPECT_TRUE(form->isComboMode());
    EXPECT_FALSE(form->controls().BookRating->showsValue()) << "ratings 4, 0 and 3 differ";
    EXPECT_TRUE(form->controls().BookRating->textVal()->text().isEmpty());
    EXPECT_EQ(listRows(form->controls().ListKeywords), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(form->controls().ComboType->currentText().isEmpty()) << "types differ";
    EXPECT_EQ(form->controls().HeaderIcon->property("iconName").toString(), QStringLiteral("mycollection"));
    EXPECT_FALSE(form->controls().TextTitle->isEnabled());
    EXPECT_FALSE(form->controls().ListIdentifiers->isEnabled());
    for (int i = 0; i < BookFormView::kLinkIconCount; ++i)
        EXPECT_TRUE(form->LinkIcon(i)->isVisible()) << i;
    saveScreenshot(form, QStringLiteral("book_form_combined"));

    // Two of them, both monographs: the type shows.
    form->editBooks(full({a, b}));
    ASSERT_TRUE(settle([&] { return !form->workPending(); }));
    EXPECT_FALSE(form->controls().ComboType->currentText().isEmpty());
}

// A click on the upper or lower half of a number field's arrows.
void clickArrow(ZNTComboTextField* field, bool up)
{
    ZNTUpDownArrows* arrows = field->udArrows();
    QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, up ? 2 : arrows->height() - 3));
}

// The collection number shows nothing, never "-1", for a book without one
// and for several books; a number, 0 included, shows as itself.
TEST_F(BookFormTest, TheCollectionNumberShowsNothingWhereThereIsNone)
{
    const auto numbered = [this](const char* title, qint64 index) {
        // Stored in a collection, a book gets a number: the one without stays out.
        return addBook(QString::fromLatin1(title), [index](ZNTEBookLib::ZNTEBook& r) {
            if (index >= 0)
                r.setOwnerCollection(QStringLiteral("Harbour Lights"));
            r.setIndexInOwnerCollection(index);
        });
    };
    const AppBookRef third = numbered("Third", 3);
    const AppBookRef first = numbered("Prologue", 0);
    const AppBookRef loose = numbered("Loose", -1);
    struct Row {
        const char* why;
        QList<AppBookRef> books;
        const char* shown;
    };
    const Row rows[] = {
        {"one book numbered 3", {third}, "3"},
        {"one book numbered 0", {first}, "0"},
        {"one book without a number", {loose}, ""},
        {"several books", {third, first}, ""},
        {"one book again after several", {third}, "3"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        if (!form) {
            open(full(r.books));
        } else {
            form->editBooks(full(r.books));
            ASSERT_TRUE(settle([&] { return !form->workPending(); }));
        }
        EXPECT_EQ(form->controls().CollectionIndex->textVal()->text(), QString::fromLatin1(r.shown));
        if (r.books.size() > 1)
            saveScreenshot(form, QStringLiteral("m8-book-form-combined-collection-number"));
    }
    // Stepped up from none, the field shows 0; down again, nothing.
    form->editBooks(full({loose}));
    ASSERT_TRUE(settle([&] { return !form->workPending(); }));
    clickArrow(form->controls().CollectionIndex, true);
    EXPECT_EQ(form->controls().CollectionIndex->textVal()->text(), QStringLiteral("0"));
    clickArrow(form->controls().CollectionIndex, false);
    EXPECT_EQ(form->controls().CollectionIndex->value(), -1);
    EXPECT_TRUE(form->controls().CollectionIndex->textVal()->text().isEmpty());
}

TEST_F(BookFormTest, SeveralBooksWriteARatingOnlyWhenItIsGiven)
{
    QList<AppBookRef> spread;
    for (double rating : {0.0, 1.0, 2.5, 3.0, 5.0})
        spread.append(addBook(QStringLiteral("R%1").arg(rating), [rating](ZNTEBookLib::ZNTEBook& r) { r.setRating(rating); }));
    const auto ratings = [&](const QList<AppBookRef>& books) {
        QList<double> values;
        for (const AppBookRef& book : books)
            values.append(reread(book)->book()->rating());
        return values;
    };
    const QList<double> before = ratings(spread);

    // Saved untouched: every book keeps its own rating.
    open(full(spread));
    EXPECT_FALSE(form->controls().BookRating->showsValue());
    save(true);
    EXPECT_EQ(ratings(spread), before);

    // Given with the arrows, even 0 from the empty field: every book takes it.
    open(full(spread));
    clickArrow(form->controls().BookRating, true);
    clickArrow(form->controls().BookRating, false);
    EXPECT_TRUE(form->controls().BookRating->showsValue());
    EXPECT_EQ(form->controls().BookRating->textVal()->text(), QStringLiteral("0"));
    save(true);
    EXPECT_EQ(ratings(spread), QList<double>(spread.size(), 0.0));

    // Books that share a rating show it, and keep it when saved untouched.
    QList<AppBookRef> same;
    for (const char* title : {"S1", "S2"})
        same.append(addBook(QLatin1String(title), [](ZNTEBookLib::ZNTEBook& r) { r.setRating(4.5); }));
    open(full(same));
    EXPECT_TRUE(form->controls().BookRating->showsValue());
    EXPECT_EQ(form->controls().BookRating->value(), 4.5);
    clickArrow(form->controls().BookRating, false);
    save(true);
    EXPECT_EQ(ratings(same), (QList<double>{4.0, 4.0}));
}

TEST_F(BookFormTest, HeaderIconFollowsTheMainFormat)
{
    struct Row {
        const char* format;
        const char* icon;
    };
    const Row rows[] = {{"pdf", "mypdf"}, {"PDF", "mypdf"}, {"cbz", "mycomics"}, {"epub", "mybooks"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        const AppBookRef book = addBook(QStringLiteral("Kind"));
        book->addFormat(formatRecord(QString::fromLatin1(row.format)));
        open({book});
        EXPECT_EQ(form->controls().HeaderIcon->property("iconName").toString(), QLatin1String(row.icon));
    }
}

// ---- Saving

TEST_F(BookFormTest, SavingWritesWhatWasChanged)
{
    const AppBookRef stored = addBook(QStringLiteral("Hobbit draft"), [](ZNTEBookLib::ZNTEBook& r) {
        r.setAuthors({QStringLiteral("Doe, Jane"), QStringLiteral("Roe, Rick")});
        r.setOwnerCollection(QStringLiteral("Middle"));
        r.setIndexInOwnerCollection(1);
    });
    open(full({stored}));
    EXPECT_EQ(form->controls().ComboAuthors->currentText(), QStringLiteral("Doe, Jane;Roe, Rick"));
    form->controls().TextTitle->setText(QStringLiteral(" The Hobbit "));
    form->controls().TextTitleSort->clear();
    form->controls().ComboLanguage->setEditText(AppModelEnvironment::shared()->localizedLists().longLanguageName(QStringLiteral("en")));
    form->controls().CollectionIndex->setValue(2.9);
    form->controls().ListIdentifiers->rows()->addRow({QStringLiteral("doi:10.1000/182:a")});
    save(true);
    EXPECT_EQ(column(stored->storedID(), "title"), QStringLiteral("The Hobbit"));
    EXPECT_EQ(column(stored->storedID(), "sort"), QStringLiteral("Hobbit, The"));
    const AppBookRef back = reread(stored);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->book()->indexInOwnerCollection(), 2.9) << "a fraction kept";
    EXPECT_EQ(back->book()->authors(), (QStringList{QStringLiteral("Doe, Jane"), QStringLiteral("Roe, Rick")}));
    const QList<Pair> ids = back->book()->identifiers();
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ids.first().left.toString().toLower(), QStringLiteral("doi"));
    EXPECT_EQ(ids.first().right.toString(), QStringLiteral("10.1000/182:a"));
}

TEST_F(BookFormTest, AnEmptyTitleIsRefusedAndNothingChanges)
{
    const AppBookRef stored = addBook(QStringLiteral("Kept"));
    const QStringList before = dump(stored->storedID());
    open(full({stored}));
    form->controls().TextTitle->setText(QStringLiteral("   "));
    form->controls().TextSource->setText(QStringLiteral("changed"));
    save();
    EXPECT_FALSE(form->testOnlyLastMessage().isEmpty());
    EXPECT_TRUE(host->isVisible()) << "the form stays open";
    EXPECT_EQ(dump(stored->storedID()), before);
}

TEST_F(BookFormTest, SavingUnchangedChangesOnlyTheModificationDate)
{
    const AppBookRef stored = addBook(QStringLiteral("Round Trip"), [](ZNTEBookLib::ZNTEBook& r) {
        r.setAuthors({QStringLiteral("Ann Author")});
        r.setKeywords({QStringLiteral("k1")});
        r.setAnnotations({QStringLiteral("n1")});
        r.setPubblicationDate(*ZNTEBookLib::PublicationDate::parse(QStringLiteral("1999-05")));
        r.setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("123"))});
        r.setRating(2.5);
        r.setType(QStringLiteral("E-Book"));
    });
    const QStringList before = dump(stored->storedID());
    ASSERT_GE(before.size(), 8) << qPrintable(before.join(u'\n'));
    open(full({stored}));
    save(true);
    EXPECT_EQ(dump(stored->storedID()), before);
}

TEST_F(BookFormTest, EditingEveryFieldLeavesTheOtherColumnsAlone)
{
    const AppBookRef stored = addBook(QStringLiteral("Every Field"), [](ZNTEBookLib::ZNTEBook& r) {
        r.setLanguage(QStringLiteral("fr"));
        r.setAudience(QStringLiteral("adults"));
        r.setRightsHolder({QStringLiteral("Holder")});
    });
    const QString untouched = QStringLiteral("SELECT uid, status, audience, rightsHolder, pictureID FROM resource WHERE id = %1")
                                  .arg(stored->storedID());
    const QStringList before = library.rows(untouched);
    ASSERT_EQ(before.size(), 1);
    open(full({stored}));
    form->controls().TextTitle->setText(QStringLiteral("Every Field Edited"));
    form->controls().TextTitleSort->setText(QStringLiteral("Edited Field"));
    form->controls().TextSource->setText(QStringLiteral("bench"));
    form->controls().ComboGenre->setEditText(QStringLiteral("Poetry"));
    form->controls().ComboPublisher->setEditText(QStringLiteral("Quay Press"));
    form->controls().ComboLanguage->setEditText(AppModelEnvironment::shared()->localizedLists().longLanguageName(QStringLiteral("de")));
    form->controls().ComboAuthors->setEditText(QStringLiteral("Ann Lee;Bo Chen"));
    form->controls().ComboCollection->setEditText(QStringLiteral("Quartet"));
    form->controls().TextPubDate->setText(QStringLiteral("2001-02-03"));
    form->controls().TextEditorView1->setText(QStringLiteral("A synopsis."));
    form->controls().CollectionIndex->setValue(5);
    form->controls().BookRating->setValue(3.5);
    form->controls().ListKeywords->rows()->addRow({QStringLiteral("kw")});
    form->controls().ListNotes->rows()->addRow({QStringLiteral("note")});
    form->controls().ListIdentifiers->rows()->addRow({QStringLiteral("isbn:123")});
    save(true);
    EXPECT_EQ(library.rows(untouched), before);
    const AppBookRef back = reread(stored);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->book()->title(), QStringLiteral("Every Field Edited"));
    EXPECT_EQ(column(stored->storedID(), "sort"), QStringLiteral("Edited Field"));
    EXPECT_EQ(back->book()->language(), QStringLiteral("de"));
    EXPECT_EQ(back->book()->authors(), (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Bo Chen")}));
    EXPECT_EQ(back->book()->ownerCollection(), QStringLiteral("Quartet"));
    EXPECT_EQ(back->book()->indexInOwnerCollection(), 5);
    EXPECT_EQ(back->book()->rating(), 3.5);
    EXPECT_EQ(back->book()->pubblicationDate()->text(), QStringLiteral("2001-02-03"));
    EXPECT_EQ(back->book()->keywords(), QStringList{QStringLiteral("kw")});
    EXPECT_EQ(back->book()->annotations(), QStringList{QStringLiteral("note")});
}

// The date typed into the real field, key by key, and saved with the
// form's own button; the column read back as the file holds it.
TEST_F(BookFormTest, ATypedDateIsStoredAtItsPrecisionAndAnImpossibleOneIsRefused)
{
    struct Row {
        const char* why;
        const char* typed;                           // "": the field emptied
        const char* stored;                          // the column's value afterwards (a year alone
                                                     // takes the column's numeric affinity)
        bool refused;
    };
    const Row rows[] = {
        {"a year", "1999", "1999", false},
        {"a year and month", "2019-06", "2019-06", false},
        {"a year and month, no hyphen typed", "201906", "2019-06", false},
        {"a day", "2019-06-15", "2019-06-15", false},
        {"a day that is no date", "2019-02-30", "2001-02-03", true},
        {"a month that is none", "2019-13", "2001-02-03", true},
        {"a year cut short", "19", "2001-02-03", true},
        {"the field emptied", "", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const AppBookRef stored = addBook(QStringLiteral("Dated"), [](ZNTEBookLib::ZNTEBook& b) {
            b.setPubblicationDate(*ZNTEBookLib::PublicationDate::parse(QStringLiteral("2001-02-03")));
        });
        const QString column = QStringLiteral("SELECT pubblicationDate FROM resource WHERE id = %1").arg(stored->storedID());
        ASSERT_EQ(library.rows(column).value(0).section(u'=', 1), QStringLiteral("QString:2001-02-03"));
        open(full({stored}));
        QApplication::setActiveWindow(host.get());
        QTest::mouseClick(form->controls().TextPubDate, Qt::LeftButton);
        QTest::keyClick(form->controls().TextPubDate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form->controls().TextPubDate, Qt::Key_Backspace);
        QTest::keyClicks(form->controls().TextPubDate, QString::fromLatin1(r.typed));
        QTest::mouseClick(form->controls().ZNTButtonImport, Qt::LeftButton);
        EXPECT_TRUE(settle([&] { return !form || !form->workPending(); }));
        const QString after = library.rows(column).value(0).section(u'=', 1).section(u':', 1);
        EXPECT_EQ(after, QLatin1String(r.stored));
        EXPECT_EQ(host->isVisible(), r.refused) << "a refused date keeps the form open";
        EXPECT_EQ(form && !form->testOnlyLastMessage().isEmpty(), r.refused);
    }
}

TEST_F(BookFormTest, SeveralBooksSavedUnchangedStayAsTheyWere)
{
    QList<AppBookRef> books;
    for (const char* title : {"One", "Two", "Three"})
        books.append(addBook(QString::fromLatin1(title), [](ZNTEBookLib::ZNTEBook& r) {
            r.setKeywords({QStringLiteral("k")});
            r.setRating(3);
            r.setType(QStringLiteral("article"));
        }));
    QStringList before;
    for (const AppBookRef& book : books)
        before += dump(book->storedID());
    open(full(books));
    save(true);
    QStringList after;
    for (const AppBookRef& book : books)
        after += dump(book->storedID());
    EXPECT_EQ(after, before);
}

TEST_F(BookFormTest, CombinedSavingMergesListsAndLeavesTheRest)
{
    const AppBookRef a = addBook(QStringLiteral("A"), [](ZNTEBookLib::ZNTEBook& r) {
        r.setKeywords({QStringLiteral("a"), QStringLiteral("b")});
        r.setRating(4);
        r.setPublisher(QStringLiteral("P1"));
    });
    const AppBookRef b = addBook(QStringLiteral("B"), [](ZNTEBookLib::ZNTEBook& r) {
        r.setKeywords({QStringLiteral("B"), QStringLiteral("c")});
        r.setRating(2);
        r.setPublisher(QStringLiteral("P2"));
    });
    const AppBookRef c = addBook(QStringLiteral("C"));
    open(full({a, b, c}));
    // "b" goes, "new" comes; publisher, rating and the other keywords stay.
    const QStringList rows = listRows(form->controls().ListKeywords);
    form->controls().ListKeywords->rows()->removeRows(int(rows.indexOf(QStringLiteral("b"))), 1);
    form->controls().ListKeywords->rows()->addRow({QStringLiteral("new")});
    form->controls().ComboGenre->setEditText(QStringLiteral("Poetry"));
    save(true);
    struct Row {
        const char* why;
        AppBookRef book;
        QStringList keywords;
        double rating;
        const char* publisher;
    };
    const Row expected[] = {
        {"first", a, {QStringLiteral("a"), QStringLiteral("new")}, 4, "P1"},
        {"second: B was b", b, {QStringLiteral("c"), QStringLiteral("new")}, 2, "P2"},
        {"third had none", c, {QStringLiteral("new")}, 0, ""},
    };
    for (const Row& row : expected) {
        SCOPED_TRACE(row.why);
        const AppBookRef back = reread(row.book);
        EXPECT_EQ(back->book()->keywords(), row.keywords);
        EXPECT_EQ(back->book()->rating(), row.rating);
        EXPECT_EQ(back->book()->publisher(), QLatin1String(row.publisher));
        EXPECT_EQ(back->book()->category(), QStringLiteral("Poetry"));
    }
}

// A selection shows its summary as several books show theirs (no book of it
// in memory but the first), and saving writes what was changed to every
// book of it, read afresh on the writer.
TEST_F(BookFormTest, ASelectionShowsItsSummaryAndSavesEveryBookOfIt)
{
    const auto rated = [](const QStringList& keywords) {
        return [keywords](ZNTEBookLib::ZNTEBook& r) {
            r.setRating(4);
            r.setKeywords(keywords);
            r.setType(QStringLiteral("monogrph"));
        };
    };
    const AppBookRef a = addBook(QStringLiteral("A"), rated({QStringLiteral("a"), QStringLiteral("b")}));
    a->addFormat(fileFormat("a.epub"));
    ASSERT_TRUE(library.db->updateBookFormats(a));
    const AppBookRef b = addBook(QStringLiteral("B"), rated({QStringLiteral("B"), QStringLiteral("c")}));
    b->addFormat(fileFormat("b.epub"), fileFormat("b.pdf"));
    ASSERT_TRUE(library.db->updateBookFormats(b));
    const AppBookRef c = addBook(QStringLiteral("C"), rated({}));
    openSelection({a, b, c});
    EXPECT_TRUE(form->isComboMode());
    EXPECT_EQ(form->booksCount(), 3);
    EXPECT_EQ(form->books().size(), 1) << "the first book alone is in memory";
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit Metadata for Selection"));
    EXPECT_FALSE(form->controls().TextTitle->isEnabled());
    EXPECT_TRUE(form->controls().TextTitle->text().isEmpty());
    ASSERT_TRUE(form->controls().BookRating->showsValue()) << "every book rates 4";
    EXPECT_EQ(form->controls().BookRating->value(), 4);
    EXPECT_FALSE(form->controls().ComboType->currentText().isEmpty());
    EXPECT_EQ(listRows(form->controls().ListKeywords), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(form->controls().HeaderIcon->property("iconName").toString(), QStringLiteral("mycollection"));
    // The removal entries count the selection's format records.
    QStringList removals;
    for (QAction* action : form->optionsMenu()->actions())
        if (QMenu* sub = action->menu())
            for (QAction* entry : sub->actions())
                removals << entry->text();
    EXPECT_EQ(removals, (QStringList{QStringLiteral("EPUB(2)"), QStringLiteral("PDF(1)")}));

    // "b" goes, "new" comes, a genre for all; the rating and type as shown stay.
    form->controls().ListKeywords->rows()->removeRows(1, 1);
    form->controls().ListKeywords->rows()->addRow({QStringLiteral("new")});
    form->controls().ComboGenre->setEditText(QStringLiteral("Poetry"));
    save(true);
    struct Row {
        const char* why;
        AppBookRef book;
        QStringList keywords;
    };
    const Row expected[] = {
        {"first", a, {QStringLiteral("a"), QStringLiteral("new")}},
        {"second: B was b", b, {QStringLiteral("c"), QStringLiteral("new")}},
        {"third had none", c, {QStringLiteral("new")}},
    };
    for (const Row& row : expected) {
        SCOPED_TRACE(row.why);
        const AppBookRef back = reread(row.book);
        EXPECT_EQ(back->book()->keywords(), row.keywords);
        EXPECT_EQ(back->book()->rating(), 4);
        EXPECT_EQ(back->book()->type(), QStringLiteral("monogrph"));
        EXPECT_EQ(back->book()->category(), QStringLiteral("Poetry"));
    }
}

// ---- Saving a selection in slices

namespace {

// The windows' side of "changedBooks": the ids each post names.
struct ChangedBooksWindow : ZNTCoreNotificationLib::ZNTNotificationListener {
    bool handleNotification(const QString& name, const QVariant&, const QVariant& data) override
    {
        if (name != QLatin1String("changedBooks"))
            return false;
        QList<qint64> ids;
        for (const QVariant& entry : data.toList())
            ids.append(entry.toLongLong());
        std::sort(ids.begin(), ids.end());
        told.append(ids);
        return true;
    }
    QList<QList<qint64>> told;
};

// A keyword added in combined mode, as the form makes the edits.
BookFormEdits keywordAdded(const QString& keyword)
{
    BookFormValues shown;
    BookFormValues now;
    now.keywords = QStringList{keyword};
    return BookFormEdits::between(shown, now, true, AppModelEnvironment::shared()->localizedLists());
}

} // namespace

class BookFormSliceTest : public BookFormTest {
protected:
    // count stored books, each with its folder and files as a save makes them.
    QList<AppBookRef> addBooksWithFolders(int count)
    {
        QList<AppBookRef> books;
        for (int i = 0; i < count; ++i)
            books.append(addBook(QStringLiteral("Sliced %1").arg(i)));
        BookFormSave::Request request;
        request.ids = idsOf(books);
        EXPECT_EQ(BookFormSave::run(*library.db, request).end, BookFormSave::End::Saved);
        return books;
    }
    static QList<qint64> idsOf(const QList<AppBookRef>& books)
    {
        QList<qint64> ids;
        for (const AppBookRef& book : books)
            ids.append(book->storedID());
        return ids;
    }
    FolderItem folderOf(const AppBookRef& book) { return AppBookFiles().bookRootInLibrary(reread(book), false); }
    QByteArray opfOf(const AppBookRef& book)
    {
        const FolderItem folder = folderOf(book);
        return folder.isNull() ? QByteArray() : readFile(folder.child(QStringLiteral("metadata.opf")).path());
    }
    QList<QByteArray> opfsOf(const QList<AppBookRef>& books)
    {
        QList<QByteArray> opfs;
        for (const AppBookRef& book : books)
            opfs.append(opfOf(book));
        return opfs;
    }
    // The rows of the book's own (its resource row and its links).
    QStringList ownRows(const AppBookRef& book) const
    {
        const QString n = QString::number(book->storedID());
        QStringList rows = library.rows(QStringLiteral("SELECT * FROM resource WHERE id = ") + n);
        for (const char* link : {"resource_contributor_link", "resource_annotations_link", "resource_reviews_link",
                                 "resource_collection_link", "resourceFormat"})
            rows += library.rows(QStringLiteral("SELECT * FROM %1 WHERE resourceID = %2").arg(QLatin1String(link), n));
        return rows;
    }
    // Opens the form on books and starts a save that adds keyword, slice books at a time.
    void startSave(const QList<AppBookRef>& books, const QString& keyword, int slice)
    {
        openSelection(books);
        form->testOnlySaveSlice = slice;
        form->controls().ListKeywords->rows()->addRow({keyword});
        form->p_doUpdate(true);
    }
    // Registers window for the posts until the returned guard goes.
    auto listen(ChangedBooksWindow& window)
    {
        shell.notificationCenter()->add(&window);
        return qScopeGuard([this, &window] { shell.notificationCenter()->remove(&window); });
    }
    // The next start on the library: its notes settled as a window's load settles them.
    void startAgain()
    {
        const AppDatabaseRef reopened = std::make_shared<AppDatabase>();
        ASSERT_TRUE(reopened->connect(AppDatabase::libraryConnector(FolderItem(library.folder))));
        AppBookFiles::recoverInterruptedCopies(reopened);
    }
    // The next save of the library: a keyword for another book.
    void saveAnother(const AppBookRef& other)
    {
        BookFormSave::Request another;
        another.ids = {other->storedID()};
        another.edits = keywordAdded(QStringLiteral("another"));
        EXPECT_EQ(BookFormSave::run(*library.db, another).end, BookFormSave::End::Saved);
    }
    // The next save (of other) or the next start, as next says, then every
    // book saved whole with keyword.
    void mendBy(const char* next, const AppBookRef& other, const QList<AppBookRef>& books, const QString& keyword)
    {
        if (QLatin1String(next) == QLatin1String("the next save"))
            saveAnother(other);
        else
            startAgain();
        expectMended(books, keyword);
    }
    // Every book saved whole with keyword, and no note left.
    void expectMended(const QList<AppBookRef>& books, const QString& keyword)
    {
        for (const AppBookRef& book : books)
            EXPECT_TRUE(savedWith(book, keyword.toUtf8().constData())) << book->storedID();
        EXPECT_EQ(notesLeft(), QStringList());
    }
    // The save of keyword added to books, slice books a slice.
    BookFormSave::Outcome saveKeyword(const QList<AppBookRef>& books, const QString& keyword, qsizetype slice)
    {
        BookFormSave::Request request;
        request.ids = idsOf(books);
        request.edits = keywordAdded(keyword);
        request.slice = slice;
        return BookFormSave::run(*library.db, request);
    }
    // The notes of work in flight the library folder holds.
    QStringList notesLeft() const
    {
        return QDir(library.folder + QStringLiteral("/.fvpending")).entryList({QStringLiteral("*.plist")}, QDir::Files);
    }
    // Whether book was saved whole with keyword: its row and its metadata.opf.
    bool savedWith(const AppBookRef& book, const char* keyword)
    {
        return reread(book)->book()->keywords().contains(QLatin1String(keyword))
               && opfOf(book).contains(keyword);
    }
};

// Over more than a slice the form shows the save's progress with Stop; every
// book is saved whole, the windows are told every id once, the form closes.
TEST_F(BookFormSliceTest, ASelectionSavedInSlicesShowsProgressAndSavesEveryBookWhole)
{
    const QList<AppBookRef> books = addBooksWithFolders(5);
    ChangedBooksWindow window;
    const auto leave = listen(window);
    startSave(books, QStringLiteral("sliced"), 2);
    ZNTProgressOpView* progress = form->saveProgress();
    ASSERT_TRUE(progress) << "no progress over the form";
    EXPECT_TRUE(progress->isVisible());
    ASSERT_TRUE(progress->stopButton());
    EXPECT_EQ(progress->progressMaximum(), books.size());
    saveScreenshot(host.get(), QStringLiteral("book_form_saving_selection"));
    ASSERT_TRUE(settle([&] { return !form || !form->workPending(); }));
    EXPECT_TRUE(!form || !host->isVisible()) << "the form closes after the save";
    for (const AppBookRef& book : books)
        EXPECT_TRUE(savedWith(book, "sliced")) << book->storedID();
    ASSERT_EQ(window.told.size(), 1);
    QList<qint64> all = idsOf(books);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(window.told.first(), all);

    // A save of no more than a slice shows no progress.
    startSave(books, QStringLiteral("one slice"), 5);
    EXPECT_FALSE(form->saveProgress());
    ASSERT_TRUE(settle([&] { return !form || !form->workPending(); }));
    for (const AppBookRef& book : books)
        EXPECT_TRUE(savedWith(book, "one slice")) << book->storedID();
}

// Stop before the commit, at any slice: every book is left exactly as it
// was (rows and files), however many slices were stored before it, and no
// note of the save is left.
TEST_F(BookFormSliceTest, AStopBeforeTheCommitLeavesEveryBookAsItWas)
{
    const QList<AppBookRef> books = addBooksWithFolders(5);
    struct Row {
        const char* why;
        int stopAfter;                               // slices of rows stored before the stop
    };
    const Row rows[] = {
        {"stopped before it began", 0},
        {"after one slice", 1},
        {"after two slices", 2},
        {"after the last slice, before the commit", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const QByteArray keyword = QByteArray("halted-") + QByteArray::number(row.stopAfter);
        QList<QStringList> before;
        QList<QByteArray> opfBefore;
        for (const AppBookRef& book : books) {
            before.append(ownRows(book));
            opfBefore.append(opfOf(book));
        }
        BookFormSave::Request request;
        request.ids = idsOf(books);
        request.edits = keywordAdded(QString::fromLatin1(keyword));
        request.slice = 2;
        std::atomic<bool> stop{row.stopAfter == 0};
        int slices = 0;
        const BookFormSave::Outcome outcome =
            BookFormSave::run(*library.db, request, &stop, [&](BookFormSave::Stage stage, qsizetype) {
                EXPECT_EQ(stage, BookFormSave::Stage::Rows) << "files written before the stop";
                if (++slices == row.stopAfter)
                    stop = true;
            });
        EXPECT_EQ(outcome.end, BookFormSave::End::Stopped);
        EXPECT_EQ(outcome.total, books.size());
        EXPECT_TRUE(outcome.savedIDs.isEmpty());
        for (int i = 0; i < books.size(); ++i) {
            EXPECT_EQ(ownRows(books.at(i)), before.at(i)) << i;
            EXPECT_EQ(opfOf(books.at(i)), opfBefore.at(i)) << i;
        }
        EXPECT_EQ(notesLeft(), QStringList());
    }
}

// Stop once the rows are committed, while the books' files are written:
// every book is saved, the files of the books not reached stay noted, and
// the next save (of any book of the library) or the next start writes them.
TEST_F(BookFormSliceTest, AStopWhileTheFilesAreWrittenLeavesThemToTheNextSaveOrStart)
{
    const QList<AppBookRef> books = addBooksWithFolders(5);
    const AppBookRef other = addBooksWithFolders(1).first();
    for (const char* next : {"the next save", "the next start"}) {
        SCOPED_TRACE(next);
        const QString keyword = QStringLiteral("files stopped before ") + QLatin1String(next);
        BookFormSave::Request request;
        request.ids = idsOf(books);
        request.edits = keywordAdded(keyword);
        request.slice = 2;
        std::atomic<bool> stop{false};
        const BookFormSave::Outcome outcome =
            BookFormSave::run(*library.db, request, &stop, [&](BookFormSave::Stage stage, qsizetype) {
                if (stage == BookFormSave::Stage::Files)
                    stop = true;                     // after the first slice of files
            });
        EXPECT_EQ(outcome.end, BookFormSave::End::Saved);
        EXPECT_TRUE(outcome.filesStopped);
        EXPECT_EQ(outcome.savedIDs.size(), books.size());
        EXPECT_EQ(outcome.filesLeft, 3);
        int written = 0;
        for (const AppBookRef& book : books) {
            EXPECT_TRUE(reread(book)->book()->keywords().contains(keyword));
            written += opfOf(book).contains(keyword.toUtf8()) ? 1 : 0;
        }
        EXPECT_EQ(written, 2) << "the slice written before the stop";
        EXPECT_EQ(notesLeft().size(), 1);
        mendBy(next, other, books, keyword);
    }
}

// Stop pressed in the form: the save ends with every book as it was, or (the
// commit first) with every book saved; the form stays open and says which,
// and the windows are told the books saved.
TEST_F(BookFormSliceTest, StopInTheFormSaysWhatWasSavedAndKeepsTheForm)
{
    const QList<AppBookRef> books = addBooksWithFolders(6);
    ChangedBooksWindow window;
    const auto leave = listen(window);
    startSave(books, QStringLiteral("stopped"), 2);
    ASSERT_TRUE(form->saveProgress());
    form->saveProgress()->stopButton()->click();
    ASSERT_TRUE(settle([&] { return !form || !form->workPending(); }));
    int saved = 0;
    for (const AppBookRef& book : books)
        saved += reread(book)->book()->keywords().contains(QStringLiteral("stopped")) ? 1 : 0;
    EXPECT_TRUE(saved == 0 || saved == books.size()) << saved << " of 6 books saved";
    if (saved == books.size() && form->testOnlyLastMessage().isEmpty()) {
        EXPECT_FALSE(host->isVisible()) << "a save that ended before the stop closes the form";
    } else {
        EXPECT_TRUE(host->isVisible()) << "a stopped save leaves the form open";
        EXPECT_FALSE(form->saveProgress());
        if (saved == 0)
            EXPECT_EQ(form->testOnlyLastMessage(), QStringLiteral("The save was stopped: nothing was changed in the library."));
        else
            EXPECT_TRUE(form->testOnlyLastMessage().startsWith(
                QStringLiteral("The save was stopped once the library held it: the 6 books were saved; ")))
                << form->testOnlyLastMessage().toStdString();
    }
    EXPECT_EQ(window.told.size(), saved > 0 ? 1 : 0);
    if (saved > 0)
        EXPECT_EQ(window.told.first().size(), saved);
}

// The form closed while it saves: the save stops; the books are all saved
// or all as they were, and the windows hear of what was saved.
TEST_F(BookFormSliceTest, ClosingTheFormStopsTheSaveAndTheWindowsStillHearOfWhatWasSaved)
{
    const QList<AppBookRef> books = addBooksWithFolders(20);  // ten slices: the close comes long before the last
    ChangedBooksWindow window;
    const auto leave = listen(window);
    startSave(books, QStringLiteral("closed"), 2);
    form->p_dismiss();
    ASSERT_TRUE(settle([&] { return !form || !form->workPending(); }));
    QList<qint64> saved;
    for (const AppBookRef& book : books)
        if (reread(book)->book()->keywords().contains(QStringLiteral("closed")))
            saved.append(book->storedID());
    EXPECT_TRUE(saved.isEmpty() || saved.size() == books.size()) << saved.size() << " of 20 books saved";
    std::sort(saved.begin(), saved.end());
    if (saved.isEmpty())
        EXPECT_TRUE(window.told.isEmpty());
    else
        EXPECT_EQ(window.told, QList<QList<qint64>>{saved});
}

// A book the library refuses, in any slice: every book is left as it was
// (rows and files), and the form says so with the library's cause in words.
TEST_F(BookFormSliceTest, ABookRefusedInAnySliceLeavesEveryBookAsItWasAndSaysWhy)
{
    struct Row {
        const char* why;
        int refused;                                 // the book (by place) the library refuses
    };
    const Row rows[] = {
        {"in the last slice stored", 0},
        {"in the second slice", 2},
        {"in the first slice stored", 4},
    };
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const QList<AppBookRef> books = addBooksWithFolders(5);
        const QString keyword = QStringLiteral("refused-%1").arg(++round);
        QList<QStringList> before;
        QList<QByteArray> opfBefore;
        for (const AppBookRef& book : books) {
            before.append(ownRows(book));
            opfBefore.append(opfOf(book));
        }
        ASSERT_TRUE(library.db->connection().sqlite()->execute(
            QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON resource_annotations_link WHEN NEW.resourceID = %1 "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END")
                .arg(books.at(row.refused)->storedID())));
        startSave(books, keyword, 2);
        ASSERT_TRUE(settle([&] { return !form || !form->workPending(); }));
        ASSERT_TRUE(library.db->connection().sqlite()->execute(QStringLiteral("DROP TRIGGER fail")));
        EXPECT_EQ(form->testOnlyLastMessage(), QStringLiteral("The books could not be saved: nothing was changed in the library."));
        EXPECT_EQ(form->testOnlyLastExplanation(),
                  AppLibraryStatus::cause(AppLibraryStatus::codeOf(19))) << "SQLite's cause, in words";
        EXPECT_TRUE(host->isVisible()) << "the form stays open";
        for (int i = 0; i < books.size(); ++i) {
            EXPECT_EQ(ownRows(books.at(i)), before.at(i)) << i;
            EXPECT_EQ(opfOf(books.at(i)), opfBefore.at(i)) << i;
        }
        EXPECT_EQ(notesLeft(), QStringList());
    }
}

// A full disk under the books' folders in the middle of a save of many:
// every book's rows are stored, no file is emptied, one report names the
// books whose files could not be written and why, and the note stays. Once
// there is room, the next save or the next start writes them and the note
// goes.
TEST_F(BookFormSliceTest, AFullDiskUnderAManyBookSaveIsToldOnceAndMendedByTheNextSaveOrStart)
{
    const AppBookRef other = addBooksWithFolders(1).first();
    for (const char* next : {"the next save", "the next start"}) {
        SCOPED_TRACE(next);
        const QList<AppBookRef> books = addBooksWithFolders(12);
        const QString keyword = QStringLiteral("on a full disk, mended by ") + QLatin1String(next);
        const QList<QByteArray> opfBefore = opfsOf(books);
        ScopedErrorRecorder reports;
        BookFormSave::Outcome outcome;
        {
            // Room for the first few books' files, then none.
            ScopedDiskFault full(library.folder + QStringLiteral("/Books"), ENOSPC, ScopedDiskFault::At::Write,
                                 3 * opfBefore.first().size());
            outcome = saveKeyword(books, keyword, 8); // one slice written on several threads, one alone
            ASSERT_GT(full.failedCalls(), 0);
        }
        EXPECT_EQ(outcome.end, BookFormSave::End::Saved);
        EXPECT_EQ(outcome.savedIDs.size(), books.size());
        const qsizetype refused = outcome.unwritten.size();
        EXPECT_GE(refused, 9);
        EXPECT_EQ(outcome.filesLeft, refused);
        QStringList unwritten;
        for (int i = 0; i < books.size(); ++i) {
            EXPECT_TRUE(reread(books.at(i))->book()->keywords().contains(keyword)) << i;
            const QByteArray opf = opfOf(books.at(i));
            EXPECT_TRUE(opf == opfBefore.at(i) || opf.contains(keyword.toUtf8())) << "a file emptied or cut: " << i;
            if (!opf.contains(keyword.toUtf8()))
                unwritten.append(books.at(i)->book()->title());
        }
        EXPECT_EQ(unwritten.size(), refused);
        ASSERT_EQ(reports.reports().size(), 1) << "one report for the whole save";
        const ErrorReport said = reports.reports().first();
        EXPECT_EQ(said.message,
                  QStringLiteral("The files in the folders of %1 books in the library could not be written.").arg(refused));
        // The first books named, each with why; the rest counted.
        const QStringList lines = said.explanation.split(u'\n');
        qsizetype named = 0;
        for (const QString& title : unwritten)
            named += lines.contains(QStringLiteral("“%1”: The disk is full.").arg(title)) ? 1 : 0;
        EXPECT_EQ(named, 8) << said.explanation.toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("… and %1 more.").arg(refused - 8)) << said.explanation.toStdString();
        EXPECT_TRUE(said.explanation.contains(QStringLiteral("written again at the next save or the next start")));
        EXPECT_EQ(notesLeft().size(), 1);
        mendBy(next, other, books, keyword);
        EXPECT_EQ(reports.reports().size(), 1) << "nothing more to tell";
    }
}

// One book's folder on a disk that refuses it, among many books written on
// all the writing threads a few at a time: that book alone stays noted and
// is named in the one report; every other book's files are written, and the
// next save mends the one.
TEST_F(BookFormSliceTest, AFolderRefusedAmongManyWrittenSideBySideLeavesThatBookAloneNoted)
{
    const AppBookRef other = addBooksWithFolders(1).first();
    const QList<AppBookRef> books = addBooksWithFolders(60);
    const QString keyword = QStringLiteral("one folder refused");
    const qsizetype refusedAt = 37;                  // in the second slice, far into the threads' turns
    const AppBookRef refusedBook = books.at(refusedAt);
    const QByteArray refusedOpf = opfOf(refusedBook);
    ScopedErrorRecorder reports;
    BookFormSave::Outcome outcome;
    {
        ScopedDiskFault full(folderOf(refusedBook).path(), ENOSPC);
        outcome = saveKeyword(books, keyword, 30);
        ASSERT_GT(full.failedCalls(), 0);
    }
    EXPECT_EQ(outcome.end, BookFormSave::End::Saved);
    ASSERT_EQ(outcome.unwritten.size(), 1);
    EXPECT_EQ(outcome.unwritten.first().id, refusedBook->storedID());
    EXPECT_EQ(outcome.unwritten.first().why, QStringLiteral("The disk is full."));
    EXPECT_EQ(outcome.filesLeft, 1);
    for (qsizetype i = 0; i < books.size(); ++i) {
        EXPECT_TRUE(reread(books.at(i))->book()->keywords().contains(keyword)) << i;
        if (i != refusedAt)
            EXPECT_TRUE(opfOf(books.at(i)).contains(keyword.toUtf8())) << i;
    }
    EXPECT_EQ(opfOf(refusedBook), refusedOpf) << "the refused book's file kept whole as it was";
    ASSERT_EQ(reports.reports().size(), 1) << "one report for the whole save";
    EXPECT_EQ(reports.reports().first().message,
              QStringLiteral("The files in the folder of “%1” in the library could not be written.")
                  .arg(refusedBook->book()->title()));
    EXPECT_TRUE(reports.reports().first().explanation.contains(
        QStringLiteral("“%1”: The disk is full.").arg(refusedBook->book()->title())));
    EXPECT_EQ(notesLeft().size(), 1);
    saveAnother(other);
    expectMended(books, keyword);
    EXPECT_EQ(reports.reports().size(), 1) << "nothing more to tell";
}

// The disk fills while the writing threads are midway through many books,
// some with a folder and some to get one: every file left is whole, the old
// one or the new; no temporary file is left in any folder; the books not
// written are those noted and told once; the next save writes them all and
// leaves no folder empty.
TEST_F(BookFormSliceTest, ADiskFillingMidwayUnderTheWritingThreadsLeavesEveryFileWholeAndNoTemporary)
{
    const AppBookRef other = addBooksWithFolders(1).first();
    QList<AppBookRef> books = addBooksWithFolders(40);
    for (int i = 0; i < 40; ++i)
        books.append(addBook(QStringLiteral("Unfiled %1").arg(i)));
    const QString keyword = QStringLiteral("filled midway");
    const QList<QByteArray> opfBefore = opfsOf(books);
    ScopedErrorRecorder reports;
    BookFormSave::Outcome outcome;
    {
        ScopedDiskFault full(library.folder + QStringLiteral("/Books"), ENOSPC, ScopedDiskFault::At::Write,
                             25 * opfBefore.first().size() + 777);
        outcome = saveKeyword(books, keyword, 30);
        ASSERT_GT(full.failedCalls(), 0);
    }
    ASSERT_EQ(outcome.end, BookFormSave::End::Saved);
    QSet<qint64> notWritten;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const QByteArray opf = opfOf(books.at(i));
        EXPECT_TRUE(opf == opfBefore.at(i) || (opf.contains(keyword.toUtf8()) && opf.trimmed().endsWith("</package>")))
            << "a file cut or emptied: " << i << ' ' << opf.size();
        if (!opf.contains(keyword.toUtf8()))
            notWritten.insert(books.at(i)->storedID());
    }
    QSet<qint64> noted;
    for (const UnwrittenBookFiles& book : outcome.unwritten)
        noted.insert(book.id);
    EXPECT_FALSE(notWritten.isEmpty());
    EXPECT_EQ(noted, notWritten) << "the books noted are those not written";
    EXPECT_EQ(reports.reports().size(), 1) << "one report for the whole save";
    const auto temporaries = [&] {
        QStringList left;
        QDirIterator it(library.folder + QStringLiteral("/Books"), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            if (name != QLatin1String("metadata.opf") && name != QLatin1String("cover.jpg"))
                left.append(it.filePath());
        }
        return left;
    };
    EXPECT_EQ(temporaries(), QStringList());
    saveAnother(other);
    expectMended(books, keyword);
    EXPECT_EQ(temporaries(), QStringList());
    for (const AppBookRef& book : books)
        EXPECT_TRUE(QFileInfo(folderOf(book).child(QStringLiteral("cover.jpg")).path()).size() > 0) << book->storedID();
}

// The library folder moved away once the rows are committed, while the
// books' files are to be written on the writing threads: nothing makes the
// old folder again, the books are noted and told once, and the start on the
// folder put back writes every file.
TEST_F(BookFormSliceTest, ALibraryFolderMovedAwayWhileTheFilesAreWrittenIsNeverMadeAgain)
{
    QList<AppBookRef> books = addBooksWithFolders(40);
    for (int i = 0; i < 20; ++i)
        books.append(addBook(QStringLiteral("Unfiled %1").arg(i)));
    const QString keyword = QStringLiteral("moved midway");
    const QString moved = library.folder + QStringLiteral("-moved");
    AppBookFiles::testOnlySetStepHook([&](AppBookFiles::CopyStep step, const FolderItem&) {
        if (step == AppBookFiles::CopyStep::Committed)
            ASSERT_TRUE(QDir().rename(library.folder, moved));
    });
    ScopedErrorRecorder reports;
    const BookFormSave::Outcome outcome = saveKeyword(books, keyword, 25);
    AppBookFiles::testOnlySetStepHook({});
    EXPECT_FALSE(QFileInfo::exists(library.folder)) << "the old library folder made again";
    EXPECT_EQ(outcome.end, BookFormSave::End::Saved);
    EXPECT_EQ(outcome.filesLeft, books.size());
    ASSERT_EQ(reports.reports().size(), 1) << "one report for the whole save";
    EXPECT_TRUE(reports.reports().first().explanation.contains(QStringLiteral(": The library folder is gone: it was moved")))
        << reports.reports().first().explanation.toStdString();
    ASSERT_TRUE(QDir().rename(moved, library.folder));
    startAgain();
    expectMended(books, keyword);
}

// A selection that names a book twice (in one slice, or in two): the book
// is saved once, its keyword added once, its files written once with the
// rest, and no note is left.
TEST_F(BookFormSliceTest, ABookNamedTwiceInASelectionIsSavedOnce)
{
    const QList<AppBookRef> books = addBooksWithFolders(30);
    for (const int slice : {40, 7}) {
        SCOPED_TRACE(slice);
        const QString keyword = QStringLiteral("twice in slices of %1").arg(slice);
        BookFormSave::Request request;
        request.ids = idsOf(books);
        request.ids.append(books.first()->storedID());
        request.ids.insert(3, books.at(3)->storedID());
        request.edits = keywordAdded(keyword);
        request.slice = slice;
        const BookFormSave::Outcome outcome = BookFormSave::run(*library.db, request);
        ASSERT_EQ(outcome.end, BookFormSave::End::Saved);
        EXPECT_EQ(outcome.savedIDs.size(), books.size());
        EXPECT_EQ(outcome.filesLeft, 0);
        for (const AppBookRef& book : books) {
            EXPECT_EQ(reread(book)->book()->keywords().count(keyword), 1) << book->storedID();
            EXPECT_EQ(opfOf(book).count(keyword.toUtf8()), 1) << book->storedID();
        }
        EXPECT_EQ(notesLeft(), QStringList());
    }
}

// One book's folder refused (a full disk, a read-only folder) among many
// written on the writing threads: that book alone is noted, with why in
// words, its folder left with its old file and nothing else; the next save
// once the folder takes writes again mends it.
TEST_F(BookFormSliceTest, EachRefusingDiskUnderOneBookAmongManyLeavesItsFolderAsItWas)
{
    const AppBookRef other = addBooksWithFolders(1).first();
    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        const QList<AppBookRef> books = addBooksWithFolders(50);
        const AppBookRef refused = books.at(29);
        const QString folder = folderOf(refused).path();
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        const QByteArray opfBefore = opfOf(refused);
        const QString keyword = QStringLiteral("refused by ") + QLatin1String(disk.why);
        BookFormSave::Outcome outcome;
        {
            const std::shared_ptr<void> fault = disk.make(folder);
            if (!fault) {
                std::printf("%s: cannot be had here\n", disk.why);
                continue;
            }
            outcome = saveKeyword(books, keyword, 20);
        }
        ASSERT_EQ(outcome.end, BookFormSave::End::Saved);
        ASSERT_EQ(outcome.unwritten.size(), 1);
        EXPECT_EQ(outcome.unwritten.first().id, refused->storedID());
        EXPECT_TRUE(outcome.unwritten.first().why.contains(QLatin1String(disk.words)))
            << outcome.unwritten.first().why.toStdString();
        EXPECT_EQ(opfOf(refused), opfBefore);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before) << "a temporary left in the refused folder";
        saveAnother(other);
        expectMended(books, keyword);
    }
}

// The disk fills right after the commit, under the books' files and the
// note alike: the note as written with the commit stays (it cannot be
// written again with the books still to do, and names them all), and the
// next start writes every book's files from the library's rows.
TEST_F(BookFormSliceTest, ADiskFullFromTheCommitOnKeepsTheWholeNoteForTheNextStart)
{
    const QList<AppBookRef> books = addBooksWithFolders(10);
    const QString keyword = QStringLiteral("full from the commit on");
    std::unique_ptr<ScopedDiskFault> full;
    AppBookFiles::testOnlySetStepHook([&](AppBookFiles::CopyStep step, const FolderItem&) {
        if (step == AppBookFiles::CopyStep::Committed)
            full = std::make_unique<ScopedDiskFault>(library.folder, ENOSPC);
    });
    ScopedErrorRecorder reports;
    const BookFormSave::Outcome outcome = saveKeyword(books, keyword, 4);
    AppBookFiles::testOnlySetStepHook({});
    ASSERT_TRUE(full) << "the commit was never reached";
    EXPECT_GT(full->failedCalls(), 0);
    full.reset();
    EXPECT_EQ(outcome.end, BookFormSave::End::Saved);
    EXPECT_EQ(outcome.unwritten.size(), books.size());
    ASSERT_EQ(notesLeft().size(), 1);
    {
        const ZNTCoreLib::ZNTXmlPlistParser note = ZNTCoreLib::ZNTXmlPlistParser::fromStoredFile(
            FolderItem(library.folder + QStringLiteral("/.fvpending/") + notesLeft().first()));
        EXPECT_EQ(Dictionary::fromVariant(note.data()).value(QStringLiteral("entries")).toList().size(), books.size());
    }
    for (const AppBookRef& book : books)
        EXPECT_FALSE(opfOf(book).contains(keyword.toUtf8())) << "written on a full disk";
    startAgain();
    expectMended(books, keyword);
}

// What a save killed while it wrote a book's files leaves in the book's
// folder: the next start removes the temporary files of its saves (synced,
// staged and copied ones), writes the files the library's rows make, and
// gives a folder made just before the kill its cover file.
TEST_F(BookFormSliceTest, TheNextStartTidiesAFolderASaveWasKilledIn)
{
    const QList<AppBookRef> books = addBooksWithFolders(2);
    const FolderItem folder = folderOf(books.first());
    ASSERT_FALSE(folder.isNull());
    const QStringList leftovers{QStringLiteral("metadata.opf.Ab12Cd"), QStringLiteral("metadata.opf.fvstage-4242-7"),
                                QStringLiteral(".fvcopy-Zz9Yy8.part")};
    for (const QString& name : leftovers)
        writeFile(folder.path() + u'/' + name, "half written");
    // The other book's folder made but still empty when the kill came.
    const FolderItem emptied = folderOf(books.last());
    ASSERT_FALSE(emptied.isNull());
    for (const QString& name : QDir(emptied.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(emptied.path() + u'/' + name);
    {
        LibraryPendingNote note(library.db->rootFolder(), LibraryPendingNotes::kRewrites);
        QVariantList entries;
        for (const AppBookRef& book : books) {
            Dictionary entry = Dictionary::create();
            entry.setValue(QStringLiteral("id"), book->storedID());
            entry.setValue(QStringLiteral("uid"), reread(book)->resource()->uid());
            entry.setValue(QStringLiteral("cover"), false);
            entries.append(entry.toVariant());
        }
        ASSERT_TRUE(note.write(entries));
    }                                                // its owner gone, as after a kill
    startAgain();
    const QStringList kept = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : leftovers)
        EXPECT_FALSE(kept.contains(name)) << name.toStdString();
    EXPECT_TRUE(kept.contains(QStringLiteral("metadata.opf")));
    const QStringList filled = QDir(emptied.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(filled.contains(QStringLiteral("metadata.opf"))) << filled.join(u' ').toStdString();
    EXPECT_TRUE(filled.contains(QStringLiteral("cover.jpg"))) << filled.join(u' ').toStdString();
    EXPECT_EQ(notesLeft(), QStringList());
}

// A save the library refuses says why in SQLite's terms, in words: a
// library file with garbage in its pages, a full disk, a read-only disk.
// Nothing of the save stays, and no note of it.
TEST(BookFormSaveRefusal, SaysTheLibrarysCauseInWords)
{
    SmallDisk full(4 * 1024 * 1024);
    QTemporaryDir plain;
    std::vector<std::unique_ptr<ScopedUnwritable>> unwritable;  // for the save of a row, then taken back
    struct Row {
        const char* why;
        const char* words;                           // part of the refusal's words
        std::function<bool(const QString& folder)> spoil;  // false: not to be had here
        SmallDisk* disk;                             // none: a folder of the test's disk
        bool spoiledOpen = false;                    // spoiled with the library open
    };
    const Row rows[] = {
        {"garbage in the pages of the keywords' links", "damaged",
         [](const QString& folder) {
             // The index pages of the links a keyword adds, overwritten on disk.
             return damageTablePages(folder + u'/' + AppDatabase::kDatabaseFileName,
                                     {QStringLiteral("resource_annotations_link"), QStringLiteral("annotations")});
         },
         nullptr},
        {"a full disk", "disk is full",
         [&](const QString&) {
             full.fill();
             return true;
         },
         &full, true},
        {"a read-only folder", "read-only",
         [&](const QString& folder) {
             QDir().mkpath(folder + QStringLiteral("/.fvpending"));
             unwritable.push_back(std::make_unique<ScopedUnwritable>(folder + QStringLiteral("/.fvpending")));
             unwritable.push_back(std::make_unique<ScopedUnwritable>(folder));
             return unwritable.back()->works();
         },
         nullptr, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        if (r.disk && !r.disk->skipReason().isEmpty()) {
            std::printf("skipped \"%s\": %s\n", r.why, qPrintable(r.disk->skipReason()));
            continue;
        }
        const QString folder = (r.disk ? r.disk->path() : plain.path()) + QStringLiteral("/") + QLatin1String(r.why);
        QList<qint64> ids;
        {
            QDir().mkpath(folder);
            AppDatabase made;
            ASSERT_TRUE(made.connect(AppDatabase::libraryConnector(FolderItem(folder))));
            for (int i = 0; i < 12; ++i) {
                auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
                record->setTitle(QStringLiteral("Refused %1").arg(i));
                auto book = std::make_shared<AppBook>(record);
                ASSERT_TRUE(made.updateBooks(book));
                ids.append(book->storedID());
            }
            BookFormSave::Request first;
            first.ids = ids;
            ASSERT_EQ(BookFormSave::run(made, first).end, BookFormSave::End::Saved);
        }
        // A damaged file is met by the next open; a disk fills or turns
        // read-only under the library open.
        if (!r.spoiledOpen)
            ASSERT_TRUE(r.spoil(folder));
        AppDatabase library;
        ASSERT_TRUE(library.connect(AppDatabase::libraryConnector(FolderItem(folder))));
        if (r.spoiledOpen && !r.spoil(folder)) {
            std::printf("skipped \"%s\": not possible here\n", r.why);
            continue;
        }
        ScopedErrorRecorder reports;
        BookFormSave::Request request;
        request.ids = ids;
        request.edits = keywordAdded(QStringLiteral("never stored"));
        request.slice = 5;
        const BookFormSave::Outcome outcome = BookFormSave::run(library, request);
        EXPECT_EQ(outcome.end, BookFormSave::End::Refused);
        EXPECT_TRUE(outcome.savedIDs.isEmpty());
        EXPECT_TRUE(outcome.refusal.contains(QLatin1String(r.words), Qt::CaseInsensitive)) << outcome.refusal.toStdString();
        EXPECT_FALSE(outcome.refusal.contains(QStringLiteral("Status code"))) << "words, not a number";
        for (const ErrorReport& report : reports.reports())
            ADD_FAILURE() << "told apart from the form's alert: " << reportLine(report).toStdString();
        unwritable.clear();
        EXPECT_EQ(QDir(folder + QStringLiteral("/.fvpending")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// Two books of the same names, neither with a file of its own: the folder of
// their names that an earlier run left (claimed by no book of this run) goes
// to one of them, the other gets a folder of its own; without that both
// would write their files into one folder, each over the other's.
TEST_F(BookFormSliceTest, TwoBooksOfOneNameNeverShareTheFolderAnEarlierRunLeft)
{
    const AppBookRef first = addBook(QStringLiteral("Twin"), [](ZNTEBookLib::ZNTEBook& r) { r.setSource("twin-first"); });
    const AppBookRef second = addBook(QStringLiteral("Twin"), [](ZNTEBookLib::ZNTEBook& r) { r.setSource("twin-second"); });
    const QString left = library.folder + QStringLiteral("/Books/Book/NoAuthor/Twin");
    ASSERT_TRUE(QDir().mkpath(left));
    {
        QFile opf(left + QStringLiteral("/metadata.opf"));
        ASSERT_TRUE(opf.open(QIODevice::WriteOnly));
        opf.write("<package>an earlier run's</package>");
    }
    ASSERT_EQ(folderOf(first).path(), QFileInfo(left).canonicalFilePath()) << "the names lead elsewhere";
    ASSERT_EQ(folderOf(second).path(), QFileInfo(left).canonicalFilePath());
    BookFormSave::Request request;
    request.ids = idsOf({first, second});
    request.edits = keywordAdded(QStringLiteral("twins"));
    ASSERT_EQ(BookFormSave::run(*library.db, request).end, BookFormSave::End::Saved);
    EXPECT_NE(folderOf(first).path(), folderOf(second).path()) << "two books share a folder";
    for (const auto& [book, source] : {std::pair{first, "twin-first<"}, std::pair{second, "twin-second<"}}) {
        const QByteArray opf = opfOf(book);
        EXPECT_TRUE(opf.contains(source)) << source << opf.constData();
        EXPECT_TRUE(opf.contains("twins")) << source;
    }
}

// Many books saved at once: the first save gives each its own folder, the
// next rewrites every book's metadata.opf (several at a time): each file
// holds its own book's title and the keyword added, none is missed.
TEST_F(BookFormTest, ManyBooksSavedAtOnceEachWriteTheirOwnFiles)
{
    QList<AppBookRef> books;
    for (int i = 0; i < 13; ++i)
        books.append(addBook(QStringLiteral("Same Title"), [i](ZNTEBookLib::ZNTEBook& r) {
            r.setSource(QStringLiteral("source-%1").arg(i));
        }));
    for (const char* keyword : {"first round", "second round"}) {
        SCOPED_TRACE(keyword);
        open(full(books));
        form->controls().ListKeywords->rows()->addRow({QLatin1String(keyword)});
        save(true);
        QSet<QString> folders;
        for (int i = 0; i < books.size(); ++i) {
            const AppBookRef back = reread(books.at(i));
            ASSERT_TRUE(back);
            EXPECT_TRUE(back->book()->keywords().contains(QLatin1String(keyword)));
            const FolderItem folder = AppBookFiles().bookRootInLibrary(back, false);
            ASSERT_FALSE(folder.isNull()) << i;
            folders.insert(folder.path());
            QFile opf(folder.child(QStringLiteral("metadata.opf")).path());
            ASSERT_TRUE(opf.open(QIODevice::ReadOnly)) << i;
            const QByteArray text = opf.readAll();
            EXPECT_TRUE(text.contains(keyword)) << i;
            EXPECT_TRUE(text.contains(QStringLiteral("source-%1<").arg(i).toUtf8())) << i << text.constData();
        }
        EXPECT_EQ(folders.size(), books.size()) << "two books share a folder";
    }
}

// Many books with stored covers and no folder yet, saved at once: each gets
// a folder of its own and the cover file the library's picture makes (as
// one book saved alone gets), and the windows are told their ids.
TEST_F(BookFormTest, ManyBooksWithStoredCoversGetTheirOwnCoverFiles)
{
    QList<AppBookRef> books;
    for (int i = 0; i < 10; ++i)
        books.append(addBook(QStringLiteral("Covered"), [i](ZNTEBookLib::ZNTEBook& r) {
            QImage picture(30 + i, 45, QImage::Format_RGB32);
            picture.fill(QColor(20 * i, 100, 200));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            r.setCover(png);
        }));
    // The books the library's windows are told of.
    struct Window : ZNTCoreNotificationLib::ZNTNotificationListener {
        bool handleNotification(const QString& name, const QVariant&, const QVariant& data) override
        {
            if (name != QLatin1String("changedBooks"))
                return false;
            told.append(data.toList());
            return true;
        }
        QList<QVariantList> told;
    } window;
    shell.notificationCenter()->add(&window);
    const auto leave = qScopeGuard([&] { shell.notificationCenter()->remove(&window); });
    open(full(books));
    form->controls().ListKeywords->rows()->addRow({QStringLiteral("covered")});
    save(true);
    ASSERT_EQ(window.told.size(), 1) << form->testOnlyLastMessage().toStdString();
    ASSERT_EQ(window.told.first().size(), books.size());
    QSet<QString> folders;
    for (const QVariant& entry : window.told.first()) {
        // The windows are told the books' ids: no book, nor its picture, is handed over.
        ASSERT_EQ(entry.typeId(), QMetaType::LongLong);
        const AppBookRef saved = library.db->bookByID(entry.toLongLong());
        ASSERT_TRUE(saved) << entry.toLongLong();
        const FolderItem folder = AppBookFiles().bookRootInLibrary(saved, false);
        ASSERT_FALSE(folder.isNull()) << saved->storedID();
        folders.insert(folder.path());
        QFile cover(folder.child(QStringLiteral("cover.jpg")).path());
        ASSERT_TRUE(cover.open(QIODevice::ReadOnly)) << saved->storedID();
        const QByteArray stored = library.db->pictureBytesByID(saved->resource()->pictureID());
        EXPECT_EQ(cover.readAll(), AppBookFolder::coverJPEGBytes(QImage::fromData(stored)).value_or(QByteArray()));
        EXPECT_TRUE(folder.child(QStringLiteral("metadata.opf")).isFile());
    }
    EXPECT_EQ(folders.size(), books.size()) << "two books share a folder";
}

// A save of several books that fails on the last book written keeps every
// book as it was, tells the person so and tells the windows nothing.
TEST_F(BookFormTest, ManyBooksWhoseSaveFailsAreAllLeftAsTheyWere)
{
    const QList<AppBookRef> books{addBook(QStringLiteral("A")), addBook(QStringLiteral("B")), addBook(QStringLiteral("C"))};
    QList<QStringList> before;
    for (const AppBookRef& book : books)
        before.append(dump(book->storedID()));
    ASSERT_TRUE(library.db->connection().sqlite()->execute(
        QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON resource_annotations_link WHEN NEW.resourceID = %1 "
                       "BEGIN SELECT RAISE(ABORT, 'injected'); END")
            .arg(books.first()->storedID())));
    open(full(books));
    form->controls().ListKeywords->rows()->addRow({QStringLiteral("refused")});
    save(true);
    EXPECT_EQ(form->testOnlyLastMessage(),
              QStringLiteral("The books could not be saved: nothing was changed in the library."));
    EXPECT_TRUE(host->isVisible()) << "the form stays open";
    EXPECT_TRUE(shell.posts.isEmpty());
    for (qsizetype i = 0; i < books.size(); ++i)
        EXPECT_EQ(dump(books.at(i)->storedID()), before.at(i)) << i;
    EXPECT_TRUE(library.rows(QStringLiteral("SELECT id FROM annotations WHERE content = 'refused'")).isEmpty());
}

// A save of many books after the library's folder was renamed while its
// window had it: nothing is saved, and the person is told so (the form
// stays open), rather than the form closing as if all were saved.
TEST_F(BookFormTest, ManyBooksSavedAfterTheLibraryFolderWentAreRefusedInWords)
{
    const QList<AppBookRef> books{addBook(QStringLiteral("A")), addBook(QStringLiteral("B")), addBook(QStringLiteral("C"))};
    QList<QStringList> before;
    for (const AppBookRef& book : books)
        before.append(dump(book->storedID()));
    open(full(books));
    const QString moved = library.folder + QStringLiteral(" (renamed)");
    ASSERT_TRUE(QDir().rename(library.folder, moved));
    form->controls().ListKeywords->rows()->addRow({QStringLiteral("after the move")});
    save(true);
    EXPECT_EQ(form->testOnlyLastMessage(),
              QStringLiteral("The books could not be saved: nothing was changed in the library."));
    EXPECT_TRUE(host->isVisible()) << "the form stays open";
    EXPECT_TRUE(shell.posts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(library.folder)) << "nothing made the library's folder again";
    ASSERT_TRUE(QDir().rename(moved, library.folder));   // where it was, to be read
    for (qsizetype i = 0; i < books.size(); ++i)
        EXPECT_EQ(dump(books.at(i)->storedID()), before.at(i)) << i;
}

// A save whose book files meet a disk that refuses them: the rows are
// stored, the book's files stay as they were (never emptied), the person is
// told which book and why, and the book stays noted for the next save.
TEST_F(BookFormTest, ASaveOntoADiskThatRefusesKeepsTheBooksFilesAndSaysWhy)
{
    const AppBookRef stored = addBook(QStringLiteral("Kept"));
    open(full({stored}));
    save(true);                                      // the book's folder, as a save makes it
    const FolderItem folder = AppBookFiles().bookRootInLibrary(reread(stored), false);
    ASSERT_FALSE(folder.isNull());
    const QString opf = folder.child(QStringLiteral("metadata.opf")).path();
    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        const QByteArray earlier = readFile(opf);
        ASSERT_FALSE(earlier.isEmpty());
        ScopedErrorRecorder reports;
        {
            const std::shared_ptr<void> refusing = disk.make(folder.path());
            if (!refusing)
                continue;                            // not to be had on this file system
            open(full({stored}));
            form->controls().ListKeywords->rows()->addRow({QLatin1String(disk.why)});
            save(true);
        }
        EXPECT_TRUE(reread(stored)->book()->keywords().contains(QLatin1String(disk.why))) << "the rows are stored";
        EXPECT_EQ(readFile(opf), earlier);
        ASSERT_EQ(reports.reports().size(), 1);
        const ErrorReport said = reports.reports().first();
        EXPECT_EQ(said.message, QStringLiteral("The files in the folder of “Kept” in the library could not be written."));
        EXPECT_TRUE(said.explanation.contains(QStringLiteral("“Kept”: "))) << said.explanation.toStdString();
        EXPECT_TRUE(said.explanation.contains(QLatin1String(disk.words))) << said.explanation.toStdString();
        EXPECT_EQ(QDir(library.folder + QStringLiteral("/.fvpending")).entryList({QStringLiteral("*.plist")}).size(), 1)
            << "the book stays noted";
    }
}

TEST_F(BookFormTest, ANewBookGetsItsFolderAndIsAnnounced)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(QStringLiteral("Fresh"));
    auto book = std::make_shared<AppBook>(record);
    open({book});
    form->controls().TextTitle->setText(QStringLiteral("Fresh Book"));
    save();
    ASSERT_EQ(shell.posts.size(), 1);
    EXPECT_EQ(shell.posts.first().name, QStringLiteral("addedBooks"));
    EXPECT_EQ(variantObject<AppDatabase>(shell.posts.first().sender), library.db);
    EXPECT_FALSE(host->isVisible()) << "a new book closes the form";
    ASSERT_TRUE(book->existsInDB());
    EXPECT_EQ(column(book->storedID(), "title"), QStringLiteral("Fresh Book"));
    const FolderItem folder = AppBookFiles().bookRootInLibrary(book, false);
    ASSERT_FALSE(folder.isNull());
    EXPECT_TRUE(folder.child(QStringLiteral("metadata.opf")).isFile());
    EXPECT_TRUE(folder.child(QStringLiteral("cover.jpg")).isFile());
}

TEST_F(BookFormTest, ReviewsAddedInTheFormAreStoredAndTheLastRemovedTakesItsFile)
{
    const AppBookRef stored = addBook(QStringLiteral("Reviewed"));
    open(full({stored}));
    save(true);                                      // the book's folder, as a save makes it
    const FolderItem folder = AppBookFiles().bookRootInLibrary(reread(stored), false);
    ASSERT_FALSE(folder.isNull());
    const QByteArray cover = [&] {
        QFile file(folder.child(QStringLiteral("cover.jpg")).path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    open(full({stored}));
    form->p_reviewEdit(true);
    auto* editor = qobject_cast<ReviewEditView*>(form->PopoverMac()->contentViewController().view().widget());
    ASSERT_TRUE(editor);
    editor->TextContent()->setPlainText(QStringLiteral("A fine tale."));
    editor->p_commit();
    ASSERT_EQ(form->currentBook()->availableReviews().size(), 1);
    save(true);
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM resource_reviews_link")).size(), 1);
    EXPECT_TRUE(folder.child(QStringLiteral("reviews.plist")).isFile());
    QFile after(folder.child(QStringLiteral("cover.jpg")).path());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), cover) << "a save without a new cover leaves cover.jpg";

    // The reviews panel removes the review; the next save removes the file.
    const AppBookRef again = reread(stored);
    ASSERT_EQ(again->availableReviews().size(), 1);
    ASSERT_TRUE(LibraryReviews(*library.db).removeReviews(again->availableReviews(), again->resource()));
    open(full({stored}));
    save(true);
    EXPECT_FALSE(folder.child(QStringLiteral("reviews.plist")).exists());
}

// A save refused once the book's rows were written (its note could not be
// written, or the library's folder had gone): the records the form holds
// keep no id of the undone rows, so the next save stores the review added
// in the form, and the new book, rather than taking them for stored.
TEST_F(BookFormTest, ASaveRefusedAfterItsRowsLeavesTheFormsRecordsToTheNextSave)
{
    const QString pending = library.folder + QStringLiteral("/.fvpending");
    const QString moved = library.folder + QStringLiteral(" (away)");
    struct Cause {
        const char* why;
        std::function<std::shared_ptr<void>()> make; // lifted when what it answers goes
    };
    const std::vector<Cause> causes{
        {"its note meets a full disk",
         [&]() -> std::shared_ptr<void> {
             QDir().mkpath(pending);
             return std::make_shared<ScopedDiskFault>(pending, ENOSPC);
         }},
        {"the library's folder went",
         [&]() -> std::shared_ptr<void> {
             EXPECT_TRUE(QDir().rename(library.folder, moved));
             return std::shared_ptr<void>(nullptr, [&](void*) { EXPECT_TRUE(QDir().rename(moved, library.folder)); });
         }},
    };
    int round = 0;
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.why);
        ++round;
        // A review added to a stored book.
        const AppBookRef stored = addBook(QStringLiteral("Reviewed %1").arg(round));
        const QString content = QStringLiteral("A fine tale, %1.").arg(round);
        open(full({stored}));
        form->p_reviewEdit(true);
        auto* editor = qobject_cast<ReviewEditView*>(form->PopoverMac()->contentViewController().view().widget());
        ASSERT_TRUE(editor);
        editor->TextContent()->setPlainText(content);
        editor->p_commit();
        ASSERT_EQ(form->currentBook()->availableReviews().size(), 1);
        {
            const std::shared_ptr<void> refusing = cause.make();
            save(true);
        }
        ASSERT_TRUE(form);
        EXPECT_EQ(form->testOnlyLastMessage(), QStringLiteral("The book could not be saved: nothing was changed in the library."));
        EXPECT_TRUE(library.rows(QStringLiteral("SELECT id FROM reviews WHERE content = '%1'").arg(content)).isEmpty());
        save(true);
        EXPECT_FALSE(host->isVisible()) << "saved the second time";
        const QStringList links = library.rows(QStringLiteral("SELECT l.resourceID FROM reviews r, resource_reviews_link l "
                                                              "WHERE r.id = l.reviewID AND r.content = '%1'")
                                                   .arg(content));
        EXPECT_EQ(links.size(), 1) << "the review is stored once";
        EXPECT_EQ(links.value(0).section(u':', 1), QString::number(stored->storedID())) << "the book's";

        // A new book.
        const QString title = QStringLiteral("Fresh %1").arg(round);
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(title);
        auto book = std::make_shared<AppBook>(record);
        open({book});
        form->controls().TextTitle->setText(title);
        {
            const std::shared_ptr<void> refusing = cause.make();
            save();
        }
        ASSERT_TRUE(form);
        EXPECT_EQ(form->testOnlyLastMessage(), QStringLiteral("The book could not be saved: nothing was changed in the library."));
        EXPECT_FALSE(book->existsInDB()) << "no id of a row that is not there";
        shell.posts.clear();
        save();
        EXPECT_EQ(shell.posts.size(), 1) << "announced as added";
        EXPECT_EQ(library.rows(QStringLiteral("SELECT title FROM resource WHERE title = '%1'").arg(title)).size(), 1);
        ASSERT_TRUE(book->existsInDB());
        EXPECT_EQ(column(book->storedID(), "title"), title);
    }
}

TEST_F(BookFormTest, AnEmptiedCoverWellRemovesTheStoredCoverAndNothingElse)
{
    const AppBookRef stored = addBook(QStringLiteral("Covered"));
    open(full({stored}));
    save(true);                                      // the book's folder with its cover.jpg
    const FolderItem folder = AppBookFiles().bookRootInLibrary(reread(stored), false);
    ASSERT_FALSE(folder.isNull());
    const QString coverFile = folder.child(QStringLiteral("cover.jpg")).path();
    ASSERT_TRUE(QFileInfo(coverFile).isFile());
    const QStringList before = dump(stored->storedID());

    open(full({stored}));
    ASSERT_FALSE(form->controls().BookCover->image().isNull());
    form->controls().BookCover->clear();
    save(true);
    EXPECT_FALSE(QFileInfo(coverFile).exists()) << "the emptied well's cover stays on disk";
    EXPECT_EQ(dump(stored->storedID()), before);
    EXPECT_TRUE(folder.child(QStringLiteral("metadata.opf")).isFile());

    open(full({stored}));
    EXPECT_TRUE(form->controls().BookCover->image().isNull()) << "reopened, the book shows no cover";
}

// A book whose cover is stored also has the shelf's small picture of it in
// the library file: emptying the well takes that picture with the cover
// file, in the same transaction as the book's row (a refused write keeps both).
TEST_F(BookFormTest, AnEmptiedCoverWellTakesTheShelfPictureWithIt)
{
    QImage picture(120, 180, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const struct {
        const char* name;
        bool refused;
    } cases[] = {{"saved", false}, {"refused", true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const AppBookRef stored = addBook(QStringLiteral("Covered"), [&](ZNTEBookLib::ZNTEBook& r) {
            r.setCover(AppBookFolder::coverJPEGBytes(picture));
        });
        const QString id = QString::number(stored->storedID());
        const QString pictureID = column(stored->storedID(), "pictureID");
        ASSERT_FALSE(pictureID.isEmpty() || pictureID == QLatin1String("0"));
        const QString pictureRow = QStringLiteral("SELECT id FROM pictures WHERE id = ") + pictureID;
        ASSERT_EQ(library.rows(pictureRow).size(), 1);
        open(full({stored}));
        save(true);                                  // the book's folder with its cover.jpg

        open(full({stored}));
        ASSERT_TRUE(settle([&] { return !form->controls().BookCover->image().isNull(); }));
        form->controls().BookCover->clear();
        if (row.refused)
            library.refuseWrites(QStringLiteral("resource"));
        save(true);
        if (row.refused) {
            library.allowWrites();
            EXPECT_EQ(column(stored->storedID(), "pictureID"), pictureID);
            EXPECT_EQ(library.rows(pictureRow).size(), 1) << "the picture went, the book's row stayed";
            continue;
        }
        EXPECT_EQ(column(stored->storedID(), "pictureID").toLongLong(), 0);
        EXPECT_TRUE(library.rows(pictureRow).isEmpty()) << "the shelf still shows the emptied cover";
        EXPECT_EQ(column(stored->storedID(), "title"), QStringLiteral("Covered"));
        EXPECT_EQ(library.rows(QStringLiteral("SELECT id FROM resource WHERE id = ") + id).size(), 1);
    }
}

TEST_F(BookFormTest, SavingStoredBooksTellsTheLibrarysWindows)
{
    // Records what the library's window would be told.
    struct Window : ZNTCoreNotificationLib::ZNTNotificationListener {
        bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override
        {
            if (name != QLatin1String("changedBooks"))
                return false;
            senders.append(variantObject<AppDatabase>(sender));
            QList<qint64> ids;
            for (const QVariant& entry : data.toList())
                if (entry.typeId() == QMetaType::LongLong)
                    ids.append(entry.toLongLong());
            std::sort(ids.begin(), ids.end());
            told.append(ids);
            return true;
        }
        QList<AppDatabaseRef> senders;
        QList<QList<qint64>> told;
    } window;
    shell.notificationCenter()->add(&window);
    const auto leave = qScopeGuard([&] { shell.notificationCenter()->remove(&window); });

    const AppBookRef a = addBook(QStringLiteral("A"));
    const AppBookRef b = addBook(QStringLiteral("B"));
    open(full({a, b}));
    form->controls().ListKeywords->rows()->addRow({QStringLiteral("shared")});
    save(true);
    ASSERT_EQ(window.told.size(), 1);
    EXPECT_EQ(window.told.first(), (QList<qint64>{std::min(a->storedID(), b->storedID()),
                                                 std::max(a->storedID(), b->storedID())}));
    EXPECT_EQ(window.senders.first(), library.db);

    // A refused save tells nobody.
    open(full({a}));
    form->controls().TextTitle->setText(QString());
    save(true);
    EXPECT_EQ(window.told.size(), 1);
}

TEST_F(BookFormTest, CommittingStepsOnUnlessAltOrTheLastBook)
{
    const AppBookRef first = addBook(QStringLiteral("First"));
    const AppBookRef second = addBook(QStringLiteral("Second"));
    StandInCollector collector;
    collector.books = {first, second};
    open(full({first}), &collector);
    EXPECT_TRUE(form->controls().BtnGoNext->isEnabled());
    EXPECT_FALSE(form->controls().BtnGoPrevious->isEnabled());
    form->controls().TextTitle->setText(QStringLiteral("Edited then dropped"));
    form->stepTo(true);
    EXPECT_TRUE(settle([&] { return !form->workPending(); }));
    EXPECT_EQ(form->controls().TextTitle->text(), QStringLiteral("Second"));
    EXPECT_EQ(column(first->storedID(), "title"), QStringLiteral("First")) << "stepping drops edits";

    collector.at = 0;
    open(full({first}), &collector);
    save(false);
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(settle([&] { return form->controls().TextTitle->text() == QStringLiteral("Second"); }));
    save(false);                                     // the last book: closes
    EXPECT_FALSE(host->isVisible());

    collector.at = 0;
    open(full({first}), &collector);
    save(true);                                      // Alt: closes at once
    EXPECT_FALSE(host->isVisible());
}

// Saving a selection keeps it: the form stays in combined mode on the same
// books, shown as the library now holds them, and the browsing view's
// selection does not move (stepping on made it one book's form and left
// one book selected). Alt still closes.
TEST_F(BookFormTest, SavingASelectionKeepsTheSelectionInTheForm)
{
    const AppBookRef a = addBook(QStringLiteral("A"));
    const AppBookRef b = addBook(QStringLiteral("B"));
    const AppBookRef c = addBook(QStringLiteral("C"));
    struct Row {
        const char* why;
        bool summarised;                             // the window's selection form, else several books
    };
    const Row rows[] = {{"a selection's summary", true}, {"several books read in full", false}};
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        StandInCollector collector;
        collector.books = {a, b, c};
        const QString keyword = QStringLiteral("kept%1").arg(++n);
        if (r.summarised)
            openSelection({a, b, c}, &collector);
        else
            open(full({a, b, c}), &collector);
        ASSERT_TRUE(form->isComboMode());
        form->controls().ListKeywords->rows()->addRow({keyword});
        QTest::mouseClick(form->controls().ZNTButtonImport, Qt::LeftButton);
        ASSERT_TRUE(settle([&] { return reread(c)->book()->keywords().contains(keyword) && !form->workPending(); }));
        EXPECT_TRUE(host->isVisible());
        EXPECT_TRUE(form->isComboMode()) << "still the selection's form";
        EXPECT_EQ(form->booksCount(), 3);
        EXPECT_EQ(collector.at, 0) << "the view's selection stays where it was";
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit Metadata for Selection"));
        EXPECT_TRUE(form->controls().TextTitle->text().isEmpty());
        EXPECT_TRUE(listRows(form->controls().ListKeywords).contains(keyword)) << "shown as now stored";
        saveScreenshot(form, QStringLiteral("book-form-selection-saved-%1").arg(n));
        // Saving again unchanged writes no keyword twice.
        save(false);
        EXPECT_EQ(reread(a)->book()->keywords().count(keyword), 1);
        save(true);
        EXPECT_FALSE(host->isVisible()) << "Alt closes";
    }
}

// A selection saved is read again before the form shows it anew: what a
// person types meanwhile is never dropped unseen by that refill (the form
// takes no edits until it is back), and the field they were in has the
// focus again.
TEST_F(BookFormTest, WhatIsTypedWhileASavedSelectionIsReadAgainIsNotDropped)
{
    const AppBookRef a = addBook(QStringLiteral("A"));
    const AppBookRef b = addBook(QStringLiteral("B"));
    const AppBookRef c = addBook(QStringLiteral("C"));
    StandInCollector collector;
    collector.books = {a, b, c};
    openSelection({a, b, c}, &collector);
    ASSERT_TRUE(form->isComboMode());
    QLineEdit* rating = form->controls().BookRating->textVal();
    rating->setFocus();
    form->controls().ListKeywords->rows()->addRow({QStringLiteral("first")});
    form->p_doUpdate(false);
    // As soon as the books are written, the person types a rating.
    bool typed = false;
    bool taken = false;
    ASSERT_TRUE(settle([&] {
        if (!typed && reread(c)->book()->keywords().contains(QStringLiteral("first"))) {
            typed = true;
            taken = rating->isEnabled();
            rating->selectAll();
            QTest::keyClicks(rating, QStringLiteral("4"));
        }
        return typed && !form->workPending();
    }));
    EXPECT_TRUE(!taken || rating->text() == QStringLiteral("4")) << "typed, then dropped: " << rating->text().toStdString();
    EXPECT_TRUE(form->isComboMode());
    ASSERT_TRUE(rating->isEnabled()) << "the form takes edits again";
    EXPECT_EQ(QApplication::focusWidget(), rating);
    rating->selectAll();
    QTest::keyClicks(rating, QStringLiteral("3"));
    EXPECT_EQ(rating->text(), QStringLiteral("3"));
    saveScreenshot(form, QStringLiteral("book-form-selection-typed-after-save"));
}

// ---- Lists and the options menu

// Several books and a selection (shown from its summary) alike.
TEST_F(BookFormTest, OptionsMenuListsFormatsAndRemovesAType)
{
    const auto withFormats = [&](const QString& title, const QStringList& types) {
        const AppBookRef book = addBook(title);
        for (const QString& type : types) {
            book->addFormat(formatRecord(type));
        }
        EXPECT_TRUE(library.db->updateBookFormats(book));
        return book;
    };
    for (const bool selection : {false, true}) {
        SCOPED_TRACE(selection ? "a selection" : "several books");
        const QString round = selection ? QStringLiteral(" 2") : QString();
        const AppBookRef a = withFormats(QStringLiteral("A") + round, {QStringLiteral("epub"), QStringLiteral("???")});
        const AppBookRef b = withFormats(QStringLiteral("B") + round, {QStringLiteral("epub"), QStringLiteral("pdf")});
        if (selection)
            openSelection({a, b});
        else
            open(full({a, b}));
        QStringList removal;
        for (QAction* action : form->optionsMenu()->actions())
            if (action->menu())
                for (QAction* entry : action->menu()->actions())
                    removal.append(entry->text());
        EXPECT_EQ(removal, (QStringList{QStringLiteral("EPUB(2)"), QStringLiteral("PDF(1)")}));
        for (QAction* action : form->optionsMenu()->actions())
            EXPECT_FALSE(action->text().contains(QStringLiteral("???")));

        QAction* epub = nullptr;
        for (QAction* action : form->optionsMenu()->actions())
            if (action->menu())
                epub = action->menu()->actions().value(0);
        ASSERT_TRUE(epub);
        QString asked;
        form->testOnlyConfirm = [&](const QString& question) {
            asked = question;
            return false;
        };
        const auto formatsOf = [&](const AppBookRef& book) {
            return library.rows(QStringLiteral("SELECT format FROM resourceFormat WHERE resourceID = %1 ORDER BY id")
                                    .arg(book->storedID()))
                .join(u',');
        };
        const QString before = formatsOf(a) + u'|' + formatsOf(b);
        form->optionsAction(epub);
        EXPECT_TRUE(asked.contains(QStringLiteral("EPUB")) && asked.contains(u'2')) << qPrintable(asked);
        EXPECT_EQ(formatsOf(a) + u'|' + formatsOf(b), before);

        form->testOnlyConfirm = [](const QString&) { return true; };
        form->optionsAction(epub);
        EXPECT_TRUE(settle([&] { return !form->workPending(); }));
        for (const AppBookRef& book : {a, b})
            EXPECT_FALSE(formatsOf(book).contains(QStringLiteral("epub"))) << qPrintable(formatsOf(book));
        EXPECT_TRUE(formatsOf(b).contains(QStringLiteral("pdf")));
        // The menu offers what is left.
        removal.clear();
        for (QAction* action : form->optionsMenu()->actions())
            if (action->menu())
                for (QAction* entry : action->menu()->actions())
                    removal.append(entry->text());
        EXPECT_EQ(removal, QStringList{QStringLiteral("PDF(1)")});
    }
}

TEST_F(BookFormTest, SingleBookMenuWithoutCitationData)
{
    open(full({addBook(QStringLiteral("Plain"))}));
    QStringList tags;
    for (QAction* action : form->optionsMenu()->actions())
        tags.append(action->isSeparator() ? QStringLiteral("-") : action->data().toString());
    // Items 1-7 and 10-12 (the web searches carry pairs or their own tags).
    ASSERT_EQ(tags.size(), 10) << qPrintable(tags.join(u','));
    EXPECT_EQ(tags.first(), QStringLiteral("defaultcover"));
    EXPECT_EQ(tags.at(7), QStringLiteral("addreview"));
    EXPECT_EQ(tags.at(8), QStringLiteral("editReview"));
    EXPECT_EQ(tags.last(), QStringLiteral("-"));
}

TEST_F(BookFormTest, EditReviewsFollowsTheBooksReviewsWhenTheMenuShows)
{
    open(full({addBook(QStringLiteral("Unreviewed"))}));
    const auto editItem = [&]() -> QAction* {
        for (QAction* action : form->optionsMenu()->actions())
            if (action->data().toString() == QLatin1String("editReview"))
                return action;
        return nullptr;
    };
    ASSERT_TRUE(editItem());
    EXPECT_FALSE(editItem()->isEnabled());

    form->p_reviewEdit(true);
    auto* editor = qobject_cast<ReviewEditView*>(form->PopoverMac()->contentViewController().view().widget());
    ASSERT_TRUE(editor);
    editor->TextContent()->setPlainText(QStringLiteral("Worth a read."));
    editor->p_commit();
    ASSERT_EQ(form->currentBook()->availableReviews().size(), 1);
    Q_EMIT form->optionsMenu()->aboutToShow();
    EXPECT_TRUE(editItem()->isEnabled()) << "a review added in the form can be edited";
}

TEST_F(BookFormTest, ListsRemoveSelectedRowsAndEditNotesInPlace)
{
    const AppBookRef stored = addBook(QStringLiteral("Notes"), [](ZNTEBookLib::ZNTEBook& r) {
        r.setAnnotations({QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3"), QStringLiteral("n4"),
                          QStringLiteral("n5")});
        r.setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("1"))});
    });
    open(full({stored}));
    ZNTCoreList* notes = form->controls().ListNotes;
    for (int row : {0, 2, 4})
        notes->setSelected(row, true);
    EXPECT_TRUE(form->controls().BtnNotes->segment(1).enabled);
    notes->setFocus();
    QTest::keyClick(notes, Qt::Key_Delete);
    EXPECT_EQ(listRows(notes), (QStringList{QStringLiteral("n2"), QStringLiteral("n4")}));
    EXPECT_FALSE(form->controls().BtnNotes->segment(1).enabled);

    notes->setSelected(0, true);
    QTest::keyClick(notes, Qt::Key_Return);
    EXPECT_TRUE(notes->viewport()->findChild<QLineEdit*>()) << "Return opens the note for editing in the list";

    ZNTCoreList* identifiers = form->controls().ListIdentifiers;
    identifiers->setSelected(0, true);
    identifiers->setFocus();
    QTest::keyClick(identifiers, Qt::Key_Return);
    EXPECT_FALSE(identifiers->viewport()->findChild<QLineEdit*>()) << "an identifier is not edited in place";
}

// In a sheet, as the library window shows the form, each key typed.
TEST_F(BookFormTest, ANoteEditedInPlaceWithTheKeysIsSaved)
{
    for (const Qt::Key end : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(end == Qt::Key_Return ? "ended with Return" : "ended with Tab");
        const AppBookRef stored = addBook(QStringLiteral("Noted"), [](ZNTEBookLib::ZNTEBook& r) {
            r.setAnnotations({QStringLiteral("n1"), QStringLiteral("n2")});
        });
        open(full({stored}));
        showInSheet(host.get(), form);
        editNoteInPlace(form->controls().ListNotes, 1, QStringLiteral("n2 edited"), end);
        EXPECT_EQ(listRows(form->controls().ListNotes), (QStringList{QStringLiteral("n1"), QStringLiteral("n2 edited")}));
        QTest::mouseClick(form->controls().ZNTButtonImport, Qt::LeftButton);
        EXPECT_TRUE(settle([&] { return !form || !form->workPending(); }));
        EXPECT_EQ(library.rows(QStringLiteral("SELECT a.content FROM annotations a JOIN resource_annotations_link l "
                                              "ON l.annotationsID = a.id WHERE l.resourceID = %1 ORDER BY a.id")
                                   .arg(stored->storedID())),
                  (QStringList{QStringLiteral("content=QString:n1"), QStringLiteral("content=QString:n2 edited")}));
    }
}

TEST_F(BookFormTest, KeywordEditorOffersTheLibrarysAndTheFormsKeywordsOnce)
{
    addBook(QStringLiteral("Library's"), [](ZNTEBookLib::ZNTEBook& r) { r.setKeywords({QStringLiteral("Poetry")}); });
    open(full({addBook(QStringLiteral("Form's"))}));
    form->controls().ListKeywords->rows()->addRow({QStringLiteral("poetry")});
    form->controls().ListKeywords->rows()->addRow({QStringLiteral("war")});
    form->p_addKeyword();
    EXPECT_TRUE(settle([&] { return form->PopoverMac()->isShown(); }));
    auto* editor = qobject_cast<KeywordEditView*>(form->PopoverMac()->contentViewController().view().widget());
    ASSERT_TRUE(editor);
    QStringList offered;
    for (int i = 0; i < editor->ComboKeywords()->count(); ++i)
        offered.append(editor->ComboKeywords()->itemText(i));
    EXPECT_EQ(offered.filter(QStringLiteral("poetry"), Qt::CaseInsensitive).size(), 1) << qPrintable(offered.join(u','));
    EXPECT_TRUE(offered.contains(QStringLiteral("war")));
}

TEST_F(BookFormTest, ShowOnDiskRevealsEachFileOnceInOneCall)
{
    const AppBookRef a = addBook(QStringLiteral("A"));
    a->addFormat(fileFormat("book.epub"), fileFormat("book.pdf"));
    ASSERT_TRUE(library.db->updateBookFormats(a));
    const AppBookRef b = addBook(QStringLiteral("B"));
    b->addFormat(fileFormat("book.epub"));                       // the same file as A's
    ASSERT_TRUE(library.db->updateBookFormats(b));
    open(full({a, b}));
    QList<QList<FolderItem>> calls;
    form->testOnlyReveal = [&](const QList<FolderItem>& files) { calls.append(files); };
    QAction* show = menuAction("showondisk");
    ASSERT_TRUE(show);
    form->optionsAction(show);
    ASSERT_TRUE(settle([&] { return !form->workPending(); }));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().size(), 2);
}

TEST_F(BookFormTest, AnEntryChosenInTheOptionsMenuActsOnce)
{
    const AppBookRef a = addBook(QStringLiteral("A"));
    a->addFormat(fileFormat("once.epub"));
    ASSERT_TRUE(library.db->updateBookFormats(a));
    open(full({a}));
    QList<QList<FolderItem>> calls;
    form->testOnlyReveal = [&](const QList<FolderItem>& files) { calls.append(files); };
    // Through the button's own menu, chosen by keys as a person does.
    chooseInNextMenu(QStringLiteral("showondisk"));
    QTest::mouseClick(form->controls().ZNTButtonOptions, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !calls.isEmpty(); }));
    ASSERT_TRUE(settle([&] { return !form->workPending(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.size(), 1);
}

// The form is filled, its report made and Show On Disk chosen while the
// event loop handles events, as in the running program: the interface
// thread never asks the disk about the library's files (the test program's
// file check fails the test if it does); the report and the reveal come
// from the reader's answers.
TEST_F(BookFormTest, ReportAndShowOnDiskFindTheFilesOnTheReader)
{
    const AppBookRef a = addBook(QStringLiteral("A"));
    a->addFormat(fileFormat("a.epub"));
    ASSERT_TRUE(library.db->updateBookFormats(a));
    const AppBookRef b = addBook(QStringLiteral("B"));
    b->addFormat(fileFormat("b.pdf"));
    ASSERT_TRUE(library.db->updateBookFormats(b));
    const struct {
        const char* name;
        QList<AppBookRef> books;
        bool selection;                              // shown from its summary
        int files;
        QStringList reported;
    } cases[] = {
        {"one book", {a}, false, 1, {QStringLiteral("EPUB")}},
        {"two books", {a, b}, false, 2, {QStringLiteral("EPUB"), QStringLiteral("PDF")}},
        {"a selection of two", {b, a}, true, 2, {QStringLiteral("EPUB"), QStringLiteral("PDF")}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QList<AppBookRef> books = full(row.books);
        const auto summary = selectionOf(row.books);
        host = std::make_unique<QWidget>();
        host->resize(BookFormView::kDesignSize);
        form = new BookFormView(library.db, nullptr, host.get());
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        bool filled = false;
        QMetaObject::invokeMethod(form, [&] {
            if (row.selection)
                form->editSelection(books.first(), summary);
            else
                form->editBooks(books);
            filled = true;
        }, Qt::QueuedConnection);
        ASSERT_TRUE(settle([&] {
            return filled && !form->workPending() && !form->controls().ReportViewer->reportPending();
        }));
        const QString report = form->controls().ReportViewer->toPlainText();
        for (const QString& format : row.reported)
            EXPECT_TRUE(report.contains(format, Qt::CaseInsensitive)) << qPrintable(report);

        QList<QList<FolderItem>> calls;
        form->testOnlyReveal = [&](const QList<FolderItem>& files) { calls.append(files); };
        QAction* show = menuAction("showondisk");
        ASSERT_TRUE(show);
        QMetaObject::invokeMethod(form, [&] { form->optionsAction(show); }, Qt::QueuedConnection);
        ASSERT_TRUE(settle([&] { return !calls.isEmpty() && !form->workPending(); }));
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls.first().size(), row.files);
    }
}

// A selection's formats are read a slice of books at a time: the report
// still names the formats of the books past the first slice, and of the
// last book alone.
TEST_F(BookFormTest, ASelectionsReportNamesTheFormatsOfEverySlice)
{
    QList<AppBookRef> books;
    const qsizetype count = AppDatabase::kBooksPerRead + 2;
    for (qsizetype i = 0; i < count; ++i) {
        const AppBookRef book = addBook(QStringLiteral("Book %1").arg(i));
        if (i == 0)
            book->addFormat(fileFormat("first.epub"));
        else if (i == AppDatabase::kBooksPerRead)   // the first of the second slice
            book->addFormat(fileFormat("second.pdf"));
        else if (i == count - 1)
            book->addFormat(fileFormat("last.txt"));
        ASSERT_TRUE(library.db->updateBookFormats(book));
        books.append(book);
    }
    openSelection(books);
    ASSERT_TRUE(settle([&] { return !form->workPending() && !form->controls().ReportViewer->reportPending(); }));
    const QString report = form->controls().ReportViewer->toPlainText();
    for (const char* format : {"EPUB", "PDF", "TXT"})
        EXPECT_TRUE(report.contains(QLatin1String(format), Qt::CaseInsensitive)) << format << "\n" << qPrintable(report);
}

// A book stored as an import stores it: its file named relative to the
// library's folder, which need not be the documents folder.
TEST_F(BookFormTest, TheReportShowsTheStoredFormatsAndTheirSize)
{
    QDir().mkpath(library.folder + QStringLiteral("/Books/Ann/Dune"));
    QFile file(library.folder + QStringLiteral("/Books/Ann/Dune/Dune.epub"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3 * 1024, 'x'));
    file.close();
    const AppBookRef stored = addBook(QStringLiteral("Dune"));
    auto format = std::make_shared<DBResourceFormat>(QString());
    format->setFormat(QStringLiteral("epub"));
    format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(QByteArray("Books/Ann/Dune/Dune.epub"),
                                                                       DBLocation::libraryRelativeKind()));
    stored->addFormat(format);
    ASSERT_TRUE(library.db->updateBookFormats(stored));
    open(full({stored}));
    ASSERT_TRUE(settle([&] { return !form->workPending() && !form->controls().ReportViewer->reportPending(); }));
    const QString report = form->controls().ReportViewer->toPlainText().simplified();
    EXPECT_TRUE(report.contains(QStringLiteral("Format EPUB"))) << qPrintable(report);
    EXPECT_TRUE(report.contains(QStringLiteral("Size (KB) 3.00"))) << qPrintable(report);
    EXPECT_FALSE(report.contains(QStringLiteral("n/a"))) << qPrintable(report);
}

// ---- Notifications and hosting

TEST_F(BookFormTest, EditorsNotificationsReachTheLists)
{
    const AppBookRef stored = addBook(QStringLiteral("Notified"), [](ZNTEBookLib::ZNTEBook& r) {
        r.setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("9780441013593"))});
        r.setKeywords({QStringLiteral("History")});
    });
    open(full({stored}));
    auto* centre = shell.notificationCenter();

    // The keyword editor, shown in the form's popover, is the form's own.
    form->p_addKeyword();
    EXPECT_TRUE(settle([&] { return form->PopoverMac()->isShown(); }));
    QWidget* shown = form->PopoverMac()->contentViewController().view().widget();
    auto* keywords = qobject_cast<KeywordEditView*>(shown);
    ASSERT_TRUE(keywords);
    centre->notify(QStringLiteral("keywordchanged"), QVariant::fromValue<QObject*>(keywords),
                   QStringList{QStringLiteral("Poetry"), QStringLiteral("poetry"), QStringLiteral("History")});
    EXPECT_EQ(listRows(form->controls().ListKeywords), (QStringList{QStringLiteral("History"), QStringLiteral("Poetry")}));

    // A foreign sender's note is not taken.
    NoteEditView stranger{QString()};
    centre->notify(QStringLiteral("notechanged"), QVariant::fromValue<QObject*>(&stranger), QStringLiteral("x"));
    EXPECT_TRUE(listRows(form->controls().ListNotes).isEmpty());

    // Identifiers from anyone, merged without repeats; a pair for a copy adds nothing.
    centre->notify(QStringLiteral("bookidchanged"), QVariant(), QStringLiteral("ISBN:9780441013593"));
    EXPECT_EQ(listRows(form->controls().ListIdentifiers).size(), 1);
    const AppBookRef copy = reread(stored);
    const QVariantList pairs{QVariant::fromValue(Pair(QStringLiteral("doi"), QStringLiteral("10.1/2")))};
    centre->notify(QStringLiteral("bookidchanged"), QVariant(), QVariant::fromValue(Pair(objectVariant(copy), pairs)));
    EXPECT_EQ(listRows(form->controls().ListIdentifiers).size(), 1);
    centre->notify(QStringLiteral("bookidchanged"), QVariant(),
                   QVariant::fromValue(Pair(objectVariant(form->currentBook()), pairs)));
    EXPECT_EQ(listRows(form->controls().ListIdentifiers).last(), QStringLiteral("doi:10.1/2"));
}

TEST_F(BookFormTest, EditorsAreHostedBesideTheirAnchors)
{
    open(full({addBook(QStringLiteral("Hosted"))}));
    form->p_addNote();
    QWidget* note = form->PopoverMac()->contentViewController().view().widget();
    ASSERT_TRUE(qobject_cast<NoteEditView*>(note));
    EXPECT_EQ(note->width(), form->controls().ListNotes->width());
    EXPECT_EQ(form->PopoverMac()->contentSize().height(),
              NoteEditView::kFrame.size.height() + FormOptionalViews::kExtraHeight);
    EXPECT_EQ(form->PopoverMac()->contentSize().width(), form->controls().ListNotes->width());
    saveScreenshot(form->PopoverMac()->testOnlyHost(), QStringLiteral("book_form_note_popover"));

    form->p_reviewEdit(true);
    QWidget* review = form->PopoverMac()->contentViewController().view().widget();
    ASSERT_TRUE(qobject_cast<ReviewEditView*>(review));
    EXPECT_EQ(form->PopoverMac()->contentSize(), QSizeF(ReviewEditView::kFrame.size)) << "exactly the editor's size";
    saveScreenshot(form->PopoverMac()->testOnlyHost(), QStringLiteral("book_form_review_popover"));

    // One clean-up closes one kind: here the popover.
    form->pp_cleanupOptionalViews();
    EXPECT_FALSE(form->PopoverMac()->isShown());

    form->p_editCollections();
    ASSERT_TRUE(form->popupView());
    saveScreenshot(host.get(), QStringLiteral("book_form_collections_popup"));
    form->pp_cleanupOptionalViews();
    EXPECT_FALSE(form->popupView());
}

// The citation data form opens beside the options button, in the mode the
// book's type asks for, at its exact size.
TEST_F(BookFormTest, TheCitationFormOpensAtTheOptionsButtonInTheBooksMode)
{
    const QString nature = QString::fromUtf8(kNatureCitation);
    struct Row {
        const char* why;
        const char* type;
        bool conference;
    };
    const Row rows[] = {
        {"a journal article", "jrnalart", false},
        {"a conference paper by its label", "Conference Paper", true},
        {"a record that holds the key itself", "confproceeds", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        open(full({addBook(QStringLiteral("Cited"), [&](ZNTEBookLib::ZNTEBook& record) {
            record.setType(QString::fromUtf8(r.type));
            record.setCitationData(nature);
        })}));
        // The options button within the test's screen, so that the popover has room beside it.
        const QRect screen = host->screen()->geometry();
        host->move(screen.right() - form->controls().ZNTButtonOptions->mapTo(host.get(), QPoint(0, 0)).x() - 300, 200);
        QAction* item = menuAction("citationdata_edit");
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isEnabled());
        EXPECT_EQ(item->text(), QStringLiteral("Edit Metadata For Citation"));
        form->optionsAction(item);
        ASSERT_TRUE(settle([&] { return form->PopoverMac()->isShown(); }));
        auto* citation = qobject_cast<CitationDataFormView*>(form->PopoverMac()->contentViewController().view().widget());
        ASSERT_TRUE(citation);
        EXPECT_EQ(citation->isConference(), r.conference);
        const QSize size(516, r.conference ? 271 : 213);
        EXPECT_EQ(citation->size(), size);
        EXPECT_EQ(form->PopoverMac()->contentSize(), QSizeF(size)) << "exactly the form's size";
        EXPECT_EQ(citation->TextJournal()->text(), QStringLiteral("Nature"));
        PopoverHost* popover = form->PopoverMac()->testOnlyHost();
        ASSERT_TRUE(popover);
        const QRect button(form->controls().ZNTButtonOptions->mapToGlobal(QPoint(0, 0)), form->controls().ZNTButtonOptions->size());
        EXPECT_TRUE(button.adjusted(-2, -2, 2, 2).contains(popover->arrowTip())) << "the arrow points at the options button";
    }
}

TEST_F(BookFormTest, ACommittedCitationIsStoredOnSaveAndAForeignOneChangesNothing)
{
    const QString nature = QString::fromUtf8(kNatureCitation);
    const AppBookRef stored = addBook(QStringLiteral("Cited"), [&](ZNTEBookLib::ZNTEBook& record) {
        record.setType(QStringLiteral("jrnalart"));
        record.setCitationData(nature);
    });
    const QString storedCitation = QStringLiteral(
        "SELECT a.content FROM annotations a JOIN resource_annotations_link l ON l.annotationsID = a.id "
        "WHERE l.resourceID = %1 AND a.role = 'citraw'").arg(stored->storedID());
    const QStringList before = library.rows(storedCitation);
    ASSERT_EQ(before.size(), 1);
    open(full({stored}));
    const auto shownCitation = [&] { return form->currentBook()->book()->citationData(); };

    // A citation form the book form did not open: its commit is not taken.
    CitationDataFormView stranger(nature, false);
    stranger.TextJournal()->setText(QStringLiteral("Foreign"));
    stranger.p_commit();
    EXPECT_EQ(shownCitation(), nature);

    form->optionsAction(menuAction("citationdata_edit"));
    auto* citation = qobject_cast<CitationDataFormView*>(form->PopoverMac()->contentViewController().view().widget());
    ASSERT_TRUE(citation);
    citation->TextPageEnd()->setText(QStringLiteral("14"));
    QTest::mouseClick(citation->SBtnCommit(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(citation->SBtnCommit()->width() / 2, citation->SBtnCommit()->height() / 2));
    EXPECT_FALSE(form->PopoverMac()->isShown());
    const Dictionary shown = ZNTEBookLib::bookCitationDataToDictionary(shownCitation());
    EXPECT_EQ(shown.value(QStringLiteral("pgrng")).toString(), QStringLiteral("10-14"));
    EXPECT_EQ(shown.value(QStringLiteral("confloc")).toString(), QStringLiteral("Oslo"));
    EXPECT_EQ(library.rows(storedCitation), before) << "nothing is stored before the save";

    // Opened again, the form shows what was committed.
    form->optionsAction(menuAction("citationdata_edit"));
    citation = qobject_cast<CitationDataFormView*>(form->PopoverMac()->contentViewController().view().widget());
    ASSERT_TRUE(citation);
    EXPECT_EQ(citation->TextPageEnd()->text(), QStringLiteral("14"));
    citation->p_dismiss();

    // A refill of the same book keeps it for the save.
    const QString committed = shownCitation();
    shell.notificationCenter()->notify(QStringLiteral("changedBooks"), QVariant(),
                                       QVariant::fromValue(Pair(objectVariant(form->currentBook()), QVariant())));
    ASSERT_TRUE(settle([&] { return !form->workPending(); }));
    save();
    EXPECT_EQ(library.rows(storedCitation), QStringList{QStringLiteral("content=QString:") + committed});
    EXPECT_EQ(reread(stored)->book()->citationData(), committed);
}

// ---- The edits apart from the form

TEST(BookFormEdits, AuthorsReadBackAsTyped)
{
    struct Row {
        const char* why;
        const char* text;
        QStringList names;
    };
    const Row rows[] = {
        {"semicolons, commas kept", "Doe, Jane;Roe, Rick", {QStringLiteral("Doe, Jane"), QStringLiteral("Roe, Rick")}},
        {"ampersand", "Smith & Jones", {QStringLiteral("Smith"), QStringLiteral("Jones")}},
        {"bar", "A|B", {QStringLiteral("A"), QStringLiteral("B")}},
        {"semicolon wins over bar", "A;B|C", {QStringLiteral("A"), QStringLiteral("B|C")}},
        {"empty names dropped", " A ;; B ", {QStringLiteral("A"), QStringLiteral("B")}},
        {"blanks only", "   ", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(BookFormEdits::authorsFromText(QString::fromUtf8(row.text)), row.names);
    }
}

TEST(BookFormEdits, OnlyDifferencesAreEdits)
{
    BookFormValues shown;
    shown.title = QStringLiteral("T");
    shown.language = QStringLiteral("English");
    shown.date = QStringLiteral("1999");
    shown.rating = 3;
    shown.keywords = {QStringLiteral("a")};
    const AppLocalizedLists& lists = AppModelEnvironment::shared()->localizedLists();
    const BookFormEdits none = BookFormEdits::between(shown, shown, false, lists);
    EXPECT_FALSE(none.title || none.language || none.date || none.rating || none.keywords || none.sortTitle
                 || none.authors || none.identifiers);

    BookFormValues now = shown;
    now.identifiers = {QStringLiteral("doi:10.1000/182:a"), QStringLiteral("no colon")};
    now.date = QStringLiteral("2001-02-03");
    const BookFormEdits some = BookFormEdits::between(shown, now, false, lists);
    ASSERT_TRUE(some.identifiers);
    ASSERT_EQ(some.identifiers->size(), 1);
    EXPECT_EQ(some.identifiers->first().right.toString(), QStringLiteral("10.1000/182:a"));
    ASSERT_TRUE(some.date);
    EXPECT_EQ(some.date->text(), QStringLiteral("2001-02-03"));

    // Combined: the rating as shown and empty boxes change nothing.
    BookFormValues combinedNow = shown;
    combinedNow.genre = QString();
    combinedNow.keywords = {QStringLiteral("b")};
    const BookFormEdits combined = BookFormEdits::between(shown, combinedNow, true, lists);
    EXPECT_FALSE(combined.rating || combined.genre || combined.title);
    EXPECT_EQ(combined.keywordsAdded, QStringList{QStringLiteral("b")});
    EXPECT_EQ(combined.keywordsRemoved, QStringList{QStringLiteral("a")});
    EXPECT_EQ(BookFormEdits::merged({QStringLiteral("A"), QStringLiteral("c")}, {QStringLiteral("b")},
                                    {QStringLiteral("a")}),
              (QStringList{QStringLiteral("c"), QStringLiteral("b")}));
}

} // namespace

// A save the library refuses at any one of its statements changes nothing:
// a trigger refuses each change of each table in turn, each time on a book
// of its own with new names to store; after each, every row of the library,
// the book's metadata.opf and reviews.plist are as they were before, and the
// form still shows what was typed.
TEST_F(BookFormTest, ASaveRefusedAtAnyStatementLeavesRowsAndFilesAsTheyWere)
{
    const auto rowsOf = [&](const char* sql) {
        QStringList values;
        for (const QString& row : library.rows(QString::fromLatin1(sql)))
            values.append(row.section(u':', 1));
        return values;
    };
    // The library's own tables: neither a search index nor the tables it keeps its words in.
    const QStringList tables = rowsOf("SELECT name FROM sqlite_master m WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                      "AND NOT EXISTS (SELECT 1 FROM sqlite_master v WHERE v.sql LIKE 'CREATE VIRTUAL%' "
                                      "AND (m.name = v.name OR m.name LIKE v.name || '_%')) ORDER BY name");
    // Every row, the search index's words included.
    const QStringList stored = rowsOf("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                      "AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name");
    const auto everyRow = [&] {
        QStringList rows;
        for (const QString& table : stored)
            rows += library.rows(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        return rows;
    };
    int round = 0;
    int refusals = 0;
    // One book, and two in the form's combined mode (Edit Metadata for Selection).
    for (const bool combined : {false, true})
    for (const QString& table : tables) {
        for (const char* change : {"INSERT", "UPDATE", "DELETE"}) {
            SCOPED_TRACE(QString(table + u' ' + QLatin1String(change) + (combined ? u" combined" : u"")).toStdString());
            const QString n = QString::number(++round);
            const auto make = [&](const QString& title) {
                return addBook(title, [&](ZNTEBookLib::ZNTEBook& r) {
                    r.setPublisher(QStringLiteral("Old Press ") + n);
                    r.setAuthors({QStringLiteral("Ann Old ") + n});
                    r.setKeywords({QStringLiteral("old ") + n});
                });
            };
            const AppBookRef stored = make(QStringLiteral("Refused ") + n);
            QList<AppBookRef> shown{stored};
            if (combined)
                shown.append(make(QStringLiteral("Also refused ") + n));
            open(full(shown));
            save(true);                              // the books' folders, as a save makes them
            const FolderItem folder = AppBookFiles().bookRootInLibrary(reread(stored), false);
            ASSERT_FALSE(folder.isNull());
            const auto fileBytes = [&](const char* name) {
                QFile file(folder.child(QLatin1String(name)).path());
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
            };
            const QByteArray opfBefore = fileBytes("metadata.opf");
            const QByteArray reviewsBefore = fileBytes("reviews.plist");
            const QStringList rowsBefore = everyRow();
            if (!library.db->connection().sqlite()->execute(
                    QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON \"%2\" BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .arg(QLatin1String(change), table)))
                continue;                            // a table of the search index's own
            open(full(shown));
            ASSERT_EQ(form->isComboMode(), combined);
            if (!combined)
                form->controls().TextTitle->setText(QStringLiteral("Changed ") + n);
            form->controls().ComboPublisher->setEditText(QStringLiteral("Quay Press ") + n);
            form->controls().ComboAuthors->setEditText(QStringLiteral("Bo New ") + n);
            form->controls().ComboCollection->setEditText(QStringLiteral("Quartet ") + n);
            form->controls().ListKeywords->rows()->addRow({QStringLiteral("kw ") + n});
            if (!combined) {
                form->controls().ListNotes->rows()->addRow({QStringLiteral("note ") + n});
                form->p_reviewEdit(true);
                auto* editor = qobject_cast<ReviewEditView*>(form->PopoverMac()->contentViewController().view().widget());
                ASSERT_TRUE(editor);
                editor->TextContent()->setPlainText(QStringLiteral("A fine tale."));
                editor->p_commit();
            }
            save(true);
            ASSERT_TRUE(library.db->connection().sqlite()->execute(QStringLiteral("DROP TRIGGER refuse")));
            if (form->testOnlyLastMessage().isEmpty())
                continue;                            // the save changes nothing of this kind
            ++refusals;
            EXPECT_EQ(form->testOnlyLastMessage(),
                      combined ? QStringLiteral("The books could not be saved: nothing was changed in the library.")
                               : QStringLiteral("The book could not be saved: nothing was changed in the library."));
            EXPECT_EQ(form->testOnlyLastExplanation(), AppLibraryStatus::cause(AppLibraryStatus::codeOf(19)))
                << "the library's cause, in words";
            if (!combined)
                EXPECT_EQ(form->controls().TextTitle->text(), QStringLiteral("Changed ") + n) << "the form keeps what was typed";
            EXPECT_EQ(form->controls().ComboAuthors->currentText(), QStringLiteral("Bo New ") + n);
            EXPECT_EQ(form->controls().ComboPublisher->currentText(), QStringLiteral("Quay Press ") + n);
            EXPECT_EQ(everyRow(), rowsBefore);
            EXPECT_EQ(fileBytes("metadata.opf"), opfBefore);
            EXPECT_EQ(fileBytes("reviews.plist"), reviewsBefore);
        }
    }
    EXPECT_GT(refusals, 10) << "the save's statements were refused";
}
