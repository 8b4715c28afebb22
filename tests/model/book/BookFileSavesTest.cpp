// A book's files on disks that refuse them (full, read-only): a book
// folder's metadata and cover, and the package and Calibre-style exports.
// What was there stays byte for byte, and the failure says in words which
// file and why.
#include "BookTestSupport.h"

#include "core/gui/PictureUtilities.h"
#include "model/book/AppBookFolder.h"
#include "support/DiskFaults.h"

namespace {

// The folder test writes each of these beforehand with its own name in the contents, so a file
// that was replaced, emptied or swapped with another shows up.
const char* const kFolderFiles[] = {"metadata.opf", "reviews.plist", "cover.jpg"};

class BookFileSaves : public BookTest {
protected:
    // A book with a review and a cover of its own, and no files.
    static OpenBookRef reviewedBook(const QString& title)
    {
        // The review and the cover give the saves a reviews.plist and a cover.jpg to write, next
        // to the metadata.
        auto book = bookWith(title, "en", {"Ann Lee"});
        book->addReview(std::make_shared<DBReviews>(QStringLiteral("A classic")));
        book->book()->setCover(ZNTCoreLib::zntPictureEncoded(picture(), "PNG"));
        return book;
    }
    static QImage picture()
    {
        QImage cover(50, 70, QImage::Format_RGB32);
        cover.fill(Qt::darkRed);
        return cover;
    }
};

// Looks for substrings, so one text may report several files and be checked once for each. The
// path has to appear in full between curly quotes.
void expectSays(const QString& words, const QString& path, const char* why)
{
    EXPECT_TRUE(words.contains(QStringLiteral("Could not save “%1”.").arg(path))) << words.toStdString();
    EXPECT_TRUE(words.contains(QLatin1String(why))) << words.toStdString();
}

} // namespace

TEST_F(BookFileSaves, AFolderOnADiskThatRefusesKeepsItsFilesAndSaysWhy)
{
    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        // Each disk gets a folder named after its fault, so one round leaves nothing behind for
        // the next.
        const QString folder = outsidePath(QStringLiteral("Books/%1").arg(QLatin1String(disk.why)));
        for (const char* name : kFolderFiles)
            writeFile(folder + u'/' + QLatin1String(name), QByteArray("earlier ") + name);
        const auto book = reviewedBook(QStringLiteral("Dune"));
        FileSaver::Failure metadataFailure;
        QString coverWhy;
        {
            // The fault lasts as long as this pointer. The inner block ends it before the files
            // are read back, so the comparison below runs on a disk that works again.
            const std::shared_ptr<void> refusing = disk.make(folder);
            if (!refusing)
                continue;                            // not to be had on this file system
            EXPECT_FALSE(AppBookFolder(*book).writeFolderMetadata(FolderItem(folder), *book->book(), &metadataFailure));
            EXPECT_FALSE(AppBookFolder::saveCoverJPEG(picture(), FolderItem(folder + QStringLiteral("/cover.jpg")), &coverWhy));
        }
        for (const char* name : kFolderFiles)
            EXPECT_EQ(readFile(folder + u'/' + QLatin1String(name)), QByteArray("earlier ") + name) << name;
        const QString metadataWhy = metadataFailure.text();
        // One failure text has to name both files, so the save must go on to reviews.plist after
        // metadata.opf was refused.
        expectSays(metadataWhy, folder + QStringLiteral("/metadata.opf"), disk.words);
        expectSays(metadataWhy, folder + QStringLiteral("/reviews.plist"), disk.words);
        expectSays(coverWhy, folder + QStringLiteral("/cover.jpg"), disk.words);
        EXPECT_TRUE(coverWhy.contains(QLatin1String("The file as it was before is kept."))) << coverWhy.toStdString();
    }
}

TEST_F(BookFileSaves, APackageExportedAgainOntoADiskThatRefusesKeepsTheEarlierPackage)
{
    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        const QString target = outsidePath(QStringLiteral("export %1").arg(QLatin1String(disk.why)));
        QDir().mkpath(target);
        const auto book = reviewedBook(QStringLiteral("Dune"));
        // This export runs before the fault is set up and has to succeed, as its files are what
        // the second one is measured against.
        const FolderItem first = AppBookFolder(*book).p_exportFolderNative(FolderItem(target));
        ASSERT_FALSE(first.isNull());
        const QString package = first.path() + QStringLiteral("/Dune.fvbook");
        const QByteArray cover = readFile(package + QStringLiteral("/cover.jpg"));
        const QByteArray metadata = readFile(package + QStringLiteral("/metadata.plist"));
        // Without this, a cover missing both before and after would compare as equal.
        ASSERT_FALSE(cover.isEmpty());
        // Changes what a second export would write; with the same publisher, an overwritten
        // metadata.plist could pass for a kept one.
        book->book()->setPublisher(QStringLiteral("Ace"));
        // Set up after the first export and outside the inner block, so it holds the second
        // export's messages and still has them once the fault is over.
        ScopedErrorCapture reports;
        {
            const std::shared_ptr<void> refusing = disk.make(package);
            if (!refusing)
                continue;
            EXPECT_TRUE(AppBookFolder(*book).p_exportFolderNative(FolderItem(target)).isNull());
        }
        EXPECT_EQ(readFile(package + QStringLiteral("/cover.jpg")), cover);
        EXPECT_EQ(readFile(package + QStringLiteral("/metadata.plist")), metadata);
        expectSays(reports.messages(), package + QStringLiteral("/cover.jpg"), disk.words);
    }
}

TEST_F(BookFileSaves, ACalibreStyleExportOntoAFullDiskMakesNoEmptyFilesAndSaysWhy)
{
    const QString target = outsidePath(QStringLiteral("calibre"));
    QDir().mkpath(target);
    ScopedErrorCapture reports;
    {
        // The fault covers the target folder, which was made beforehand, and ends with the block
        // so that the folder can be listed normally.
        const ScopedDiskFault full(target);
        EXPECT_TRUE(reviewedBook(QStringLiteral("Dune"))->exportBook(FolderItem(target), ExportKind::CalibreFolder).isNull());
    }
    // Hidden files count too, so a leftover temporary file with a leading dot would fail this. A
    // Dune folder that was never made gives an empty list and passes.
    EXPECT_TRUE(QDir(target + QStringLiteral("/Dune")).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "no empty cover.jpg or metadata.opf";
    expectSays(reports.messages(), target + QStringLiteral("/Dune/cover.jpg"), "The disk is full");
    // Nothing stood here before, so the message has to end differently from the one for a cover
    // that was kept.
    EXPECT_TRUE(reports.messages().contains(QLatin1String("No file was made."))) << reports.messages().toStdString();
}
