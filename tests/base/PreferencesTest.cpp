/*
 * Checks the preferences store from the outside: values are set through AppPreference, then the
 * property list on disk is parsed separately or a second AppPreference reads it back. The tests
 * also put hand-written files in place to see how old, damaged or odd content is read. Writing
 * finishes in the background, so a test that edits the file by hand or asks for the outcome of a
 * write first lets the writer settle. The home folder has to be set up before a store is
 * constructed, since that is when the file is read. TestStore opens the base class for cases that
 * AppPreference does not reach.
 */
#include "AppBaseTestSupport.h"

#include "base/AppPreference.h"
#include "base/ZNTBundledApp.h"
#include "core/ZNTXmlPlistParser.h"
#include "support/DiskFaults.h"

#include <QFile>
#include <QUrl>

namespace {

// A fresh home with the application's preferences file in it.
struct Prefs {
    FreshHome home;
    // Builds the path whether or not the file exists, so it also serves to put one there before
    // the first start.
    QString file() const { return home.configFolder() + QStringLiteral("/quernfield.folvane.prefs.plist"); }
    // Parses the file anew on each call and shares nothing with the store under test, so a value
    // seen here has really been written.
    Dictionary onDisk() const
    {
        const ZNTCoreLib::ZNTXmlPlistParser reader{FolderItem(file())};
        return Dictionary::fromVariant(reader.data());
    }
    // A hand edit: after the program's own writes.
    void store(const QByteArray& content) const
    {
        // A write still under way could land on top of the content stored next, so it is left to
        // finish first.
        FreshHome::settle();
        writeFile(file(), content);
    }
};

// The bare store, for what only a subclass reaches.
class TestStore : public ZNTApplicationLib::ZNTPreference {
public:
    // Version 7 differs from the application's own version, which makes it recognisable in the
    // results. A null defaults item means that no defaults file is given.
    TestStore(const QString& identifier, const FolderItem& defaults = FolderItem())
        : ZNTPreference(identifier, QStringLiteral("7"), defaults)
    {
        // Reads in the constructor, so a TestStore can be used as soon as it exists.
        p_read();
    }
    using ZNTPreference::setValue;
    using ZNTPreference::value;
};

} // namespace

TEST(Preferences, FirstStartWritesAFileWithEveryDefault)
{
    // Has to come before prefs, whose constructor looks for its file in this home.
    Prefs p;
    AppPreference prefs;
    EXPECT_EQ(prefs.bundleIdentifier(), QStringLiteral("quernfield.folvane.prefs"));
    EXPECT_EQ(prefs.error(), 1000); // there was no file to read
    // A missing file leaves an error code, yet the store is usable; an empty identifier is what
    // makes it invalid.
    EXPECT_TRUE(prefs.isValid());

    EXPECT_TRUE(prefs.copyFiles());
    EXPECT_TRUE(prefs.changeFileNameAfterCopy());
    EXPECT_TRUE(prefs.quitOnClosure());
    EXPECT_FALSE(prefs.moveToTrashAfterCopy());
    EXPECT_FALSE(prefs.checkUpdatesAtLaunch());
    EXPECT_FALSE(prefs.autoUploadToBestCloudAvail());
    EXPECT_EQ(prefs.preferredBooksViewScale(), 100);
    EXPECT_TRUE(prefs.defaultLibrary().isNull());
    // A window that was never placed has no frame, which differs from a frame of zeros.
    EXPECT_EQ(prefs.libraryWindowCoord(), std::nullopt);
    EXPECT_EQ(prefs.webWindowCoord(), std::nullopt);
    EXPECT_TRUE(prefs.recentEmailAddresses().isEmpty());

    const Dictionary disk = p.onDisk();
    ASSERT_FALSE(disk.isNull());
    // The list is compared in order, so the keys must be written in the order the defaults are
    // set. The two window frames are missing from it because they have no default.
    EXPECT_EQ(disk.keys(), QVariantList({"PreferenceVersion", "quitOnClosure", "libraryPath", "copyFiles",
                                         "modifyFileNameAtStoring", "moveToTrash", "autoUploadToBestCloud",
                                         "viewBooksScale", "checkupdatesatlaunch", "recentEmailAddresses"}));
    EXPECT_EQ(disk.value(QStringLiteral("PreferenceVersion")).toString(), QStringLiteral("101"));
    // The type is checked as well as the value: a switch must be stored as a real boolean and not
    // as text or a number.
    EXPECT_EQ(disk.value(QStringLiteral("copyFiles")).metaType().id(), QMetaType::Bool);
    EXPECT_EQ(disk.value(QStringLiteral("viewBooksScale")).toLongLong(), 100);
    const Dictionary ring = Dictionary::fromVariant(disk.value(QStringLiteral("recentEmailAddresses")));
    // -1 says that no slot has been overwritten yet. The addresses array itself is not stored
    // while there is nothing in it.
    EXPECT_EQ(ring.value(QStringLiteral("lastIdx")).toLongLong(), -1);
    EXPECT_EQ(ring.value(QStringLiteral("maxNum")).toLongLong(), 20);
    EXPECT_FALSE(ring.hasKey(QStringLiteral("addresses")));
}

TEST(Preferences, EveryChangeIsOnDiskAtOnceAndReadBack)
{
    Prefs p;
    QTemporaryDir library;
    {
        // The inner scope destroys the first store before the file is examined, so nothing below
        // can come from its memory.
        AppPreference prefs;
        prefs.setCopyFiles(false);
        prefs.setCheckUpdatesAtLaunch(true);
        prefs.setPreferredBooksViewScale(60);
        // A window on a screen to the left of the main one has a negative x, and the sign must
        // survive the trip through text.
        prefs.setLibraryWindowCoord(QRect(-900, 25, 800, 640));
        prefs.setDefaultLibrary(FolderItem(library.path()));
        prefs.recentEmailAddressesAdd(QStringLiteral("a@example.org"), false);
        // No write() call and no quit: the object is simply dropped.
    }
    // The order is x, y, width, height. Storing right and bottom edges instead would give other
    // numbers for the same frame.
    EXPECT_EQ(p.onDisk().value(QStringLiteral("libraryWindCoord")).toString(), QStringLiteral("-900,25,800,640"));
    // The folder is stored as a file URL and not as a plain path, so blanks and special characters
    // are encoded.
    EXPECT_EQ(p.onDisk().value(QStringLiteral("libraryPath")).toString(), QUrl::fromLocalFile(library.path()).toString());

    AppPreference again;
    // Now there is a file to read, so the code is 0 and not the 1000 of a first start.
    EXPECT_EQ(again.error(), 0);
    EXPECT_FALSE(again.copyFiles());
    EXPECT_TRUE(again.checkUpdatesAtLaunch());
    // This one was not changed above and shows that untouched defaults are stored beside the
    // changes.
    EXPECT_TRUE(again.quitOnClosure());
    EXPECT_EQ(again.preferredBooksViewScale(), 60);
    EXPECT_EQ(again.libraryWindowCoord(), QRect(-900, 25, 800, 640));
    EXPECT_EQ(again.defaultLibrary().path(), library.path());
    EXPECT_EQ(again.recentEmailAddresses(), QStringList{QStringLiteral("a@example.org")});
}

TEST(Preferences, AnOlderFileGetsTheDefaultsItLacksAndKeepsItsOwnValues)
{
    Prefs p;
    // Version 100 is below the current 101, which makes the store add the keys it lacks. The two
    // values given here differ from their defaults, true and 100, so an upgrade that overwrote
    // them would show.
    p.store(plist(R"(<dict><key>PreferenceVersion</key><string>100</string>
                      <key>copyFiles</key><false/>
                      <key>viewBooksScale</key><integer>70</integer>
                      <key>oldKey</key><string>kept</string></dict>)"));
    AppPreference prefs;
    EXPECT_EQ(prefs.error(), 0);
    EXPECT_FALSE(prefs.copyFiles());               // its own value
    EXPECT_EQ(prefs.preferredBooksViewScale(), 70);
    EXPECT_TRUE(prefs.quitOnClosure());            // a true default stays true
    EXPECT_TRUE(prefs.changeFileNameAfterCopy());

    // Upgraded on disk at once, the unknown key kept.
    const Dictionary disk = p.onDisk();
    EXPECT_EQ(disk.value(QStringLiteral("PreferenceVersion")).toString(), QStringLiteral("101"));
    EXPECT_TRUE(disk.value(QStringLiteral("quitOnClosure")).toBool());
    EXPECT_FALSE(disk.value(QStringLiteral("copyFiles")).toBool());
    EXPECT_EQ(disk.value(QStringLiteral("oldKey")).toString(), QStringLiteral("kept"));
    // A default that is itself a dictionary is added like the simple ones.
    EXPECT_TRUE(disk.hasKey(QStringLiteral("recentEmailAddresses")));
}

TEST(Preferences, VersionStoredAsAnIntegerMatchesAndIsLeftAlone)
{
    Prefs p;
    // The version is an integer here while the program writes it as text, so 101 and "101" must
    // compare as equal. The keys written at a first start are all present, which leaves no reason
    // to save. modifyFileNameAtStoring is false against a default of true, to prove that this file
    // was the one read.
    p.store(plist(R"(<dict><key>PreferenceVersion</key><integer>101</integer>
                      <key>quitOnClosure</key><true/><key>libraryPath</key><string></string>
                      <key>copyFiles</key><true/><key>modifyFileNameAtStoring</key><false/>
                      <key>moveToTrash</key><false/><key>autoUploadToBestCloud</key><false/>
                      <key>viewBooksScale</key><integer>100</integer><key>checkupdatesatlaunch</key><false/>
                      <key>recentEmailAddresses</key><dict><key>lastIdx</key><integer>-1</integer>
                      <key>maxNum</key><integer>20</integer></dict></dict>)"));
    const QByteArray before = readFile(p.file());
    AppPreference prefs;
    EXPECT_FALSE(prefs.changeFileNameAfterCopy());
    // Without the wait, a needless rewrite could still be on its way and the comparison would pass
    // too early.
    FreshHome::settle();
    EXPECT_EQ(readFile(p.file()), before); // nothing to add: not rewritten
}

TEST(Preferences, AnUnreadableFileGivesTheDefaultsAndStaysUntilAChange)
{
    // The second content is a well-formed property list whose root is an array, so it parses but
    // holds no keys. Both kinds must end the same way.
    for (const QByteArray& content : {QByteArray("not a property list"), plist("<array><string>a</string></array>")}) {
        SCOPED_TRACE(content.constData());
        // A new home for each content, so the file saved at the end of one turn is not found by
        // the next.
        Prefs p;
        p.store(content);
        ScopedErrorRecorder errors; // the property-list reader reports its own faults
        ScopedWarnings warnings;
        AppPreference prefs;
        // The same code as for a missing file: in both cases nothing could be read.
        EXPECT_EQ(prefs.error(), 1000);
        EXPECT_TRUE(prefs.copyFiles());
        FreshHome::settle();
        // A missing file is created at once, but a damaged one is left untouched at start-up, so
        // the user can still rescue it by hand.
        EXPECT_EQ(readFile(p.file()), content);
        EXPECT_TRUE(warnings.contains(QStringLiteral("no readable preferences file")));
        // The first change replaces the damaged file with the complete set of values, which is why
        // copyFiles is on disk too although it was not set here.
        prefs.setMoveToTrashAfterCopy(true);
        EXPECT_TRUE(p.onDisk().value(QStringLiteral("moveToTrash")).toBool());
        EXPECT_TRUE(p.onDisk().value(QStringLiteral("copyFiles")).toBool());
    }
}

TEST(Preferences, BooksViewScaleTakesFortyToAHundred)
{
    Prefs p;
    AppPreference prefs;
    struct Row { const char* why; int set; int read; };
    // The rows share one store and depend on their order. A value out of range is not moved to the
    // nearest limit but ignored: after 40, both 39 and 101 leave 40, and after 100, -5 leaves 100.
    const Row rows[] = {
        {"40 is the smallest", 40, 40}, {"39 is ignored", 39, 40}, {"101 is ignored", 101, 40},
        {"100 is the largest", 100, 100}, {"a negative value is ignored", -5, 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        prefs.setPreferredBooksViewScale(r.set);
        EXPECT_EQ(prefs.preferredBooksViewScale(), r.read);
    }
    struct Stored { const char* why; const char* xml; int read; };
    // Reading is looser than setting. A stored value below 40 gives the default 100 and not 40,
    // while one above 100 is passed on as it is, so 250 stays 250. Callers cannot rely on the
    // upper limit after a hand edit.
    const Stored stored[] = {
        {"a stored 30 reads as 100", "<integer>30</integer>", 100},
        {"an edited 250 reads as 250", "<integer>250</integer>", 250},
        {"text that is no number reads as 100", "<string>big</string>", 100},
    };
    for (const Stored& s : stored) {
        SCOPED_TRACE(s.why);
        p.store(plist((QByteArray("<dict><key>PreferenceVersion</key><string>101</string><key>viewBooksScale</key>") + s.xml
                       + "</dict>")));
        // A new store for each row, since prefs above read its file once and does not see the
        // edit.
        EXPECT_EQ(AppPreference().preferredBooksViewScale(), s.read);
    }
}

TEST(Preferences, WindowFramesAreFourNumbers)
{
    Prefs p;
    {
        AppPreference prefs;
        prefs.setWebWindowCoord(QRect(-900, 25, 800, 640));
        EXPECT_EQ(prefs.webWindowCoord(), QRect(-900, 25, 800, 640));
        // No frame is stored as an empty text and the key stays. The text of a missing key is
        // empty as well, so hasKey below is what tells the two apart.
        prefs.setWebWindowCoord(std::nullopt);
        EXPECT_EQ(prefs.webWindowCoord(), std::nullopt);
        EXPECT_EQ(p.onDisk().value(QStringLiteral("webWindCoord")).toString(), QString());
        EXPECT_TRUE(p.onDisk().hasKey(QStringLiteral("webWindCoord")));
    }
    struct Row { const char* why; const char* stored; std::optional<QRect> read; };
    // A frame needs exactly four numbers, and one bad part discards the whole of it. Fractions
    // lose their decimals: 10.9 becomes 10 and -40.7 becomes -40, where rounding down would give
    // -41. The height may be negative; no size is checked when reading.
    const Row rows[] = {
        {"three parts", "10,20,30", std::nullopt},
        {"five parts", "1,2,3,4,5", std::nullopt},
        {"a fraction is cut toward zero", "10.9,20,30,-40.7", QRect(10, 20, 30, -40)},
        {"a part that is no number", "a,20,30,40", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        p.store(plist((QByteArray("<dict><key>PreferenceVersion</key><string>101</string><key>libraryWindCoord</key><string>")
                       + r.stored + "</string></dict>")));
        EXPECT_EQ(AppPreference().libraryWindowCoord(), r.read);
    }
}

TEST(Preferences, DefaultLibraryIsAnExistingFolder)
{
    Prefs p;
    AppPreference prefs;
    QTemporaryDir library;
    prefs.setDefaultLibrary(FolderItem(library.path()));
    EXPECT_EQ(prefs.defaultLibrary().path(), library.path());
    // A folder that does not exist clears the setting. The earlier, valid library is not kept.
    prefs.setDefaultLibrary(FolderItem(library.path() + QStringLiteral("/missing")));
    EXPECT_TRUE(prefs.defaultLibrary().isNull());
    EXPECT_EQ(p.onDisk().value(QStringLiteral("libraryPath")).toString(), QString());
    prefs.setDefaultLibrary(FolderItem());
    EXPECT_TRUE(prefs.defaultLibrary().isNull());

    // A stored folder that has gone away still reads (the start-up tests it).
    p.store(plist(R"(<dict><key>libraryPath</key><string>file:///gone/Folvane%20Library</string></dict>)"));
    // The check for existence belongs to the setter; the getter decodes the URL, turning %20 into
    // a blank, and returns the path even if nothing is there.
    EXPECT_EQ(AppPreference().defaultLibrary().path(), QStringLiteral("/gone/Folvane Library"));
    p.store(plist(R"(<dict><key>libraryPath</key><string>http://example.org/lib</string></dict>)"));
    // A URL that is not a file URL names no local folder and therefore gives none.
    EXPECT_TRUE(AppPreference().defaultLibrary().isNull());
}

TEST(Preferences, RecentMailAddressesFillARing)
{
    Prefs p;
    // A ring of three slots wraps after a few additions, where the default twenty would need many
    // more.
    p.store(plist(R"(<dict><key>PreferenceVersion</key><string>101</string><key>recentEmailAddresses</key>
                      <dict><key>lastIdx</key><integer>-1</integer><key>maxNum</key><integer>3</integer></dict></dict>)"));
    AppPreference prefs;
    struct Row { const char* add; QStringList list; qint64 last; };
    // New addresses are appended until the three slots are full, and lastIdx stays -1 meanwhile.
    // After that the slot following lastIdx is overwritten: "d" goes to slot 0, "e" to slot 1 and
    // "f" to slot 2. Since 2 is the last slot, lastIdx returns to -1 and "g" starts again at 0. A
    // repeated or empty address changes neither the list nor the index.
    const Row rows[] = {
        {"a", {"a"}, -1}, {"b", {"a", "b"}, -1}, {"c", {"a", "b", "c"}, -1},
        {"d", {"d", "b", "c"}, 0}, {"e", {"d", "e", "c"}, 1}, {"f", {"d", "e", "f"}, -1},
        {"g", {"g", "e", "f"}, 0},
        {"E", {"g", "e", "f"}, 0},  // already there, letter case ignored
        {"", {"g", "e", "f"}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.add);
        prefs.recentEmailAddressesAdd(QString::fromUtf8(r.add));
        EXPECT_EQ(prefs.recentEmailAddresses(), r.list);
        // The index is read from disk after each addition, because a ring resumed with a stale
        // index would overwrite the wrong address.
        const Dictionary ring = Dictionary::fromVariant(p.onDisk().value(QStringLiteral("recentEmailAddresses")));
        EXPECT_EQ(ring.value(QStringLiteral("lastIdx")).toLongLong(), r.last);
        EXPECT_EQ(ring.value(QStringLiteral("maxNum")).toLongLong(), 3);
    }
}

TEST(Preferences, DamagedMailRingIsRepairedByTheNextAddress)
{
    struct Row { const char* why; const char* ring; QStringList before; const char* add; QStringList after; };
    // A damaged ring reads as the addresses it can still give, and the next addition works from
    // corrected numbers. With two slots, an index of 9 leads to the last one, so "z" replaces "y".
    // An index of -7 counts as -1, so "z" goes to slot 0 and replaces "x". A maxNum of 0 would
    // leave no room for an address and is taken as twenty.
    const Row rows[] = {
        {"not a dictionary", "<string>x</string>", {}, "a", {"a"}},
        {"addresses not an array", "<dict><key>addresses</key><string>x</string></dict>", {}, "a", {"a"}},
        {"an index past the end is clamped", "<dict><key>lastIdx</key><integer>9</integer><key>maxNum</key><integer>2</integer>"
                                             "<key>addresses</key><array><string>x</string><string>y</string></array></dict>",
         {"x", "y"}, "z", {"x", "z"}},
        {"an index below -1 is clamped", "<dict><key>lastIdx</key><integer>-7</integer><key>maxNum</key><integer>2</integer>"
                                         "<key>addresses</key><array><string>x</string><string>y</string></array></dict>",
         {"x", "y"}, "z", {"z", "y"}},
        {"a ring of no slot holds twenty", "<dict><key>maxNum</key><integer>0</integer></dict>", {}, "a", {"a"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Prefs p;
        p.store(plist((QByteArray("<dict><key>PreferenceVersion</key><string>101</string><key>recentEmailAddresses</key>")
                       + r.ring + "</dict>")));
        AppPreference prefs;
        // Reading comes first, to show that the damage is tolerated before an addition has had the
        // chance to repair it.
        EXPECT_EQ(prefs.recentEmailAddresses(), r.before);
        prefs.recentEmailAddressesAdd(QString::fromUtf8(r.add));
        EXPECT_EQ(prefs.recentEmailAddresses(), r.after);
    }
}

TEST(Preferences, StoreWithoutIdentifierIsUnusable)
{
    Prefs p;
    // The braces are needed: with round brackets this line would declare a function.
    TestStore store{QString()};
    EXPECT_FALSE(store.isValid());
    EXPECT_TRUE(store.keys().isEmpty());
    // The value is dropped and not held in memory, as the next line shows. A store that cannot
    // save also does not pretend to remember.
    store.setValue(QStringLiteral("k"), 1);
    EXPECT_FALSE(store.value(QStringLiteral("k")).isValid());
    // Here write() refuses at once, since without an identifier there is no file name to write to.
    EXPECT_FALSE(store.write());
    EXPECT_TRUE(store.p_prefFile().isNull());
}

TEST(Preferences, DefaultFileGivesTheDefaults)
{
    Prefs p;
    QTemporaryDir dir;
    const QString defaults = writeFile(dir.path() + QStringLiteral("/defaults.plist"),
                                       plist(R"(<dict><key>colour</key><string>blue</string></dict>)"));
    {
        // No file exists yet for this identifier, so the values come from the defaults file.
        // Nothing is added to them at this point, not even the version.
        TestStore store{QStringLiteral("test.store"), FolderItem(defaults)};
        EXPECT_EQ(store.value(QStringLiteral("colour")).toString(), QStringLiteral("blue"));
        EXPECT_FALSE(store.value(QStringLiteral("PreferenceVersion")).isValid()); // taken as they are
        store.setValue(QStringLiteral("colour"), QStringLiteral("red"));
    }
    TestStore reread{QStringLiteral("test.store"), FolderItem(defaults)};
    // The store's own file goes before the defaults: red was saved, and the blue of the defaults
    // file does not return. The version, missing from the defaults, has been added by now.
    EXPECT_EQ(reread.value(QStringLiteral("colour")).toString(), QStringLiteral("red"));
    EXPECT_EQ(reread.value(QStringLiteral("PreferenceVersion")).toString(), QStringLiteral("7"));

    // A defaults file that does not exist is no failure. The store then starts with its version
    // and nothing else.
    TestStore missingDefaults{QStringLiteral("other.store"), FolderItem(dir.path() + QStringLiteral("/none.plist"))};
    EXPECT_EQ(missingDefaults.keys(), QVariantList{QStringLiteral("PreferenceVersion")});
}

TEST(Preferences, AWriteThatFailsLeavesAStatus)
{
    Prefs p;
    // A plain file takes the place of the preferences folder, so the folder cannot be created. It
    // must be there before prefs starts, because the first start already writes.
    writeFile(p.home.path() + QStringLiteral("/.config/Folvane"), "a file where the folder belongs");
    ScopedWarnings warnings;
    AppPreference prefs;
    // The values are served from memory, so a failed write does not disturb the running program.
    EXPECT_TRUE(prefs.copyFiles());
    FreshHome::settle();                             // the failure is known once the writer answers
    EXPECT_EQ(prefs.error(), 1001);
    EXPECT_TRUE(warnings.contains(QStringLiteral("The preferences could not be written")));
    // True means that the write was accepted, not that it succeeded. The outcome shows in error()
    // and in the log once the writer has settled.
    EXPECT_TRUE(prefs.write());                      // asked, and failing again
    FreshHome::settle();
    // One message comes from the first start and one from the write() call, so a repeated failure
    // is reported again.
    EXPECT_EQ(warnings.messages().filter(QStringLiteral("could not be written")).size(), 2);
}

TEST(Preferences, AChangeOntoADiskThatRefusesKeepsTheEarlierFileAndSaysWhy)
{
    Prefs p;
    AppPreference prefs;
    // The first file must be completely on disk before its bytes are taken as the earlier state
    // below.
    FreshHome::settle();
    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        // Taken again in each turn, since a turn ends with a successful save that changes the
        // file.
        const QByteArray earlier = readFile(p.file());
        ASSERT_FALSE(earlier.isEmpty());
        ScopedErrorRecorder reports;
        {
            // The disk refuses writes for as long as this pointer lives, and the end of the inner
            // scope lifts that again.
            const std::shared_ptr<void> refusing = disk.make(p.home.configFolder());
            if (!refusing)
                continue;                            // not to be had on this file system
            // Turning the value over makes it a real change in each turn, whatever the turn before
            // left.
            prefs.setCopyFiles(!prefs.copyFiles());
            // Must happen inside the scope. Later, the writer might find the disk working again
            // and the save would succeed.
            FreshHome::settle();
        }
        // The same bytes as before: a failed save must leave neither a shortened nor an empty
        // file.
        EXPECT_EQ(readFile(p.file()), earlier);
        EXPECT_EQ(prefs.error(), 1001);
        // One failed save gives one report, and the lines below read the first, hence the ASSERT.
        ASSERT_EQ(reports.reports().size(), 1);
        EXPECT_EQ(reports.reports().first().message, QStringLiteral("Could not save “%1”.").arg(p.file()));
        EXPECT_TRUE(reports.reports().first().explanation.contains(QLatin1String(disk.words)));
        EXPECT_TRUE(reports.reports().first().explanation.contains(QLatin1String("The file as it was before is kept.")));
        // The next change, with room again, stores every value.
        prefs.setPreferredBooksViewScale(60);
        FreshHome::settle();
        // copyFiles was refused by the disk but kept in memory. Setting the scale saves the whole
        // set of values, so the earlier change reaches the disk along with it.
        EXPECT_EQ(p.onDisk().value(QStringLiteral("copyFiles")).toBool(), prefs.copyFiles());
    }
}
