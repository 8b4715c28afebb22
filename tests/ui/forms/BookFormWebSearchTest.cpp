// The book form's searches on the web, on a real library: the terms the
// web-search plugin is given as the form reads its fields; the encyclopedia
// look-up on a stand-in (the library's language, then English; the page
// posted with the Alt state; cancelled by closing, a refill or another
// search); the cover and metadata searches on the form's timer over
// recording adapters, their results embedded in the form, and what the
// person typed and took kept through the refill and written on save.
#include "ui/forms/FormsLibrarySupport.h"
#include "support/QuietShell.h"
#include "support/ScreenshotSupport.h"
#include "support/StandInServer.h"
#include "support/TestSupport.h"

#include "base/AppBaseTestSupport.h"
#include "base/AppLocalizedLists.h"
#include "core/JsonItem.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "model/book/AppModelEnvironment.h"
#include "core/gui/OptionKey.h"
#include "services/AppBookFiles.h"
#include "services/AppWikipediaLookup.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/forms/BookFormView.h"
#include "ui/forms/FormOptionalViews.h"
#include "ui/forms/NoteEditView.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/WebResultsViews.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
#include "websearch/RemoteSearchTestSupport.h"
#include "websearch/UnreachableStandIn.h"
#include "webservices/googlebooks/ZNTGoogleBooksSession.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTcpServer>
#include <QUrl>
#include <atomic>

// The results pane as the form knows it: by its class name.
class WebServiceMetadataView : public QWidget {
    Q_OBJECT
public:
    // The size is fixed because a test below works out the centred position from 660 by 534. The
    // palette colour alone would not show, since a plain child widget leaves its background to the
    // parent; setAutoFillBackground makes the pane fill itself, so the screenshot shows where it
    // lies.
    WebServiceMetadataView()
    {
        resize(660, 534);
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(40, 90, 160));
        setPalette(colours);
    }
};

namespace {

using RemoteSearchTest::Recorder;
using Targets = AppLocalization::cloudMDSearchTargetTypes;

// Reads from the source tree through FV_SOURCE_DIR, so the test can run from whatever working
// directory it is started in.
QByteArray wikiAnswer(const char* name)
{
    return readFile(QStringLiteral(FV_SOURCE_DIR "/tests/webservices/mediawiki/data/") + QLatin1String(name));
}

// The panels the search timer embeds: plain panes that keep what they are given.
class PaneViews : public WebResultsViews {
public:
    // install hands back the views that were in place before, and the destructor puts them back.
    // An instance must therefore live on the test's stack and be made before the search whose
    // results it is to receive.
    PaneViews() { mPrevious = WebResultsViews::install(this); }
    ~PaneViews() override { WebResultsViews::install(mPrevious); }
    // Handed over without a parent. The form has to adopt the pane, which the embedding test
    // checks through parentWidget.
    QWidget* newMetadataView(bool) override { return new WebServiceMetadataView; }
    void setActiveTarget(QWidget*, const QVariant& object) override { target = object; }
    void displayCoversFound(QWidget*, const QList<QImage>& pictures) override { covers = pictures.size(); }
    void displayDataFound(QWidget*, const QList<ZNTEBookLib::ZNTEBookRef>& found, bool) override { books = found.size(); }
    void displayItemsFound(QWidget*, const QList<ZNTWebServicesCoreLib::ZNTWSObjectRef>&) override {}
    QWidget* newBuyingView() override { return nullptr; }
    void displayOffersFound(QWidget*, const QList<ZNTEBookLib::ZNTEBookRef>&) override {}

    QVariant target;
    // -1 means that the display method was not called at all, which a search that found 0 could
    // not be told from if the count began at 0.
    qsizetype covers = -1;
    qsizetype books = -1;

private:
    WebResultsViews* mPrevious = nullptr;
};

// Shared ground for the tests: a real library, a form in a shown window and, on request, a search
// over recording adapters. The usual order is addBook, open, searchWithRecorder, then choose,
// because searchWithRecorder and choose both work on the form that open made.
class BookFormWebSearch : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Released first, so that an adapter still waiting in the recorder's loop can return
        // before the form goes. The Alt override is dropped next, then the window is deleted with
        // its form, and last the deferred deletions are carried out while the library and the
        // shell still exist.
        held = false;
        ZNTPlatform::testOnlySetOptionKeyDown(std::nullopt);
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    AppBookRef addBook(const QString& title, const std::function<void(ZNTEBookLib::ZNTEBook&)>& fill = {})
    {
        // The book is stored with German as its language, which is why most rows of the web-search
        // test expect "de". What fill changes is written with a second update, and the returned
        // book is read again from the database, so a test starts from stored values and not from
        // the object it has just edited.
        AppBookRef book = library.addBook(title, QStringLiteral("de"));
        if (fill) {
            fill(*book->book());
            EXPECT_TRUE(library.db->updateBooks(book));
        }
        return library.db->fullBooksByIDs({book->storedID()}).value(0);
    }
    BookFormView* open(const AppBookRef& book)
    {
        // Assigning a new host deletes the one before together with its form, so a test may call
        // open once per row. The wait at the end lets the form's loading finish; a field typed
        // into earlier could be overwritten by it.
        host = std::make_unique<QWidget>();
        host->resize(BookFormView::kDesignSize);
        form = new BookFormView(library.db, nullptr, host.get());
        form->editBooks({book});
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        EXPECT_TRUE(settle([&] { return !form->workPending(); }));
        return form;
    }
    // The form's cover and metadata searches ask recording adapters: the
    // Google Books listing finds `found` volumes; while held, every adapter
    // waits (giving way to a stop).
    void searchWithRecorder()
    {
        // The adapters are made for this very search object before it is moved into the form.
        // Moving the unique_ptr leaves the object at its address, so what adaptersFor took from it
        // still holds.
        auto search = std::make_unique<AppRemoteMDSearch>();
        recorder = std::make_unique<Recorder>([this](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
            // Runs on a search thread. It looks at held every millisecond and also leaves the loop
            // when a stop is requested; otherwise closing the form during a held search would wait
            // for a release that the test gives only later.
            while (held.load() && !work.stopRequested())
                QThread::msleep(1);
            // A stopped search returns no records, and adapters other than the Google Books
            // listing find nothing. The number of results is thus exactly found: with 3, the
            // volumes v0, v1 and v2, titled "Found 0" to "Found 2".
            if (work.stopRequested() || adapter != RemoteSearchAdapter::listItemsByGoogleBooks)
                return;
            for (int b = 0; b < found; ++b)
                work.records.append(std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBook>(JsonItem::parse(
                    QStringLiteral(R"({"kind":"books#volume","id":"v%1","volumeInfo":{"title":"Found %1"}})").arg(b).toUtf8())));
        });
        search->setAdapters(recorder->adaptersFor(*search));
        form->testOnlyUseSearch(std::move(search));
    }
    void choose(const char* tag)
    {
        for (QAction* action : form->optionsMenu()->actions()) {
            // An item's data is either the tag itself or a Pair with the tag on its left, so both
            // shapes are read. The action goes straight to optionsAction, without opening the
            // menu.
            const QVariant data = action->data();
            const QString key = Pair::isPair(data) ? data.value<Pair>().left.toString() : data.toString();
            if (key == QLatin1String(tag)) {
                // A failed ASSERT leaves this helper but not the test that called it; the test
                // goes on and fails again at its next wait.
                ASSERT_TRUE(action->isEnabled()) << tag;
                form->optionsAction(action);
                return;
            }
        }
        FAIL() << "no menu item " << tag;
    }
    QList<QuietShell::Post> posted(const char* name) const
    {
        QList<QuietShell::Post> out;
        for (const QuietShell::Post& post : shell.posts)
            if (post.name == QLatin1String(name))
                out.append(post);
        return out;
    }
    QList<QWidget*> panes() const { return host->findChildren<QWidget*>(QString(), Qt::FindChildrenRecursively); }
    // findChild selects by meta-object, so the pane class needs its Q_OBJECT. The result is null
    // as long as nothing is embedded, and the tests use that as their sign.
    WebServiceMetadataView* pane() const { return host->findChild<WebServiceMetadataView*>(); }
    // What the results pane posts when the person takes something over.
    void paneTells(const char* name, const AppBookRef& book, const QVariant& right = QVariant())
    {
        // Sent in the pane's name, with the book on the left of the Pair and the extra value, such
        // as a cover image, on the right. Without an extra value the right side is an invalid
        // QVariant.
        shell.notificationCenter()->notify(QString::fromLatin1(name), QVariant::fromValue<QObject*>(pane()),
                                           Pair(objectVariant(book), right).toVariant());
    }
    void save()
    {
        form->p_doUpdate(true);
        // The form may be deleted once it has saved. The QPointer then turns null, and that counts
        // as finished too.
        EXPECT_TRUE(settle([&] { return !form || !form->workPending(); }));
    }
    // The book as the library file holds it, read on a connection of its own.
    ZNTEBookLib::ZNTEBookRef stored(qint64 id) const
    {
        // A second connection sees what has been written to the library file, not what the form or
        // the fixture's connection still holds in memory. A missing book gives a null reference.
        AppDatabase reader;
        EXPECT_TRUE(reader.connect(AppDatabase::libraryConnector(FolderItem(library.folder))));
        const AppBookRef book = reader.fullBooksByIDs({id}).value(0);
        return book ? book->book() : nullptr;
    }

    // Declared first and so destroyed last: library and shell outlive the window, the form and the
    // recorder, which use them.
    FormsLibrary library{QStringLiteral("Search Library")};
    QuietShell shell{QStringLiteral("showURLRequired")};
    std::unique_ptr<QWidget> host;
    // Turns null by itself when the form is deleted, which can happen after closing or saving.
    // Conditions that wait across such a point test it before using it.
    QPointer<BookFormView> form;
    std::unique_ptr<Recorder> recorder;
    // Atomic because the test sets these two values on its own thread while the recorder's
    // adapters read them on theirs.
    std::atomic<int> found{0};
    std::atomic<bool> held{false};
};

// The terms the web-search plugin put in the address it posted, and its language.
std::pair<QStringList, QString> termsOf(const QString& address)
{
    // An address holding q=%22Storm%22%2B%22Quay%22&hl=de gives the terms "Storm" and "Quay", each
    // with its quotation marks, and the language de. The language is everything after "&hl=", so
    // it has to be the last parameter.
    const QString query = address.section(QStringLiteral("q="), 1).section(u'&', 0, 0);
    QStringList terms;
    // Split while still encoded, then decoded term by term. After decoding, the separator would
    // look like a plus sign that belongs to a term.
    for (const QString& encoded : query.split(QStringLiteral("%2B")))
        terms.append(QUrl::fromPercentEncoding(encoded.toUtf8()));
    return {terms, address.section(QStringLiteral("&hl="), 1)};
}

} // namespace

// ---- Search On Web

TEST_F(BookFormWebSearch, WebSearchTermsAreTheFieldsAsTheFormReadsThem)
{
    // Type labels and language names come from the application's own lists, so the rows hold
    // whatever language those lists are in.
    const AppLocalizedLists& lists = AppModelEnvironment::shared()->localizedLists();
    // stored is applied before the book is opened and typed after the form has loaded, so each row
    // can set a stored value against what the field shows. Every row's book is titled "Storm" in
    // German.
    struct Row {
        const char* why;
        std::function<void(ZNTEBookLib::ZNTEBook&)> stored;
        std::function<void(BookFormView&)> typed;
        QStringList terms;
        QString language;
    };
    const Row rows[] = {
        {"authors as saving reads them: a comma never splits a name",
         [](ZNTEBookLib::ZNTEBook& b) { b.setPublisher(QStringLiteral("North Press")); },
         [](BookFormView& f) { f.controls().ComboAuthors->setEditText(QStringLiteral("Lee, Ann;Chen, Bo")); },
         {"\"Storm\"", "\"North Press\"", "\"Lee, Ann\""}, "de"},
        {"an ampersand splits", {},
         [](BookFormView& f) { f.controls().ComboAuthors->setEditText(QStringLiteral("Ann Lee & Bo Chen")); },
         {"\"Storm\"", "\"Ann Lee\""}, "de"},
        {"empty fields take the stored title, publisher and first author",
         [](ZNTEBookLib::ZNTEBook& b) {
             // Two authors are stored but one term is expected: the search takes the first author
             // alone, here "Ann Lee".
             b.setPublisher(QStringLiteral("Quay"));
             b.setAuthors({QStringLiteral("Ann Lee"), QStringLiteral("Bo Chen")});
         },
         [](BookFormView& f) {
             // Emptied after loading, so the fields are blank while the book still has its values.
             // The terms must then come from the book.
             f.controls().TextTitle->clear();
             f.controls().ComboPublisher->setEditText(QString());
             f.controls().ComboAuthors->setEditText(QString());
         },
         {"\"Storm\"", "\"Quay\"", "\"Ann Lee\""}, "de"},
        {"an empty title field and stored title (a new book): two quotation marks", {},
         [](BookFormView& f) { f.setCurrentBook(std::make_shared<AppBook>(std::make_shared<ZNTEBookLib::ZNTEBook>())); },
         {"\"\""}, "de"},
        {"a numbered comic by the type's label: series, number, publisher",
         [](ZNTEBookLib::ZNTEBook& b) { b.setAuthors({QStringLiteral("Ann Lee")}); },
         [&lists](BookFormView& f) {
             // With a series and a number, neither the title "Storm" nor the author "Ann Lee" is
             // searched for. The number is written as 2.5, without padding zeros.
             f.controls().ComboType->setEditText(lists.bookLabelForType(QStringLiteral("comic")));
             f.controls().ComboCollection->setEditText(QStringLiteral("Harbour Tales"));
             f.controls().CollectionIndex->setValue(2.5);
             f.controls().ComboPublisher->setEditText(QStringLiteral("North Press"));
         },
         {"\"Harbour Tales\"", "\"2.5\"", "\"North Press\""}, "de"},
        {"a stored comic and series with number 0: series, title; a language's name gives its code",
         [](ZNTEBookLib::ZNTEBook& b) {
             // The type and the series come from the stored book, as both fields are emptied
             // below. Number 0 counts as no number, so the title takes its place among the terms:
             // "Harbour Tales", then "Storm".
             b.setType(QStringLiteral("comic"));
             b.setOwnerCollection(QStringLiteral("Harbour Tales"));
             b.setIndexInOwnerCollection(0);
         },
         [&lists](BookFormView& f) {
             f.controls().ComboType->setEditText(QString());
             f.controls().ComboCollection->setEditText(QString());
             f.controls().ComboLanguage->setEditText(lists.longLanguageName(QStringLiteral("fr")));
         },
         {"\"Harbour Tales\"", "\"Storm\""}, "fr"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        open(addBook(QStringLiteral("Storm"), r.stored));
        r.typed(*form);
        // Typing can start work in the form, and the search is to read the settled fields.
        ASSERT_TRUE(settle([&] { return !form->workPending(); }));
        // Cleared just before the choice, so that a page posted earlier, by the previous row for
        // instance, is not taken for this row's answer.
        shell.posts.clear();
        choose("searchweb");
        ASSERT_TRUE(settle([&] { return !posted("showURLRequired").isEmpty(); }));
        const QString address = posted("showURLRequired").first().data.value<Pair>().left.toString();
        const auto [terms, language] = termsOf(address);
        EXPECT_EQ(terms, r.terms) << qPrintable(address);
        EXPECT_EQ(language, r.language);
        EXPECT_TRUE(form->controls().ProgressSearch->isHidden()) << "the web search shows no progress";
    }
}

// ---- Search On Wikipedia

class BookFormWikipedia : public BookFormWebSearch {
protected:
    void SetUp() override
    {
        writeFile(mHome.configFolder() + QStringLiteral("/webservices.plist"),
                  plist("<dict><key>mediawiki</key><dict><key>base</key><string>"
                        + server.url(QStringLiteral("/^0")).toUtf8() + "</string></dict></dict>"));
    }
    // The language each request asked (the first segment of its path).
    QStringList languagesAsked() const
    {
        QStringList out;
        // For "/de/w/api.php" section 0 is the empty text before the leading slash and section 1
        // is "de".
        for (const QByteArray& target : server.targets())
            out.append(QString::fromUtf8(target).section(u'/', 1, 1));
        return out;
    }

    // TearDown deletes the form before this member is destroyed, so no look-up of the form
    // outlives the server it talks to.
    StandInServer server;

private:
    FreshHome mHome;
};

TEST_F(BookFormWikipedia, TheTitleIsLookedUpInTheLibrarysLanguageThenInEnglish)
{
    // A null english marks a row in which English must not be asked. Should it be asked after all,
    // the route answers with the error file and the comparison of languages fails. page is empty
    // where nothing may be opened.
    struct Row {
        const char* why;
        const char* german;
        const char* english;
        bool alt;
        QStringList asked;
        QString page;
    };
    // The third row is answered in English yet expects the "de" address, because both languages
    // are served the same file: the page comes from the answer itself and is not built from the
    // language asked.
    const Row rows[] = {
        {"found in the library's language, Alt up: the application's browser", "info_two_pages.json", nullptr, false,
         {"de"}, "https://de.encyclopedia.example/wiki/Nil"},
        {"Alt held: the system's browser", "info_two_pages.json", nullptr, true, {"de"},
         "https://de.encyclopedia.example/wiki/Nil"},
        {"not found in German: asked in English", "info_first_title_missing.json", "info_two_pages.json", false,
         {"de", "en"}, "https://de.encyclopedia.example/wiki/Nil"},
        {"found nowhere: nothing is opened", "info_first_title_missing.json", "info_first_title_missing.json", false,
         {"de", "en"}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        server.route("GET", "/de/w/api.php", [&r](const StandInServer::Request&) {
            return StandInServer::Answer::ok(wikiAnswer(r.german), "application/json");
        });
        server.route("GET", "/en/w/api.php", [&r](const StandInServer::Request&) {
            return StandInServer::Answer::ok(wikiAnswer(r.english ? r.english : "error_answer.json"), "application/json");
        });
        // The server keeps its requests across rows, so this row's requests begin at this index.
        const int before = int(server.targets().size());
        open(addBook(QStringLiteral("Nile")));
        form->controls().TextTitle->setText(QStringLiteral("Nile Delta"));   // what the field shows, unsaved
        // Set before the search is chosen, for both states, so that a key really held down at the
        // keyboard cannot decide a row.
        ZNTPlatform::testOnlySetOptionKeyDown(r.alt);
        shell.posts.clear();
        choose("searchwikipedia");
        // No events are processed between the choice and this line, so the wheel has to be showing
        // by the time optionsAction returns.
        EXPECT_TRUE(form->controls().ProgressSearch->isVisible()) << "the wheel turns while the look-up runs";
        ASSERT_TRUE(settle([&] { return !form->testOnlyLookup() && !form->workPending(); }));
        EXPECT_TRUE(form->controls().ProgressSearch->isHidden());
        EXPECT_EQ(languagesAsked().mid(before), r.asked);
        ASSERT_GT(server.targets().size(), before);
        // The stored title is "Nile"; the encoded "Nile%20Delta" proves that the field's unsaved
        // text was sent.
        EXPECT_TRUE(server.targets().at(before).contains("Nile%20Delta")) << server.targets().at(before).constData();
        const QList<QuietShell::Post> pages = posted("showURLRequired");
        if (r.page.isEmpty()) {
            EXPECT_TRUE(pages.isEmpty());
            continue;
        }
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(pages.first().sender.value<QObject*>(), form.data());
        EXPECT_EQ(pages.first().data.value<Pair>().left.toString(), r.page);
        // The right side of the posted Pair carries the Alt state, which decides between the
        // application's browser and the system's.
        EXPECT_EQ(pages.first().data.value<Pair>().right.toBool(), r.alt);
    }
}

TEST_F(BookFormWikipedia, ClosingRefillingOrAnotherSearchCancelsTheLookUp)
{
    // The server takes each request and never answers, so a look-up is certain to be still running
    // when it is interrupted.
    StandInServer::Answer silent;
    silent.silent = true;
    server.fallback(silent);
    struct Row {
        const char* why;
        std::function<void()> interrupt;
    };
    // The web search has to stay last: it posts a page of its own, and the wait after the loop is
    // for that one.
    const Row rows[] = {
        {"closing the form", [this] { form->p_dismiss(); }},
        {"another book shown", [this] { form->setCurrentBook(addBook(QStringLiteral("Other"))); }},
        {"a search of the web", [this] { choose("searchweb"); }},
    };
    // Counts the rows done. Each row makes one request and closes one connection, so "more than
    // closed" always means this row's.
    int closed = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        open(addBook(QStringLiteral("Nile")));
        shell.posts.clear();
        choose("searchwikipedia");
        // Interrupted any earlier, there might be no connection yet whose closing the server could
        // see.
        ASSERT_TRUE(settle([&] { return server.requests().size() > closed; }));
        ASSERT_NE(form->testOnlyLookup(), nullptr);
        r.interrupt();
        EXPECT_TRUE(settle([&] { return server.closedConnections() > closed; })) << "the request is cancelled";
        ++closed;
        ASSERT_TRUE(settle([&] { return !form || !form->testOnlyLookup(); }));
        deliverQueued();                             // anything queued meanwhile is delivered
        // A page from the web search is allowed here. What must not appear is one sent by the form
        // itself, as the look-up sends its pages.
        for (const QuietShell::Post& post : posted("showURLRequired"))
            EXPECT_NE(post.sender.value<QObject*>(), form.data()) << "the cancelled look-up posted a page";
        if (form)
            EXPECT_TRUE(form->controls().ProgressSearch->isHidden());
    }
    // The last row's web search posts its page from a worker's script: it
    // must arrive while this test's centre lives, not in a later test.
    EXPECT_TRUE(settle([&] { return !posted("showURLRequired").isEmpty(); }));
}

// ---- Search Cover / Metadata On Web

TEST_F(BookFormWebSearch, FoundBooksAreEmbeddedCentredAndNoneOnlyCleansUp)
{
    PaneViews views;
    const AppBookRef book = addBook(QStringLiteral("Dune"));
    open(book);
    searchWithRecorder();
    EXPECT_FALSE(form->controls().TimerMDWebSearch->isPolling()) << "the timer is off until a search starts";

    // Both values are set before the choice, because the adapters run on threads of their own and
    // may read them at once. Holding them keeps the search running long enough for its running
    // state to be checked.
    found = 3;
    held = true;
    choose("webmeta");
    ASSERT_TRUE(form->controls().TimerMDWebSearch->isRunning());
    EXPECT_TRUE(form->controls().ProgressSearch->isVisible()) << "the wheel turns while the search runs";
    held = false;
    ASSERT_TRUE(settle([&] { return !form->controls().TimerMDWebSearch->isPolling() && pane(); }));
    EXPECT_TRUE(form->controls().ProgressSearch->isHidden());
    EXPECT_EQ(views.books, 3);
    EXPECT_EQ(variantObject<AppBook>(views.target), book) << "the shown book is the pane's target";
    EXPECT_EQ(pane()->parentWidget(), form.data());
    // For a form of 1059 by 731 this puts the pane at 199, 98; the halves are whole-number
    // divisions, so 197 / 2 gives 98.
    EXPECT_EQ(pane()->geometry(), QRect((1059 - 660) / 2, (731 - 534) / 2, 660, 534));
    saveScreenshot(host.get(), "book_form_embedded_results");

    // None found: whatever floats over the form closes, nothing is embedded.
    found = 0;
    // Set back to -1, so that a call to displayDataFound, even with an empty list, would show
    // below.
    views.books = -1;
    // Opens the note popover, so that something floats over the form for the empty search to
    // close.
    form->p_addNote();
    ASSERT_TRUE(form->PopoverMac()->isShown());
    choose("webmeta");
    ASSERT_TRUE(settle([&] { return !form->controls().TimerMDWebSearch->isPolling(); }));
    EXPECT_FALSE(form->PopoverMac()->isShown());
    EXPECT_EQ(views.books, -1);
    EXPECT_TRUE(form->controls().ProgressSearch->isHidden());

    // Covers: the pictures the search found.
    found = 1;
    choose("webcover");
    ASSERT_TRUE(settle([&] { return !form->controls().TimerMDWebSearch->isPolling(); }));
    // The timer remembers what it last searched for, which tells the cover search from the
    // metadata searches before it.
    EXPECT_EQ(form->controls().TimerMDWebSearch->lastSearchTarget(), qint64(Targets::BookCover));
}

// A Google Books session whose service is at base.
std::shared_ptr<ZNTGoogleBooksLib::ZNTGoogleBooksSession> googleBooksAt(const QString& base)
{
    // This home and its file last only until the function returns, so each session has to take its
    // base address while it is being constructed. That is how two sessions can have different
    // addresses.
    FreshHome home;
    writeFile(home.configFolder() + QStringLiteral("/webservices.plist"),
              plist("<dict><key>googlebooks</key><dict><key>base</key><string>" + base.toUtf8() + "</string></dict></dict>"));
    return std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBooksSession>(QStringLiteral("made-up"));
}

// With no service to reach, Search Cover and Search Metadata On Web say so
// as the import pane and the author form do: the wheel turns while the
// search runs, then "The services could not be reached." with the reason;
// a service that answers and finds nothing is no such case.
TEST_F(BookFormWebSearch, ASearchThatReachedNoServiceSaysSoWithTheReason)
{
    StandInServer server;
    const auto standIn = googleBooksAt(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    quint16 closedPort = 0;
    {
        // Listening on port 0 lets the system pick a free port. The inner block then destroys the
        // listener, which leaves a port number where a connection is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const auto refusing = googleBooksAt(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    open(addBook(QStringLiteral("Dune")));
    const auto searchOn = [&](const std::shared_ptr<ZNTGoogleBooksLib::ZNTGoogleBooksSession>& session) {
        // Replaces the form's search with one that knows a single session. The time-out is set
        // before the search is moved into the form, and is kept low so that rows waiting in vain
        // for an answer end soon.
        auto search = std::make_unique<AppRemoteMDSearch>(QList<RemoteSearchSession>{session});
        search->setRequestTimeout(1);
        form->testOnlyUseSearch(std::move(search));
    };

    searchOn(standIn);
    for (const char* target : {"webmeta", "webcover"}) {
        SCOPED_TRACE(target);
        // The helper is given the server, the rows of answers, a way to start the search and a way
        // to ask whether it still runs. A search counts as ended when the timer is neither running
        // nor polling.
        RemoteSearchTest::expectUnreachableSaid(
            server,
            RemoteSearchTest::unreachableRows(StandInServer::Answer::ok(R"({"kind":"books#volumes","totalItems":0})", "application/json")),
            [&] {
                choose(target);
                EXPECT_TRUE(form->controls().ProgressSearch->isVisible()) << "the wheel turns while the search runs";
            },
            [&] { return form->controls().TimerMDWebSearch->isRunning() || form->controls().TimerMDWebSearch->isPolling(); });
        EXPECT_TRUE(form->controls().ProgressSearch->isHidden());
    }

    // A host that refuses the connection: said at once.
    searchOn(refusing);
    auto dialogs = std::make_shared<Answerer>();
    const std::shared_ptr<DialogService> previous = DialogService::install(dialogs);
    // Puts the earlier dialog service back however the test is left, a failed ASSERT included.
    const auto reinstall = qScopeGuard([previous] { DialogService::install(previous); });
    choose("webmeta");
    EXPECT_TRUE(form->controls().ProgressSearch->isVisible());
    saveScreenshot(form->window(), QStringLiteral("book-form-searching"));
    ASSERT_TRUE(settle([&] { return !dialogs->alerts.isEmpty(); }));
    // The refusal's own words, not a time-out's.
    EXPECT_EQ(dialogs->alerts.first().message, QStringLiteral("The services could not be reached."));
    EXPECT_EQ(dialogs->alerts.first().explanation, QStringLiteral("The connection to the service failed."));
    EXPECT_TRUE(form->controls().ProgressSearch->isHidden());
}

TEST_F(BookFormWebSearch, ARequestWhileOneRunsIsDroppedAndClosingAborts)
{
    PaneViews views;
    open(addBook(QStringLiteral("Dune")));
    searchWithRecorder();
    QList<qint64> completed;
    // The form's own handler is copied first, because the next line replaces it. The wrapper notes
    // the count and then calls the copy, so the form still does its work at the end of a search.
    const auto handler = form->controls().TimerMDWebSearch->completedHandler;
    form->controls().TimerMDWebSearch->completedHandler = [&, handler](qint64 count) {
        completed.append(count);
        handler(count);
    };
    held = true;
    choose("webmeta");
    // Each adapter starts on a thread of its own: wait until every one has
    // been called and holds, so that a later call can only be the second search's.
    qsizetype calls = -1;
    // calls starts at -1, so the first pass always differs and starts the clock before elapsed is
    // read. The condition holds once there has been at least one call and 200 ms have passed
    // without a new one.
    QElapsedTimer steady;
    ASSERT_TRUE(settle([&] {
        const qsizetype now = recorder->calls().size();
        if (now != calls) {
            calls = now;
            steady.start();
        }
        return calls > 0 && steady.elapsed() >= 200;
    }));
    choose("webcover");
    EXPECT_EQ(form->controls().TimerMDWebSearch->lastSearchTarget(), qint64(Targets::BookMetadata)) << "the second is dropped";
    // The first search is still held, so an added call would have to come from the cover search.
    EXPECT_EQ(recorder->calls().size(), calls);

    // Ended within the call (book_form_bench times it against its goal).
    form->p_dismiss();
    EXPECT_EQ(completed, QList<qint64>{0}) << "closing ends the search at once";
    EXPECT_FALSE(form->controls().TimerMDWebSearch->isRunning());
    EXPECT_EQ(pane(), nullptr);
}

TEST_F(BookFormWebSearch, TypedEditsAndFoundDataAreKeptThroughTheRefillAndSaved)
{
    PaneViews views;
    // A stored value that the test never touches, to show that the refill and the save leave other
    // fields alone.
    const AppBookRef book = addBook(QStringLiteral("Dune"), [](ZNTEBookLib::ZNTEBook& b) {
        b.setPublisher(QStringLiteral("Chilton"));
    });
    open(book);
    searchWithRecorder();
    form->controls().TextSource->setText(QStringLiteral("Shelf 4"));       // typed, not saved
    found = 1;
    choose("webmeta");
    ASSERT_TRUE(settle([&] { return pane() != nullptr; }));
    // Read through a separate connection: starting a search moves the typed text into the form's
    // book but must not write it to the library.
    EXPECT_EQ(stored(book->storedID())->source(), QString()) << "the edits are in the book, not stored";

    // The pane takes the found title and a cover over, as the person picks them.
    QImage cover(90, 120, QImage::Format_RGB32);
    cover.fill(QColor(200, 30, 30));
    // The book the form works on, not the one the test added. What the pane takes over is changed
    // in this object and then announced.
    const AppBookRef shown = form->currentBook();
    // The cover is announced first, because the changedBooks that follows refills the form and the
    // cover has to survive that.
    paneTells("changedcover", shown, cover);
    shown->book()->setTitle(QStringLiteral("Dune Messiah"));
    paneTells("changedBooks", shown);
    // Checked without waiting: the form has refilled its text fields by the time the notification
    // returns.
    EXPECT_EQ(form->controls().TextTitle->text(), QStringLiteral("Dune Messiah"));
    EXPECT_EQ(form->controls().TextSource->text(), QStringLiteral("Shelf 4")) << "what was typed before the search";
    EXPECT_EQ(form->controls().ComboPublisher->currentText(), QStringLiteral("Chilton"));
    // The refill may still be working on the cover, so looking at the picture earlier would prove
    // nothing.
    ASSERT_TRUE(settle([&] { return !form->workPending(); }));
    EXPECT_EQ(form->controls().BookCover->image().pixelColor(10, 10), QColor(200, 30, 30)) << "the refill keeps the found cover";

    save();
    const ZNTEBookLib::ZNTEBookRef saved = stored(book->storedID());
    EXPECT_EQ(saved->title(), QStringLiteral("Dune Messiah"));
    EXPECT_EQ(saved->source(), QStringLiteral("Shelf 4"));
    EXPECT_EQ(saved->publisher(), QStringLiteral("Chilton"));
    // The folder is found from the book as the library gives it after the save, so it fits the
    // changed title.
    const FolderItem folder = AppBookFiles().bookRootInLibrary(library.db->bookByID(book->storedID()), false);
    const QImage coverFile(folder.child(QStringLiteral("cover.jpg")).path());
    ASSERT_FALSE(coverFile.isNull()) << "the found cover is written";
    // JPEG does not keep colours exactly, so red may lie between 188 and 212.
    EXPECT_NEAR(coverFile.pixelColor(10, 10).red(), 200, 12);
}

TEST_F(BookFormWebSearch, ClosingWithoutSavingStoresNothingOfASearch)
{
    PaneViews views;
    const AppBookRef book = addBook(QStringLiteral("Dune"));
    // Taken after the book was added and before the form opens. Comparing whole rows catches a
    // change in any column, not just in the two edited here.
    const QStringList before = library.rows(QStringLiteral("SELECT * FROM resource"));
    open(book);
    searchWithRecorder();
    form->controls().TextSource->setText(QStringLiteral("Shelf 4"));
    found = 1;
    choose("webmeta");
    ASSERT_TRUE(settle([&] { return pane() != nullptr; }));
    // One change was typed and this one is taken from the search; closing has to discard both
    // kinds.
    form->currentBook()->book()->setTitle(QStringLiteral("Dune Messiah"));
    paneTells("changedBooks", form->currentBook());
    form->p_dismiss();
    ASSERT_TRUE(settle([&] { return !form || !form->workPending(); }));
    EXPECT_EQ(library.rows(QStringLiteral("SELECT * FROM resource")), before);
}

#include "BookFormWebSearchTest.moc"
