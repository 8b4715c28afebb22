// What the web metadata results panel takes over into its target: found
// records into a book (never erasing), merges and identifiers of the
// selection, chosen pictures, found contributors and collections; and the
// notifications that tell the forms, against the panel's closing.
#include "WebResultsTestSupport.h"

#include "database/records/DBAnnotations.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "database/records/DBLocation.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "model/book/AppBookCover.h"
#include "model/book/AppModelEnvironment.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/ZNTMenuPopup.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/shared/PanelUtilsModalWindow.h"
#include "ui/web/WebResultsList.h"
#include "ui/web/WebServiceMetadataView.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Record = ZNTEBookLib::ZNTEBook;
using RecordRef = ZNTEBookLib::ZNTEBookRef;

// A panel embedded over a window or filling a modal window, with its target.
struct Panel {
    // Embedded, the view is a child of a plain 800 by 640 host; modal, it is built without a
    // parent and handed to embedView. In both cases the target is set before the host is shown, so
    // the panel already knows what it works for when it first appears.
    Panel(bool embedded, const QVariant& target)
    {
        if (embedded) {
            host = new QWidget;
            host->resize(800, 640);
            view = new WebServiceMetadataView(true, host);
        } else {
            auto* modal = new PanelUtilsModalWindow;
            host = modal;
            view = new WebServiceMetadataView(false);
            modal->embedView(view);
        }
        view->setActiveTarget(target);
        host->show();
    }
    // The host is held by a QPointer, so if closing has already destroyed it this deletes null,
    // which does nothing. Deleting a living embedded host takes the view with it as its child,
    // which is why the view has no delete of its own.
    ~Panel() { delete host.data(); }
    // Row's double-click, as the person gives it.
    void doubleClickRow(int row)
    {
        // The row is made the sole selection first, then gets a real double-click. The click goes
        // to the viewport because an item view takes its mouse input there and visualRect answers
        // in viewport coordinates. The row has to exist and be laid out, so callers fill the list
        // beforehand.
        WebResultsList* list = view->ListResults();
        list->clearSelection();
        list->setSelected(row, true);
        const QRect box = list->visualRect(list->model()->index(row, 0));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Clearing first makes the selection exactly the given rows, so nothing left from an earlier
    // step can slip into a merge.
    void select(const QList<int>& rows)
    {
        view->ListResults()->clearSelection();
        for (const int row : rows)
            view->ListResults()->setSelected(row, true);
    }
    // Chooses the options menu's entry tagged tag ("" dismisses the menu).
    void chooseOption(const QString& tag)
    {
        // The texts are gathered in a local list that the answer below captures by reference,
        // together with the tag. Both live only as long as this call, so the answer has to be
        // taken back before returning.
        QStringList shown;
        // The answer gets the menu that would have been shown and returns the action to trigger,
        // or null for none. It walks through the actions without stopping at a match, so the
        // recorded texts are complete whichever entry is chosen.
        ZNTMenuPopup::testOnlySetAnswer([&](QMenu* menu, const QPoint&) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                // Separators are recorded as a dash, so a test can compare the grouping of the
                // entries as well as their texts and order.
                shown.append(action->isSeparator() ? QStringLiteral("-") : action->text());
                if (!tag.isEmpty() && !action->isSeparator() && action->data().toString() == tag)
                    chosen = action;
            }
            // An action whose own data does not hold the tag is looked for a second time, by way
            // of the entry's text.
            if (!chosen && !tag.isEmpty())
                chosen = pp_byText(menu, tag);
            return chosen;
        });
        // The click is delivered before mouseClick returns, so the menu has to be opened and
        // answered while the click is handled; the next line already removes the answer.
        SegmentedControl* options = view->ButtonOptions();
        QTest::mouseClick(options, Qt::LeftButton, {}, options->segmentRect(0).center());
        // Without this reset, a menu opened later would call a lambda whose captured references no
        // longer exist.
        ZNTMenuPopup::testOnlySetAnswer(nullptr);
        menuShown = shown;
    }
    // Asks the panel for its options a second time, finds the entry with the tag and returns the
    // menu action with the same text. If two entries shared a text, the first action would win.
    // The panel needs a valid target here, because pp_createOptionsMenu answers null without one
    // and the result is used unchecked.
    QAction* pp_byText(QMenu* menu, const QString& tag)
    {
        // The menu's actions carry their entries' texts; find the entry by tag.
        const MenuItemRef options = view->pp_createOptionsMenu();
        for (const MenuItemRef& entry : options->allEntries())
            if (entry->tag.toString() == tag)
                for (QAction* action : menu->actions())
                    if (action->text() == entry->text)
                        return action;
        return nullptr;
    }
    // Both pointers turn null if the panel or its window is destroyed on closing, so a test can
    // ask about them afterwards, as the closing test does with the view.
    QPointer<QWidget> host;
    QPointer<WebServiceMetadataView> view;
    QStringList menuShown;
};

// The record is filled before the book is made around it, so the book never sees a half-set
// record. Tests read the outcome back through book().
std::shared_ptr<AppBook> bookWith(const std::function<void(Record&)>& values)
{
    auto record = std::make_shared<Record>();
    values(*record);
    return std::make_shared<AppBook>(record);
}

// The source type is set before the caller's values, so a test that needs another service can
// override it.
RecordRef recordWith(const std::function<void(Record&)>& values)
{
    auto record = std::make_shared<Record>();
    record->setMetadataSourceType(QStringLiteral("GOOGLE_BOOKS"));
    values(*record);
    return record;
}

// Turns each pair into text such as "ISBN|9780306406157". Order and letter case are kept, so a
// comparison also fails when a duplicate slips in, the order changes or "ISBN" becomes "isbn".
QStringList identifierTexts(const Record& record)
{
    QStringList texts;
    for (const Pair& pair : record.identifiers())
        texts.append(pair.left.toString() + QLatin1Char('|') + pair.right.toString());
    return texts;
}

// The address is stored as UTF-8 bytes, and locationAddress reads it back the same way.
DBLocationRef webLocation(const QString& address)
{
    return std::make_shared<DBLocation>(address.toUtf8(), QStringLiteral("urlType"));
}

// A missing location and a location without content both give "none", so a lost address shows as a
// readable mismatch instead of a null access.
QString locationAddress(const DBLocationRef& location)
{
    return location && location->content() ? QString::fromUtf8(*location->content()) : QStringLiteral("none");
}

DBAnnotationsRef note(const QString& text)
{
    return std::make_shared<DBAnnotations>(text, QStringLiteral("note"));
}

QStringList noteTexts(const AppBookCollection& collection)
{
    QStringList texts;
    for (const DBAnnotationsRef& annotation : collection.notes())
        texts.append(annotation->content());
    return texts;
}

// Both numbers have a correct ISBN-13 check digit. With weights 1 and 3 in turn, the first twelve
// digits of kIsbnA sum to 93, so the last is 7; those of kIsbnB sum to 97, so the last is 3.
const QString kIsbnA = QStringLiteral("9780306406157");
const QString kIsbnB = QStringLiteral("9780441013593");

} // namespace

// GoogleTest builds a new fixture for each test, so the shell starts with empty records. A test
// that runs several rows or panels has to clear the lists it reads in between.
class WebServiceApplyTest : public ::testing::Test {
protected:
    RecordingShell shell;
};

// Each row applies one found record to a fresh copy of the same fully filled book. Its check then
// looks both at what was taken over and at what had to survive.
TEST_F(WebServiceApplyTest, AFoundRecordFillsTheBookWithoutErasingIt)
{
    // The label comes from the application's own lists, not from a fixed word, so the row about
    // types holds whatever the first label is. An empty list would give an empty string here and
    // make that row meaningless, hence the assertion.
    const QString knownLabel = AppModelEnvironment::shared()->localizedLists().bookTypes().value(0);
    ASSERT_FALSE(knownLabel.isEmpty());
    // The panel is expected to translate a known label, so the check compares the book's type with
    // this code and not with the label that was found.
    const QString knownCode = AppModelEnvironment::shared()->localizedLists().bookTypeForLabel(knownLabel);
    struct Row {
        const char* name;
        std::function<void(Record&)> found;
        std::function<void(const Record&)> check;
    };
    // The book's own value for the fields the rows try to change. A field left unset here could
    // not show whether applying a record had erased it.
    const auto own = [](Record& r) {
        r.setTitle(QStringLiteral("Own Title"));
        r.setAuthors({QStringLiteral("Own Author")});
        r.setIdentifiers({Pair(QStringLiteral("ISBN"), kIsbnA)});
        r.setOwnerCollection(QStringLiteral("Own Series"));
        r.setIndexInOwnerCollection(3);
        r.setSynopsis(QStringLiteral("Own synopsis"));
        r.setKeywords({QStringLiteral("own")});
        r.setNumberOfPages(120);
        r.setPubblicationDate(QDate(1965, 8, 1));
        r.setType(QStringLiteral("monogrph"));
        r.setLocation(QStringLiteral("file:///books/own.epub"));
    };
    const Row rows[] = {
        {"empty title, no authors, no identifiers", [](Record&) {},
         [](const Record& t) {
             EXPECT_EQ(t.title(), QStringLiteral("Own Title"));
             EXPECT_EQ(t.authors(), QStringList{QStringLiteral("Own Author")});
             EXPECT_EQ(identifierTexts(t), QStringList{QStringLiteral("ISBN|") + kIsbnA});
             EXPECT_EQ(t.numberOfPages(), 120);
             EXPECT_EQ(t.pubblicationDate()->text(), QStringLiteral("1965-08-01"));
             EXPECT_EQ(t.keywords(), QStringList{QStringLiteral("own")});
             // The found record had no location, and a found location is what would be written to
             // the source.
             EXPECT_TRUE(t.source().isEmpty());
         }},
        {"title, authors and identifiers",
         [](Record& f) {
             f.setTitle(QStringLiteral("Dune"));
             f.setAuthors({QStringLiteral("Frank Herbert")});
             // The first pair is the number the book already has, with its type in lower case, and
             // must be recognised as the same identifier. One own pair plus two found ones
             // therefore gives two, not three.
             f.setIdentifiers({Pair(QStringLiteral("isbn"), kIsbnA), Pair(QStringLiteral("ISBN"), kIsbnB)});
             f.setLocation(QStringLiteral("https://books.example/dune"));
         },
         [](const Record& t) {
             EXPECT_EQ(t.title(), QStringLiteral("Dune"));
             EXPECT_EQ(t.authors(), QStringList{QStringLiteral("Frank Herbert")});
             EXPECT_EQ(identifierTexts(t), (QStringList{QStringLiteral("ISBN|") + kIsbnA, QStringLiteral("ISBN|") + kIsbnB}))
                 << "the book's own kept, the new one added once";
             // The found web address goes into the source, while the location keeps pointing at
             // the book's own file. Writing it to the location would cut the book off from that
             // file.
             EXPECT_EQ(t.source(), QStringLiteral("https://books.example/dune"));
             EXPECT_EQ(t.location(), QStringLiteral("file:///books/own.epub"));
         }},
        {"a series without a number", [](Record& f) { f.setOwnerCollection(QStringLiteral("Dune Chronicles")); },
         [](const Record& t) {
             EXPECT_EQ(t.ownerCollection(), QStringLiteral("Dune Chronicles"));
             // The series name is replaced, but the found record has no number, so the 3 from the
             // book stays.
             EXPECT_EQ(t.indexInOwnerCollection(), 3);
         }},
        {"a series with a number",
         [](Record& f) {
             f.setOwnerCollection(QStringLiteral("Dune Chronicles"));
             f.setIndexInOwnerCollection(1);
         },
         [](const Record& t) { EXPECT_EQ(t.indexInOwnerCollection(), 1); }},
        {"a synopsis of one character", [](Record& f) { f.setSynopsis(QStringLiteral("x")); },
         [](const Record& t) { EXPECT_EQ(t.synopsis(), QStringLiteral("Own synopsis")); }},
        {"a synopsis of two characters", [](Record& f) { f.setSynopsis(QStringLiteral("xy")); },
         [](const Record& t) { EXPECT_EQ(t.synopsis(), QStringLiteral("xy")); }},
        {"keywords", [](Record& f) { f.setKeywords({QStringLiteral("desert"), QStringLiteral("spice")}); },
         [](const Record& t) { EXPECT_EQ(t.keywords(), (QStringList{QStringLiteral("desert"), QStringLiteral("spice")})); }},
        {"a service's format list as type", [](Record& f) { f.setType(QStringLiteral("EPUB, PDF")); },
         [](const Record& t) { EXPECT_EQ(t.type(), QStringLiteral("monogrph")); }},
        {"a book type's label", [&](Record& f) { f.setType(knownLabel); },
         [&](const Record& t) { EXPECT_EQ(t.type(), knownCode); }},
        {"a page count and a date",
         [](Record& f) {
             // Both values differ from the book's 120 pages and 1965 date, so the check cannot
             // pass on values that were simply left alone.
             f.setNumberOfPages(412);
             f.setPubblicationDate(QDate(2005, 8, 2));
         },
         [](const Record& t) {
             EXPECT_EQ(t.numberOfPages(), 412);
             EXPECT_EQ(t.pubblicationDate()->text(), QStringLiteral("2005-08-02"));
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The shell outlives the rows, so a post left from the previous row would break the
        // comparison with a single name below.
        shell.posts.clear();
        // The row before has changed its book, so each one needs a new book.
        const auto book = bookWith(own);
        Panel panel(false, objectVariant(book));
        panel.view->displayDataFound({recordWith(r.found)}, false);
        panel.doubleClickRow(0);
        r.check(*book->book());
        // This has to be an ASSERT, since the lines below take the first post and there must be
        // one. It also shows that one double-click tells the listeners once, however many fields
        // changed.
        ASSERT_EQ(shell.names(), QStringList{QStringLiteral("changedBooks")});
        const Pair data = shell.posts.first().data.value<Pair>();
        // The same book object has to come back, not an equal copy, so that a form can tell
        // whether the change concerns the book it shows.
        EXPECT_EQ(variantObject<AppBook>(data.left), book);
        EXPECT_FALSE(data.right.isValid());
        EXPECT_EQ(shell.posts.first().sender.value<QObject*>(), panel.view.data());
    }
}

TEST_F(WebServiceApplyTest, StoreOffersAreNeverApplied)
{
    const auto book = bookWith([](Record& r) { r.setTitle(QStringLiteral("Own")); });
    Panel panel(true, objectVariant(book));
    // The second argument, true, marks the list as store offers; the double-click that follows is
    // the same one that fills the book in the other tests. Title, posts and visibility then show
    // that it had no effect.
    panel.view->displayDataFound({recordWith([](Record& f) { f.setTitle(QStringLiteral("Offer")); })}, true);
    panel.doubleClickRow(0);
    EXPECT_EQ(book->book()->title(), QStringLiteral("Own"));
    EXPECT_TRUE(shell.posts.isEmpty());
    EXPECT_TRUE(panel.view->isVisible());
}

// The order is seen through the shell, which notes at the moment of each post whether the sending
// panel is visible. Looking at the panel after the click could not tell closing before the post
// from closing after it.
TEST_F(WebServiceApplyTest, AnEmbeddedPanelClosesBeforeItsListenersAModalOneAfter)
{
    struct Row {
        const char* name;
        bool embedded;
        bool shownAtPost;
        bool shownAfter;
    };
    const Row rows[] = {{"embedded", true, false, false}, {"modal", false, true, true}};
    for (const Row& r : rows) {
        shell.posts.clear();
        // The visibility list is kept apart from the posts and does not empty with them; left
        // uncleared, the modal row would find two entries and read the embedded one's.
        shell.senderShown.clear();
        const auto book = bookWith([](Record&) {});
        Panel panel(r.embedded, objectVariant(book));
        panel.view->displayDataFound({recordWith([](Record& f) { f.setTitle(QStringLiteral("Dune")); })}, false);
        panel.doubleClickRow(0);
        ASSERT_EQ(shell.senderShown.size(), 1) << r.name;
        EXPECT_EQ(shell.senderShown.first(), r.shownAtPost) << r.name;
        // The view is tested for null first, because a closed embedded panel may be hidden or
        // already destroyed, and both count as not shown.
        EXPECT_EQ(panel.view && panel.view->isVisible(), r.shownAfter)
            << r.name << ": a modal panel stays open for another choice";
    }
}

TEST_F(WebServiceApplyTest, MergingTheFirstAndThirdOfThreeRows)
{
    const auto book = bookWith([](Record& r) { r.setTitle(QStringLiteral("Own")); });
    Panel panel(true, objectVariant(book));
    const RecordRef first = recordWith([](Record& f) {
        f.setTitle(QStringLiteral("Dune"));
        f.setAuthors({QStringLiteral("Frank Herbert")});
        f.setIdentifiers({Pair(QStringLiteral("ISBN"), kIsbnA)});
    });
    const RecordRef second = recordWith([](Record& f) {
        f.setTitle(QStringLiteral("Not chosen"));
        // A trap for the merge: the first row has no publisher, so "Wrong House" would fill the
        // gap if the unselected middle row were taken in.
        f.setPublisher(QStringLiteral("Wrong House"));
    });
    const RecordRef third = recordWith([](Record& f) {
        f.setTitle(QStringLiteral("Dune (reissue)"));
        f.setAuthors({QStringLiteral("Frank Herbert"), QStringLiteral("Brian Herbert")});
        f.setPublisher(QStringLiteral("Ace"));
        f.setIdentifiers({Pair(QStringLiteral("ISBN"), kIsbnB)});
    });
    panel.view->displayDataFound({first, second, third}, false);
    panel.select({0, 2});
    panel.chooseOption(QString(WebServiceMetadataView::kMergeBook));
    // The menu depends on the kind of target: a book offers identifiers and merging, set apart by
    // a separator, whereas a contributor below gets the merge entry alone.
    EXPECT_EQ(panel.menuShown, (QStringList{QStringLiteral("Save Identifiers from Selection"), QStringLiteral("-"),
                                            QStringLiteral("Merge Informations from Selection")}));
    const Record& t = *book->book();
    EXPECT_EQ(t.title(), QStringLiteral("Dune")) << "the upper row's";
    EXPECT_EQ(t.publisher(), QStringLiteral("Ace")) << "a gap filled from the lower row";
    // Frank Herbert is in both selected rows but appears once; Brian Herbert is added after him.
    EXPECT_EQ(t.authors(), (QStringList{QStringLiteral("Frank Herbert"), QStringLiteral("Brian Herbert")}));
    EXPECT_EQ(identifierTexts(t), (QStringList{QStringLiteral("ISBN|") + kIsbnA, QStringLiteral("ISBN|") + kIsbnB}));
    EXPECT_EQ(first->title(), QStringLiteral("Dune"));
    // The first row is the base of the merge, so this fails if the gaps are filled in the listed
    // record itself instead of in a copy.
    EXPECT_EQ(first->publisher(), QString()) << "the listed record is not changed by the merge";
    EXPECT_EQ(shell.names(), QStringList{QStringLiteral("changedBooks")});
}

// The three rows hold five pairs: ISBN B and DOI, then ISBN A, then "doi" and ISBN A again. Three
// remain, because type names are compared without regard to case and the spelling seen first is
// kept.
TEST_F(WebServiceApplyTest, SavingIdentifiersFromTheSelection)
{
    const auto book = bookWith([](Record& r) { r.setIdentifiers({Pair(QStringLiteral("ISBN"), kIsbnA)}); });
    Panel panel(false, objectVariant(book));
    panel.view->displayDataFound(
        {recordWith([](Record& f) {
             f.setIdentifiers({Pair(QStringLiteral("ISBN"), kIsbnB), Pair(QStringLiteral("DOI"), QStringLiteral("10.1000/182"))});
         }),
         recordWith([](Record& f) { f.setIdentifiers({Pair(QStringLiteral("ISBN"), kIsbnA)}); }),
         recordWith([](Record& f) {
             f.setIdentifiers({Pair(QStringLiteral("doi"), QStringLiteral("10.1000/182")), Pair(QStringLiteral("ISBN"), kIsbnA)});
         })},
        false);
    panel.select({0, 1, 2});
    panel.chooseOption(QString(WebServiceMetadataView::kSaveIdentifiers));
    ASSERT_EQ(shell.names(), QStringList{QStringLiteral("bookidchanged")});
    EXPECT_TRUE(shell.windowShown.first()) << "told before the window closes";
    const Pair data = shell.posts.first().data.value<Pair>();
    // The left side names the book and the right side carries the identifiers as a list of Pair
    // values. ISBN A is in it although the book already has it, so a listener that adds them has
    // to check for duplicates itself.
    EXPECT_EQ(variantObject<AppBook>(data.left), book);
    QStringList pairs;
    for (const QVariant& pair : data.right.toList())
        pairs.append(pair.value<Pair>().left.toString() + QLatin1Char('|') + pair.value<Pair>().right.toString());
    EXPECT_EQ(pairs, (QStringList{QStringLiteral("ISBN|") + kIsbnB, QStringLiteral("DOI|10.1000/182"),
                                  QStringLiteral("ISBN|") + kIsbnA}))
        << "each once, in the order first seen";
    // The panel leaves the book untouched here and only reports, unlike a double-click or a merge,
    // which write to the book before posting.
    EXPECT_EQ(identifierTexts(*book->book()), QStringList{QStringLiteral("ISBN|") + kIsbnA}) << "the form adds them";
    EXPECT_FALSE(panel.host->isVisible()) << "the modal window closed after";
}

TEST_F(WebServiceApplyTest, AChosenPictureIsToldForEachKindOfTarget)
{
    // The target is a plain QVariant, so one loop can run books, collections, contributors and a
    // panel with no target at all.
    struct Row {
        const char* name;
        QVariant target;
        const char* notification;
    };
    const Row rows[] = {
        {"book", objectVariant(bookWith([](Record&) {})), "changedcover"},
        {"collection", objectVariant(std::make_shared<AppBookCollection>(QStringLiteral("Dune"))), "changedcollectioncover"},
        {"contributor", objectVariant(std::make_shared<AppBookContributor>(QStringLiteral("Herbert"))),
         "contributorimageChanged"},
        {"none", QVariant(), ""},
    };
    for (const Row& r : rows) {
        shell.posts.clear();
        shell.windowShown.clear();
        Panel panel(false, r.target);
        QImage picture(60, 90, QImage::Format_RGB32);
        // A new QImage of a given size holds undefined pixels, so it is filled. With a single
        // colour, comparing pixel (0, 0) is enough to recognise the picture.
        picture.fill(Qt::darkGreen);
        panel.view->displayCoversFound({picture});
        // The handler is called directly instead of through a click, so it is first checked to be
        // set.
        ASSERT_TRUE(panel.view->ListCovers()->doubleClickHandler) << r.name;
        panel.view->ListCovers()->doubleClickHandler(panel.view->ListCovers()->items().first());
        if (*r.notification) {
            ASSERT_EQ(shell.names(), QStringList{QString::fromUtf8(r.notification)}) << r.name;
            const Pair data = shell.posts.first().data.value<Pair>();
            // The notification must carry the very target the panel was given, paired with the
            // picture; the listeners need both to know what to update.
            EXPECT_TRUE(variantEquals(data.left, r.target)) << r.name;
            EXPECT_EQ(data.right.value<QImage>().pixel(0, 0), picture.pixel(0, 0)) << r.name;
            EXPECT_TRUE(shell.windowShown.first()) << r.name;
        } else {
            EXPECT_TRUE(shell.posts.isEmpty()) << r.name;
        }
        EXPECT_FALSE(panel.host->isVisible()) << r.name << ": closed in every case";
    }
}

TEST_F(WebServiceApplyTest, AFoundContributorKeepsTheRoleAndNeverErases)
{
    // The target has a role, description, location and portrait, while the found contributor
    // brings just a name and a sort name. All the rest has to survive both choices.
    auto target = std::make_shared<AppBookContributor>(QStringLiteral("Herbert"));
    target->role = QString(AppBookContributor::kRolePublisher);
    target->description = QStringLiteral("Own description");
    target->setLocation(webLocation(QStringLiteral("https://own.example")));
    QImage portrait(10, 10, QImage::Format_RGB32);
    portrait.fill(Qt::yellow);
    target->setImage(portrait);

    auto found = std::make_shared<AppBookContributor>(QStringLiteral("Frank Herbert"));
    found->contributor()->setSort(QStringLiteral("Herbert, F."));
    auto blank = std::make_shared<AppBookContributor>(QString());   // an unknown record's contributor

    struct Row {
        const char* name;
        AppBookContributorRef item;
        const char* wantedName;
        const char* wantedSort;
    };
    Panel embedded(true, objectVariant(target));
    embedded.view->displayDataFound({}, false);
    // Contributors do not come in through displayDataFound, which gets an empty list here, but are
    // added as rows by hand. That makes the blank one row 0 and the named one row 1.
    embedded.view->ListResults()->addItemRow(objectVariant(blank));
    embedded.view->ListResults()->addItemRow(objectVariant(found));
    embedded.doubleClickRow(0);
    EXPECT_EQ(target->contributor()->name(), QStringLiteral("Herbert")) << "an empty name erases nothing";
    EXPECT_EQ(target->description, QStringLiteral("Own description"));
    EXPECT_EQ(locationAddress(target->location()), QStringLiteral("https://own.example"));
    // Choosing the blank contributor changes nothing in the target, yet the listeners are still
    // told once.
    ASSERT_EQ(shell.names(), QStringList{QStringLiteral("contributorChanged")});
    EXPECT_FALSE(shell.senderShown.first()) << "the embedded panel went first";

    shell.posts.clear();
    // Only posts and windowShown are cleared, so senderShown still begins with the embedded
    // panel's entry; the checks below therefore read windowShown.
    shell.windowShown.clear();
    Panel modal(false, objectVariant(target));
    modal.view->displayDataFound({}, false);
    modal.view->ListResults()->addItemRow(objectVariant(found));
    modal.doubleClickRow(0);
    EXPECT_EQ(target->contributor()->name(), QStringLiteral("Frank Herbert"));
    EXPECT_EQ(target->contributor()->sort(), QStringLiteral("Herbert, F."));
    EXPECT_EQ(target->role, QString(AppBookContributor::kRolePublisher)) << "a publisher stays one";
    EXPECT_EQ(target->description, QStringLiteral("Own description")) << "an empty description erases nothing";
    EXPECT_EQ(locationAddress(target->location()), QStringLiteral("https://own.example"));
    EXPECT_EQ(target->image().pixel(0, 0), portrait.pixel(0, 0));
    ASSERT_EQ(shell.names(), QStringList{QStringLiteral("contributorChanged")});
    EXPECT_TRUE(shell.windowShown.first()) << "the modal window closes after its listeners";
    // Choosing a contributor closes the modal window, whereas a double-clicked book record leaves
    // it open for another choice.
    EXPECT_FALSE(modal.host->isVisible());
}

TEST_F(WebServiceApplyTest, MergingContributorsAndCollections)
{
    // Contributors: the first row's name, the first location found, the
    // descriptions joined with a blank line (an RTF one as plain text).
    auto target = std::make_shared<AppBookContributor>(QStringLiteral("Le Guin"));
    target->role = QString(AppBookContributor::kRolePublisher);
    auto a = std::make_shared<AppBookContributor>(QStringLiteral("Ursula K. Le Guin"));
    a->description = QStringLiteral("Wrote Earthsea.");
    // This row lies between the two selected ones, so its name or description in the target would
    // show that the merge ignored the selection.
    auto b = std::make_shared<AppBookContributor>(QStringLiteral("Skipped"));
    b->description = QStringLiteral("Not selected.");
    auto c = std::make_shared<AppBookContributor>(QStringLiteral("U. Le Guin"));
    // Expected to be reduced to "Born in Berkeley." before joining; joined as it stands, it would
    // leave RTF control words in the middle of a plain description.
    c->description = QStringLiteral("{\\rtf1\\ansi Born in Berkeley.}");
    // The first row has no location, so the merge has to look further down the selection to find
    // one.
    c->setLocation(webLocation(QStringLiteral("https://ursula.example")));
    {
        // The panel lives in its own block and is gone before the checks, so they read what was
        // really written to the target.
        Panel panel(false, objectVariant(target));
        panel.view->displayDataFound({}, false);
        for (const auto& item : {a, b, c})
            panel.view->ListResults()->addItemRow(objectVariant(item));
        panel.select({0, 2});
        panel.chooseOption(QString(WebServiceMetadataView::kMergeContributor));
        EXPECT_EQ(panel.menuShown, QStringList{QStringLiteral("Merge Informations from Selection")});
    }
    EXPECT_EQ(target->contributor()->name(), QStringLiteral("Ursula K. Le Guin"));
    EXPECT_EQ(target->description, QStringLiteral("Wrote Earthsea.\n\nBorn in Berkeley."));
    EXPECT_EQ(locationAddress(target->location()), QStringLiteral("https://ursula.example"));
    EXPECT_EQ(target->role, QString(AppBookContributor::kRolePublisher));
    EXPECT_EQ(a->description, QStringLiteral("Wrote Earthsea.")) << "the listed item is not changed";
    EXPECT_EQ(shell.names(), QStringList{QStringLiteral("contributorChanged")});

    // Collections: title and rating of the first, the first policy found,
    // every note; a found value that is empty erases nothing.
    shell.posts.clear();
    auto collection = std::make_shared<AppBookCollection>(QStringLiteral("Earthsea"));
    // Neither found collection sets a periodicity or a rating, so this value and the 4 below can
    // only survive if the merge skips what was not found.
    collection->collection()->setAccrualPeriodicity(QStringLiteral("Irregular"));
    collection->collection()->setRating(4);
    collection->setNotes({note(QStringLiteral("own note"))});
    auto x = std::make_shared<AppBookCollection>(QStringLiteral("The Earthsea Cycle"));
    x->setDescription(QStringLiteral("Six books."));
    x->setNotes({note(QStringLiteral("first note"))});
    auto y = std::make_shared<AppBookCollection>(QStringLiteral("Earthsea (series)"));
    // Only the second row has a policy, so taking everything from the first row would leave the
    // target without one.
    y->collection()->setAccrualPolicy(QStringLiteral("Closed"));
    y->setDescription(QStringLiteral("An archipelago."));
    y->setNotes({note(QStringLiteral("second note"))});
    {
        Panel panel(true, objectVariant(collection));
        panel.view->displayDataFound({}, false);
        for (const auto& item : {x, y})
            panel.view->ListResults()->addItemRow(objectVariant(item));
        panel.select({0, 1});
        panel.chooseOption(QString(WebServiceMetadataView::kMergeCollection));
    }
    EXPECT_EQ(collection->collection()->title(), QStringLiteral("The Earthsea Cycle"));
    EXPECT_EQ(collection->description(), QStringLiteral("Six books.\n\nAn archipelago."));
    EXPECT_EQ(collection->collection()->accrualPolicy(), QStringLiteral("Closed"));
    EXPECT_EQ(collection->collection()->accrualPeriodicity(), QStringLiteral("Irregular")) << "none found: kept";
    EXPECT_EQ(collection->collection()->rating(), 4) << "a found rating of 0 erases nothing";
    // Notes that were found replace the collection's own, so "own note" is gone and the two found
    // ones follow in row order. Unlike the identifiers of a book, they are not added to what was
    // there.
    EXPECT_EQ(noteTexts(*collection), (QStringList{QStringLiteral("first note"), QStringLiteral("second note")}));
    EXPECT_EQ(shell.names(), QStringList{QStringLiteral("collectionChanged")});
}

// A row is listed but never selected, and the menu is opened and dismissed. Book, posts and window
// must be as before, so opening the menu may not have effects of its own.
TEST_F(WebServiceApplyTest, NothingSelectedOrNoMenuChangesNothing)
{
    const auto book = bookWith([](Record& r) { r.setTitle(QStringLiteral("Own")); });
    Panel panel(false, objectVariant(book));
    panel.view->displayDataFound({recordWith([](Record& f) { f.setTitle(QStringLiteral("Dune")); })}, false);
    panel.chooseOption(QString());                                   // dismissed
    EXPECT_EQ(book->book()->title(), QStringLiteral("Own"));
    EXPECT_TRUE(shell.posts.isEmpty());
    EXPECT_TRUE(panel.host->isVisible());

    // A variant holding a string is none of the kinds the panel works for. It must answer with no
    // menu at all, not an empty one, so callers have to check for null.
    panel.view->setActiveTarget(QVariant(QStringLiteral("not a target")));
    EXPECT_EQ(panel.view->pp_createOptionsMenu(), nullptr);
}
