// The import pane's web look-ups, popover editors and the edits posted back
// to it: which senders and data change an item, that a change reaches the
// session database at once, where the popover and the reviews panel open,
// and what the web searches start and show.
#include "ImportPaneTestSupport.h"
#include "RecordedSearching.h"
#include "staging/ImportItemBooks.h"
#include "support/ScreenshotSupport.h"
#include "support/TestSupport.h"
#include "websearch/RemoteSearchTestSupport.h"
#include "websearch/UnreachableStandIn.h"
#include "base/AppBaseTestSupport.h"
#include "webservices/googlebooks/ZNTGoogleBooksSession.h"

#include "core/Pair.h"
#include "core/Variant.h"
#include "database/records/DBReviews.h"
#include "model/book/AppBook.h"
#include "model/book/AppModelEnvironment.h"
#include "core/gui/OptionKey.h"
#include "platform/gui/ZNTCoreList.h"
#include "platform/gui/PopoverHost.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTPopoverable.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/import/BookFormShortView.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/FieldEditing.h"
#include "ui/shared/WebMetadataSearching.h"
#include "ui/shared/WebResultsViews.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

// The results view as the pane knows it: by its class. This one records nothing.
class WebServiceMetadataView : public QWidget {
    Q_OBJECT
public:
    // Q_OBJECT gives the class its own name in Qt's meta-object; without it className() would
    // answer QWidget. It is also why the .moc file is included at the end.
    WebServiceMetadataView() { resize(660, 534); }
};

namespace {

using Targets = AppLocalization::cloudMDSearchTargetTypes;

// An editor that can live in a popover, at a size of its own, with a label.
class RecordingEditor : public ZNTContainerControl, public ZNTPopoverable {
public:
    // `kind` tells which factory call made the editor: "review", "panel" or "citation". Editors
    // that tests make themselves pass a text of their own.
    explicit RecordingEditor(QSize size, QString kind) : kind(std::move(kind))
    {
        resize(size);
        label = new QLabel(QStringLiteral("Editor"), this);
        label->setGeometry(10, 10, 120, 20);
        // Without this a child widget would not paint its own background, and the colour checks on
        // grabbed images would find the pane behind it.
        setAutoFillBackground(true);
        // This blue is the colour that the popover and panel tests look for in their grabs; change
        // it there too. The palette built from it also uses it as the window colour.
        setPalette(QPalette(QColor(40, 90, 160)));
    }
    // The host is the popover the editor lives in. A test can set it by hand to make an editor
    // that belongs to another popover.
    QPointer<QObject> nsPopoverRef() const override { return mHost; }
    void setNsPopoverRef(const QPointer<QObject>& host) override { mHost = host; }
    // Wrapped as a plain QObject pointer, the form in which these tests hand every sender to
    // handleNotification.
    QVariant asSender() { return QVariant::fromValue<QObject*>(this); }
    QString kind;
    // The text and the flag are set only for citation forms, from what the pane passed when it
    // asked for one.
    QString text;
    bool conference = false;
    QLabel* label = nullptr;

private:
    QPointer<QObject> mHost;
};

// The editors the pane asks for, each recorded.
class RecordingEditing : public FieldEditing {
public:
    // install() answers the editing object that was in place, and the destructor puts it back, so
    // two of these must be destroyed in the reverse order of their making.
    RecordingEditing() : mReplaced(install(this)) {}
    ~RecordingEditing() override { install(mReplaced); }
    ZNTContainerControl* newReviewEditor(const DBReviewsRef&) override { return made(new RecordingEditor({320, 240}, "review")); }
    ZNTContainerControl* newReviewsPanel() override { return made(new RecordingEditor(panelSize, "panel")); }
    // No test here needs a summary panel or a collections editor, so both requests get null.
    ZNTContainerControl* newSummaryPanel(const QVariant&) override { return nullptr; }
    ZNTContainerControl* newCollectionsEditor(const AppBookRef&) override { return nullptr; }
    ZNTContainerControl* newCitationDataForm(const QString& text, bool conference) override
    {
        auto* form = new RecordingEditor({360, 280}, "citation");
        form->text = text;
        form->conference = conference;
        return made(form);
    }
    // Guarded pointers, since the pane may delete an editor. A deleted one becomes null but keeps
    // its place, so the size still counts all editors made so far.
    QList<QPointer<RecordingEditor>> editors;
    // Odd sides leave half a pixel when the panel is centred in an even pane, which makes the
    // rounding visible: (700 - 401) / 2 is 149.5.
    QSize panelSize{401, 301};

private:
    ZNTContainerControl* made(RecordingEditor* editor)
    {
        editors.append(editor);
        return editor;
    }
    FieldEditing* mReplaced;
};

// Results views of the recorded class.
class RecordingResultsViews : public WebResultsViews {
public:
    // Installed for the life of the object and undone in the destructor, as with RecordingEditing.
    RecordingResultsViews() : mReplaced(install(this)) {}
    ~RecordingResultsViews() override { install(mReplaced); }
    // Each call makes a new view, so a test can tell the pane's present view from another one of
    // the same class.
    QWidget* newMetadataView(bool) override { return new WebServiceMetadataView; }
    void setActiveTarget(QWidget*, const QVariant& target) override { activeTarget = target; }
    void displayCoversFound(QWidget*, const QList<QImage>&) override {}
    void displayDataFound(QWidget*, const QList<ZNTEBookLib::ZNTEBookRef>&, bool) override {}
    void displayItemsFound(QWidget*, const QList<ZNTWebServicesCoreLib::ZNTWSObjectRef>&) override {}
    QWidget* newBuyingView() override { return new QWidget; }
    void displayOffersFound(QWidget*, const QList<ZNTEBookLib::ZNTEBookRef>&) override {}
    QVariant activeTarget;

private:
    WebResultsViews* mReplaced;
};

// The pane as a person sees it: its own grab with the popover's window
// painted over it where it stands.
QImage paneWithPopover(BooksImportView* pane)
{
    // Before the pane has made a popover there is no window to paint, and null is passed instead.
    return grabWithWindowOver(pane, pane->webLookups()->PopoverMac() ? pane->webLookups()->PopoverMac()->testOnlyHost() : nullptr);
}

class ImportPaneWeb : public ImportPaneTest {
protected:
    void TearDown() override
    {
        // The simulated Option key is global state; clearing it keeps one test's setting from
        // reaching the next.
        ZNTPlatform::testOnlySetOptionKeyDown(std::nullopt);
        // The pane goes before the base fixture is taken down. The base then finds `pane` null and
        // skips closing it.
        if (pane)
            delete pane.data();
        ImportPaneTest::TearDown();
    }
    DBResourceForImportRef item(const QString& title, const QString& uid)
    {
        // An item made from a title alone, with no book file given; it is marked as loaded. The
        // uid is what the posts and the look-ups in these tests go by.
        auto made = std::make_shared<DBResourceForImport>(title);
        made->setUid(uid);
        made->setLanguage(QStringLiteral("en"));
        made->setLoaded(true);
        return made;
    }
    // The item of uid as the session database holds it now.
    DBResourceForImportRef stored(const QString& uid) const
    {
        // An empty key does not narrow the result, so each staged item is a candidate. Null means
        // that the session has no such uid.
        for (const DBResourceForImportRef& candidate : pane->tempDB()->resourcesForKey(QString()))
            if (candidate->uid() == uid)
                return candidate;
        return nullptr;
    }
    // This pane's results view, embedded after a search that found something.
    QWidget* embedResults()
    {
        // A new search closes the view of the last one as it starts, so the wait below ends on the
        // new view and not on an old one.
        pane->webLookups()->p_webSearch(qint64(Targets::BookMetadata), true);
        if (!QTest::qWaitFor([&] { return pane->webLookups()->TimerMDWebSearch()->embeddedView() != nullptr; }, 20000))
            return nullptr;
        return pane->webLookups()->TimerMDWebSearch()->embeddedView();
    }

    // These three are made with the fixture, before SetUp, and destroyed after TearDown, so the
    // replacements are in place for the whole life of the pane.
    RecordingEditing editing;
    RecordingResultsViews views;
    RecordedSearching searching;
};

} // namespace

// ---- Edits posted to the pane

TEST_F(ImportPaneWeb, ReviewsAndCitationDataComeOnlyFromThisPanesPopoverEditor)
{
    // The first row is selected, so the form holds Dune, and it is Dune that the posted edits are
    // expected to reach.
    listItems({item(QStringLiteral("Dune"), QStringLiteral("u-dune")), item(QStringLiteral("Emma"), QStringLiteral("u-emma"))});
    selectRows({0});
    const DBResourceForImportRef dune = pane->bookForm()->book();
    ASSERT_TRUE(dune);
    // With true this opens a review editor in the popover; with false, as other tests use it, the
    // reviews panel over the pane.
    pane->webLookups()->p_reviewEdit(true);
    ASSERT_EQ(editing.editors.size(), 1);
    // The editor stays open through all rows below, since its being in this pane's popover is what
    // makes it an accepted sender.
    RecordingEditor* own = editing.editors.last();
    ASSERT_TRUE(pane->webLookups()->PopoverMac()->isShown());
    // Another pane's editor: hosted by another popover.
    ZNTMacWindows::ZNTNSPopover otherPopover;
    // The same class as the pane's own editor, differing only in its popover, so a check of the
    // sender's class alone would wrongly accept it.
    RecordingEditor other({100, 100}, "review");
    other.setNsPopoverRef(QPointer<QObject>(&otherPopover));

    // A review that has an id counts as already stored, unlike the ones made below without an id.
    const auto storedReview = [] {
        auto review = std::make_shared<DBReviews>();
        review->setId(7);
        return review;
    };
    struct Row {
        const char* why;
        const char* name;
        QVariant sender;
        QVariant data;
        int reviews;                                 // the item's reviews afterwards
        QString citation;
    };
    // The rows run in order on the same item, so the expected values add up. The first row adds
    // the only review and the fifth sets "vol. 3"; the others must leave both as they are. Were
    // names compared without regard to case, the last row would bring the reviews to 2.
    const Row rows[] = {
        {"a new review from the pane's editor", "reviewchanged", own->asSender(), objectVariant(std::make_shared<DBReviews>(QStringLiteral("Great"))), 1, {}},
        {"a stored review changes nothing", "reviewchanged", own->asSender(), objectVariant(storedReview()), 1, {}},
        {"another pane's editor", "reviewchanged", other.asSender(), objectVariant(std::make_shared<DBReviews>(QStringLiteral("Great"))), 1, {}},
        {"no review record", "reviewchanged", own->asSender(), QVariant(QStringLiteral("text")), 1, {}},
        {"citation text from the pane's editor", "bookcitationchanged", own->asSender(), QVariant(QStringLiteral("vol. 3")), 1,
         QStringLiteral("vol. 3")},
        {"citation from another pane's editor", "bookcitationchanged", other.asSender(), QVariant(QStringLiteral("x")), 1,
         QStringLiteral("vol. 3")},
        {"citation data that is no text", "bookcitationchanged", own->asSender(), objectVariant(std::make_shared<DBReviews>()), 1,
         QStringLiteral("vol. 3")},
        {"a review with a name in other letter case", "ReviewChanged", own->asSender(), objectVariant(std::make_shared<DBReviews>()),
         1, QStringLiteral("vol. 3")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The answer is false even for an edit that was applied: the pane does not keep these
        // notifications to itself.
        EXPECT_FALSE(pane->handleNotification(QString::fromLatin1(r.name), r.sender, r.data)) << "others still see it";
        EXPECT_EQ(dune->reviews().size(), r.reviews);
        EXPECT_EQ(dune->citationData(), r.citation);
        // Read again from the session database in each round, which catches a change made only to
        // the object in the form.
        const DBResourceForImportRef inSession = stored(QStringLiteral("u-dune"));
        ASSERT_TRUE(inSession);
        EXPECT_EQ(inSession->reviews().size(), r.reviews) << "stored at once";
        EXPECT_EQ(inSession->citationData(), r.citation);
    }
    // The list is refilled from the session, so this shows that the edits outlive the objects the
    // pane held before.
    const DBResourceForImportRef listed = listedAfterFilter(QStringLiteral("u-dune"));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->reviews().size(), 1);
    EXPECT_EQ(listed->citationData(), QStringLiteral("vol. 3"));
}

TEST_F(ImportPaneWeb, ResultsViewPostsReachOnlyTheItemOfTheirUid)
{
    const DBResourceForImportRef dune = item(QStringLiteral("Dune"), QStringLiteral("u-dune"));
    const DBResourceForImportRef emma = item(QStringLiteral("Emma"), QStringLiteral("u-emma"));
    // The test keeps both objects, and the pane is expected to change these very objects as well
    // as the stored copies.
    listItems({dune, emma});
    selectRows({0});
    QWidget* view = embedResults();
    ASSERT_TRUE(view);
    // It has the right class but is not the view embedded in this pane. Its post is therefore
    // taken as a results view's post, yet changes nothing.
    WebServiceMetadataView otherView;                // another pane's
    QObject notAView;
    const auto as = [](QObject* object) { return QVariant::fromValue<QObject*>(object); };
    // A found book carries its target in the uid of its resource. Apart from that it has only a
    // title, so nothing else of the item should move.
    const auto bookOf = [](const QString& uid, const QString& title) {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(title);
        auto book = std::make_shared<AppBook>(record);
        book->resource()->setValueForKey(QString(DBResource::kColumnUid), uid);
        return objectVariant(book);
    };
    // The posts carry a pair: the book on the left and, for a cover, the picture on the right. A
    // post of metadata leaves the right side null.
    const auto pair = [](const QVariant& left, const QVariant& right = QVariant()) { return Pair(left, right).toVariant(); };
    QImage picture(20, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    struct Row {
        const char* why;
        const char* name;
        QVariant sender;
        QVariant data;
        // Whether the pane took the notification, which is apart from whether an item changed: bad
        // data or an unknown uid is consumed without effect.
        bool consumed;
        QString duneTitle;
        QString emmaTitle;
    };
    // The order matters, as the titles carry over: only the sixth row renames Dune, and the row
    // after it still expects "Dune Messiah". The sender's class and the exact spelling of the name
    // decide whether a post is consumed; the uid then decides which item it reaches.
    const Row rows[] = {
        {"from no results view", "changedBooks", as(&notAView), pair(bookOf("u-dune", "X")), false, "Dune", "Emma"},
        {"from another pane's view", "changedBooks", as(&otherView), pair(bookOf("u-dune", "X")), true, "Dune", "Emma"},
        {"bad data", "changedBooks", as(view), QVariant(QStringLiteral("Dune")), true, "Dune", "Emma"},
        {"an empty uid", "changedBooks", as(view), pair(bookOf("", "X")), true, "Dune", "Emma"},
        {"an unknown uid", "changedBooks", as(view), pair(bookOf("u-none", "X")), true, "Dune", "Emma"},
        {"the selected row's uid", "changedBooks", as(view), pair(bookOf("u-dune", "Dune Messiah")), true, "Dune Messiah", "Emma"},
        {"a name in other letter case", "changedbooks", as(view), pair(bookOf("u-dune", "X")), false, "Dune Messiah", "Emma"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(pane->handleNotification(QString::fromLatin1(r.name), r.sender, r.data), r.consumed);
        EXPECT_EQ(dune->title(), r.duneTitle);
        EXPECT_EQ(emma->title(), r.emmaTitle);
        EXPECT_EQ(stored(QStringLiteral("u-dune"))->title(), r.duneTitle) << "stored at once";
    }
    // Not the selected row's uid: the first match in the form's items.
    pane->p_displayBookResource({emma});
    // From here the form holds Emma while the active row is still Dune's, so the uid can only be
    // matched among the form's items. The next assertion makes sure of that split.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->isLoadingItems(); }, 20000));
    ASSERT_EQ(pane->controls().list->activeItemIndex(), 0);
    // The sender has to be the view embedded now, so a new one is made after the form has changed.
    view = embedResults();
    ASSERT_TRUE(view);
    EXPECT_TRUE(pane->handleNotification(QStringLiteral("changedBooks"), as(view), pair(bookOf("u-emma", "Emma Two"))));
    EXPECT_EQ(emma->title(), QStringLiteral("Emma Two"));

    // A cover: with a picture the item takes it; without, the form still shows the item.
    EXPECT_TRUE(pane->handleNotification(QStringLiteral("changedcover"), as(view), pair(bookOf("u-emma", ""), QVariant())));
    // Without a picture the item gets no image at all, not an empty one.
    EXPECT_FALSE(emma->image());
    EXPECT_EQ(pane->bookForm()->book(), emma);
    EXPECT_TRUE(pane->handleNotification(QStringLiteral("changedcover"), as(view), pair(bookOf("u-emma", ""), picture)));
    ASSERT_TRUE(emma->image());
    // The item keeps the cover as encoded bytes; decoding them must give back the 20 x 30 picture.
    EXPECT_EQ(QImage::fromData(*emma->image()).size(), picture.size());
    const DBResourceForImportRef listed = listedAfterFilter(QStringLiteral("u-emma"));
    ASSERT_TRUE(listed);
    // The cover posts carried an empty title, and that did not replace the one set before.
    EXPECT_EQ(listed->title(), QStringLiteral("Emma Two"));
    EXPECT_TRUE(listed->image()) << "the cover survives a filter";
}

TEST_F(ImportPaneWeb, FoundRecordsNeverEraseWhatTheItemHolds)
{
    const DBResourceForImportRef dune = item(QStringLiteral("Dune"), QStringLiteral("u-dune"));
    // These fields are filled so that an erased one would show. The language, which decides how a
    // sort title is made, is already "en" from item().
    dune->setSort(QStringLiteral("Dune"));
    dune->setAuthors({QStringLiteral("Frank Herbert")});
    dune->setPublisher(QStringLiteral("Chilton"));
    // The type is in lower case here, while the found record below spells it "ISBN" with the same
    // value; the two must be recognised as one.
    dune->setIdentifiers({Pair(QStringLiteral("isbn"), QStringLiteral("9780441013593"))});
    dune->setPubblicationDate(ZNTEBookLib::PublicationDate::parse(QStringLiteral("1965")));
    listItems({dune});
    selectRows({0});
    QWidget* view = embedResults();
    ASSERT_TRUE(view);
    // Posts a record as the embedded view would: `fill` sets only the fields under test, and the
    // uid aims it at Dune. The answer tells whether the pane consumed it.
    const auto post = [&](const std::function<void(ZNTEBookLib::ZNTEBook&)>& fill) {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        fill(*record);
        auto book = std::make_shared<AppBook>(record);
        book->resource()->setValueForKey(QString(DBResource::kColumnUid), QStringLiteral("u-dune"));
        return pane->handleNotification(QStringLiteral("changedBooks"), QVariant::fromValue<QObject*>(view),
                                        Pair(objectVariant(book), QVariant()).toVariant());
    };

    // An empty record changes nothing.
    ASSERT_TRUE(post([](ZNTEBookLib::ZNTEBook&) {}));
    EXPECT_EQ(dune->title(), QStringLiteral("Dune"));
    EXPECT_EQ(dune->sort(), QStringLiteral("Dune"));
    EXPECT_EQ(dune->authors(), QStringList{QStringLiteral("Frank Herbert")});
    EXPECT_EQ(dune->publisher(), QStringLiteral("Chilton"));
    // Checked before it is dereferenced, since a lost date would be null.
    ASSERT_TRUE(dune->pubblicationDate());
    EXPECT_EQ(dune->pubblicationDate()->text(), QStringLiteral("1965")) << "a year stays a year";

    // A title in English: the sort title follows it; identifiers merge.
    ASSERT_TRUE(post([](ZNTEBookLib::ZNTEBook& r) {
        // The record brings a title and identifiers only, so publisher and date must come through
        // untouched.
        r.setTitle(QStringLiteral("The Hobbit"));
        r.setIdentifiers({Pair(QStringLiteral("ISBN"), QStringLiteral("9780441013593")),
                          Pair(QStringLiteral("oclc"), QStringLiteral("123"))});
    }));
    EXPECT_EQ(dune->title(), QStringLiteral("The Hobbit"));
    // The English article moves behind the title for sorting, and the old sort title "Dune" is not
    // kept.
    EXPECT_EQ(dune->sort(), QStringLiteral("Hobbit, The"));
    // The double number stays one entry under the spelling the item already had, and the new oclc
    // number is added after it.
    EXPECT_EQ(pairTexts(dune->identifiers()), QStringList({"isbn|9780441013593", "oclc|123"}));
    EXPECT_EQ(dune->publisher(), QStringLiteral("Chilton"));
    EXPECT_EQ(dune->pubblicationDate()->text(), QStringLiteral("1965"));

    // The merged values must also be what the session stored, not only what the form's object
    // shows.
    const DBResourceForImportRef listed = listedAfterFilter(QStringLiteral("u-dune"));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->title(), QStringLiteral("The Hobbit"));
    EXPECT_EQ(listed->sort(), QStringLiteral("Hobbit, The"));
    EXPECT_EQ(listed->identifiers().size(), 2);
    EXPECT_EQ(listed->pubblicationDate()->text(), QStringLiteral("1965"));
}

// ---- The popover and the reviews panel

TEST_F(ImportPaneWeb, PopoverAnchorsAndEdges)
{
    // The item is there so that the pane has a selection; the editors shown below do not depend on
    // its contents.
    listItems({item(QStringLiteral("Dune"), QStringLiteral("u-dune"))});
    selectRows({0});
    using Request = ImportWebLookups::PopoverRequest;
    // On the import list: the bottom edge, 10 taller than the content.
    pane->webLookups()->pp_showPopver(new RecordingEditor({200, 100}, "x"), pane->controls().list);
    // The request is copied after each call, because the next call replaces it.
    Request r = pane->webLookups()->lastPopoverRequest();
    EXPECT_TRUE(r.shown);
    // The edges are numbers: 0 is left, 1 is top and 3 is bottom.
    EXPECT_EQ(r.edge, 3);
    // An editor of 200 x 100 asks for 200 x 110 here: only the height grows.
    EXPECT_EQ(r.contentSize, QSize(200, 110));
    EXPECT_TRUE(pane->webLookups()->PopoverMac()->isShown());
    // On another control: the left edge.
    pane->webLookups()->pp_showPopver(new RecordingEditor({200, 100}, "x"), static_cast<QWidget*>(pane->controls().report));
    r = pane->webLookups()->lastPopoverRequest();
    EXPECT_EQ(r.edge, 0);
    EXPECT_EQ(r.anchor, pane->controls().report);
    // On the options button: its rectangle in the pane, the top edge, the content's size.
    pane->webLookups()->pp_showPopver(new RecordingEditor({200, 100}, "x"), static_cast<ZNTContainerControl*>(pane->controls().optionsButton));
    r = pane->webLookups()->lastPopoverRequest();
    EXPECT_TRUE(r.shown);
    EXPECT_EQ(r.edge, 1);
    // The expected rectangle is worked out in the pane's coordinates, hence mapTo; the button's
    // own geometry is relative to its parent.
    EXPECT_EQ(r.rect, QRect(pane->controls().optionsButton->mapTo(pane.data(), QPoint(0, 0)), pane->controls().optionsButton->size()));
    EXPECT_EQ(r.contentSize, QSize(200, 100));
    EXPECT_TRUE(pane->webLookups()->PopoverMac()->isShown());
    // The popover stands below the options button, pointing up at it.
    const QImage seen = paneWithPopover(pane.data());
    // A point 40 pixels under the button's lower edge. With a button 20 high that is 10 + 40 = 50
    // below its centre, past the popover's arrow and into the editor.
    const QPoint below = r.rect.center() + QPoint(0, r.rect.height() / 2 + 40);
    const QColor editorBlue(40, 90, 160);
    bool blueBelow = false;
    // The popover may stand to one side of the button, so points up to 150 pixels left and right
    // are tried, 5 apart. Each is tested against the image first, as reading a pixel outside it is
    // not valid.
    for (int dx = -150; dx <= 150 && !blueBelow; dx += 5)
        blueBelow = seen.rect().contains(below + QPoint(dx, 0)) && seen.pixelColor(below + QPoint(dx, 0)) == editorBlue;
    EXPECT_TRUE(blueBelow) << "the editor shows under the button";
    saveScreenshot(seen, "import-popover-options");
    // Another container: nothing shows, no content is left.
    ZNTContainerControl plain(pane.data());
    // `plain` is a container control like the options button but not one the pane knows as an
    // anchor, so the request is refused.
    pane->webLookups()->pp_showPopver(new RecordingEditor({200, 100}, "x"), &plain);
    EXPECT_FALSE(pane->webLookups()->lastPopoverRequest().shown);
    EXPECT_FALSE(pane->webLookups()->PopoverMac()->isShown());
    // The refused editor must not stay behind as the popover's content, nor may the one shown
    // before it.
    EXPECT_FALSE(pane->webLookups()->PopoverMac()->contentViewController().view().widget());
}

TEST_F(ImportPaneWeb, ReviewsPanelIsCentredTruncatingTowardZero)
{
    struct Row {
        const char* why;
        QSize pane;
        QPoint at;
    };
    // The offset is half of the space left over, cut toward zero. (700 - 401) / 2 is 149.5 and
    // gives 149, and (500 - 301) / 2 gives 99. In the narrow pane (300 - 401) / 2 is -50.5 and
    // gives -50, where rounding down would give -51.
    const Row rows[] = {
        {"a 700 x 500 pane", {700, 500}, {149, 99}},
        {"a pane narrower than the panel", {300, 500}, {-50, 99}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Each row gets a pane of its own, which is deleted at the end of the round because
        // listItems only replaces the pointer.
        listItems({item(QStringLiteral("Dune"), QStringLiteral("u-dune"))}, r.pane);
        selectRows({0});
        pane->resize(r.pane);                        // the form does not widen it
        pane->webLookups()->p_reviewEdit(false);
        ASSERT_FALSE(editing.editors.isEmpty());
        // The list of editors runs on over the rows, so the newest one is this pane's.
        RecordingEditor* panel = editing.editors.last();
        ASSERT_EQ(panel->kind, QStringLiteral("panel"));
        EXPECT_EQ(panel->pos(), r.at);
        EXPECT_EQ(panel->parentWidget(), pane.data());
        // The pane recolours the labels of the panel; the editor itself sets no text colour.
        EXPECT_EQ(panel->label->palette().color(QPalette::WindowText), QColor(Qt::white));
        // The panel is told its item through a dynamic property, and it must be the same object
        // that the form shows, not a copy.
        EXPECT_EQ(variantObject<DBResourceForImport>(panel->property("source")), pane->bookForm()->book());
        EXPECT_EQ(pane->webLookups()->floatingViews().size(), 1);
        if (r.pane.width() == 700) {
            const QImage grab = pane->grab().toImage();
            // This is (349, 249) in the pane, well inside the panel and clear of its label, which
            // ends at 130 across and 30 down.
            EXPECT_EQ(grab.pixelColor(r.at + QPoint(200, 150)), QColor(40, 90, 160)) << "the panel shows over the pane";
            saveScreenshot(pane.data(), "import-reviews-panel");
        }
        delete pane.data();
    }
}

TEST_F(ImportPaneWeb, CitationFormModesAndOneEditorAtATime)
{
    struct Row {
        const char* why;
        QString type;
        bool conference;
    };
    // Both conference types turn on the conference form. Any other type here, even a label that
    // matches no known type, gets the ordinary one.
    const Row rows[] = {
        {"conference proceedings", bookTypeLabel("confproceeds"), true},
        {"a conference paper", bookTypeLabel("confpaper"), true},
        {"a journal article", bookTypeLabel("jrnalart"), false},
        {"a label of no type", QStringLiteral("Scroll of runes"), false},
    };
    QList<DBResourceForImportRef> items;
    for (const Row& r : rows) {
        // The text of `why` serves as title and uid, so the uids differ, and the citation text
        // built from it shows whose data the form received.
        auto made = item(QString::fromLatin1(r.why), QString::fromLatin1(r.why));
        made->setType(r.type);
        made->setCitationData(QStringLiteral("cit ") + QString::fromLatin1(r.why));
        items.append(made);
    }
    listItems(items);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].why);
        // Items are listed in the order they were given, so row i shows the item made from
        // rows[i].
        selectRows({i});
        // A shown review editor closes when the citation form opens.
        pane->webLookups()->p_reviewEdit(true);
        ASSERT_TRUE(pane->webLookups()->PopoverMac()->isShown());
        // A guarded pointer, because the pane may delete the editor when it closes. The check
        // below accepts a deleted editor as well as a hidden one.
        QPointer<RecordingEditor> review = editing.editors.last();
        pane->webLookups()->pp_editCitation();
        RecordingEditor* form = editing.editors.last();
        ASSERT_EQ(form->kind, QStringLiteral("citation"));
        EXPECT_EQ(form->conference, rows[i].conference);
        EXPECT_EQ(form->text, QStringLiteral("cit ") + QString::fromLatin1(rows[i].why));
        EXPECT_TRUE(pane->webLookups()->PopoverMac()->isShown());
        // The popover is reused: its content must now be the citation form itself.
        EXPECT_EQ(pane->webLookups()->PopoverMac()->contentViewController().view().widget(), form);
        EXPECT_TRUE(!review || !review->isVisible()) << "the review editor closed";
        if (i == 0)
            saveScreenshot(paneWithPopover(pane.data()), "import-citation-popover");
    }
    // With two items edited together nothing opens.
    selectRows({0, 1});
    // Selecting two rows is not yet editing them together; this starts it, and the wait below
    // lasts until both are in the editing list.
    pane->p_editSelection(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->editingList().size() == 2; }, 20000));
    // Counted before the three calls, so that a single editor made by any of them would show.
    const qsizetype made = editing.editors.size();
    pane->webLookups()->p_reviewEdit(true);
    pane->webLookups()->p_reviewEdit(false);
    pane->webLookups()->pp_editCitation();
    EXPECT_EQ(editing.editors.size(), made);
    // The loop's last round left a citation form open, so this also shows that the popover did not
    // outlive the change of selection.
    EXPECT_FALSE(pane->webLookups()->PopoverMac()->isShown());
}

// ---- Web searches

TEST_F(ImportPaneWeb, SearchTermsForTheWebSearchPlugin)
{
    struct Row {
        const char* why;
        QString type;
        QString series;
        qint64 number;
        QStringList authors;
        QStringList terms;
    };
    const QString comic = bookTypeLabel("comic");
    // The search uses three quoted terms. A comic in a series gives series, number and publisher;
    // with number 0 the title takes the number's place. A comic without a series, or a book of
    // another type, gives title, publisher and the first author, so "B" never appears.
    const Row rows[] = {
        {"a comic of a series with its number", comic, "S", 12, {"A"}, {"\"S\"", "\"12\"", "\"P\""}},
        {"a comic of a series numbered 0", comic, "S", 0, {"A"}, {"\"S\"", "\"X\"", "\"P\""}},
        {"a comic without a series", comic, "", 12, {"A"}, {"\"X\"", "\"P\"", "\"A\""}},
        {"a novel with two authors", bookTypeLabel("novel"), "S", 3, {"A", "B"}, {"\"X\"", "\"P\"", "\"A\""}},
    };
    QList<DBResourceForImportRef> items;
    for (const Row& r : rows) {
        // Title and publisher are the same for all items, so differences in the terms come from
        // type, series, number and authors.
        auto made = item(QStringLiteral("X"), QString::fromLatin1(r.why));
        made->setType(r.type);
        made->setOwnerCollection(r.series);
        made->setIndexInCollection(r.number);
        made->setPublisher(QStringLiteral("P"));
        made->setAuthors(r.authors);
        items.append(made);
    }
    listItems(items);
    QList<QStringList> words;
    QStringList languages;
    // The runner takes the words in place of a real web search. It refers to local variables, so
    // it must not be called once this test's body has ended.
    pane->webLookups()->webSearchRunner = [&](const QStringList& w, const QString& language) {
        words.append(w);
        languages.append(language);
    };
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].why);
        selectRows({i});
        pane->webLookups()->p_searchOnWeb();
        // Exactly one search per call: i + 1 lists after round i.
        ASSERT_EQ(words.size(), i + 1);
        EXPECT_EQ(words.last(), rows[i].terms);
        // The language comes from the item, which item() set to "en".
        EXPECT_EQ(languages.last(), QStringLiteral("en"));
    }
}

TEST_F(ImportPaneWeb, MetadataSearchesOneAtATimeWithOrWithoutIdentifiers)
{
    const DBResourceForImportRef dune = item(QStringLiteral("Dune"), QStringLiteral("u-dune"));
    dune->setIdentifiers({Pair(QStringLiteral("ISBN"), QStringLiteral("9780306406157"))});
    listItems({dune, item(QStringLiteral("Emma"), QStringLiteral("u-emma"))});
    selectRows({0});
    // These two checks guard the rows below: were the identifier lost in the form or in the
    // conversion to a book, "no identifiers" would pass for the wrong reason.
    ASSERT_EQ(pane->bookForm()->book()->identifiers().size(), 1);
    ASSERT_EQ(ImportItemBooks::toAppBook(*pane->bookForm()->book())->book()->identifiers().size(), 1);
    // Chooses an entry of the options menu by its tag, as a click would. A tag that matches
    // nothing does nothing, which the check for a running search then reveals.
    const auto command = [&](const char* tag) {
        for (const MenuItemRef& entry : pane->optionsMenu()->children())
            if (entry->tag.toString() == QLatin1String(tag))
                pane->ZNTButtonOptions_Action(entry.get());
    };
    struct Row {
        const char* why;
        bool alt;
        bool identifiers;
    };
    // Both rows use the same item, so the key alone decides whether the request carries its
    // identifiers.
    for (const Row& r : {Row{"Alt held: no identifiers", true, false}, Row{"without Alt: the item's identifiers", false, true}}) {
        SCOPED_TRACE(r.why);
        // Set before the command, since the key's state is to be read when the search is started.
        ZNTPlatform::testOnlySetOptionKeyDown(r.alt);
        command("webmeta");
        ASSERT_TRUE(pane->webLookups()->TimerMDWebSearch()->isRunning());
        // Both conditions are needed: the search has ended, and its view is in place.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !pane->webLookups()->TimerMDWebSearch()->isRunning() && pane->webLookups()->TimerMDWebSearch()->embeddedView(); }, 20000));
        // The request can still be read after the search has ended, and reading it only then
        // avoids touching it while the thread works.
        EXPECT_EQ(!pane->webLookups()->TimerMDWebSearch()->searchThread().request().identifiers.isEmpty(), r.identifiers);
        EXPECT_EQ(pane->webLookups()->TimerMDWebSearch()->embeddedView()->parentWidget(), pane.data());
        // The focus should be in the pane, but a window that is not active may leave the
        // application without a focus widget, and that is accepted too.
        EXPECT_TRUE(pane->hasFocus() || pane->isAncestorOf(QApplication::focusWidget()) || !QApplication::focusWidget());
        EXPECT_FALSE(pane->controls().searchWheel->isVisible());
    }

    // A search while one runs starts nothing; the first goes on.
    searching.held = true;
    pane->webLookups()->p_webSearch(qint64(Targets::BookCover), true);
    ASSERT_TRUE(pane->webLookups()->TimerMDWebSearch()->isRunning());
    EXPECT_FALSE(pane->webLookups()->TimerMDWebSearch()->embeddedView()) << "the last view closed";
    EXPECT_TRUE(pane->controls().searchWheel->isVisible());
    // Remembered for the comparison after the search has been stopped.
    const qsizetype calls = searching.recorders.back()->calls().size();
    pane->webLookups()->p_webSearch(qint64(Targets::BookMetadata), true);
    // The target is still the cover, which shows that the second request did not take over the
    // running search.
    EXPECT_EQ(pane->webLookups()->TimerMDWebSearch()->lastSearchTarget(), qint64(Targets::BookCover));
    // A new selection stops it and shows nothing.
    selectRows({1});
    EXPECT_FALSE(pane->webLookups()->TimerMDWebSearch()->isRunning());
    EXPECT_FALSE(pane->controls().searchWheel->isVisible());
    // Released again, or the last search in this test could not finish.
    searching.held = false;
    // A stopped search may still make calls once it is released, so only a lower bound can be
    // asked for.
    EXPECT_GE(searching.recorders.back()->calls().size(), calls);

    // Nothing found: no view.
    searching.found = 0;
    pane->webLookups()->p_webSearch(qint64(Targets::BookMetadata), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->webLookups()->TimerMDWebSearch()->isRunning(); }, 20000));
    // Gives any work queued at the end of the search its turn, so that a view opened late would be
    // noticed.
    QApplication::processEvents();
    EXPECT_FALSE(pane->webLookups()->TimerMDWebSearch()->embeddedView());
}

TEST_F(ImportPaneWeb, AMetadataSearchThatReachedNoServiceSaysSoWithTheReason)
{
    // The application's Google Books adapter and a session of that service
    // on a stand-in; the search's requests give up after 1 s.
    StandInServer server;
    std::shared_ptr<ZNTGoogleBooksLib::ZNTGoogleBooksSession> session;
    {
        FreshHome home;
        writeFile(home.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>googlebooks</key><dict><key>base</key><string>http://127.0.0.1:" + QByteArray::number(server.port())
                        + "</string></dict></dict>"));
        session = std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBooksSession>(QStringLiteral("made-up"));
    }
    // Takes the place of the recorded search with a real one that has this session alone. The
    // shared pointer is captured by value, so every search made here uses the same session.
    searching.makeSearch = [session] {
        auto search = std::make_unique<AppRemoteMDSearch>(QList<RemoteSearchSession>{session});
        search->setRequestTimeout(1);
        return search;
    };
    listItems({item(QStringLiteral("Dune"), QStringLiteral("u-dune"))});
    selectRows({0});
    // The helper receives the server, the rows of answers, a way to start a search and a way to
    // ask whether it is still busy. Busy covers both the running search and the timer's polling.
    RemoteSearchTest::expectUnreachableSaid(
        server, RemoteSearchTest::unreachableRows(StandInServer::Answer::ok(R"({"kind":"books#volumes","totalItems":0})", "application/json")),
        [&] { pane->webLookups()->p_webSearch(qint64(Targets::BookMetadata), false); },
        [&] { return pane->webLookups()->TimerMDWebSearch()->isRunning() || pane->webLookups()->TimerMDWebSearch()->isPolling(); });
    // A search that failed to reach its service must not leave a results view, just as one that
    // found nothing.
    EXPECT_FALSE(pane->webLookups()->TimerMDWebSearch()->embeddedView());
}

TEST_F(ImportPaneWeb, CleanUpClosesThePopoverTheViewAndLivePanels)
{
    listItems({item(QStringLiteral("Dune"), QStringLiteral("u-dune"))});
    selectRows({0});
    // The steps below leave a popover, a results view and a panel open together, plus the trace of
    // a panel that is already gone.
    ASSERT_TRUE(embedResults());
    pane->webLookups()->p_reviewEdit(false);
    QPointer<RecordingEditor> first = editing.editors.last();
    first->close();                                  // closed by the person
    // Deleting it here leaves the pane with a reference to a panel that no longer exists, which
    // the clean-up has to get past.
    delete first.data();
    pane->webLookups()->p_reviewEdit(true);
    QPointer<RecordingEditor> popoverEditor = editing.editors.last();
    ASSERT_TRUE(pane->webLookups()->PopoverMac()->isShown());
    // A second search replaces the first view, so `view` is the one that must be gone after the
    // clean-up.
    ASSERT_TRUE(embedResults());
    QPointer<QWidget> view = pane->webLookups()->TimerMDWebSearch()->embeddedView();
    pane->webLookups()->p_reviewEdit(false);
    QPointer<RecordingEditor> panel = editing.editors.last();
    // Checks that the panel really was showing; otherwise its being hidden later would prove
    // nothing.
    ASSERT_TRUE(panel && panel->isVisible());

    // One call has to close all three kinds of window, whatever order they were opened in.
    pane->webLookups()->pp_cleanupResultsView();
    EXPECT_FALSE(pane->webLookups()->PopoverMac()->isShown());
    EXPECT_FALSE(pane->webLookups()->TimerMDWebSearch()->embeddedView());
    // Either deleted or merely hidden will do at this point, because the deletion may come only
    // with later events.
    EXPECT_TRUE(!view || !view->isVisible());
    EXPECT_TRUE(!panel || !panel->isVisible());
    // The list must be empty altogether, including the entry of the panel that was closed by hand.
    EXPECT_TRUE(pane->webLookups()->floatingViews().isEmpty());
    // What was closed goes: the pane keeps no hidden editors behind.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popoverEditor && !panel; }, 10000));
}

#include "ImportPaneWebTest.moc"
