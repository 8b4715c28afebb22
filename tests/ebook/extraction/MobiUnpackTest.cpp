// MOBI and Kindle books unpacked into the layouts their readers read: every
// href of the OPF names a file that is there, the cover is named, and the
// Kindle EPUB starts with its stored "mimetype". DRM is never removed.
#include "ebook/extraction/AppBookExtractor.h"
#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/MobiHeader.h"

#include "ArchiveFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const QByteArray kHtml = "<html><head><guide></guide></head><body><h1>Chapter one</h1>"
                         "<p>It was a dark night.</p><img recindex=\"00001\" /></body></html>";

// The OPF's manifest hrefs and the text of its first element of that name.
struct Package {
    QStringList hrefs;
    QDomDocument document;
    QString text(const QString& name) const
    {
        const QDomNodeList nodes = document.elementsByTagName(name);
        return nodes.isEmpty() ? QString() : nodes.at(0).toElement().text();
    }
};

// The most memory the C library ever had mapped for allocations at once, as
// its statistics print it; -1 where they are not glibc's (a sanitizer's).
qint64 largestMappedBytes()
{
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int out = ::memfd_create("stats", MFD_CLOEXEC);
    ::dup2(out, 2);
    malloc_stats();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    QFile stats;
    QByteArray text;
    if (::lseek(out, 0, SEEK_SET) == 0 && stats.open(out, QIODevice::ReadOnly))
        text = stats.readAll();
    stats.close();
    ::close(out);
    const qsizetype at = text.indexOf("max mmap bytes");
    if (at < 0)
        return -1;
    const QByteArray line = text.mid(at).split('\n').first();
    return line.mid(line.indexOf('=') + 1).trimmed().toLongLong();
}

Package readPackage(const QString& file)
{
    Package package;
    EXPECT_TRUE(bool(package.document.setContent(readFile(file), true))) << file.toStdString();
    const QDomNodeList items = package.document.elementsByTagNameNS(QStringLiteral("http://www.idpf.org/2007/opf"),
                                                                      QStringLiteral("item"));
    for (int i = 0; i < items.size(); ++i)
        package.hrefs << items.at(i).toElement().attribute(QStringLiteral("href"));
    return package;
}

class MobiUnpackTest : public ::testing::Test {
protected:
    QString book(const QString& name, int encryption = 0)
    {
        return writeFile(mDir.filePath(name), ArchiveFixtures::mobi(QStringLiteral("Night Book"), kHtml,
                                                                   ArchiveFixtures::jpeg(), encryption));
    }
    QTemporaryDir mDir;
};

TEST_F(MobiUnpackTest, MobiBooksUnpackToImagesOpfNcxAndPages)
{
    AppBookExtractor extractor{FolderItem(book(QStringLiteral("Night.mobi")))};
    EXPECT_TRUE(extractor.list().isEmpty());
    const FolderItem out(mDir.filePath(QStringLiteral("Night.mobi-out")));
    ASSERT_EQ(extractor.extractAll(out), out) << extractor.error();
    EXPECT_EQ(extractor.extract(out, QStringLiteral("anything")), out); // the whole book, whatever the name

    const QString root = out.path();
    ASSERT_TRUE(QFileInfo(root + QLatin1String("/Night.opf")).isFile());
    EXPECT_TRUE(QFileInfo(root + QLatin1String("/Night.ncx")).isFile());
    EXPECT_TRUE(QFileInfo(root + QLatin1String("/images/resource00000.jpg")).isFile());
    const Package package = readPackage(root + QLatin1String("/Night.opf"));
    EXPECT_EQ(package.text(QStringLiteral("EmbeddedCover")), QStringLiteral("images/resource00000.jpg"));
    EXPECT_EQ(package.document.elementsByTagName(QStringLiteral("EmbeddedCover")).at(0).parentNode().nodeName(),
              QStringLiteral("x-metadata"));
    EXPECT_EQ(package.text(QStringLiteral("title")), QStringLiteral("Night Book"));
    EXPECT_EQ(package.text(QStringLiteral("creator")), QStringLiteral("Ann Author"));
    ASSERT_FALSE(package.hrefs.isEmpty());
    for (const QString& href : package.hrefs)
        EXPECT_TRUE(QFileInfo(root + u'/' + href).isFile()) << href.toStdString();
    const QByteArray page = readFile(root + QLatin1String("/part00000.html"));
    EXPECT_TRUE(page.contains("It was a dark night."));
    EXPECT_TRUE(page.contains("images/resource00000.jpg")) << page.toStdString();
}

// Whatever the header's text encoding, the pages are UTF-8 and say so first
// in their head, so that a web engine reads them as written.
TEST_F(MobiUnpackTest, PagesAreUtf8AndDeclareItWhateverTheHeadersEncoding)
{
    const QByteArray declaration = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>";
    struct Row {
        const char* why;
        quint32 encoding;
        QByteArray html;         // in that encoding
        QByteArray text;         // what the page holds, UTF-8
        QByteArray start;        // how the page starts
    };
    const Row rows[] = {
        {"UTF-8", 65001, "<html><head><guide></guide></head><body><p>H\xc4\xb1zl\xc4\xb1 Ba\xc5\x9flang\xc4\xb1\xc3\xa7</p></body></html>",
         "H\xc4\xb1zl\xc4\xb1 Ba\xc5\x9flang\xc4\xb1\xc3\xa7", "<html><head>" + declaration + "<guide>"},
        {"cp1252", 1252, "<html><HEAD lang=\"fr\"><guide></guide></HEAD><body><p>D\xe9j\xe0 l'\xe9t\xe9 \x80</p></body></html>",
         "D\xc3\xa9j\xc3\xa0 l'\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "<html><HEAD lang=\"fr\">" + declaration + "<guide>"},
        {"no head", 65001, "<html><body><p>\xc3\xa7" "a</p></body></html>", "\xc3\xa7" "a", declaration + "<html><body>"},
        {"a head element of another name", 65001, "<html><header>\xc3\xa7" "a</header></html>", "\xc3\xa7" "a",
         declaration + "<html><header>"},
        {"already declared", 65001,
         "<html><head><meta charset=\"UTF-8\"></head><body><p>\xc3\xa7" "a</p></body></html>", "\xc3\xa7" "a",
         "<html><head><meta charset=\"UTF-8\"></head>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        for (const char* name : {"Night.mobi", "Night.azw3"}) {
            SCOPED_TRACE(name);
            const QString path = writeFile(mDir.filePath(QLatin1String(r.why) + u'/' + QLatin1String(name)),
                                           ArchiveFixtures::mobi(QStringLiteral("Night Book"), r.html,
                                                                 ArchiveFixtures::jpeg(), 0, r.encoding));
            AppBookExtractor extractor{FolderItem(path)};
            const FolderItem out(path + QLatin1String("-out"));
            ASSERT_EQ(extractor.extractAll(out), out) << extractor.error();
            const bool kindle = QLatin1String(name).endsWith(QLatin1String("azw3"));
            const QByteArray page = readFile(out.path() + (kindle ? QLatin1String("/mobi8/OEBPS") : QLatin1String(""))
                                             + QLatin1String("/part00000.html"));
            EXPECT_TRUE(page.startsWith(r.start)) << page.toStdString();
            EXPECT_TRUE(page.contains(r.text)) << page.toStdString();
            EXPECT_EQ(page.count("charset"), 1) << page.toStdString();
        }
    }
}

TEST_F(MobiUnpackTest, KindleBooksUnpackToAnEpubFolderAndAFinishedEpub)
{
    // This book holds only the older MOBI part: its mobi8/ comes from that part.
    AppBookExtractor extractor{FolderItem(book(QStringLiteral("Night.azw3")))};
    const FolderItem out(mDir.filePath(QStringLiteral("Night.azw3-out")));
    ASSERT_EQ(extractor.extractAll(out), out) << extractor.error();
    const QString epub = out.path() + QLatin1String("/mobi8");
    EXPECT_EQ(readFile(epub + QLatin1String("/mimetype")), "application/epub+zip");
    EXPECT_TRUE(readFile(epub + QLatin1String("/META-INF/container.xml")).contains("OEBPS/content.opf"));
    const Package package = readPackage(epub + QLatin1String("/OEBPS/content.opf"));
    for (const QString& href : package.hrefs)
        EXPECT_TRUE(QFileInfo(epub + QLatin1String("/OEBPS/") + href).isFile()) << href.toStdString();
    EXPECT_TRUE(package.hrefs.contains(QStringLiteral("resource00000.jpg")));

    // The finished EPUB: its first local header is "mimetype", method 0 (stored).
    const QByteArray zip = readFile(epub + QLatin1String("/Night.epub"));
    ASSERT_GT(zip.size(), 38 + 20);
    EXPECT_TRUE(zip.startsWith("PK\x03\x04"));
    EXPECT_EQ(qFromLittleEndian<quint16>(zip.constData() + 8), 0);
    const quint16 nameLength = qFromLittleEndian<quint16>(zip.constData() + 26);
    EXPECT_EQ(zip.mid(30, nameLength), "mimetype");
    AppBookExtractor inner{FolderItem(epub + QLatin1String("/Night.epub"))};
    EXPECT_EQ(inner.extract(QStringLiteral("mimetype")), std::optional<QByteArray>("application/epub+zip"));
    EXPECT_TRUE(inner.list().contains(QStringLiteral("OEBPS/content.opf")));
}

TEST_F(MobiUnpackTest, EncryptedBooksGiveTheirHeaderAndPicturesOnly)
{
    AppBookExtractor extractor{FolderItem(book(QStringLiteral("Locked.mobi"), 2))};
    const FolderItem out(mDir.filePath(QStringLiteral("Locked.mobi-out")));
    ASSERT_EQ(extractor.extractAll(out), out) << extractor.error();
    const Package package = readPackage(out.path() + QLatin1String("/Locked.opf"));
    EXPECT_EQ(package.text(QStringLiteral("title")), QStringLiteral("Night Book"));
    EXPECT_TRUE(QFileInfo(out.path() + QLatin1String("/images/resource00000.jpg")).isFile());
    EXPECT_FALSE(QFileInfo::exists(out.path() + QLatin1String("/part00000.html")));
    for (const QString& href : package.hrefs)
        EXPECT_TRUE(QFileInfo(out.path() + u'/' + href).isFile()) << href.toStdString();
}

TEST_F(MobiUnpackTest, AFileThatIsNoMobiBookUnpacksNothing)
{
    const QString junk = writeFile(mDir.filePath(QStringLiteral("junk.prc")), "not a database");
    AppBookExtractor extractor{FolderItem(junk)};
    const FolderItem out(mDir.filePath(QStringLiteral("junk-out")));
    EXPECT_TRUE(extractor.extractAll(out).isNull());
    EXPECT_NE(extractor.error(), 0);
    EXPECT_FALSE(out.exists()); // the folder it made for nothing is gone
}

// The header check that comes before a book is unpacked: the fixture's
// record 0 starts at 112 and its MOBI header at 128.
TEST_F(MobiUnpackTest, TheHeaderCheckRefusesWhatTheUnpackCouldNotRead)
{
    const QByteArray whole = ArchiveFixtures::mobi(QStringLiteral("Night Book"), kHtml, ArchiveFixtures::jpeg());
    const auto changed = [&whole](int offset, const QByteArray& bytes) {
        QByteArray copy = whole;
        return copy.replace(offset, bytes.size(), bytes);
    };
    struct Row { const char* why; QByteArray bytes; qint64 status; };
    const Row rows[] = {
        {"a whole book", whole, 0},
        {"an encrypted book: its header reads", ArchiveFixtures::mobi(QStringLiteral("N"), kHtml, ArchiveFixtures::jpeg(), 2), 0},
        {"PalmDOC text needs no MOBI header", changed(60, "TEXtREAd").replace(128, 4, "XXXX"), 0},
        {"no MOBI header in a MOBI book", changed(128, "XXXX"), ExtractionStatus::kUnreadable},
        {"a database of another type", changed(60, "XXXXXXXX"), ExtractionStatus::kUnreadable},
        {"more text records than records", changed(112 + 8, QByteArray("\xff\xff", 2)), ExtractionStatus::kUnreadable},
        {"a record past the end of the file", changed(78, QByteArray("\x7f\xff\xff\xff", 4)), ExtractionStatus::kUnreadable},
        {"a record before the one ahead of it", changed(86, QByteArray("\0\0\0\x60", 4)), ExtractionStatus::kUnreadable},
        {"no database at all", "not a database", ExtractionStatus::kUnreadable},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(MobiHeader::status(writeFile(mDir.filePath(QStringLiteral("b.mobi")), r.bytes)), r.status);
    }
    ExtractionLimits::testOnlySetMaxEntryBytes(1024);
    EXPECT_EQ(MobiHeader::status(writeFile(mDir.filePath(QStringLiteral("b.mobi")), whole)), ExtractionStatus::kTooLarge);
    ExtractionLimits::testOnlyReset();
}

// libmobi sizes record 0 as record 1's offset less its own, in 32 bits: a
// record 1 that starts before record 0 had it reserve close to 4 GB for a
// book of a few hundred bytes. The list is refused before libmobi sees it.
// Measured in a process of its own: the C library keeps its largest
// reservation for the life of the process.
TEST_F(MobiUnpackTest, ARecordListOutOfOrderReservesNoMemoryForItsRecords)
{
    QByteArray backwards = ArchiveFixtures::mobi(QStringLiteral("Night Book"), kHtml, ArchiveFixtures::jpeg());
    backwards.replace(86, 4, QByteArray("\0\0\0\x60", 4)); // record 0 starts at 112
    const QString file = writeFile(mDir.filePath(QStringLiteral("backwards.mobi")), backwards);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const qint64 before = largestMappedBytes();
            const bool refused = MobiHeader::status(file) == ExtractionStatus::kUnreadable
                && AppBookExtractor(FolderItem(file)).extractAll(FolderItem(mDir.filePath(QStringLiteral("out")))).isNull();
            const qint64 reserved = before < 0 ? 0 : largestMappedBytes() - before;
            std::fprintf(stderr, "reserved %lld bytes\n", static_cast<long long>(reserved));
            std::exit(refused && reserved < 256LL * 1024 * 1024 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
