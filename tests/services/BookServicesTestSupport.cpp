/*
 * Prepares the fixture for tests that add book files through dialogs and turns what was stored
 * into plain strings they can compare. Setup installs a dialog answerer and replaces the fixture's
 * database with one that counts its format writes. The add helpers give the answerer its files,
 * start the service and run the event loop until the callback reports. The readers then look at
 * the database through a new connection and at the disk, so a result never comes from objects held
 * in memory.
 */
#include "BookServicesTestSupport.h"

#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBLocation.h"
#include "model/book/AppBookFolder.h"

#include <QDirIterator>
#include <QTest>

// The base setup runs first because libraryPath() comes from that fixture.
void BookServicesTest::SetUp()
{
    BookFilesTest::SetUp();
    AppFileTypes::initialize();
    previousDialogs = DialogService::install(answerer);
    lists = std::make_shared<AppLocalizedLists>(QStringLiteral("en"));
    // The window's library on the fixture's file, in place of the fixture's
    // own connection: the books stored from now on belong to it.
    window = std::make_shared<WindowLibrary>();
    ASSERT_TRUE(window->connect(AppDatabase::libraryConnector(FolderItem(libraryPath()))));
    // db and window are now the same object: what a test writes through db shows up in the
    // counters of window.
    db = window;
}

void BookServicesTest::TearDown()
{
    DialogService::install(previousDialogs);
    BookFilesTest::TearDown();
}

AppBookServices BookServicesTest::services(bool copyFiles) const
{
    auto prefs = preferences(true, false);
    prefs->setCopyFiles(copyFiles);
    return AppBookServices(prefs, lists);
}

namespace {

// Takes the flag by reference, because the callback changes it while the event loop runs here.
// Gives up after 20 seconds and returns false.
bool waitFor(const bool& called)
{
    return QTest::qWaitFor([&] { return called; }, 20000);
}

} // namespace

bool BookServicesTest::addByDialog(const AppBookRef& book, const QStringList& files, bool copyFiles)
{
    answerer->files = files;
    bool called = false;
    bool written = false;
    // The services object is a temporary and ends with this statement, while the callback may come
    // later, during the wait.
    services(copyFiles).bookDialogAddFile(book, nullptr, [&](bool w) {
        called = true;
        written = w;
    });
    // A timeout is recorded as a failure without ending the helper, which then returns false.
    EXPECT_TRUE(waitFor(called));
    return written;
}

bool BookServicesTest::addLocalizedByDialog(const AppBookRef& book, const QString& code, const QStringList& files,
                                            bool copyFiles)
{
    answerer->files = files;
    bool called = false;
    bool written = false;
    services(copyFiles).bookDialogAddLocalizationFile(book, code, nullptr, [&](bool w) {
        called = true;
        written = w;
    });
    EXPECT_TRUE(waitFor(called));
    return written;
}

QStringList BookServicesTest::storedFormats(const AppBookRef& book) const
{
    const AppDatabaseRef fresh = openLibraryIn(libraryPath());
    const AppBookRef stored = fresh->bookByID(book->resource()->id());
    // A missing book gives a one-entry list, so a comparison fails with a readable text.
    if (!stored)
        return {QStringLiteral("no book")};
    // Example: format "epub", localized as "fr", stored as "Books/A/x.epub" with content "new"
    // gives "epub[fr]=lib:new".
    const auto describe = [&](const DBResourceFormatRef& format) -> QString {
        QString entry = format->format();
        if (format->isLocalized())
            entry += u'[' + format->localizedLanguage() + u']';
        const auto location = format->location();
        QString place = QStringLiteral("none");
        // A library-relative location outside "Books/" becomes "lib?", so it can't pass for a
        // properly placed file.
        if (location && DBLocation::isLibraryRelativeKind(location->dataType()))
            place = location->toString(QStringConverter::Utf8).startsWith(QLatin1String("Books/")) ? QStringLiteral("lib")
                                                                                                 : QStringLiteral("lib?");
        else if (location)
            place = QStringLiteral("src");
        const FolderItem file = AppBook::fileForFormat(format, FolderItem(libraryPath()));
        const QByteArray bytes = file.isNull() ? QByteArray("-") : readFile(file.path());
        return entry + u'=' + place + u':' + QString::fromUtf8(bytes);
    };
    QStringList entries;
    QStringList others;
    const AppBook::FormatList formats = stored->availableFormats();
    for (qsizetype i = 0; i < formats.size(); ++i) {
        if (i == 0)
            entries.append(u'*' + describe(formats.at(i)));
        else
            others.append(describe(formats.at(i)));
    }
    // Only the main format's position matters; sorting the others frees the expected lists from
    // their stored order.
    others.sort();
    entries.append(others);
    for (const DBResourceFormatRef& localized : stored->availableLocalizations())
        entries.append(describe(localized));
    return entries;
}

QStringList BookServicesTest::bookFiles() const
{
    QStringList found;
    // Hidden files are included, so a leftover with a dotted name also shows up.
    QDirIterator it(booksPath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        // Contents are collected instead of names, so renaming doesn't affect the result and a
        // file copied twice appears twice.
        if (name != AppBookFolder::kFolderCoverFile && name != AppBookFolder::kFolderMetadataFile
            && name != AppBookFolder::kFolderReviewsFile)
            found.append(QString::fromUtf8(readFile(it.filePath())));
    }
    found.sort();
    return found;
}

QStringList BookServicesTest::pendingNotes() const
{
    // A pending folder that doesn't exist also gives an empty list.
    return QDir(libraryPath() + u'/' + AppBookFiles::kPendingFolder).entryList(QDir::Files | QDir::Hidden);
}
