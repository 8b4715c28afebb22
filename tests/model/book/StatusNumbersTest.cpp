// The numbers a failure leaves in error(): what callers compare and what a
// report shows a person when it has no words for the code. They are frozen,
// so each is written here as the number itself, driven through public calls.
#include "BookTestSupport.h"

#include "core/ZNTDataReference.h"
#include "ebook/formats/ZNTEBookRTF.h"
#include "ebook/pdf/ZNTPDFDocument.h"

#include <QTemporaryDir>
#include <QUrl>
#include <functional>

TEST(StatusNumbers, EachFailureLeavesItsFrozenNumber)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone"));
    struct Row {
        const char* why;
        std::function<qint64()> fail; // the failing call; answers error() after it
        qint64 number;
    };
    const Row rows[] = {
        {"a reference to a relative path",
         [] {
             ZNTCoreLib::ZNTDataReference ref(QByteArray("books/a.epub"), QStringLiteral("pathType"));
             EXPECT_TRUE(ref.file().isNull());
             return ref.error();
         },
         1000},
        {"a reference to another machine's file",
         [] {
             ZNTCoreLib::ZNTDataReference ref(QByteArray("file://elsewhere/a.epub"), QStringLiteral("urlType"));
             EXPECT_TRUE(ref.file().isNull());
             return ref.error();
         },
         1000},
        {"an RTF book at a web address",
         [] {
             ZNTEBookLib::ZNTEBookRTF book;
             book.setLocation(QStringLiteral("https://example.org/a.rtf"));
             EXPECT_TRUE(book.textFile().isNull());
             return book.error();
         },
         1000},
        {"an RTF book whose file is gone",
         [&] {
             ZNTEBookLib::ZNTEBookRTF book;
             book.setLocation(QUrl::fromLocalFile(missing + QStringLiteral(".rtf")).toString());
             EXPECT_TRUE(book.rtfData().isEmpty());
             return book.error();
         },
         1002},
        {"a PDF document from a missing file",
         [&] { return ZNTPDFLib::ZNTPDFDocument(FolderItem(missing + QStringLiteral(".pdf"))).error(); }, 1000},
        {"a PDF document from a folder", [&] { return ZNTPDFLib::ZNTPDFDocument(FolderItem(dir.path())).error(); },
         1000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.fail(), r.number);
    }
}
