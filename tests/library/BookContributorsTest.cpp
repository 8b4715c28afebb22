// The authors and publisher of a stored book rewritten from its metadata.
#include "BookFixtures.h"
#include "LibraryTestSupport.h"

#include "database/records/DBContributor.h"

#include <QFile>
#include <QScopeGuard>

#include <sqlite3.h>

using namespace ZNTDatabaseLib;

class BookContributorsTest : public LibraryFolderTest {
protected:
    // "role|name|index" per link row of the book, in link-row order.
    QStringList links(qint64 bookId) const
    {
        QStringList result;
        for (const QVariant& v : column("SELECT l.role || '|' || ifnull(c.name, '?') || '|' || "
                                        "ifnull(l.contributorIndexInList, '-') FROM resource_contributor_link l "
                                        "LEFT JOIN contributor c ON c.id = l.contributorID WHERE l.resourceID = ? ORDER BY l.id",
                                        {bookId}))
            result.append(v.toString());
        return result;
    }
    QVariantList linkIds() const { return column("SELECT id FROM resource_contributor_link ORDER BY id"); }
};

TEST_F(BookContributorsTest, AuthorListsRewriteOnlyWhatChanged)
{
    struct Row {
        const char* why;
        QStringList before;
        QStringList after;
        QStringList links;                           // in link-row order
        bool sameLinkRows;                           // no link row added or deleted
    };
    const Row rows[] = {
        {"unchanged", {"Ann Alpha", "Bob Beta"}, {"Ann Alpha", "Bob Beta"},
         {"aut|Ann Alpha|1", "aut|Bob Beta|2"}, true},
        {"reordered", {"Ann Alpha", "Bob Beta", "Cy Gamma"}, {"Cy Gamma", "Ann Alpha", "Bob Beta"},
         {"aut|Ann Alpha|2", "aut|Bob Beta|3", "aut|Cy Gamma|1"}, true},
        {"one removed", {"Ann Alpha", "Bob Beta", "Cy Gamma"}, {"Ann Alpha", "Cy Gamma"},
         {"aut|Ann Alpha|1", "aut|Cy Gamma|2"}, false},
        {"one added", {"Ann Alpha"}, {"Bob Beta", "Ann Alpha"}, {"aut|Ann Alpha|2", "aut|Bob Beta|1"}, false},
        {"letter case only: the stored name stays", {"Ann Alpha"}, {"ANN ALPHA"}, {"aut|Ann Alpha|1"}, true},
        {"a name twice: two links, kept as they are", {"Ann Alpha", "Ann Alpha"}, {"Ann Alpha", "Ann Alpha"},
         {"aut|Ann Alpha|1", "aut|Ann Alpha|2"}, true},
        {"an empty name keeps its place in a rewrite", {"Ann Alpha", "", "Cy Gamma"}, {"Ann Alpha", "", "Cy Gamma"},
         {"aut|Ann Alpha|1", "aut|Cy Gamma|3"}, true},
        {"an apostrophe", {"Mary O'Brien"}, {"Mary O'Brien", "Ann Alpha"}, {"aut|Mary O'Brien|1", "aut|Ann Alpha|2"}, false},
        {"all removed", {"Ann Alpha", "Bob Beta"}, {}, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const AppBookRef book = BookBuilder(row.why).authors(row.before).build();
        ASSERT_TRUE(db->updateBooks(book));
        const qint64 id = book->resource()->id();
        const QVariantList before = linkIds();
        const qint64 contributors = count("contributor");

        book->book()->setAuthors(row.after);
        ASSERT_TRUE(db->updateBooks(book));
        EXPECT_EQ(links(id), row.links);
        if (row.sameLinkRows) {
            EXPECT_EQ(linkIds(), before);
        }
        // A second save of the same list writes nothing.
        const QVariantList settled = column("SELECT id || ':' || contributorIndexInList FROM resource_contributor_link");
        ASSERT_TRUE(db->updateBooks(book));
        EXPECT_EQ(column("SELECT id || ':' || contributorIndexInList FROM resource_contributor_link"), settled);
        // Contributors are never deleted here.
        EXPECT_GE(count("contributor"), contributors);
        exec("DELETE FROM resource_contributor_link");
        exec("DELETE FROM contributor");
    }
}

TEST_F(BookContributorsTest, PublisherLinkIsKeptUpToDate)
{
    const AppBookRef book = BookBuilder("Dune").authors({"Acme Books"}).publisher("Acme Books").build();
    ASSERT_TRUE(db->updateBooks(book));
    const qint64 id = book->resource()->id();
    // A publisher named like an author is that contributor row.
    EXPECT_EQ(count("contributor"), 1);
    EXPECT_EQ(column("SELECT sort FROM contributor"), QVariantList{"Acme Books"});
    const QVariantList publisherLink = column("SELECT id FROM resource_contributor_link WHERE role = 'pbl'");

    book->book()->setPublisher("Zenith House Press");
    ASSERT_TRUE(db->updateBooks(book));
    EXPECT_EQ(links(id), (QStringList{"pbl|Zenith House Press|-", "aut|Acme Books|1"}));
    EXPECT_EQ(column("SELECT id FROM resource_contributor_link WHERE role = 'pbl'"), publisherLink);
    EXPECT_EQ(column("SELECT sort FROM contributor WHERE name = 'Zenith House Press'"), QVariantList{"Zenith House Press"});

    // Removed: the link goes, the contributor row stays.
    book->book()->setPublisher(QString());
    ASSERT_TRUE(db->updateBooks(book));
    EXPECT_EQ(links(id), QStringList{"aut|Acme Books|1"});
    EXPECT_EQ(count("contributor"), 2);
    book->book()->setPublisher("Zenith House Press");
    ASSERT_TRUE(db->updateBooks(book));
    EXPECT_EQ(links(id), (QStringList{"aut|Acme Books|1", "pbl|Zenith House Press|-"}));
    EXPECT_EQ(count("contributor"), 2);
}

TEST_F(BookContributorsTest, LinksToMissingContributorsAreLeftAlone)
{
    const AppBookRef book = BookBuilder("Dune").authors({"Ann Alpha", "Bob Beta"}).build();
    ASSERT_TRUE(db->updateBooks(book));
    const qint64 id = book->resource()->id();
    exec("DELETE FROM contributor WHERE name = 'Ann Alpha'");
    exec("INSERT INTO resource_contributor_link (resourceID, contributorID, role, contributorIndexInList) "
         "VALUES (?, 0, 'aut', 7)", {id});

    ASSERT_TRUE(db->updateBooks(book));
    // Neither the orphan link nor the one with no contributor moves; the
    // name is linked anew.
    EXPECT_EQ(links(id), (QStringList{"aut|?|1", "aut|Bob Beta|2", "aut|?|7", "aut|Ann Alpha|1"}));
}

TEST_F(BookContributorsTest, AFailedContributorRowUndoesTheRewrite)
{
    const AppBookRef book = BookBuilder("Dune").authors({"Ann Alpha", "Bob Beta"}).publisher("Acme Books").build();
    ASSERT_TRUE(db->updateBooks(book));
    const qint64 id = book->resource()->id();
    const QStringList before = links(id);
    exec("CREATE TRIGGER fail BEFORE INSERT ON contributor BEGIN SELECT RAISE(ABORT, 'injected'); END");
    book->book()->setAuthors({"Bob Beta", "Cy Gamma"});
    book->book()->setPublisher(QString());
    EXPECT_FALSE(db->updateBooks(book));
    EXPECT_EQ(links(id), before);
    EXPECT_EQ(count("contributor"), 3);
}

// A sort form a book's file states replaces the one the library derived from
// the author's name, whatever came first; one a person typed (even the very
// form the name gives) or another file gave stays. A row of a library older
// than the mark is taken as derived when it holds what the name gives.
TEST_F(BookContributorsTest, AFilesSortFormReplacesOnlyOneDerivedFromTheName)
{
    using Origin = DBContributor::SortOrigin;
    struct Row {
        const char* why;
        const char* stored;
        qint64 origin;
        const char* stated;                          // by the book's file; "": none
        const char* kept;
    };
    const Row rows[] = {
        {"derived from the name", "Battuta, Ibn", qint64(Origin::Name), "Ibn Battuta", "Ibn Battuta"},
        {"typed, the form the name gives", "Battuta, Ibn", qint64(Origin::Typed), "Ibn Battuta", "Battuta, Ibn"},
        {"typed", "Ibn Battuta (traveller)", qint64(Origin::Typed), "Ibn Battuta", "Ibn Battuta (traveller)"},
        {"given by another file", "Battuta, I.", qint64(Origin::File), "Ibn Battuta", "Battuta, I."},
        {"an older library's derived form", "Battuta, Ibn", qint64(Origin::Unknown), "Ibn Battuta", "Ibn Battuta"},
        {"an older library's other form", "Battuta, Ibn al-", qint64(Origin::Unknown), "Ibn Battuta", "Battuta, Ibn al-"},
        {"no form stated", "Battuta, Ibn", qint64(Origin::Name), "", "Battuta, Ibn"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ASSERT_TRUE(db->connection().sqlite()->execute(QStringLiteral("DELETE FROM contributor")));
        ASSERT_TRUE(db->connection().sqlite()->execute(
            QStringLiteral("INSERT INTO contributor (name, sort, sortOrigin) VALUES ('Ibn Battuta', ?, ?)"),
            {QString::fromUtf8(row.stored), row.origin}));
        const AppBookRef book = BookBuilder(QString::fromUtf8(row.why)).authors({"Ibn Battuta"}).build();
        if (*row.stated) {
            Dictionary forms = Dictionary::create();
            forms.setValue(QStringLiteral("Ibn Battuta"), QString::fromUtf8(row.stated));
            book->book()->setAuthorSortForms(forms);
        }
        ASSERT_TRUE(db->updateBooks(book));
        EXPECT_EQ(QVariant(column("SELECT sort FROM contributor WHERE name = 'Ibn Battuta'")).toStringList(),
                  QStringList{QString::fromUtf8(row.kept)});
        EXPECT_EQ(count("contributor"), 1);
    }
}

// A library of version 6 (no sort origin) opens with the column added, its
// rows' origins unknown, and reads and writes as before.
TEST_F(BookContributorsTest, AnOlderLibraryGetsTheSortOriginWhenItOpens)
{
    ASSERT_TRUE(db->updateBooks(BookBuilder("Rihla").authors({"Ibn Battuta", "Li Ming"}).build()));
    db.reset();
    exec(QStringLiteral("ALTER TABLE contributor DROP COLUMN sortOrigin"));
    exec(QStringLiteral("UPDATE contributor SET sort = 'Li, Ming' WHERE name = 'Li Ming'"));
    exec(QStringLiteral("PRAGMA user_version = 6"));
    db = reopen();
    ASSERT_TRUE(db->isValid());
    EXPECT_EQ(db->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
    const auto stored = [this] {
        return QVariant(column("SELECT name || '|' || sort || '|' || sortOrigin FROM contributor ORDER BY name")).toStringList();
    };
    EXPECT_EQ(stored(), (QStringList{"Ibn Battuta|Battuta, Ibn|0", "Li Ming|Li, Ming|0"}));

    const AppBookRef book = BookBuilder("Travels").authors({"Ibn Battuta", "Li Ming"}).build();
    Dictionary forms = Dictionary::create();
    forms.setValue(QStringLiteral("Ibn Battuta"), QStringLiteral("Ibn Battuta"));
    forms.setValue(QStringLiteral("Li Ming"), QStringLiteral("Ming Li"));
    book->book()->setAuthorSortForms(forms);
    ASSERT_TRUE(db->updateBooks(book));
    EXPECT_EQ(stored(), (QStringList{"Ibn Battuta|Ibn Battuta|2", "Li Ming|Li, Ming|0"}));
}

// A library of version 6 opened while another program holds its writes
// (the update to keep the sort origins cannot be written then) opens at
// its version and stores books as before, those whose files state their
// authors' sort forms too, by the rule of a library that keeps no origins;
// the next opening brings it up to date.
TEST_F(BookContributorsTest, ALibraryNotYetUpdatedStoresTheSortFormsFilesState)
{
    ASSERT_TRUE(db->updateBooks(BookBuilder("Rihla").authors({"Ibn Battuta", "Li Ming"}).build()));
    db.reset();
    exec(QStringLiteral("ALTER TABLE contributor DROP COLUMN sortOrigin"));
    exec(QStringLiteral("UPDATE contributor SET sort = 'Li, Ming' WHERE name = 'Li Ming'"));
    exec(QStringLiteral("PRAGMA user_version = 6"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder() + u'/' + AppDatabase::kDatabaseFileName).constData(), &other), SQLITE_OK);
    const auto closeOther = qScopeGuard([other] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    db = reopen();
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(db->isValid());
    ASSERT_EQ(db->connection().dbUserVersion(), 6) << "the update waits for the next opening";

    const AppBookRef book = BookBuilder("Travels").authors({"Ibn Battuta", "Li Ming", "Ann Alpha"}).build();
    Dictionary forms = Dictionary::create();
    forms.setValue(QStringLiteral("Ibn Battuta"), QStringLiteral("Ibn Battuta"));
    forms.setValue(QStringLiteral("Li Ming"), QStringLiteral("Ming Li"));
    book->book()->setAuthorSortForms(forms);
    EXPECT_TRUE(db->updateBooks(book));
    EXPECT_EQ(QVariant(column("SELECT name || '|' || sort FROM contributor ORDER BY name")).toStringList(),
              (QStringList{"Ann Alpha|Alpha, Ann", "Ibn Battuta|Ibn Battuta", "Li Ming|Li, Ming"}));
    db.reset();
    db = reopen();
    EXPECT_EQ(db->connection().dbUserVersion(), AppDatabase::kSchemaVersion);
}
