/*
 * Exercises the list of recent documents: adding and removing entries, the size limit, the stored
 * form, the menu built from the list, and what happens when a menu item is chosen. Entries are
 * shared references made by the helpers below; the list holds them oldest first, while the menu
 * shows them newest first. A menu item carries its entry as a tag, and that tag is what the action
 * method receives. Storing goes through a Dictionary, either handed over directly or saved in a
 * property-list file.
 */
#include "AppBaseTestSupport.h"

#include "base/ZNTBundledApp.h"
#include "base/ZNTRecentDocuments.h"

#include <QDir>
#include <QUrl>

using ZNTCoreLib::ZNTDataReference;
using EntryRef = ZNTRecentDocuments::EntryRef;

namespace {

// A reference to a library's database file, as the application records it.
EntryRef library(const QString& path, const QString& label)
{
    // The file does not have to exist: the tests need the path as content and nothing opens it.
    auto ref = std::make_shared<ZNTDataReference>(FolderItem(path), QString(ZNTDataReference::kUrlType));
    ref->setLabel(label);
    return ref;
}

// Each number gives its own path as well as its own label, so entries made with different numbers
// do not count as repeats.
EntryRef library(int n)
{
    return library(QStringLiteral("/libraries/L%1/Folvane.fvl").arg(n), QStringLiteral("Library %1").arg(n));
}

// Gives the labels in list order, oldest first, so one comparison covers both the contents and
// their order.
QStringList labels(const ZNTRecentDocuments& list)
{
    QStringList out;
    for (const EntryRef& e : list.items())
        out.append(e->label());
    return out;
}

// With withMax false the maxSize key is left out altogether, which is a different case from a
// stored 0.
Dictionary stored(qint64 maxSize, const QVariantList& entries, bool withMax = true)
{
    Dictionary d = Dictionary::create();
    if (withMax)
        d.setValue(QStringLiteral("maxSize"), maxSize);
    d.setValue(QStringLiteral("recentDocuments"), entries);
    return d;
}

// A null type leaves the key out, which makes an element without a kind. The content is stored as
// bytes, as a property list would hold data.
QVariant entry(const char* type, const char* content, const char* label)
{
    Dictionary d = Dictionary::create();
    if (type)
        d.setValue(QStringLiteral("type"), QString::fromUtf8(type));
    d.setValue(QStringLiteral("content"), QByteArray(content));
    d.setValue(QStringLiteral("label"), QString::fromUtf8(label));
    return d.toVariant();
}

} // namespace

TEST(RecentDocuments, KeepsOrderAndLimit)
{
    ZNTRecentDocuments list;
    EXPECT_EQ(list.size(), 10);
    EXPECT_TRUE(list.items().isEmpty());
    EXPECT_TRUE(list.menuItems().isEmpty());
    // Adding the eleventh entry pushes out the oldest, so Library 2 to Library 11 remain.
    for (int n = 1; n <= 11; ++n)
        EXPECT_TRUE(list.add(library(n)));
    ASSERT_EQ(list.items().size(), 10);
    EXPECT_EQ(list.items().first()->label(), QStringLiteral("Library 2"));
    EXPECT_EQ(list.items().last()->label(), QStringLiteral("Library 11"));

    const auto menu = list.menuItems();
    ASSERT_EQ(menu.size(), 10);
    EXPECT_EQ(menu.first().text, QStringLiteral("Library 11"));
    EXPECT_EQ(menu.last().text, QStringLiteral("Library 2"));
    EXPECT_EQ(menu.first().entry(), list.items().last()); // the entry itself is the tag
}

TEST(RecentDocuments, RefusesNoneInvalidAndRepeatedContent)
{
    ZNTRecentDocuments list;
    ASSERT_TRUE(list.add(library(QStringLiteral("/a/Folvane.fvl"), QStringLiteral("Mine"))));
    ASSERT_TRUE(list.add(library(QStringLiteral("/b/Folvane.fvl"), QStringLiteral("Other"))));
    EXPECT_FALSE(list.add(nullptr));
    EXPECT_FALSE(list.add(std::make_shared<ZNTDataReference>()));                          // no kind
    // Adding compares the content and ignores the label. The repeat is refused and the existing
    // entry keeps its place and its old label; it does not move to the newest end.
    EXPECT_FALSE(list.add(library(QStringLiteral("/a/Folvane.fvl"), QStringLiteral("Renamed")))); // opened again
    EXPECT_TRUE(list.add(library(QStringLiteral("/A/Folvane.fvl"), QStringLiteral("Upper")))); // paths differ by case here
    EXPECT_EQ(labels(list), QStringList({"Mine", "Other", "Upper"}));

    EXPECT_FALSE(list.remove(nullptr));
    // Removing is stricter than adding: both the content and the label must match. A different
    // object with equal values will do, as the next line shows.
    EXPECT_FALSE(list.remove(library(QStringLiteral("/a/Folvane.fvl"), QStringLiteral("Renamed")))); // the label differs
    EXPECT_TRUE(list.remove(library(QStringLiteral("/a/Folvane.fvl"), QStringLiteral("Mine"))));
    EXPECT_EQ(labels(list), QStringList({"Other", "Upper"}));

    // Sizes below 1 are ignored, so the limit stays at its default of 10.
    list.setSize(0);
    list.setSize(-3);
    EXPECT_EQ(list.size(), 10);
    list.setSize(1);
    EXPECT_EQ(list.items().size(), 2); // lowering the limit removes nothing
    // The new limit takes effect with the next addition: three entries are cut down to the newest
    // one, and both older ones go at once.
    list.add(library(9));
    EXPECT_EQ(labels(list), QStringList{QStringLiteral("Library 9")});
}

TEST(RecentDocuments, ReadsTheStoredForm)
{
    struct Row { const char* why; Dictionary data; qint64 size; QStringList labels; };
    // Of five entries with a limit of 3, the newest three are kept. A missing, zero or negative
    // maxSize gives 10. In the last row the plain text, the entry without a kind and the null
    // value are dropped, and of the two entries with content "2" the first one, "b", stays. One
    // bad element does not spoil its neighbours.
    const Row rows[] = {
        {"the last three of five", stored(3, {entry("urlType", "1", "a"), entry("urlType", "2", "b"), entry("urlType", "3", "c"),
                                              entry("urlType", "4", "d"), entry("urlType", "5", "e")}), 3, {"c", "d", "e"}},
        {"no maxSize", stored(0, {entry("urlType", "1", "a")}, false), 10, {"a"}},
        {"maxSize 0", stored(0, {entry("urlType", "1", "a")}), 10, {"a"}},
        {"a negative maxSize", stored(-4, {entry("urlType", "1", "a")}), 10, {"a"}},
        {"bad elements dropped", stored(10, {QStringLiteral("text"), entry(nullptr, "1", "no kind"), entry("urlType", "2", "b"),
                                             entry("urlType", "2", "repeat"), QVariant(), entry("pathType", "3", "c")}),
         10, {"b", "c"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ZNTRecentDocuments list;
        list.deserialize(r.data);
        EXPECT_EQ(list.size(), r.size);
        EXPECT_EQ(labels(list), r.labels);
    }
    ZNTRecentDocuments list;
    // A null Dictionary, as a failed read might give, leaves a usable empty list with the default
    // limit.
    list.deserialize(Dictionary());
    EXPECT_EQ(list.size(), 10);
    Dictionary notAnArray = Dictionary::create();
    notAnArray.setValue(QStringLiteral("recentDocuments"), QStringLiteral("x"));
    list.deserialize(notAnArray);
    EXPECT_TRUE(list.items().isEmpty());
}

TEST(RecentDocuments, SurvivesAStoreAndAFile)
{
    // Must exist before the preferences folder is asked for, so the file goes into the temporary
    // home and not into the user's own.
    FreshHome home;
    ZNTRecentDocuments list;
    list.setSize(4);
    for (int n = 1; n <= 3; ++n)
        list.add(library(n));
    const Dictionary data = list.serialize();
    EXPECT_EQ(data.value(QStringLiteral("maxSize")).toLongLong(), 4);
    EXPECT_EQ(data.value(QStringLiteral("recentDocuments")).toList().size(), 3);

    const FolderItem file = ZNTApplicationLib::ZNTBundledApp::shared().preferencesFolder().child(
        QStringLiteral("quernfield.folvane.recentdocs.plist"));
    // A fresh home has no preferences folder yet, so it is created before the list is saved there.
    QDir().mkpath(file.parent().path());
    list.serialize(file);
    ASSERT_TRUE(file.exists());

    ZNTRecentDocuments again;
    again.deserialize(file);
    EXPECT_EQ(again.error(), 0);
    EXPECT_EQ(again.size(), 4);
    EXPECT_EQ(labels(again), QStringList({"Library 1", "Library 2", "Library 3"}));
    // The content is compared directly because equal labels alone would not show that the
    // reference still leads to the same file.
    EXPECT_EQ(again.items().at(1)->content(), list.items().at(1)->content());
    EXPECT_EQ(again.items().at(1)->dataType(), QStringLiteral("urlType"));

    ZNTRecentDocuments missing;
    missing.deserialize(FolderItem(home.path() + QStringLiteral("/none.plist")));
    // The same code that the preferences give for a missing file. The list is left empty and can
    // still be used.
    EXPECT_EQ(missing.error(), 1000);
    EXPECT_TRUE(missing.items().isEmpty());
}

TEST(RecentDocuments, MenuTellsAlikeLabelsApartAndDisablesWhatGivesNoFile)
{
    ZNTRecentDocuments list;
    list.add(library(QStringLiteral("/home/u/Work/Folvane.fvl"), QStringLiteral("Books")));
    list.add(library(QStringLiteral("/home/u/Old/Folvane.fvl"), QStringLiteral("Papers")));
    list.add(library(QStringLiteral("/mnt/Folvane.fvl"), QStringLiteral("books")));
    // A web address is a valid entry, but it leads to no file, so its menu item is shown disabled.
    auto web = std::make_shared<ZNTDataReference>(QByteArray("https://example.org/lib"), QString(ZNTDataReference::kUrlType));
    web->setLabel(QStringLiteral("Papers"));
    list.add(web);
    list.add(library(QStringLiteral("/srv/Folvane.fvl"), QStringLiteral("Books")));

    // Labels are compared without regard to letter case, so "Books", "books" and "Books" count as
    // alike and each gets its parent folder added. The two "Papers" stay plain: one of them gives
    // no file and so has no folder to show. Position 0 is the entry added last.
    const auto menu = list.menuItems();
    ASSERT_EQ(menu.size(), 5);
    EXPECT_EQ(menu.at(0).text, QStringLiteral("Books (/srv)"));
    EXPECT_EQ(menu.at(1).text, QStringLiteral("Papers"));
    EXPECT_FALSE(menu.at(1).enabled);
    EXPECT_EQ(menu.at(2).text, QStringLiteral("books (/mnt)"));
    EXPECT_EQ(menu.at(3).text, QStringLiteral("Papers")); // its only alike label gives no file
    EXPECT_TRUE(menu.at(3).enabled);
    EXPECT_EQ(menu.at(4).text, QStringLiteral("Books (/home/u/Work)"));
}

TEST(RecentDocuments, ChosenItemGoesToTheHandlerOrTheSystem)
{
    ZNTRecentDocuments list;
    list.add(library(QStringLiteral("/home/u/Work/Folvane.fvl"), QStringLiteral("Work")));
    QStringList launched;
    // Stands in for the system's own opening of files, so the test records the path and starts no
    // program.
    list.fileLauncher = [&](const FolderItem& file) {
        launched.append(file.path());
        return true;
    };
    // The tag is taken once and reused while the handlers change, since it carries the entry
    // itself and not a position in the menu.
    const QVariant tag = list.menuItems().first().tag;

    EXPECT_TRUE(list.p_MenuItemAction(tag));                 // no handler: the system opens it
    EXPECT_EQ(launched, QStringList{QStringLiteral("/home/u/Work/Folvane.fvl")});

    EntryRef handled;
    list.itemSelectionHandler = [&](const EntryRef& e) {
        handled = e;
        return true;
    };
    EXPECT_TRUE(list.p_MenuItemAction(tag));
    EXPECT_EQ(handled, list.items().first());
    // Still one launch: a handler that returns true has dealt with the entry, and the system is
    // not asked as well.
    EXPECT_EQ(launched.size(), 1);

    // A handler that returns false declines, and the file goes to the system as if there were no
    // handler.
    list.itemSelectionHandler = [](const EntryRef&) { return false; };
    EXPECT_TRUE(list.p_MenuItemAction(tag));
    EXPECT_EQ(launched.size(), 2);

    // A tag of another type holds no entry, so the action fails without opening anything.
    EXPECT_FALSE(list.p_MenuItemAction(QStringLiteral("not an entry")));
    auto web = std::make_shared<ZNTDataReference>(QByteArray("https://example.org"), QString(ZNTDataReference::kUrlType));
    // The handler set above still declines, and without a file there is nothing to hand to the
    // system, so the result is false.
    EXPECT_FALSE(list.p_MenuItemAction(objectVariant(web)));
}
