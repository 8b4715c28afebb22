// The library window's command table and enabling pass, without a window:
// which command each bound entry of the shared bar runs, and what the pass
// writes for the facts a window gathers.
#include "support/TestSupport.h"
#include "ui/library/LibraryWindowSupport.h"

#include "ui/library/LibraryMenuState.h"
#include "ui/shared/MainMenuBar.h"

#include <gtest/gtest.h>

namespace {

// A window, and the side bar and list requests whose commands the entries
// run, whose every command says which it is.
class NotingCommands final : public LibraryMenuState::Host, public LibrarySideBarCalls, public LibraryListRequestsCalls {
public:
    // Keeps a reference, so the list must outlive this object; both tests declare the list first.
    explicit NotingCommands(QStringList& ran) : mRan(ran) {}
    // The prefix tells an entry handed to the window by its name from one that has a command of
    // its own. The true returned here is what the test expects run to answer.
    bool runMenuEntry(MenuItem& entry) override
    {
        mRan << QStringLiteral("dispatch:") + entry.name;
        return true;
    }
    void chooseOrganizeBy(const QString& type) override { mRan << QStringLiteral("organizeBy:") + type; }
    // A null collection is noted as a new one, which is how "FileNewCollectionFromSelection" can
    // be told from a link to an existing collection.
    void linkSelectedBooks(const AppBookCollectionRef& collection) override
    {
        mRan << (collection ? QStringLiteral("link") : QStringLiteral("newCollection"));
    }
    // This command and the three after it note nothing. An entry bound to one of them by mistake
    // would leave the list of commands empty and fail its row.
    bool refillOnLastImport() override { return false; }
    QList<AppBookCollectionRef> collectionsForMenu() const override { return {}; }
    void deselect() override {}
    void quickSearch(const QString&, bool) override {}
    void backUp() override { mRan << QStringLiteral("backup"); }
    // Any request other than the optimisation is noted as a plain "ask", so an entry that asks for
    // the wrong one does not pass for "optimize".
    void ask(const AppDatabaseTask::Request& request, const QString&) override
    {
        mRan << (std::holds_alternative<AppDatabaseTask::OptimizeLibrary>(request) ? QStringLiteral("optimize")
                                                                                    : QStringLiteral("ask"));
    }
    void selectAll() override { mRan << QStringLiteral("selectAll"); }
    void toggleWebServer() override { mRan << QStringLiteral("webServer"); }
    void showView(BooksView view) override { mRan << QStringLiteral("view:%1").arg(qint64(view)); }
    void toggleDrawer() override { mRan << QStringLiteral("drawer"); }

private:
    QStringList& mRan;
};

TEST(LibraryMenuState, EachEntryRunsItsCommand)
{
    QStringList ran;
    MenuHandlers handlers;
    NotingCommands commands(ran);
    // One object plays the window, the side bar and the list requests, so whichever of the three
    // an entry calls, its note lands in the same list.
    LibraryMenuState::bind(handlers, commands, {commands, commands});
    // As many handlers as the table has entries: a name listed twice, or one left unbound, would
    // make the two counts differ.
    EXPECT_EQ(handlers.names().size(), LibraryMenuState::entries().size());
    struct Row {
        const char* entry;
        const char* command;
    };
    const Row rows[] = {
        {"FileAddEmptyBook", "dispatch:FileAddEmptyBook"},
        {"EditClear", "dispatch:EditClear"},
        {"SharingSendMailMeta", "dispatch:SharingSendMailMeta"},
        {"FileNewCollectionFromSelection", "newCollection"},
        {"FileBackupDB", "backup"},
        {"FileDBOptimize", "optimize"},
        {"EditSelectAll", "selectAll"},
        {"SharingWebServerON", "webServer"},
        {"ViewAsIconsItem", "view:0"},
        {"ViewAsListItem", "view:1"},
        {"ShowHideBookFormItem", "drawer"},
        {"OrganizeByCollections", "organizeBy:collection"},
        {"OrganizeByGenres", "organizeBy:genre"},
        {"OrganizeByAuthors", "organizeBy:author"},
        {"OrganizeByPublishers", "organizeBy:publisher"},
        {"OrganizeByStatus", "organizeBy:status"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.entry);
        // Cleared for each row, so the comparison also catches an entry that runs two commands.
        ran.clear();
        EXPECT_TRUE(handlers.run(QString::fromLatin1(r.entry)));
        EXPECT_EQ(ran, QStringList{QString::fromLatin1(r.command)});
    }
    EXPECT_FALSE(handlers.run(QStringLiteral("FileQuit"))) << "an entry it does not bind is not its";
}

TEST(LibraryMenuState, ThePassFollowsTheFactsWithoutBooks)
{
    QStringList ran;
    NotingCommands commands(ran);
    MenuHandlers handlers;
    LibraryMenuState::bind(handlers, commands, {commands, commands}); // tags the bar's entries as the application does
    MainMenuBar& bar = MainMenuBar::shared();
    // An entry the bar does not have reads as disabled here.
    const auto enabled = [&bar](const char* name) {
        const MenuItemRef item = bar.find(QString::fromLatin1(name));
        return item && item->enabled;
    };
    // Collects the tags of the checked entries and not their texts, so the rows below compare with
    // the type names. Without the submenu the list is empty.
    const auto checkedTypes = [&bar] {
        QStringList types;
        if (const MenuItemRef organize = bar.find(QStringLiteral("ViewOrganizeBy")))
            for (const MenuItemRef& child : organize->children())
                if (child->checked)
                    types << child->tag.toString();
        return types;
    };
    struct Row {
        const char* why;
        bool hasLibrary;
        bool collectionsListed;
        QString type;
        bool backup;
        QStringList checked;
    };
    const Row rows[] = {
        {"no library", false, true, QString(), false, {}},
        {"a library, organised by author", true, false, QStringLiteral("author"), true, {QStringLiteral("author")}},
        {"letter case aside", true, true, QStringLiteral("Status"), true, {QStringLiteral("status")}},
        {"a type no entry has", true, true, QStringLiteral("shelves"), true, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The facts start afresh in each row, but the bar is shared and keeps what the pass before
        // wrote. The pass must therefore also take marks away: the third row leaves "status"
        // checked, and the last one, whose type no entry has, expects no mark at all.
        LibraryMenuState::Facts facts;
        facts.hasLibrary = r.hasLibrary;
        facts.collectionsListed = r.collectionsListed;
        facts.organizeType = r.type;
        LibraryMenuState::enable(facts);
        EXPECT_EQ(enabled("FileBackupDB"), r.backup);
        EXPECT_EQ(checkedTypes(), r.checked);
        // Nothing selected: no entry that needs a book, and no view is checked.
        for (const char* name : {"FileReadBook", "FileExport", "FileNewCollectionFromSelection",
                                 "FileAddBooksToCollection", "EditMetadata", "EditSelectAll", "SharingSendMail"})
            EXPECT_FALSE(enabled(name)) << name;
        // The entry found is used without a test for null, so both view entries must stand in the
        // shared bar.
        for (const char* name : {"ViewAsIconsItem", "ViewAsListItem"})
            EXPECT_FALSE(bar.find(QString::fromLatin1(name))->checked) << name;
    }
}

} // namespace
