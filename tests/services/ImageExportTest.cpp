// The picture export: what each item proposes and writes, and a write that
// fails being reported rather than ending silently.
#include "services/AppImageExport.h"

#include "core/Pair.h"
#include "core/Variant.h"
#include "core/gui/DialogService.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "staging/DBResourceForImport.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"
#include "support/DiskFaults.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QImage picture(int width, int height, const QColor& colour)
{
    QImage made(width, height, QImage::Format_ARGB32);
    // A QImage made from a size alone has uninitialised pixels, so without the fill its content
    // would be undefined.
    made.fill(colour);
    return made;
}

// Answers the save dialog with a file, or cancels; remembers the name offered.
class SaveAs : public DialogService {
public:
    explicit SaveAs(QString file) : mFile(std::move(file)) {}
    void showAlert(const Alert&) override {}
    // An empty path stands for a cancel: it gives an empty list, while any other path comes back
    // as the single chosen file.
    QStringList chooseFiles(const FileRequest& request) override
    {
        // Taken down before the answer is built, so the name is kept for a cancel too.
        offered = request.suggestedName;
        return mFile.isEmpty() ? QStringList() : QStringList{mFile};
    }
    QString offered;

private:
    QString mFile;
};

} // namespace

// Asks planFor directly for each kind of item, so no dialog is involved; the cases that must give
// no plan come after the table.
TEST(ImageExport, SuggestedNamesAndEncodings)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(QStringLiteral("Dune"));
    QByteArray cover;
    {
        // The buffer writes straight into cover through a pointer, and the inner scope ends it
        // before the bytes are handed to the book and the staged item.
        QBuffer buffer(&cover);
        buffer.open(QIODevice::WriteOnly);
        picture(30, 40, Qt::blue).save(&buffer, "PNG");
    }
    record->setCover(cover);
    const QVariant book = objectVariant(std::make_shared<AppBook>(record));
    auto staged = std::make_shared<DBResourceForImport>(QStringLiteral("Dune"));
    staged->setImage(cover);

    // Declared before the library that connects inside it: locals go in reverse order, so the
    // folder is removed after the test's own references to the library.
    QTemporaryDir folder;
    auto unnamed = std::make_shared<AppDatabase>();
    ASSERT_TRUE(unnamed->connect(AppDatabase::libraryConnector(FolderItem(folder.path()))));
    unnamed->dbSettings()->setCustomName(QString());
    unnamed->dbSettings()->setIcon(QVariant::fromValue(picture(128, 128, Qt::red)));

    struct Row {
        const char* why;
        QVariant item;
        const char* format;
        QString name;
        const char* encoding;
    };
    // A library whose settings hold no name goes by its folder's name.
    const QString library = QFileInfo(folder.path()).fileName();
    // Book and import item add "_cover" to the title, so "Dune" as JPEG becomes "Dune_cover.jpg";
    // a library or a named picture uses its name alone. The slash in "a/b" would read as a folder
    // in a path, hence "a-b.png".
    const Row rows[] = {
        {"a book's cover as JPEG", book, "public.jpeg", QStringLiteral("Dune_cover.jpg"), "JPEG"},
        {"an import item's cover", objectVariant(staged), "public.jpeg", QStringLiteral("Dune_cover.jpg"), "JPEG"},
        {"an unnamed library's icon", objectVariant(unnamed), "public.png", library + ".png", "PNG"},
        {"TIFF, letter case ignored", objectVariant(unnamed), "PUBLIC.TIFF", library + ".tif", "TIFF"},
        {"BMP", objectVariant(unnamed), "com.microsoft.bmp", library + ".bmp", "BMP"},
        {"any other type is PNG", objectVariant(unnamed), "PDF", library + ".png", "PNG"},
        {"a picture with a name made safe", Pair(QVariant::fromValue(picture(4, 4, Qt::green)), QStringLiteral("a/b")).toVariant(),
         "public.png", QStringLiteral("a-b.png"), "PNG"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const auto plan = AppImageExport::planFor(r.item, QString::fromLatin1(r.format));
        // The plan is dereferenced below, which is undefined for an empty optional; a failure here
        // ends the whole test, later rows included.
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->suggestedName, r.name);
        EXPECT_EQ(plan->encoding, QByteArray(r.encoding));
    }

    // The same library gave a plan in four rows above, so the missing icon is what makes the
    // difference.
    unnamed->dbSettings()->setIcon(QVariant());
    EXPECT_FALSE(AppImageExport::planFor(objectVariant(unnamed), QStringLiteral("public.png")))
        << "a library without an icon exports nothing";
    EXPECT_FALSE(AppImageExport::planFor(QVariant(QStringLiteral("text")), QStringLiteral("public.png")));
}

// One item goes through three dialog answers in turn, a writable path, an unwritable one and a
// cancel, and each must give its own outcome.
TEST(ImageExport, WritesTheChosenFileAndReportsAWriteThatFails)
{
    QTemporaryDir folder;
    const QVariant item = Pair(QVariant::fromValue(picture(8, 6, Qt::red)), QStringLiteral("icon")).toVariant();

    const QString target = QDir(folder.path()).filePath(QStringLiteral("out.png"));
    auto answer = std::make_shared<SaveAs>(target);
    auto previous = DialogService::install(answer);
    EXPECT_EQ(AppImageExport::bookImageExport(item, QStringLiteral("public.png")), AppImageExport::Outcome::Written);
    EXPECT_EQ(answer->offered, QStringLiteral("icon.png"));
    // Reading the size back shows that a real 8 by 6 picture was written, not just that a file
    // exists.
    EXPECT_EQ(QImageReader(target).size(), QSize(8, 6));

    ScopedErrorRecorder recorder;
    // Nothing creates the folder "missing", so the file cannot be opened for writing there.
    DialogService::install(std::make_shared<SaveAs>(QDir(folder.path()).filePath(QStringLiteral("missing/out.png"))));
    EXPECT_EQ(AppImageExport::bookImageExport(item, QStringLiteral("public.png")), AppImageExport::Outcome::Failed);
    EXPECT_EQ(recorder.reports().size(), 1);

    DialogService::install(std::make_shared<SaveAs>(QString()));
    EXPECT_EQ(AppImageExport::bookImageExport(item, QStringLiteral("public.png")), AppImageExport::Outcome::Cancelled);
    // Still the one report from the failed write before it; a second would mean the cancel was
    // reported too.
    EXPECT_EQ(recorder.reports().size(), 1) << "a cancel is no failure";
    DialogService::install(previous);
}

TEST(ImageExport, ADiskThatRefusesKeepsTheOldFileAndTheReportSaysWhy)
{
    const QVariant item = Pair(QVariant::fromValue(picture(400, 300, Qt::red)), QStringLiteral("icon")).toVariant();
    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        QTemporaryDir folder;
        // Written before the disk starts to refuse, so that there is an earlier file for the
        // export to spoil.
        const QString old = writeFile(QDir(folder.path()).filePath(QStringLiteral("out.png")), "old picture");
        auto previous = DialogService::install(std::make_shared<SaveAs>(old));
        // Made anew for each disk, so the expected count is one in every round.
        ScopedErrorRecorder recorder;
        {
            // The refusal is tied to this handle's life: the inner scope drops it before the old
            // file is read back and the temporary folder removed.
            const std::shared_ptr<void> refusing = disk.make(folder.path());
            if (!refusing) {
                // The continue skips the restore further down, so the service has to be put back
                // here as well.
                DialogService::install(previous);
                continue;                            // not to be had on this file system
            }
            EXPECT_EQ(AppImageExport::bookImageExport(item, QStringLiteral("public.png")), AppImageExport::Outcome::Failed);
        }
        DialogService::install(previous);
        EXPECT_EQ(readFile(old), QByteArray("old picture"));
        ASSERT_EQ(recorder.reports().size(), 1);
        const QString why = recorder.reports().first().explanation;
        // The explanation must name the full path of the target and also carry the words that
        // belong to this kind of refusal.
        EXPECT_TRUE(why.contains(QStringLiteral("Could not save “%1”.").arg(old))) << why.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String(disk.words))) << why.toStdString();
    }
}
