// The cover store: "cover.jpg" in a book's folder, "<uid>.jpg" in "Covers".
#include "BookFilesTestSupport.h"

#include "support/DiskFaults.h"

#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "library/LibraryCollections.h"
#include "library/LibraryPictures.h"
#include "library/LibraryPendingNotes.h"
#include "core/Dictionary.h"

#include <QDir>
#include <QBuffer>
#include <QImageReader>

namespace {

// The colour is the same for every picture; the tests tell pictures apart by their size.
QImage coverPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    return picture;
}

// Encodes in memory through a buffer that writes into bytes, so a book can be given a cover
// without a file on disk.
QByteArray jpegOf(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    coverPicture(width, height).save(&buffer, "JPEG");
    return bytes;
}

// Asks the reader for the size without loading the picture itself. A missing or unreadable file
// gives an invalid size, which equals none of the expected ones.
QSize sizeOf(const QString& file)
{
    return QImageReader(file).size();
}

} // namespace

// Follows one book with a folder and one without through lookup, save and removal. Each step uses
// a picture of another size, so the size read back tells which write reached the file.
TEST_F(BookFilesTest, ABooksCoverIsInItsFolderOrElseInCovers)
{
    BookSpec spec{"Dune", {"Ann"}};
    spec.cover = jpegOf(30, 40);
    const AppBookRef foldered = store(spec);
    const AppBookRef folderless = store({"Loose", {"Ann"}});
    const QString looseCover = writeFile(libraryPath() + QStringLiteral("/Covers/%1.jpg").arg(folderless->resource()->uid()),
                                         jpegOf(10, 10));
    // A folder without cover.jpg has no cover, whatever "Covers" holds.
    QDir().mkpath(booksPath() + QStringLiteral("/Book/Ann/Dune"));
    // This 10x10 picture is a decoy: if the lookup fell back to "Covers" for a book that has a
    // folder, the next check would find it.
    writeFile(libraryPath() + QStringLiteral("/Covers/%1.jpg").arg(foldered->resource()->uid()), jpegOf(10, 10));
    EXPECT_TRUE(files.bookCoverFile(foldered).isNull());

    // Storing the metadata is what puts the book's 30x40 cover into the folder; from here on the
    // lookup finds it there.
    ASSERT_FALSE(files.bookStoreMetadataToLibrary(foldered, true).isNull());
    EXPECT_EQ(files.bookCoverFile(foldered).path(), booksPath() + QStringLiteral("/Book/Ann/Dune/cover.jpg"));
    EXPECT_EQ(files.bookCoverOpen(foldered).size(), QSize(30, 40));
    EXPECT_EQ(files.bookCoverFile(folderless).path(), looseCover);

    // Saving renews an existing file with the current picture.
    foldered->book()->setCover(jpegOf(50, 60));
    files.bookCoverSave(foldered);
    EXPECT_EQ(sizeOf(files.bookCoverFile(foldered).path()), QSize(50, 60));
    folderless->book()->setCover(jpegOf(70, 80));
    files.bookCoverSave(folderless);
    EXPECT_EQ(sizeOf(looseCover), QSize(70, 80));
    EXPECT_EQ(QImageReader(looseCover).format(), QByteArray("jpeg"));

    files.bookCoverRemove(folderless);
    EXPECT_FALSE(QFileInfo::exists(looseCover));
    EXPECT_TRUE(files.bookCoverFile(folderless).isNull());
    // The book still holds its 70x80 picture, so only the missing file can be the reason that
    // nothing is written.
    files.bookCoverSave(folderless);
    EXPECT_FALSE(QFileInfo::exists(looseCover)) << "saving never makes a book's cover file";
}

// Runs lookup, open, save and remove on owners that have no cover file: a book and a collection
// that were not stored, a contributor and a null reference. None of the calls may fail or change
// the file tree.
TEST_F(BookFilesTest, ObjectsWithoutCoverFiles)
{
    const AppBookRef unstored = makeBook({"Unstored", {"Ann"}});
    const auto contributor = std::make_shared<AppBookContributor>(QStringLiteral("Ann"));
    const auto collection = std::make_shared<AppBookCollection>(QStringLiteral("Not stored"));
    // With a picture set, the save has something to write; that nothing appears is then due to the
    // collection not being stored.
    collection->setImage(coverPicture(10, 10));
    const QStringList before = tree();
    for (const ZNTObjectRef& owner :
         {ZNTObjectRef(unstored), ZNTObjectRef(contributor), ZNTObjectRef(collection),
          ZNTObjectRef()}) {
        EXPECT_TRUE(files.bookCoverFile(owner).isNull());
        EXPECT_TRUE(files.bookCoverOpen(owner).isNull());
        files.bookCoverSave(owner);
        files.bookCoverRemove(owner);
    }
    EXPECT_EQ(tree(), before);
}

// The library a collection was stored in decides where its cover goes, not the one in use. Covers
// the whole life of the file: made, kept when the picture is cleared, then removed.
TEST_F(BookFilesTest, ACollectionsCoverGoesToItsOwnLibrary)
{
    // Two libraries open: the collection belongs to the second, the
    // application has the first in use.
    const QString otherPath = rootPath() + QStringLiteral("/Second");
    const AppDatabaseRef other = openLibraryIn(otherPath);
    QDir(otherPath + QStringLiteral("/Covers")).removeRecursively(); // a missing "Covers" is made
    const auto collection = std::make_shared<AppBookCollection>(QStringLiteral("Sagas"));
    collection->setImage(coverPicture(64, 32));
    ASSERT_TRUE(LibraryCollections(*other).updateCollections(collection));
    // Taken after the collection is stored, as the expected file name is built from it.
    const QString uid = collection->collection()->uid();
    // Taken after "Covers" was deleted, so the folder made by the save counts as new in the last
    // check.
    const QStringList before = tree();

    files.bookCoverSave(collection);

    const QString expected = otherPath + QStringLiteral("/Covers/") + uid + QStringLiteral(".jpg");
    EXPECT_EQ(files.bookCoverFile(collection).path(), expected);
    EXPECT_EQ(sizeOf(expected), QSize(64, 32));
    EXPECT_FALSE(QFileInfo::exists(libraryPath() + QStringLiteral("/Covers/") + uid + QStringLiteral(".jpg")));
    // The general covers folder still points to the first library, although the collection's file
    // went to the second.
    EXPECT_EQ(files.coversFolder().path(), libraryPath() + QStringLiteral("/Covers"));

    // A collection without picture leaves the file.
    collection->setImage(QImage());
    // Saving with an empty picture is not a removal: the file goes only with the explicit call
    // below.
    files.bookCoverSave(collection);
    EXPECT_TRUE(QFileInfo::exists(expected));
    files.bookCoverRemove(collection);
    EXPECT_FALSE(QFileInfo::exists(expected));
    // The file itself is gone again, so the recreated folder is the one new entry left.
    EXPECT_EQ(newOutsideBooks(before, tree()), QStringList({QStringLiteral("Second/Covers/")}));
}

// Removing the cover file has to work from the collection object alone, once its record has left
// the database.
TEST_F(BookFilesTest, ACollectionsCoverGoesAfterItLeftTheLibrary)
{
    const auto collection = std::make_shared<AppBookCollection>(QStringLiteral("Sagas"));
    collection->setImage(coverPicture(64, 32));
    ASSERT_TRUE(LibraryCollections(*db).updateCollections(collection));
    const QString uid = collection->collection()->uid();
    files.bookCoverSave(collection);
    const QString file = libraryPath() + QStringLiteral("/Covers/") + uid + QStringLiteral(".jpg");
    ASSERT_TRUE(QFileInfo::exists(file));
    ASSERT_TRUE(LibraryCollections(*db).removeCollections(collection));
    files.bookCoverRemove(collection);
    EXPECT_FALSE(QFileInfo::exists(file));
    // The older name, the bare uid, is removed when the ".jpg" one is missing.
    const QString legacy = writeFile(libraryPath() + QStringLiteral("/Covers/") + uid, "old");
    // The first removal already took the ".jpg" file, so this second call on the same collection
    // reaches the bare name.
    files.bookCoverRemove(collection);
    EXPECT_FALSE(QFileInfo::exists(legacy));
}

// A uid becomes part of a file name, so one that isn't a plain name must lead to no file at all,
// for saving, lookup and removal alike.
TEST_F(BookFilesTest, AUidThatIsNoPlainNameHasNoCoverFile)
{
    const auto collection = std::make_shared<AppBookCollection>(QStringLiteral("Hostile"));
    collection->setImage(coverPicture(8, 8));
    // The collection is stored and has a picture, so the uid is the only reason left for a
    // refusal.
    ASSERT_TRUE(LibraryCollections(*db).updateCollections(collection));
    const QStringList before = tree();
    // Among these are names that climb out of the folder, start at the root, are hidden, or
    // contain a separator or a line break.
    for (const char* uid : {"../../escape", "/etc/x", ".hidden", "a/b", "", "a\nb"}) {
        SCOPED_TRACE(uid);
        collection->collection()->setValueForKey(QStringLiteral("uid"), QString::fromUtf8(uid));
        files.bookCoverSave(collection);
        EXPECT_TRUE(files.bookCoverFile(collection).isNull());
        files.bookCoverRemove(collection);
    }
    // Compares the whole tree once after the loop, so a file made or deleted under any of the
    // names would show.
    EXPECT_EQ(tree(), before);
}

// The total is 100 + 50 = 150: the extension counts in either case, while the hidden file, the PNG
// and the file in a subfolder stay out. Their sizes differ, so a wrong total points to its cause:
// 157 would mean that the hidden file was counted.
TEST_F(BookFilesTest, TheCoversTotalCountsVisibleJpegFilesOnly)
{
    const QString covers = libraryPath() + QStringLiteral("/Covers/");
    writeFile(covers + QStringLiteral("a.jpg"), QByteArray(100, 'a'));
    writeFile(covers + QStringLiteral("b.JPG"), QByteArray(50, 'b'));
    writeFile(covers + QStringLiteral(".c.jpg"), QByteArray(7, 'c'));
    writeFile(covers + QStringLiteral("d.png"), QByteArray(9, 'd'));
    writeFile(covers + QStringLiteral("sub/e.jpg"), QByteArray(11, 'e'));
    EXPECT_EQ(AppBookFiles::totalSizeOfLibraryPictures(db), 150u);
    EXPECT_EQ(AppBookFiles::totalSizeOfLibraryPictures(nullptr), 0u);
    QDir(covers).removeRecursively();
    // A missing folder counts as empty, just as a null library does above.
    EXPECT_EQ(AppBookFiles::totalSizeOfLibraryPictures(db), 0u);
}

// Tries the refusal on the three kinds of cover file: in a book's folder, in "Covers" for a book
// without one, and in "Covers" for a collection. The earlier file must survive byte for byte and
// the user must get exactly one report.
TEST_F(BookFilesTest, ACoverSavedOntoADiskThatRefusesKeepsTheEarlierOneAndSaysWhy)
{
    BookSpec spec{"Dune", {"Ann"}};
    spec.cover = jpegOf(30, 40);
    const AppBookRef foldered = store(spec);
    ASSERT_FALSE(files.bookStoreMetadataToLibrary(foldered, true).isNull());
    const AppBookRef folderless = store({"Loose", {"Ann"}});
    writeFile(libraryPath() + QStringLiteral("/Covers/%1.jpg").arg(folderless->resource()->uid()), jpegOf(10, 10));
    const auto collection = std::make_shared<AppBookCollection>(QStringLiteral("Sagas"));
    ASSERT_TRUE(LibraryCollections(*db).updateCollections(collection));
    collection->setImage(coverPicture(64, 32));
    // Makes the collection's first file while the disk still accepts writes; the loop needs an
    // earlier cover for each owner.
    files.bookCoverSave(collection);
    // The new pictures differ from the files on disk, so a save that got through would change the
    // bytes compared below.
    for (const AppBookRef& book : {foldered, folderless})
        book->book()->setCover(jpegOf(70, 80));
    collection->setImage(coverPicture(90, 90));

    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        for (const ZNTObjectRef& owner : {ZNTObjectRef(foldered), ZNTObjectRef(folderless), ZNTObjectRef(collection)}) {
            const QString cover = files.bookCoverFile(owner).path();
            ASSERT_FALSE(cover.isEmpty());
            const QByteArray earlier = readFile(cover);
            // A new recorder for each owner keeps the count of one report from including those of
            // earlier saves.
            ScopedErrorRecorder reports;
            {
                // The disk refuses as long as this object lives. The inner block ends it before
                // the file is read back.
                const std::shared_ptr<void> refusing = disk.make(QFileInfo(cover).path());
                // Leaves only the loop over owners; the next kind of refusal is still tried.
                if (!refusing)
                    break;                           // not to be had on this file system
                files.bookCoverSave(owner);
            }
            EXPECT_EQ(readFile(cover), earlier);
            ASSERT_EQ(reports.reports().size(), 1);
            // The report has to name the very file that could not be saved, and below it the
            // reason particular to this kind of refusal.
            EXPECT_TRUE(reports.reports().first().explanation.contains(QStringLiteral("Could not save “%1”.").arg(cover)));
            EXPECT_TRUE(reports.reports().first().explanation.contains(QLatin1String(disk.words)));
        }
    }
}

TEST_F(BookFilesTest, ACoverRewrittenAtTheNextStartOntoARefusingDiskKeepsTheOldFileAndSaysWhy)
{
    // A save killed after its commit left its note: the next start writes
    // the cover the library holds over the stale one, or says why it could not.
    BookSpec spec{"Dune", {"Ann"}};
    spec.cover = jpegOf(30, 40);
    const AppBookRef book = store(spec);
    const FolderItem folder = files.bookStoreMetadataToLibrary(book, true);
    ASSERT_FALSE(folder.isNull());
    const QString cover = folder.path() + QStringLiteral("/cover.jpg");
    // Its 90x20 size differs from the book's 30x40 cover, so the stale file can't be mistaken for
    // a rewritten one.
    const QByteArray stale = jpegOf(90, 20);
    // The note a killed save leaves (its owner gone): the book's cover changed.
    const auto noteCoverRewrite = [&] {
        LibraryPendingNote note(db->rootFolder(), LibraryPendingNotes::kRewrites);
        Dictionary entry = Dictionary::create();
        entry.setValue(QStringLiteral("id"), book->storedID());
        entry.setValue(QStringLiteral("uid"), book->resource()->uid());
        entry.setValue(QStringLiteral("cover"), true);
        EXPECT_TRUE(note.write({entry.toVariant()}));
    };

    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        // Stale file and note are both written again in each round, so no round depends on what
        // the one before left behind.
        writeFile(cover, stale);
        noteCoverRewrite();
        ScopedErrorRecorder reports;
        {
            const std::shared_ptr<void> refusing = disk.make(folder.path());
            if (!refusing)
                continue;                            // not to be had on this file system
            AppBookFiles::recoverInterruptedCopies(db);
        }
        // A failed rewrite must leave the old file whole, not emptied or cut short.
        EXPECT_EQ(readFile(cover), stale);
        bool coverTold = false;
        for (const ErrorReport& report : reports.reports()) {
            // Every report must name the book and the reason, but a single one in the form with
            // the colon is enough for coverTold.
            EXPECT_TRUE(report.message.contains(QStringLiteral("“Dune”")));
            EXPECT_TRUE(report.explanation.contains(QLatin1String(disk.words))) << report.explanation.toStdString();
            coverTold = coverTold || report.explanation.contains(QStringLiteral("“Dune”: "));
        }
        EXPECT_TRUE(coverTold) << "the book whose cover could not be written is not told";
    }
    // With room again, the next start mends it.
    writeFile(cover, stale);
    noteCoverRewrite();
    ScopedErrorRecorder reports;
    AppBookFiles::recoverInterruptedCopies(db);
    EXPECT_TRUE(reports.reports().isEmpty());
    // Shows that the file was replaced; it doesn't compare the new content with the book's
    // picture.
    EXPECT_NE(readFile(cover), stale);
}

// Closing the window while its opening writes the files of a large save a
// kill left: the books not reached stay noted, each book is written whole
// or not at all, and the next start writes the rest.
TEST_F(BookFilesTest, AStopWhileTheStartWritesASavesFilesLeavesTheRestNoted)
{
    // With 12 books and a stop after 4, the note must keep 12 - 4 = 8 entries.
    constexpr int kBooks = 12;
    constexpr int kBeforeTheStop = 4;
    QList<AppBookRef> books;
    QVariantList entries;
    for (int n = 1; n <= kBooks; ++n) {
        const AppBookRef book = store(BookSpec{QStringLiteral("Saved %1").arg(n), {"Ann"}});
        // Without a folder at the start, a folder found later proves that the recovery wrote that
        // book. Passing false looks the folder up without making it.
        ASSERT_TRUE(files.bookRootInLibrary(book, false).isNull()) << "a folder before the save";
        books.append(book);
        Dictionary entry = Dictionary::create();
        entry.setValue(QStringLiteral("id"), book->storedID());
        entry.setValue(QStringLiteral("uid"), book->resource()->uid());
        entry.setValue(QStringLiteral("cover"), false);
        // The entries go into one note, as a single save of many books would leave them, so the
        // stop falls in the middle of a note.
        entries.append(entry.toVariant());
    }
    {
        // The note of a save killed after its commit, which was to make their folders.
        LibraryPendingNote note(db->rootFolder(), LibraryPendingNotes::kRewrites);
        ASSERT_TRUE(note.write(entries));
    }
    // Counts the books that have a folder and checks on the way that each such folder has its
    // metadata file, so a half-written book fails here.
    const auto foldered = [&] {
        int count = 0;
        for (const AppBookRef& book : std::as_const(books)) {
            const FolderItem folder = files.bookRootInLibrary(book, false);
            if (folder.isNull())
                continue;
            ++count;
            EXPECT_TRUE(QFileInfo::exists(folder.child(QStringLiteral("metadata.opf")).path()))
                << book->book()->title().toStdString() << ": a folder without its files";
        }
        return count;
    };
    // The callback lets the work go on for done up to 4 and returns false from 5 on. As exactly 4
    // folders are expected, the stop has to take effect before the fifth book is written.
    AppBookFiles::recoverInterruptedCopies(db, [&](qint64 done, qint64) { return done <= kBeforeTheStop; });
    EXPECT_EQ(foldered(), kBeforeTheStop) << "the stop was not heeded";
    {
        const QList<LibraryPendingNotes::Note> left = LibraryPendingNotes::read(db->rootFolder());
        ASSERT_EQ(left.size(), 1) << "no note of the books not reached";
        // The remaining note must be cut down to the unfinished books; a note kept whole would
        // still hold 12 entries.
        EXPECT_EQ(left.first().entries.size(), kBooks - kBeforeTheStop);
    }

    // Created after the interrupted run, so the check for no reports concerns only the run that
    // finishes the work.
    ScopedErrorRecorder reports;
    AppBookFiles::recoverInterruptedCopies(db);
    EXPECT_EQ(foldered(), kBooks);
    EXPECT_TRUE(reports.reports().isEmpty());
    // Once the rest is written, no note may stay, or the following start would do the work again.
    EXPECT_TRUE(LibraryPendingNotes::read(db->rootFolder()).isEmpty());
}
