// The library settings file "info.plist".
#include "RecordsTestSupport.h"

#include "core/ZNTXmlPlistParser.h"
#include "database/records/AppDatabaseSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>
#include <optional>

namespace {

// GoogleTest builds a new fixture for each test, so each starts with an empty folder of its own
// and no settings file in it.
class SettingsFile : public ::testing::Test {
protected:
    // Builds the path only. The file appears once a test or a write() makes it.
    FolderItem file() const { return FolderItem(dir.filePath(QStringLiteral("info.plist"))); }
    // Settings read from a file holding one dictionary body.
    std::shared_ptr<AppDatabaseSettings> readBody(const QByteArray& body)
    {
        // The body goes in as it is, so it must be well-formed XML with its special characters
        // already escaped.
        writeFile(file().path(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>" + body
                                     + "</dict>\n</plist>\n");
        return std::make_shared<AppDatabaseSettings>(file());
    }
    // Reads the file with the parser and not with the settings class, so a mistake shared by its
    // setters and getters can't hide what was really written.
    Dictionary onDisk() const
    {
        const ZNTCoreLib::ZNTXmlPlistParser reader(file());
        return Dictionary::fromVariant(reader.data());
    }
    // Removes the folder and all that is in it when the fixture is destroyed.
    QTemporaryDir dir;
};

} // namespace

TEST_F(SettingsFile, WithoutAFileNothingIsWritten)
{
    AppDatabaseSettings settings;
    EXPECT_EQ(settings.version(), 100);
    EXPECT_FALSE(settings.fileExists());
    // With no file given there is nowhere to write, so write() returns false and leaves the reason
    // in error(). The defaults can still be read.
    EXPECT_FALSE(settings.write());
    EXPECT_EQ(settings.error(), 1001);
}

TEST_F(SettingsFile, AMissingFileIsRememberedAndMadeByTheFirstWrite)
{
    AppDatabaseSettings settings(file());
    EXPECT_EQ(settings.version(), 100);
    EXPECT_FALSE(settings.fileExists());
    settings.setCustomName(QStringLiteral("My Books"));
    settings.setLastImportDate(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7)));
    ASSERT_TRUE(settings.write());
    EXPECT_TRUE(settings.fileExists());
    const Dictionary stored = onDisk();
    ASSERT_FALSE(stored.isNull());
    // The type is checked as well as the value, because a text "100" would convert to the same
    // number on the next line.
    EXPECT_EQ(stored.value(QStringLiteral("dbvers")).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(stored.value(QStringLiteral("dbvers")).toLongLong(), 100);
    EXPECT_EQ(stored.value(QStringLiteral("dbName")).toString(), QStringLiteral("My Books"));
    EXPECT_EQ(stored.value(QStringLiteral("lastImportDate")).toString(), QStringLiteral("2024-03-09 14:05:07"));

    // A second object has to read the file, so these values can't come from the first one's
    // memory.
    AppDatabaseSettings again(file());
    EXPECT_EQ(again.customName(), QStringLiteral("My Books"));
    EXPECT_EQ(again.lastImportDate(), QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7)));
    // A date never stored reads as none here, unlike the dates of a history record, which read as
    // the present moment.
    EXPECT_FALSE(again.lastBackupDate());
}

TEST_F(SettingsFile, EveryValueRoundTripsThroughTheFile)
{
    ScopedTestPictureCodec codec;
    AppDatabaseSettings settings(file());
    // The ampersand has to be escaped in the XML and turned back on reading.
    settings.setDescription(QStringLiteral("Books & more"));
    settings.setLastBackupDate(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)));
    // Large enough for the encoded text to need several lines: 200 bytes take 268 characters in
    // Base64, while the loop below allows 76 in a line.
    settings.setIcon(testPicture(QByteArray(200, 'p')));
    settings.setPreferredBooksViewScale(75);
    // A negative left edge is valid, as on a screen left of the main one. Its minus sign must pass
    // through the comma-separated text.
    settings.setLibraryWindowCoord(QRect(-1200, 20, 800, 600));
    settings.setLastOrganizerListIndex(3);
    settings.setLastOrgnizerListType(QStringLiteral("authors"));
    settings.setPreferredViewType(1);
    ASSERT_TRUE(settings.write());

    const Dictionary stored = onDisk();
    EXPECT_EQ(stored.value(QStringLiteral("windowBounds")).toString(), QStringLiteral("-1200,20,800,600"));
    // The scale is set with a whole number but must be stored as a real, since it may hold a
    // fraction.
    EXPECT_EQ(stored.value(QStringLiteral("booksIconScale")).metaType().id(), QMetaType::Double);
    for (const QString& line : stored.value(QStringLiteral("dbIcon")).toString().split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 76);

    AppDatabaseSettings back(file());
    EXPECT_EQ(back.description(), QStringLiteral("Books & more"));
    EXPECT_EQ(back.lastBackupDate(), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(testPixels(back.icon()), QByteArray(200, 'p'));
    EXPECT_EQ(back.preferredBooksViewScale(), 75);
    EXPECT_EQ(back.libraryWindowCoord(), QRect(-1200, 20, 800, 600));
    EXPECT_EQ(back.lastOrganizerListIndex(), 3);
    EXPECT_EQ(back.lastOrgnizerListType(), QStringLiteral("authors"));
    EXPECT_EQ(back.preferredViewType(), 1);
}

TEST_F(SettingsFile, CoverScaleReadsBackWhatWasStored)
{
    struct Row { double set; int reads; };
    const Row rows[] = {
        {45, 45},      // kept as stored, not shown as 100
        {40, 40},
        {100, 100},
        {75, 75},
        {62.6, 63},    // a fraction reads as the nearest whole number
        {30, 75},      // out of range: the stored value stays
        {120, 75},
        {39.9, 75},
    };
    // Has no file, so the whole test works on values in memory.
    AppDatabaseSettings settings;
    settings.setPreferredBooksViewScale(75);
    for (const Row& row : rows) {
        // An out-of-range value leaves the one before it in place, so that one is first set to 75.
        // Without this, the row for 30 would read 63, left over from 62.6. The range is tested
        // before rounding: 39.9 is refused although it would round to 40.
        if (row.set < 40 || row.set > 100)
            settings.setPreferredBooksViewScale(75);
        settings.setPreferredBooksViewScale(row.set);
        EXPECT_EQ(settings.preferredBooksViewScale(), row.reads) << row.set;
    }
    EXPECT_EQ(AppDatabaseSettings().preferredBooksViewScale(), 100); // none stored
}

TEST_F(SettingsFile, BadStoredValuesReadAsTheirDefaults)
{
    // Each body spoils at most one value and leaves the others out, so every row checks the
    // default of the bad value and of the missing ones together.
    struct Row { const char* why; const char* body; };
    const Row rows[] = {
        {"scale below the range", "<key>booksIconScale</key><real>10</real>"},
        {"scale above the range", "<key>booksIconScale</key><real>500</real>"},
        {"scale as words", "<key>booksIconScale</key><string>big</string>"},
        {"bounds with three fields", "<key>windowBounds</key><string>1,2,3</string>"},
        {"bounds with a trailing comma", "<key>windowBounds</key><string>1,2,3,4,</string>"},
        {"bounds empty", "<key>windowBounds</key><string></string>"},
        {"icon of one byte", "<key>dbIcon</key><string>QQ==</string>"},
        {"icon that is no picture", "<key>dbIcon</key><string>bm90IGEgcGljdHVyZQ==</string>"},
        {"backup date unreadable", "<key>lastBackupDate</key><string>yesterday</string>"},
        {"backup date impossible", "<key>lastBackupDate</key><string>2024-02-30 10:00:00</string>"},
        {"index as words", "<key>lastOrgListIdx</key><string>third</string>"},
        {"version missing", ""},
    };
    ScopedTestPictureCodec codec;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const auto settings = readBody(row.body);
        // A bad value does not make the file invalid. It falls back to its own default, and the
        // settings stay usable and writable, unlike those of a file whose structure is broken.
        EXPECT_TRUE(settings->isValid());
        EXPECT_EQ(settings->version(), 100);
        EXPECT_EQ(settings->preferredBooksViewScale(), 100);
        // Bounds need exactly four fields. "1,2,3" has three, and "1,2,3,4," has five because the
        // trailing comma opens an empty one, so both read as no rectangle.
        EXPECT_FALSE(settings->libraryWindowCoord());
        EXPECT_FALSE(settings->icon().isValid());
        EXPECT_FALSE(settings->lastBackupDate());
        EXPECT_EQ(settings->lastOrganizerListIndex(), 0);
    }
    // The number of fields decides whether there is a rectangle, not their content. Four fields
    // without digits each count as 0 and give an empty rectangle instead of none.
    const auto zeros = readBody("<key>windowBounds</key><string>a,b,c,d</string>");
    EXPECT_EQ(zeros->libraryWindowCoord(), QRect(0, 0, 0, 0));
    // Each field is read up to the first character that does not fit and cut towards zero: 10.9
    // gives 10, " 20px" gives 20 and -5.5 gives -5, not -6.
    const auto cut = readBody("<key>windowBounds</key><string>10.9, 20px,800,-5.5</string>");
    EXPECT_EQ(cut->libraryWindowCoord(), QRect(10, 20, 800, -5));
}

TEST_F(SettingsFile, SettersOfViewTypeIconBoundsAndDates)
{
    ScopedTestPictureCodec codec;
    AppDatabaseSettings settings;
    // A view type that is not accepted is dropped, so the getter still gives the default 0.
    settings.setPreferredViewType(5);
    EXPECT_EQ(settings.preferredViewType(), 0);

    // An empty variant means "no icon". With none stored it must not leave an empty key behind;
    // further down the same call removes a stored icon.
    settings.setIcon(QVariant());
    EXPECT_FALSE(settings.data().hasKey(QStringLiteral("dbIcon")));
    settings.setIcon(testPicture("icon"));
    EXPECT_TRUE(settings.data().hasKey(QStringLiteral("dbIcon")));
    settings.setIcon(QStringLiteral("not a picture"));   // cannot be encoded: nothing changes
    EXPECT_EQ(testPixels(settings.icon()), QByteArray("icon"));
    settings.setIcon(QVariant());
    EXPECT_FALSE(settings.data().hasKey(QStringLiteral("dbIcon")));

    settings.setLibraryWindowCoord(QRect(10, 20, 800, 600));
    EXPECT_EQ(settings.data().value(QStringLiteral("windowBounds")).toString(), QStringLiteral("10,20,800,600"));
    // No rectangle clears the stored bounds. The date setter below differs: there, no value leaves
    // the old one alone.
    settings.setLibraryWindowCoord(std::nullopt);
    EXPECT_EQ(settings.data().value(QStringLiteral("windowBounds")).toString(), QString());
    EXPECT_FALSE(settings.libraryWindowCoord());

    const QDateTime moment(QDate(2022, 2, 2), QTime(2, 2, 2));
    settings.setLastBackupDate(moment);
    // Neither an empty optional nor an invalid date erases the stored one, so a backup date can be
    // replaced through this setter but not cleared.
    settings.setLastBackupDate(std::nullopt);
    settings.setLastBackupDate(QDateTime());
    EXPECT_EQ(settings.lastBackupDate(), moment);
}

TEST_F(SettingsFile, KeysItDoesNotUseAreWrittenBack)
{
    // The unused key stands between two known ones, so a writer that put the known keys first or
    // last would change the order checked below.
    auto settings = readBody("<key>dbName</key><string>Old</string>"
                             "<key>futureKey</key><array><string>a</string><integer>2</integer></array>"
                             "<key>dbvers</key><integer>100</integer>");
    settings->setCustomName(QStringLiteral("New"));
    ASSERT_TRUE(settings->write());
    const Dictionary stored = onDisk();
    // Compares the order as well as the names: a changed value keeps its place and is not moved to
    // the end.
    EXPECT_EQ(stored.keys(), (QVariantList{QStringLiteral("dbName"), QStringLiteral("futureKey"), QStringLiteral("dbvers")}));
    EXPECT_EQ(stored.value(QStringLiteral("dbName")).toString(), QStringLiteral("New"));
    EXPECT_EQ(stored.value(QStringLiteral("futureKey")).toList().size(), 2);
}

TEST_F(SettingsFile, ADamagedFileIsLeftAsItIs)
{
    // Two kinds of damage: XML that breaks off, and well-formed XML whose root holds an array
    // where a dictionary is needed.
    for (const QByteArray& damaged : {QByteArray("<plist><dict><key>dbName</key>"),
                                      QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>")}) {
        SCOPED_TRACE(damaged.constData());
        writeFile(file().path(), damaged);
        ScopedErrorRecorder recorder;
        AppDatabaseSettings settings(file());
        EXPECT_FALSE(settings.isValid());
        // The file is there although it can't be used, so isValid() and fileExists() have to be
        // asked separately.
        EXPECT_TRUE(settings.fileExists());
        EXPECT_EQ(settings.preferredBooksViewScale(), 100);
        EXPECT_EQ(settings.customName(), QString());
        // Setters have no effect on invalid settings. The name stays empty in memory too, so a
        // caller gets no false impression that it will be saved.
        settings.setCustomName(QStringLiteral("New"));
        EXPECT_EQ(settings.customName(), QString());
        // Writing is refused, as it would replace the damaged content, from which something might
        // still be recovered, with defaults.
        EXPECT_FALSE(settings.write());
        EXPECT_EQ(readFile(file().path()), damaged);
    }
}

// A library being opened sets a damaged settings file aside beside itself,
// says so once, naming it, and starts from the defaults, which it can write.
TEST_F(SettingsFile, ALibraryOpenedSetsADamagedFileAsideOnceAndStartsAnew)
{
    struct Row {
        const char* why;
        QByteArray bytes;
        bool takenBefore;                            // "info.plist.damaged" is there already
        const char* asideName;
        const char* explains;                        // part of what is said of the damage
    };
    const Row rows[] = {
        {"tags that do not match", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>dbName</key>"
                                   "<string>Home</dict></plist>", false, "info.plist.damaged", "mismatch"},
        {"emptied by a failed save", QByteArray(), false, "info.plist.damaged", "empty"},
        {"no dictionary at its root", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", false,
         "info.plist.damaged", "no dictionary"},
        {"an earlier damaged file kept", "\x00\x01garbage", true, "info_1.plist.damaged", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Each row needs a folder of its own. In a shared one, the file set aside by the first row
        // would take the name that the next row expects.
        QTemporaryDir folder;
        const FolderItem settingsFile(folder.filePath(QStringLiteral("info.plist")));
        const QString earlier = folder.filePath(QStringLiteral("info.plist.damaged"));
        // When the usual name is taken, a number goes into the base name, giving
        // "info_1.plist.damaged", and the earlier file is not overwritten.
        if (r.takenBefore)
            writeFile(earlier, "an earlier one");
        writeFile(settingsFile.path(), r.bytes);
        // Must be in place before the call below, which raises the report during opening.
        ScopedErrorRecorder recorder;

        const auto settings = AppDatabaseSettings::forLibrary(settingsFile);

        // Stops here if there is no report, because first() must not be called on an empty list.
        ASSERT_EQ(recorder.reports().size(), 1);
        const ErrorReport said = recorder.reports().first(); // a copy: the list is a temporary
        EXPECT_TRUE(said.message.contains(settingsFile.path())) << said.message.toStdString();
        EXPECT_TRUE(said.message.contains(QLatin1String(r.asideName))) << said.message.toStdString();
        EXPECT_FALSE(said.explanation.isEmpty());
        // A row with an empty text passes this check whatever is said, as every string contains
        // the empty one. For it, the line above is what demands an explanation.
        EXPECT_TRUE(said.explanation.contains(QLatin1String(r.explains), Qt::CaseInsensitive))
            << said.explanation.toStdString();
        EXPECT_EQ(readFile(folder.filePath(QLatin1String(r.asideName))), r.bytes) << "kept beside, byte for byte";
        if (r.takenBefore)
            EXPECT_EQ(readFile(earlier), QByteArray("an earlier one"));
        ASSERT_TRUE(settings->isValid());
        // The damaged file was moved and not copied, so its old path is free and the settings
        // count as having no file until the write below.
        EXPECT_FALSE(settings->fileExists());
        EXPECT_EQ(settings->customName(), QString());
        settings->setCustomName(QStringLiteral("Home"));
        ASSERT_TRUE(settings->write()) << settings->error();
        EXPECT_EQ(AppDatabaseSettings(settingsFile).customName(), QStringLiteral("Home"));
    }
}

TEST_F(SettingsFile, ALibraryOpenedKeepsAWholeOrMissingFileAndSaysNothing)
{
    ScopedErrorRecorder recorder;
    // A missing file is the normal case of a new library, so it gives valid defaults and no
    // report.
    const auto missing = AppDatabaseSettings::forLibrary(file());
    EXPECT_TRUE(missing->isValid());
    EXPECT_FALSE(missing->fileExists());
    const auto whole = readBody("<key>dbName</key><string>Home</string>");
    // Opens the file that readBody has just written, in a separate object.
    EXPECT_EQ(AppDatabaseSettings::forLibrary(file())->customName(), QStringLiteral("Home"));
    EXPECT_TRUE(recorder.reports().isEmpty());
    // The folder holds the settings file alone, so nothing was set aside beside a file that could
    // be read.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("info.plist")});
}

TEST_F(SettingsFile, ReadIgnoresFoldersAndMissingItems)
{
    AppDatabaseSettings settings;
    settings.setCustomName(QStringLiteral("Kept"));
    // A folder and an empty item are both passed over before anything changes: the name set
    // earlier stays, and the source file is not set to the folder.
    settings.read(FolderItem(dir.path()));
    settings.read(FolderItem());
    EXPECT_EQ(settings.customName(), QStringLiteral("Kept"));
    EXPECT_TRUE(settings.sourceFile().isNull());
}

// The window's settings and a worker's stand for one file: what one writes
// is not lost by the other's later write, which changes only its own keys.
TEST_F(SettingsFile, TwoSettingsOfOneFileKeepEachOthersWrites)
{
    AppDatabaseSettings window(file());
    window.setCustomName(QStringLiteral("Library"));
    window.setIcon(QVariant());
    ASSERT_TRUE(window.write());
    // Read after the window's first write, so the worker knows the name "Library" but not what the
    // window sets later.
    AppDatabaseSettings worker(file());
    const QDateTime backup(QDate(2025, 1, 2), QTime(3, 4, 5));
    worker.setLastBackupDate(backup);
    ASSERT_TRUE(worker.write());

    // The window has not read the backup date; its next write keeps it.
    const QDateTime import(QDate(2025, 2, 3), QTime(4, 5, 6));
    window.setLastImportDate(import);
    window.setPreferredViewType(1);
    // The write starts from what the file holds now and puts the pending keys on top. The window's
    // own copy has no backup date, so writing that copy whole would erase the worker's.
    ASSERT_TRUE(window.write());
    EXPECT_EQ(window.lastBackupDate(), backup);         // and it sees it now
    AppDatabaseSettings reader(file());
    EXPECT_EQ(reader.lastBackupDate(), backup);
    EXPECT_EQ(reader.lastImportDate(), import);
    EXPECT_EQ(reader.preferredViewType(), 1);
    EXPECT_EQ(reader.customName(), QStringLiteral("Library"));

    // A key changed twice wins with the last write; a key the worker never
    // set is not taken back to what the worker first read.
    worker.setCustomName(QStringLiteral("Renamed"));
    ASSERT_TRUE(worker.write());
    // The worker changed the name alone. The import date and view type, which it had not read when
    // it was made, come from the file and must still be there.
    AppDatabaseSettings last(file());
    EXPECT_EQ(last.customName(), QStringLiteral("Renamed"));
    EXPECT_EQ(last.lastImportDate(), import);
    EXPECT_EQ(last.preferredViewType(), 1);
}

// Written in the background: the caller's changes reach the file, count as
// written once it reports back, and a failure leaves them pending.
TEST_F(SettingsFile, AWriteInTheBackgroundKeepsWhatIsSetMeanwhile)
{
    auto window = std::make_shared<AppDatabaseSettings>(file());
    window->setCustomName(QStringLiteral("First"));
    window->setDescription(QStringLiteral("Shelves"));
    QObject context;
    // Filled in by the callback through a reference, so it has to live until the answer arrives;
    // the wait below sees to that.
    std::optional<bool> answer;
    AppDatabaseSettings::writeInBackground(window, &context, [&](bool written) { answer = written; });
    // Has to come after the call above, whose values are taken at the moment of calling. The file
    // therefore gets "First", while "Second" stays in memory as a change still to be written.
    window->setCustomName(QStringLiteral("Second"));   // set while the worker writes
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(AppDatabaseSettings(file()).customName(), QStringLiteral("First"));
    EXPECT_EQ(AppDatabaseSettings(file()).description(), QStringLiteral("Shelves"));

    // Another writer changes the description; the window's next write takes
    // only what is still pending (the second name), not its old description.
    AppDatabaseSettings worker(file());
    worker.setDescription(QStringLiteral("Boxes"));
    ASSERT_TRUE(worker.write());
    ASSERT_TRUE(window->write());
    const AppDatabaseSettings stored(file());
    EXPECT_EQ(stored.customName(), QStringLiteral("Second"));
    EXPECT_EQ(stored.description(), QStringLiteral("Boxes"));
}

TEST_F(SettingsFile, AFailedBackgroundWriteLeavesTheChangesPending)
{
    auto window = std::make_shared<AppDatabaseSettings>(file());
    window->setCustomName(QStringLiteral("Kept"));
    // A folder takes the path of the settings file, so the write fails on any platform without
    // changing permissions.
    ASSERT_TRUE(QDir().mkdir(file().path()));        // nothing can write the file now
    std::optional<bool> answer;
    QObject context;
    AppDatabaseSettings::writeInBackground(window, &context, [&](bool written) { answer = written; });
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    // The worker's failure is passed back to the caller's own object, so error() can be asked
    // there just as after a direct write().
    EXPECT_EQ(window->error(), statusNumber(AppDatabaseSettings::Status::NoFile));
    // Frees the path again. The name is not set a second time, so the next write succeeds in
    // storing it only if the failed one left it pending.
    ASSERT_TRUE(QDir().rmdir(file().path()));
    ASSERT_TRUE(window->write()) << "the change is written by the next write";
    EXPECT_EQ(AppDatabaseSettings(file()).customName(), QStringLiteral("Kept"));

    // No answer for a receiver that is gone, and none without a file.
    bool called = false;
    {
        // Destroyed at the end of this block, while the write may still be running. The flag lives
        // outside the block, so a callback that came after all could still be noticed.
        QObject gone;
        AppDatabaseSettings::writeInBackground(window, &gone, [&](bool) { called = true; });
    }
    std::optional<bool> noFile;
    // No receiver is needed for the callback to run, and settings without a file answer false
    // instead of staying silent.
    AppDatabaseSettings::writeInBackground(std::make_shared<AppDatabaseSettings>(), nullptr,
                                           [&](bool written) { noFile = written; });
    ASSERT_TRUE(spinUntil([&] { return noFile.has_value(); }));
    EXPECT_FALSE(*noFile);
    // The check on the flag means something only once the worker is done and its queued answers
    // have had their chance to be delivered. Without this wait and the event processing below, it
    // could pass just because the answer was still on its way.
    ASSERT_TRUE(spinUntil([&] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}
