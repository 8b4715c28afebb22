// The language chooser for a translated file: its rows and preselection on a
// real library, its buttons, what Continue posts, and how it looks.
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"

#include "base/AppLocalizedLists.h"
#include "core/Variant.h"
#include "core/ZNTNotificationCenter.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "library/AppDatabase.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "ui/library/LanguageChooseView.h"
#include "ui/shared/AppShell.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The application as the chooser sees it: the English lists and a centre
// that records what is posted.
class ChooserShell : public AppShell, public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    // Members are constructed before this body runs, so centre is ready to take the listener. From
    // then on, what the chooser posts through notificationCenter() comes back to
    // handleNotification().
    ChooserShell() { centre.add(this); }
    ZNTCoreNotificationLib::ZNTNotificationCenter* notificationCenter() override { return &centre; }
    // The null, empty and false answers stand in for services these tests do not set up; only the
    // localized lists and the notification centre are real.
    AppPreference* preferences() override { return nullptr; }
    const AppLists* lists() const override { return nullptr; }
    const AppLocalizedLists* localizedLists() const override { return &localized; }
    FolderItem documentsFolder() override { return {}; }
    QWidget* activeLibraryWindow() override { return nullptr; }
    bool WebServerStart(const AppDatabaseRef&) override { return false; }
    bool WebServerStop() override { return false; }
    bool WebServerActive() override { return false; }
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& value) override
    {
        names.append(name);
        senders.append(sender);
        data.append(value);
        return true;
    }
    AppLocalizedLists localized{QStringLiteral("en")};
    ZNTCoreNotificationLib::ZNTNotificationCenter centre;
    // These three lists grow together, one entry in each per notification, so the same index
    // refers to the same post unless a test clears some of them and not others.
    QStringList names;
    QVariantList senders;
    QVariantList data;
};

// Makes a book that belongs to no library yet. It joins one only when passed to updateBooks(),
// which the test of a loose book leaves out on purpose.
AppBookRef bookIn(const QString& title, const QString& language)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(title);
    record->setLanguage(language);
    return std::make_shared<AppBook>(record);
}

// Each test gets a fresh shell, temporary folder and library list, since googletest builds a new
// fixture object per test. install() hands back the shell that was in place, and TearDown puts it
// back so that later tests do not reach a destroyed one.
class ChooserTest : public ::testing::Test {
protected:
    void SetUp() override { previous = AppShell::install(&shell); }
    void TearDown() override { AppShell::install(previous); }

    // A library holding books in the languages given (one entry a book);
    // answers the book in own language stored there too.
    AppBookRef libraryBook(const QString& name, const QStringList& languages, const QString& own)
    {
        // The name becomes a folder under root, so a test that needs several separate libraries
        // must pass a different name each time.
        const QString folder = root.path() + u'/' + name;
        QDir().mkpath(folder);
        auto library = std::make_shared<AppDatabase>();
        EXPECT_TRUE(library->connect(AppDatabase::libraryConnector(FolderItem(folder))));
        libraries.append(library);
        // Numbers the titles so that books sharing a language stay distinct: {"en", "en", "fr"} is
        // stored as B1, B2 and B3.
        int n = 0;
        for (const QString& language : languages)
            EXPECT_TRUE(library->updateBooks(bookIn(QStringLiteral("B%1").arg(++n), language)));
        // This book counts in the library's statistics too: {"fr"} with own "en" gives one French
        // and one English book.
        const AppBookRef book = bookIn(QStringLiteral("Translated"), own);
        EXPECT_TRUE(library->updateBooks(book));
        return book;
    }
    // A chooser for book, its shares read.
    LanguageChooseView* chooser(const AppBookRef& book, QWidget* parent = nullptr)
    {
        // Without a parent the caller has to see to the view's lifetime: a test that never closes
        // it holds it in a unique_ptr, while one that closes it uses a QPointer, because the view
        // deletes itself after closing.
        auto* view = new LanguageChooseView(book, parent);
        // The shares arrive while the event loop runs, so the preselection cannot be checked
        // straight after construction. On a timeout the failure is recorded and the view is
        // returned all the same.
        EXPECT_TRUE(QTest::qWaitFor([view] { return !view->isReadingStatistics(); }, 20000));
        return view;
    }

    ChooserShell shell;
    AppShell* previous = nullptr;
    QTemporaryDir root;
    // Keeps a reference to each opened library after libraryBook() returns. Declared after root,
    // the list is destroyed before it, so these references are dropped before the temporary folder
    // is removed.
    QList<AppDatabaseRef> libraries;
};

} // namespace

TEST_F(ChooserTest, OffersEveryLanguageButTheBooksOwnAndPreselectsTheLibrarysMost)
{
    struct Row {
        const char* why;
        QStringList library;                         // the languages of the other books
        const char* own;
        const char* preselected;                     // "" none
    };
    // With the translated book added, the first row holds four en, two fr and one de; en is left
    // out, so French wins. In the second, fr and de have two each and "de" sorts before "fr". In
    // the last, three books without a language outnumber the single Italian one but are not
    // candidates.
    const Row rows[] = {
        {"most books in the book's own language: the next one", {"en", "en", "en", "fr", "fr", "de"}, "en", "French"},
        {"a tie goes to the code that sorts first", {"fr", "fr", "de", "de", "it"}, "en", "German"},
        {"every book in the book's own language: none", {"en", "en"}, "en", ""},
        {"books without a language are no language", {"", "", "", "it"}, "en", "Italian"},
    };
    const QStringList all = shell.localized.languages();
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const AppBookRef book = libraryBook(QStringLiteral("lib%1").arg(++number), row.library, QString::fromUtf8(row.own));
        // This chooser has no parent and is never closed here, so the unique_ptr deletes it at the
        // end of the row.
        std::unique_ptr<LanguageChooseView> view(chooser(book));
        QStringList offered;
        for (int i = 0; i < view->ComboLanguage()->count(); ++i)
            offered.append(view->ComboLanguage()->itemText(i));
        QStringList expected = all;
        expected.removeOne(shell.localized.longLanguageName(QString::fromUtf8(row.own).toLower()));
        EXPECT_EQ(offered, expected) << "the lists' order, less the book's own";
        EXPECT_EQ(view->ComboLanguage()->currentText(), QString::fromUtf8(row.preselected));
        // The default button follows the preselection: Continue when there is a language to
        // continue with, otherwise Cancel, so that Return always has a usable target.
        const bool chosen = *row.preselected != '\0';
        EXPECT_EQ(view->BtnContinue()->isEnabled(), chosen);
        EXPECT_EQ(view->BtnContinue()->isDefault(), chosen);
        EXPECT_EQ(view->BtnCancel()->isDefault(), !chosen);
    }
}

// Checks the choice by itself, with no shell, library or widget, by handing the static function
// its shares directly.
TEST(ChooserPreselection, FollowsTheShares)
{
    struct Row {
        const char* why;
        QList<Pair> shares;
        const char* own;
        const char* expected;                        // nullptr: none
    };
    // The shares are listed in code order, which is what settles a tie: de and fr both have 40,
    // and de comes first. In the last row "EN" must match "en" regardless of letter case, or en
    // with 40 would beat fr with 30.
    const Row rows[] = {
        {"no books", {}, "en", nullptr},
        {"only the own language", {Pair("en", 100.0)}, "en", nullptr},
        {"one other", {Pair("en", 90.0), Pair("fr", 10.0)}, "en", "fr"},
        {"the largest share", {Pair("de", 20.0), Pair("en", 50.0), Pair("fr", 30.0)}, "en", "fr"},
        {"a tie: the first in code order", {Pair("de", 40.0), Pair("fr", 40.0), Pair("it", 20.0)}, "en", "de"},
        {"only the first entry of the own code goes", {Pair("en", 40.0), Pair("fr", 30.0)}, "EN", "fr"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const std::optional<QString> code = LanguageChooseView::preselectedCode(row.shares, QString::fromUtf8(row.own));
        // An absent result is checked as such. In the other branch "(none)" replaces a missing
        // code, so the comparison fails with a readable text instead of reading an empty optional.
        if (!row.expected)
            EXPECT_FALSE(code.has_value());
        else
            EXPECT_EQ(code.value_or(QStringLiteral("(none)")), QString::fromUtf8(row.expected));
    }
}

// The book goes straight from bookIn() to the chooser, so there are no library shares to choose
// from. German, its own language, is still left out, hence one entry fewer than the full list and
// -1 from findText().
TEST_F(ChooserTest, ABookOfNoLibraryGetsEveryOtherLanguageAndNoPreselection)
{
    std::unique_ptr<LanguageChooseView> view(chooser(bookIn(QStringLiteral("Loose"), QStringLiteral("de"))));
    EXPECT_EQ(view->ComboLanguage()->count(), shell.localized.languages().size() - 1);
    EXPECT_EQ(view->ComboLanguage()->findText(QStringLiteral("German")), -1);
    EXPECT_TRUE(view->ComboLanguage()->currentText().isEmpty());
    EXPECT_FALSE(view->BtnContinue()->isEnabled());
}

TEST_F(ChooserTest, ContinuePostsTheBookAndTheCode)
{
    struct Row {
        const char* why;
        const char* typed;
        const char* code;
    };
    const Row rows[] = {
        {"a language name", "Italian", "it"},
        {"a name in other letter case", "spanish", "es"},
        {"a text that names no language passes as it is", "Klingonese", "Klingonese"},
    };
    // French would be preselected here, so each row's typed text has to replace an existing
    // choice.
    const AppBookRef book = libraryBook(QStringLiteral("lib"), {"en", "fr"}, QStringLiteral("en"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The names are compared as a whole list and the data read from its first entry, so both
        // must start empty for each row. The senders keep growing, which is why the newest is read
        // with last().
        shell.names.clear();
        shell.data.clear();
        QPointer<LanguageChooseView> view(chooser(book));
        view->ComboLanguage()->setEditText(QString::fromUtf8(row.typed));
        ASSERT_TRUE(view->BtnContinue()->isEnabled());
        EXPECT_TRUE(view->BtnContinue()->isDefault());
        view->BtnContinue()->click();
        ASSERT_EQ(shell.names, QStringList{QStringLiteral("localizedFileRequired")});
        // The view must still exist right after the click, or the QPointer would already be null;
        // its deletion is awaited at the end of the row.
        EXPECT_EQ(qvariant_cast<QObject*>(shell.senders.last()), view.data());
        // Stops the test before value<Pair>() would turn some other payload into a default pair.
        ASSERT_TRUE(Pair::isPair(shell.data.first()));
        const Pair pair = shell.data.first().value<Pair>();
        EXPECT_EQ(variantObject<AppBook>(pair.left), book);
        EXPECT_EQ(pair.right.toString(), QString::fromUtf8(row.code));
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 5000)) << "the chooser closes";
    }
}

TEST_F(ChooserTest, CancelClosesWithoutPostingAndAnEmptyTextCannotContinue)
{
    // Every book is in the book's own language, so nothing is preselected and Continue becomes
    // enabled only through the typed text.
    const AppBookRef book = libraryBook(QStringLiteral("lib"), {"en"}, QStringLiteral("en"));
    QPointer<LanguageChooseView> view(chooser(book));
    view->ComboLanguage()->setEditText(QStringLiteral("French"));
    EXPECT_TRUE(view->BtnContinue()->isEnabled());
    view->ComboLanguage()->setEditText(QString());
    EXPECT_FALSE(view->BtnContinue()->isEnabled());
    EXPECT_TRUE(view->BtnCancel()->isDefault());
    // Qt ignores click() on a disabled button, so this must neither post nor close. It comes
    // before the Cancel click, which ends the view.
    view->BtnContinue()->click();
    view->BtnCancel()->click();
    EXPECT_TRUE(shell.names.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 5000));
}

TEST_F(ChooserTest, AMissingOrInvalidBookClosesTheChooserAtOnce)
{
    for (const AppBookRef& book : {AppBookRef(), std::make_shared<AppBook>()}) {
        // Built directly and not through chooser(), whose wait polls a raw pointer that would
        // dangle once the view deletes itself. The two cases are a null reference and a
        // default-constructed book.
        QPointer<LanguageChooseView> view(new LanguageChooseView(book));
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 5000));
    }
}

// The layout, in a window as the library window shows it (centred, labels
// white); the grab is saved for a person to look at.
TEST_F(ChooserTest, SitsInItsWindowAsLaidOut)
{
    // Together with the translated book this makes two en and two fr; en is excluded, so the combo
    // box should show French.
    const AppBookRef book = libraryBook(QStringLiteral("lib"), {"en", "fr", "fr"}, QStringLiteral("en"));
    QWidget window;
    window.resize(760, 420);
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(0x3a, 0x3f, 0x44));
    window.setPalette(dark);
    window.setAutoFillBackground(true);
    // The window is the parent and deletes the view with itself, so a plain pointer is enough
    // here.
    LanguageChooseView* view = chooser(book, &window);
    view->move(window.width() / 2 - view->width() / 2, window.height() / 2 - view->height() / 2);
    ZNTGUIUtilities::colorForLabelsInView(view, Qt::white);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(view->size(), QSize(LanguageChooseView::kWidth, LanguageChooseView::kHeight));
    // The label and combo box span 20 to 490. Cancel ends on the same right edge (388 + 102), and
    // Continue ends at 376, which leaves a gap of 12 between the buttons.
    EXPECT_EQ(view->LabelMsg()->geometry(), QRect(20, 20, 470, 20));
    EXPECT_EQ(view->ComboLanguage()->geometry(), QRect(20, 52, 470, 20));
    EXPECT_EQ(view->BtnContinue()->geometry(), QRect(274, 96, 102, 20));
    EXPECT_EQ(view->BtnCancel()->geometry(), QRect(388, 96, 102, 20));
    EXPECT_EQ(view->LabelMsg()->text(), QStringLiteral("Please, choose the language of the translated book"));
    EXPECT_EQ(view->BtnContinue()->text(), QStringLiteral("Continue"));
    EXPECT_EQ(view->BtnCancel()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(view->ComboLanguage()->currentText(), QStringLiteral("French"));
    // An editable combo box contains a line edit, and either of the two may be the widget that
    // reports the focus.
    EXPECT_TRUE(view->ComboLanguage()->hasFocus() || view->ComboLanguage()->lineEdit()->hasFocus());
    EXPECT_EQ(view->BtnCancel()->nextInFocusChain(), view->BtnContinue());
    EXPECT_EQ(view->LabelMsg()->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(view->LabelMsg()->focusPolicy(), Qt::NoFocus);

    const QImage picture = window.grab().toImage();
    saveScreenshot(picture, QStringLiteral("b3-chooser"));
    // The tiled background shows in the view's margin, not the window's colour.
    const QColor margin = picture.pixelColor(view->x() + 5, view->y() + 5);
    EXPECT_NE(margin, picture.pixelColor(5, 5));

    // The person drags the panel by its background.
    const QPoint start = view->pos();
    // The press lands in the margin, clear of the label that starts at (20, 20). Going from (6, 6)
    // to (36, 26) is a shift of (30, 20), the distance the panel has to travel.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseMove(view, QPoint(36, 26));
    // The mouse stays on the grab point of the moved panel.
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(view->pos(), start + QPoint(30, 20));

    // The edges the controls follow when the view grows.
    view->resize(610, 176);
    // The combo box stretches while the buttons keep their size and follow the bottom right
    // corner: Cancel ends at 590 and 156, 20 short of the new 610 by 176.
    EXPECT_EQ(view->ComboLanguage()->geometry(), QRect(20, 52, 570, 20));
    EXPECT_EQ(view->BtnCancel()->geometry(), QRect(488, 136, 102, 20));
    EXPECT_EQ(view->BtnContinue()->geometry(), QRect(374, 136, 102, 20));
}

// Escape is no button's: it leaves the chooser open; Return presses the
// default button.
TEST_F(ChooserTest, ReturnPressesTheDefaultButtonAndEscapeNothing)
{
    const AppBookRef book = libraryBook(QStringLiteral("lib"), {"fr"}, QStringLiteral("en"));
    QWidget window;
    window.resize(600, 300);
    QPointer<LanguageChooseView> view(chooser(book, &window));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The keys below go to whichever widget has the focus, so the window must be active and the
    // combo box focused first.
    window.activateWindow();
    view->ComboLanguage()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Lets a close queued by Escape take effect before the checks. Visibility is checked as well,
    // since a closed view may not have been deleted yet.
    QCoreApplication::processEvents();
    ASSERT_FALSE(view.isNull());
    EXPECT_TRUE(view->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Exactly one post also shows that the earlier Escape sent nothing.
    ASSERT_EQ(shell.names.size(), 1) << "Continue, the default with French preselected";
    EXPECT_EQ(shell.data.first().value<Pair>().right.toString(), QStringLiteral("fr"));
}
