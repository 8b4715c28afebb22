// What the book-file services tell when a file operation fails: each
// message names what failed and the file or book it failed for, and the
// explanation says why in words, never a bare number.
#include "BookFilesTestSupport.h"

#include "library/LibraryCollections.h"
#include "model/book/AppBookCollection.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

// The rows share one library and run in table order, each first clearing or setting up what it
// needs. Whatever is reported while a row's fail runs is checked below, so its preparation must
// not cause errors of another kind.
TEST_F(BookFilesTest, EachFailureOfTheBookFilesIsToldInWordsNamingItsFile)
{
    struct Row {
        const char* why;
        // Makes the failure happen; answers the text the message must name.
        std::function<QString()> fail;
        const char* explanation;                     // a part of the explanation's words
    };
    const Row rows[] = {
        {"a level of the book's folder is a file",
         [&]() -> QString {
             // An empty type places the book under "Book", so a plain file of that name stands
             // where the copy needs a folder.
             writeFile(booksPath() + QStringLiteral("/Book"), "in the way");
             const AppBookRef book = store({"Dune", {"Ann"}, "", "", -1, {source(QStringLiteral("d.epub"))}});
             EXPECT_FALSE(files.bookCopyToLibrary(book, true));
             return booksPath() + QStringLiteral("/Book");
         },
         "File exists"},
        {"a link planted as the book's metadata.opf",
         [&]() -> QString {
             // The file left by the row before would keep this book's folder from being made, so
             // it goes first.
             QFile::remove(booksPath() + QStringLiteral("/Book"));
             const AppBookRef book = store({"Waves", {"Ann"}, "", "", -1, {}});
             const FolderItem folder = files.bookStoreMetadataToLibrary(book, true);
             EXPECT_FALSE(folder.isNull());
             // What the first store left under this name has to go before a link can take it. The
             // link's target is not created here, and the second store must tell of the link
             // itself.
             QFile::remove(folder.path() + QStringLiteral("/metadata.opf"));
             QFile::link(rootPath() + QStringLiteral("/elsewhere.opf"), folder.path() + QStringLiteral("/metadata.opf"));
             files.bookStoreMetadataToLibrary(book, true);
             return QStringLiteral("“Waves”");
         },
         "link"},
        {"the covers folder is a file",
         [&]() -> QString {
             // SetUp made this a folder; it must be gone before a file can have the name.
             QDir(libraryPath() + QStringLiteral("/Covers")).removeRecursively();
             writeFile(libraryPath() + QStringLiteral("/Covers"), "in the way");
             const auto collection = std::make_shared<AppBookCollection>(QStringLiteral("Sagas"));
             QImage picture(16, 16, QImage::Format_RGB32);
             picture.fill(Qt::red);
             collection->setImage(picture);
             EXPECT_TRUE(LibraryCollections(*db).updateCollections(collection));
             files.bookCoverSave(collection);
             return QStringLiteral("“Sagas”");
         },
         "refused"},
    };
    // Anchored at both ends, so "17" or " -5 " matches while "error 17" does not.
    static const QRegularExpression bareNumber(QStringLiteral("^\\s*-?\\d+\\s*$"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ScopedErrorRecorder errors;
        const QString named = row.fail();
        // Without this stop the loop below would pass on an empty list, having checked nothing.
        ASSERT_FALSE(errors.reports().isEmpty()) << "the failure is told";
        for (const ErrorReport& report : errors.reports()) {
            SCOPED_TRACE(report.message.toStdString());
            EXPECT_TRUE(report.message.contains(named)) << "the message names the file or book";
            EXPECT_FALSE(report.explanation.isEmpty()) << "the alert would show the bare code";
            EXPECT_FALSE(bareNumber.match(report.explanation).hasMatch());
            EXPECT_TRUE(report.explanation.contains(QLatin1String(row.explanation))) << report.explanation.toStdString();
            EXPECT_FALSE(report.message.contains(u'|') || report.explanation.contains(u'|'));
        }
    }
}
