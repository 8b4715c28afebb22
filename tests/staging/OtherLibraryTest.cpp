// Another library read for import: its books the open library lacks, in
// reverse sort-title order, loaded, their files confined to its folder; the
// open library refused; nothing written in the other library's folder.
#include "staging/AppImportOtherLibrary.h"

#include "core/ZNTDataReference.h"
#include "staging/AppImportReasons.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBLocation.h"
#include "library/AppDatabase.h"
#include "ImportFixtures.h"
#include "ImportTestSupport.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using importfixtures::titles;
using importfixtures::writeEpub;

namespace {

AppDatabaseRef openLibrary(const QString& folder)
{
    QDir().mkpath(folder);
    auto library = std::make_shared<AppDatabase>();
    EXPECT_TRUE(library->connect(AppDatabase::libraryConnector(FolderItem(folder)))) << folder.toStdString();
    return library;
}

DBResourceFormatRef formatAt(const QString& extension, const QString& location, bool relative)
{
    auto format = std::make_shared<DBResourceFormat>();
    format->setFormat(extension);
    if (relative)
        format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(location.toUtf8(), DBLocation::libraryRelativeKind()));
    else
        format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(
            FolderItem(location), QString(ZNTCoreLib::ZNTDataReference::kUrlType)));
    return format;
}

AppBookRef bookTitled(const QString& title)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(title);
    return std::make_shared<AppBook>(record);
}

// Every file of a folder with a digest of its bytes: what "unchanged" means.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        files.insert(name, it.fileInfo().isDir() ? QByteArray("<folder>")
                                                 : QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256));
    }
    return files;
}

} // namespace

class OtherLibrary : public importfixtures::FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        // Ten books, "Book 0" to "Book 9", each with its EPUB inside the
        // library (but for "Book 2", whose file is missing); "Book 5" also
        // names a PDF outside it.
        const AppDatabaseRef other = openLibrary(otherFolder());
        writeBytes(path(QStringLiteral("outside.pdf")), "%PDF-1.4 outside");
        QList<AppBookRef> books;
        for (int n = 0; n < 10; ++n) {
            const QString title = QStringLiteral("Book %1").arg(n);
            const QString relative = QStringLiteral("Books/%1/%1.epub").arg(title);
            if (n != 2)
                writeEpub(otherFolder() + u'/' + relative);
            const AppBookRef book = bookTitled(title);
            book->addFormat(formatAt(QStringLiteral("epub"), relative, true));
            if (n == 5)
                book->addFormat(formatAt(QStringLiteral("pdf"), path(QStringLiteral("outside.pdf")), false));
            books.append(book);
        }
        const QList<AppBookRef> made = books;           // the store takes its list
        ASSERT_EQ(other->updateBooks(books).size(), 10);
        other->connection().sqlite()->close();                  // closed as a library at rest is: no log beside it
        // The open library already has books 1, 4 and 7 (by uid); it stays
        // open, as the window holds it.
        open = openLibrary(openFolder());
        for (const int n : {1, 4, 7}) {
            const AppBookRef copy = bookTitled(QStringLiteral("Known %1").arg(n));
            copy->resource()->setValueForKey(QString(DBResource::kColumnUid), made.at(n)->resource()->uid());
            ASSERT_TRUE(open->updateBooks(copy));
        }
    }
    QString otherFolder() const { return path(QStringLiteral("other")); }
    QString openFolder() const { return path(QStringLiteral("open")); }
    QString openFile() const { return openFolder() + QStringLiteral("/Folvane.fvl"); }
    static QString writeBytes(const QString& file, const QByteArray& bytes) { return importfixtures::writeBytes(file, bytes); }

    AppDatabaseRef open;
};

TEST_F(OtherLibrary, GivesTheMissingBooksLoadedInReverseSortOrder)
{
    // An older schema and no settings file: a library opening would upgrade
    // the one and write the other.
    {
        const auto connection = ZNTDatabaseLib::SQLiteConnection::create();
        ASSERT_TRUE(connection->openFile(otherFolder() + QStringLiteral("/Folvane.fvl")));
        ASSERT_TRUE(connection->execute(QStringLiteral("PRAGMA user_version = 3")));
    }
    ASSERT_TRUE(QFile::remove(otherFolder() + QStringLiteral("/info.plist")));
    const QMap<QString, QByteArray> before = snapshot(otherFolder());
    ASSERT_TRUE(before.contains(QStringLiteral("Folvane.fvl")));
    ASSERT_FALSE(before.contains(QStringLiteral("Folvane.fvl-wal")));

    const AppOtherLibraryRead read = readOtherLibrary(otherFolder(), openFile());
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_EQ(titles(read.items),
              (QStringList{"Book 9", "Book 8", "Book 6", "Book 5", "Book 3", "Book 2", "Book 0"}));
    const QString canonicalOther = QFileInfo(otherFolder()).canonicalFilePath();
    for (const DBResourceForImportRef& item : read.items) {
        SCOPED_TRACE(item->title().toStdString());
        EXPECT_TRUE(item->loaded());
        if (item->title() == QLatin1String("Book 2")) {
            EXPECT_TRUE(item->filesList().isEmpty()); // still a book: its record stands without files
            continue;
        }
        ASSERT_EQ(item->filesList().size(), 1);      // Book 5's outside PDF is not among them
        EXPECT_EQ(item->file().path(),
                  canonicalOther + QStringLiteral("/Books/%1/%1.epub").arg(item->title()));
    }
    ASSERT_EQ(read.problems.size(), 2);
    EXPECT_EQ(read.problems[0].path, path(QStringLiteral("outside.pdf")));
    EXPECT_EQ(read.problems[0].reason, AppImportReasons::formatOutsideLibrary());
    EXPECT_EQ(read.problems[1].path, otherFolder() + QStringLiteral("/Books/Book 2/Book 2.epub"));
    EXPECT_EQ(read.problems[1].reason, AppImportReasons::formatMissing());

    // Read-only: the same files with the same bytes, and nothing new
    // (no journal, no shared memory file, no settings written).
    EXPECT_EQ(snapshot(otherFolder()), before);
}

// The other library's files are screened as found files are: a damaged
// EPUB or one whose container points out of itself is cut from its book
// with its reason.
TEST_F(OtherLibrary, HostileFormatFilesAreCutWithTheirReasons)
{
    const QString truncated = otherFolder() + QStringLiteral("/Books/Book 3/Book 3.epub");
    const QString escaping = otherFolder() + QStringLiteral("/Books/Book 8/Book 8.epub");
    writeEpub(truncated, importfixtures::Epub::Truncated);
    writeEpub(escaping, importfixtures::Epub::EscapingContainer);

    const AppOtherLibraryRead read = readOtherLibrary(otherFolder(), openFile());
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    for (const DBResourceForImportRef& item : read.items) {
        const bool hostile = item->title() == QLatin1String("Book 3") || item->title() == QLatin1String("Book 8");
        if (hostile || item->title() == QLatin1String("Book 2"))
            EXPECT_TRUE(item->filesList().isEmpty()) << item->title().toStdString();
    }
    QStringList problems;
    for (const AppImportProblem& problem : read.problems)
        problems.append(problem.path + QStringLiteral(": ") + problem.reason);
    EXPECT_TRUE(problems.contains(truncated + QStringLiteral(": ") + AppImportReasons::damaged()))
        << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems.contains(escaping + QStringLiteral(": ") + AppImportReasons::damaged()))
        << problems.join(u'\n').toStdString();
    EXPECT_EQ(problems.size(), 4);                   // with the outside PDF and the missing EPUB
}

TEST_F(OtherLibrary, RefusesWhatIsNoOtherLibrary)
{
    QDir().mkpath(path(QStringLiteral("plain")));
    struct Row {
        const char* why;
        QString folder;
        QString reason;
    };
    const Row rows[] = {
        {"the open library itself", openFolder(), AppImportReasons::sameLibrary()},
        {"the open library through a path with a dot", openFolder() + QStringLiteral("/."), AppImportReasons::sameLibrary()},
        {"a folder without a library", path(QStringLiteral("plain")), AppImportReasons::notALibrary()},
        {"a missing folder", path(QStringLiteral("missing")), AppImportReasons::notALibrary()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const AppOtherLibraryRead read = readOtherLibrary(r.folder, openFile());
        EXPECT_EQ(read.error, r.reason);
        EXPECT_TRUE(read.items.isEmpty());
    }
}

// Letter case tells folders apart here: "Open" beside "open" is another
// library, read like any other.
TEST_F(OtherLibrary, TheSelfCheckMindsLetterCase)
{
    ASSERT_TRUE(QDir().rename(otherFolder(), path(QStringLiteral("Open"))));
    const AppOtherLibraryRead read = readOtherLibrary(path(QStringLiteral("Open")), openFile());
    EXPECT_TRUE(read.error.isEmpty());
    EXPECT_EQ(read.items.size(), 7);
}

// A library still being written (its log not checkpointed) is read as it
// stands, and still nothing is written in its folder.
TEST_F(OtherLibrary, ReadsALibraryThatIsOpenElsewhere)
{
    const AppDatabaseRef writer = openLibrary(otherFolder());
    writeEpub(otherFolder() + QStringLiteral("/Books/Book 10/Book 10.epub"));
    const AppBookRef late = bookTitled(QStringLiteral("Book 10"));
    late->addFormat(formatAt(QStringLiteral("epub"), QStringLiteral("Books/Book 10/Book 10.epub"), true));
    ASSERT_TRUE(writer->updateBooks(late));
    ASSERT_GT(QFileInfo(otherFolder() + QStringLiteral("/Folvane.fvl-wal")).size(), 0);
    const QMap<QString, QByteArray> before = snapshot(otherFolder());

    const AppOtherLibraryRead read = readOtherLibrary(otherFolder(), openFile());
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    ASSERT_FALSE(read.items.isEmpty());
    EXPECT_EQ(read.items.first()->title(), QStringLiteral("Book 10")); // numbers as numbers: after "Book 9"
    EXPECT_TRUE(titles(read.items).contains(QStringLiteral("Book 10")));
    EXPECT_EQ(snapshot(otherFolder()), before);
}

TEST_F(OtherLibrary, AStopEndsTheReadBetweenBooks)
{
    const std::atomic_bool stop{true};
    const AppOtherLibraryRead read = readOtherLibrary(otherFolder(), openFile(), &stop);
    EXPECT_TRUE(read.error.isEmpty());
    EXPECT_TRUE(read.items.isEmpty());
}
