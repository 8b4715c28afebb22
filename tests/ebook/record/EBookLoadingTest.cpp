#include "core/ZNTException.h"
#include "ebook/record/BookFormatTable.h"
#include "ebook/record/EBookKeys.h"
#include "ebook/record/ZNTEBook.h"
#include "RecordTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ZNTEBookLib;

namespace {

// Reaches the protected image access.
class ProbeBook : public TestBook {
public:
    using ZNTEBook::p_getImage;
};

// Accepts every file, as a record of a folder format would.
class AnyFileBook : public ZNTEBook {
protected:
    bool p_isValidSource(const FolderItem& file) override { return !file.isNull(); }
};

struct Package {
    std::shared_ptr<MemoryExtractor> extractor;
    std::shared_ptr<ZNTArchiveLib::ZNTBundledArchiveConsumer> consumer;
};

Package package(const QString& sourcePath, const QHash<QString, QByteArray>& entries = {})
{
    Package p;
    p.extractor = std::make_shared<MemoryExtractor>(sourcePath);
    p.extractor->mEntries = entries;
    p.consumer = consumerOver(p.extractor);
    return p;
}

qint64 refusalCode(const std::function<void()>& load)
{
    try {
        load();
    } catch (const ZNTCoreLib::ZNTException& e) {
        EXPECT_EQ(e.message(), QString());
        return e.errorNumber();
    }
    return 0;
}

// Scales nothing: answers the box and the size of the bytes it was given.
class BoxPictureService final : public StandInPictureService {
public:
    std::optional<QByteArray> scaledCover(const QByteArray& picture, int width, int height) const override
    {
        return QByteArray(QByteArray::number(width) + 'x' + QByteArray::number(height) + ':'
                          + QByteArray::number(picture.size()));
    }
};

} // namespace

TEST(EBookLoading, PlainRecordHasNoPackage)
{
    ZNTEBook book;
    EXPECT_EQ(book.numberOfImages(), 0);
    EXPECT_FALSE(book.image(1));
    EXPECT_EQ(book.format()->extension(), QStringLiteral("???"));
    EXPECT_EQ(book.format()->name(), QStringLiteral("Special/Any"));
    EXPECT_EQ(book.format()->mimeType(), QStringLiteral("Special/Any"));
    EXPECT_EQ(book.format()->contentType(), QStringLiteral("Special/Any"));
    EXPECT_FALSE(book.format()->magicNumber());
    EXPECT_FALSE(book.packaged());
    QTemporaryDir dir;
    EXPECT_TRUE(book.unpack(FolderItem(dir.path())).isNull());
    EXPECT_EQ(book.bytesSize(), 0u);
    EXPECT_FALSE(book.isProtected());
    EXPECT_EQ(book.error(), 0);

    // The stand-in is new each time: changing one changes nothing.
    book.format()->setExtension(QStringLiteral("changed"));
    EXPECT_EQ(book.format()->extension(), QStringLiteral("???"));
}

TEST(EBookLoading, LoadingStoresConsumerLocationAndWhatThePackageSays)
{
    const QString source = QStringLiteral("/books/Dune & Co/Dune.epub");
    Package p = package(source, {{QStringLiteral("title.txt"), "Dune"}});
    const auto book = ZNTEBook::create<TestBook>(p.consumer);
    EXPECT_EQ(book->mParseCount, 1);
    EXPECT_EQ(book->title(), QStringLiteral("Dune"));
    EXPECT_EQ(book->archiveConsumer(), p.consumer);
    EXPECT_EQ(book->location(), QUrl::fromLocalFile(source).toString(QUrl::FullyEncoded));
    EXPECT_EQ(QUrl(book->location()).toLocalFile(), source);
    EXPECT_EQ(book->type(), QStringLiteral("Electronic Book"));
    EXPECT_EQ(book->format()->mimeType(), QStringLiteral("application/epub+zip"));
}

TEST(EBookLoading, TitleFromTheFileName)
{
    struct Row { const char* why; const char* file; const char* title; };
    const Row rows[] = {
        {"the last extension goes", "/b/Base.Part.epub", "Base.Part"},
        {"a name without a dot stays whole", "/b/Notes", "Notes"},
        {"a name that starts with its only dot gives none", "/b/.epub", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Package p = package(QString::fromUtf8(r.file));
        const auto book = ZNTEBook::create<AnyFileBook>(p.consumer);
        EXPECT_EQ(book->title(), QString::fromUtf8(r.title));
    }
}

TEST(EBookLoading, RefusedSourceThrowsAndChangesNothing)
{
    TestBook book;
    book.setTitle(QStringLiteral("Kept"));
    const Dictionary before = book.data().clone();
    Package pdf = package(QStringLiteral("/b/Paper.pdf"));
    auto noExtractor = std::make_shared<ZNTArchiveLib::ZNTBundledArchiveConsumer>();

    EXPECT_EQ(refusalCode([&] { book.loadBook(nullptr); }), ZNTEBook::kSourceRefused);
    EXPECT_EQ(refusalCode([&] { book.loadBook(noExtractor); }), ZNTEBook::kSourceRefused);
    EXPECT_EQ(refusalCode([&] { book.loadBook(pdf.consumer); }), ZNTEBook::kSourceRefused);
    EXPECT_EQ(book.mParseCount, 0);
    EXPECT_EQ(book.data().count(), before.count());
    for (const auto& [key, value] : before)
        EXPECT_TRUE(variantEquals(book.valueForKey(key), value)) << key.toString().toStdString();
    EXPECT_FALSE(book.data().hasKey(QString(kKeyLocation)));

    std::shared_ptr<TestBook> made;
    EXPECT_EQ(refusalCode([&] { made = ZNTEBook::create<TestBook>(pdf.consumer); }), ZNTEBook::kSourceRefused);
    EXPECT_FALSE(made);
}

TEST(EBookLoading, BaseSourceTestIgnoresLetterCase)
{
    ZNTEBook book;
    book.setValueForKey(QString(kKeyContainerFormat), objectVariant(bookFormatInfo(QStringLiteral("epub"))));
    Package upper = package(QStringLiteral("/b/BOOK.EPUB"));
    book.loadBook(upper.consumer);
    EXPECT_EQ(book.title(), QStringLiteral("BOOK"));
    Package other = package(QStringLiteral("/b/book.epub.zip"));
    EXPECT_THROW(book.loadBook(other.consumer), ZNTCoreLib::ZNTException);
}

TEST(EBookLoading, PageImagesAreReadOnceAndOnDemand)
{
    Package p = package(QStringLiteral("/b/Comic.epub"),
                        {{QStringLiteral("pages/1.jpg"), jpegBytes()},
                         {QStringLiteral("pages/2.png"), pngBytes()},
                         {QStringLiteral("pages/3.jpg"), "not a picture"}});
    p.extractor->mEntries.insert(QStringLiteral("pages/4.jpg"), jpegBytes());
    const auto book = ZNTEBook::create<ProbeBook>(p.consumer);
    p.extractor->mEntries.remove(QStringLiteral("pages/4.jpg")); // listed, then gone
    ASSERT_EQ(book->numberOfImages(), 4);

    EXPECT_FALSE(book->image(0));
    EXPECT_FALSE(book->image(5));
    EXPECT_EQ(book->error(), 0);
    EXPECT_FALSE(p.extractor->mExtractCount.contains(QStringLiteral("pages/1.jpg")));

    EXPECT_EQ(book->image(1), jpegBytes());
    EXPECT_EQ(book->image(1), jpegBytes());
    EXPECT_EQ(p.extractor->mExtractCount.value(QStringLiteral("pages/1.jpg")), 1);
    EXPECT_EQ(book->image(2), pngBytes());

    // Not a picture, or not there: none, and asked again next time.
    EXPECT_FALSE(book->image(3));
    EXPECT_FALSE(book->image(3));
    EXPECT_EQ(p.extractor->mExtractCount.value(QStringLiteral("pages/3.jpg")), 2);
    EXPECT_FALSE(book->image(4));
    p.extractor->mEntries.insert(QStringLiteral("pages/4.jpg"), jpegBytes());
    EXPECT_EQ(book->image(4), jpegBytes());

    EXPECT_FALSE(book->p_getImage(0));
    EXPECT_EQ(book->error(), statusNumber(ZNTEBook::Status::ImageSlot));
    ProbeBook beyond;
    EXPECT_FALSE(beyond.p_getImage(1));
    EXPECT_EQ(beyond.error(), statusNumber(ZNTEBook::Status::ImageSlot));

    // Loading again starts the pages afresh; keys stored before stay.
    book->setPublisher(QStringLiteral("Kept"));
    Package plain = package(QStringLiteral("/b/Plain.epub"));
    book->loadBook(plain.consumer);
    EXPECT_EQ(book->numberOfImages(), 0);
    EXPECT_EQ(book->publisher(), QStringLiteral("Kept"));
    EXPECT_EQ(book->title(), QStringLiteral("Comic")); // the first load's title
}

TEST(EBookLoading, ThumbnailGoesThroughTheInstalledPictureService)
{
    ZNTEBook book;
    EXPECT_FALSE(book.thumbnail());
    book.setCover(jpegBytes());
    EXPECT_FALSE(book.thumbnail()); // nothing can scale a picture here
    ScopedPictureService boxes(std::make_shared<BoxPictureService>());
    const QByteArray size = QByteArray::number(jpegBytes().size());
    EXPECT_EQ(book.thumbnail(), QByteArray("148x192:" + size));
    EXPECT_EQ(book.thumbnail(QSize(30, 40)), QByteArray("30x40:" + size));
    EXPECT_FALSE(book.thumbnail(QSize(0, 40)));
    ZNTEBook noCover;
    EXPECT_FALSE(noCover.thumbnail());
}

TEST(EBookLoading, SizeOfTheBookFile)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath(QStringLiteral("A Book.epub")), QByteArray(1234, 'x'));
    ZNTEBook book;
    book.setLocation(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    EXPECT_EQ(book.bytesSize(), 1234u);
    book.setLocation(path); // a plain path names the file too
    EXPECT_EQ(book.bytesSize(), 1234u);
    book.setLocation(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.epub"))).toString());
    EXPECT_EQ(book.bytesSize(), 0u);
    book.setLocation(QStringLiteral("::not a url::"));
    EXPECT_EQ(book.bytesSize(), 0u);
    book.setLocation(QUrl::fromLocalFile(dir.path()).toString());
    EXPECT_EQ(book.bytesSize(), quint64(QFileInfo(dir.path()).size()));
}

TEST(EBookLoading, PackagesUnpackThroughTheirConsumer)
{
    Package p = package(QStringLiteral("/b/Novel.epub"), {{QStringLiteral("OEBPS/ch1.xhtml"), "<html/>"}});
    const auto book = ZNTEBook::create<TestBook>(p.consumer);
    EXPECT_TRUE(book->packaged());
    QTemporaryDir dir;
    const FolderItem unpacked = book->unpack(FolderItem(dir.path()));
    EXPECT_EQ(unpacked, FolderItem(dir.path()));
    EXPECT_EQ(p.extractor->mExtractAllCount, 1);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("OEBPS/ch1.xhtml"))), QByteArray("<html/>"));

    const struct { const char* extension; bool packaged; } rows[] = {
        {"pdf", false}, {"htmlz", false}, {"rtf", false}, {"AZW3", true}, {"djv", true}, {"prc", true}, {"fb2", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.extension);
        book->setValueForKey(QString(kKeyContainerFormat), objectVariant(bookFormatInfo(QString::fromLatin1(r.extension))));
        EXPECT_EQ(book->packaged(), r.packaged);
    }
    book->setValueForKey(QString(kKeyContainerFormat), objectVariant(bookFormatInfo(QStringLiteral("pdf"))));
    EXPECT_TRUE(book->unpack(FolderItem(dir.path())).isNull());
    EXPECT_EQ(p.extractor->mExtractAllCount, 1);
}
