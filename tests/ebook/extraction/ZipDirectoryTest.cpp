// A zip's index read from its central directory, against libarchive's
// reading of the same file: the same listing, the same bytes for every
// entry, the same files unpacked one by one, the same statuses, on zips
// made by the writers we meet and on ones forged, damaged or cut short.
#include "ebook/extraction/ArchiveFile.h"
#include "ebook/extraction/AppBookExtractor.h"
#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/UnpackSink.h"
#include "ebook/extraction/ZipFile.h"

#include "ArchiveFixtures.h"
#include "core/ToolRunner.h"
#include "support/ReferenceTools.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

const QByteArray kText = QByteArray("a page of text\n").repeated(40);
const QByteArray kOther = QByteArray("another page\n").repeated(7);
const QByteArray kUtf8Name = QByteArray("dir/\xc3\xa9t\xc3\xa9 \xe6\x97\xa5.txt");

// What one route makes of an archive: the listing, then for each name the
// bytes read and the files unpacked, each with its status.
struct RouteResult {
    std::string names;              // one a line
    qint64 listStatus = 0;
    std::vector<std::string> reads;    // a name's: status and the bytes in hex
    std::vector<std::string> unpacked; // a name's: result, status, the files and their bytes
};

// Every file under folder, with its bytes in hex.
QStringList filesWithBytes(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        found << path.mid(folder.size() + 1)
                     + (info.isFile() ? u'=' + QString::fromLatin1(readFile(path).toHex()) : QString());
    }
    found.sort();
    return found;
}

RouteResult runRoute(const QString& archive, const QStringList& probes, bool index, const QString& scratch)
{
    ArchiveFile::testOnlySetZipIndexUsed(index);
    RouteResult result;
    ArchiveFile file(archive);
    result.names = file.list().join(u'\n').toStdString();
    result.listStatus = file.status();
    int n = 0;
    for (const QString& name : probes) {
        const auto bytes = file.read(name);
        result.reads.push_back(std::to_string(file.status()) + ' ' + (bytes ? bytes->toHex().toStdString() : "none"));
        const QString out = scratch + (index ? QStringLiteral("/index-") : QStringLiteral("/libarchive-"))
                            + QString::number(n++);
        QDir().mkpath(out);
        UnpackSink sink{FolderItem(out)};
        const bool ok = file.extractTo(sink, name);
        result.unpacked.push_back(std::to_string(ok) + ' ' + std::to_string(file.status()) + ' '
                                  + filesWithBytes(out).join(u'|').toStdString());
    }
    ArchiveFile::testOnlySetZipIndexUsed(true);
    return result;
}

// An Info-ZIP Unicode path field: its name replaces the stored one when
// its CRC-32 is that of the stored name.
QByteArray unicodePathField(const QByteArray& stored, const QByteArray& utf8)
{
    QByteArray field("\x75\x70", 2);
    field.append(char(5 + utf8.size()));
    field.append('\0');
    field.append('\1');
    const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(stored.constData()), uInt(stored.size())));
    for (int i = 0; i < 4; ++i)
        field.append(char((crc >> (8 * i)) & 0xFF));
    field.append(utf8);
    return field;
}

bool servedByIndex(const QString& archive)
{
    return ZipFile(archive, nullptr).index() != nullptr;
}

ToolResult runZipTool(const QString& tool, const QStringList& arguments, const QString& folder)
{
    return runToolForFixture(tool, arguments, folder);
}

class ZipDirectoryTest : public ::testing::Test {
protected:
    ~ZipDirectoryTest() override
    {
        ArchiveFile::testOnlySetZipIndexUsed(true);
        ExtractionLimits::testOnlyReset();
    }

    QString path(const QString& name) const { return mDir.filePath(name); }

    QTemporaryDir mDir;
};

// The table: how each zip is made, whether the index serves it, and
// whether its headers agree. A directory forged against its local headers
// is listed as the directory says (libarchive names entries by their local
// headers), and a name only one route knows may fail on the other, cleanly.
TEST_F(ZipDirectoryTest, AgreesWithLibarchiveOnEveryZip)
{
    const QByteArray cp437 = "caf\x82.txt"; // not UTF-8, no flag: both routes give U+FFFD
    const QByteArray notUtf8 = "bad\xff.txt";
    struct Row {
        const char* why;
        std::function<QByteArray(const QString& work)> make;
        bool served;
        bool consistent = true;
    };
    const QList<Row> rows = {
        {"stored, Unix modes, a folder",
         [&](const QString&) {
             return ArchiveFixtures::zip({{"dir/", {}, 0, 0, 0x031E, 040755u << 16},
                                          {"dir/a.txt", kText},
                                          {"b.txt", kOther}});
         },
         true},
        {"deflate, sizes in data descriptors",
         [&](const QString&) {
             return ArchiveFixtures::zip({{"a.txt", kText, 8, 1 << 3}, {"empty.txt", {}, 8, 1 << 3},
                                          {"b.txt", kOther, 0, 1 << 3}});
         },
         true},
        {"UTF-8 names, flagged",
         [&](const QString&) { return ArchiveFixtures::zip({{kUtf8Name, kText, 8, 1 << 11}, {"b.txt", kOther}}); },
         true},
        {"UTF-8 names, not flagged",
         [&](const QString&) { return ArchiveFixtures::zip({{kUtf8Name, kText, 8}, {"b.txt", kOther}}); }, true},
        {"a DOS name neither UTF-8 nor flagged",
         [&](const QString&) { return ArchiveFixtures::zip({{cp437, kText, 0, 0, 0x0014, 0x20}}); }, true},
        {"DOS backslashes and a DOS folder without its slash",
         [&](const QString&) {
             return ArchiveFixtures::zip({{"sub", {}, 0, 0, 0x0014, 0x10},
                                          {"sub\\a.txt", kText, 8, 0, 0x0014, 0x20},
                                          {"x/y\\z.txt", kOther, 0, 0, 0x0014, 0x20}});
         },
         true},
        {"ZIP64 end records and extra fields",
         [&](const QString&) {
             ZipRecord a{"a.txt", kText, 8};
             a.zip64 = true;
             ZipRecord b{"b.txt", kOther, 0, 1 << 3};
             b.zip64 = true;
             return ArchiveFixtures::zip({a, b}, true);
         },
         true},
        {"an empty zip", [&](const QString&) { return ArchiveFixtures::zip({}); }, true},
        {"libarchive's writer",
         [&](const QString& work) {
             ArchiveFixtures::writeWithLibarchive(work + QLatin1String("/w.zip"), "zip",
                                                  {{"mimetype", "application/epub+zip"},
                                                   {QString::fromUtf8(kUtf8Name), kText},
                                                   {"sub", {}, FixtureEntry::Folder}});
             return readFile(work + QLatin1String("/w.zip"));
         },
         true},
        {"Info-ZIP's zip",
         [&](const QString& work) {
             writeFile(work + QLatin1String("/src/page1.txt"), kText);
             writeFile(work + QLatin1String("/src/") + QString::fromUtf8(kUtf8Name), kOther);
             runZipTool("zip", {"-q", "-r", work + QLatin1String("/i.zip"), "page1.txt", "dir"},
                     work + QLatin1String("/src"));
             return readFile(work + QLatin1String("/i.zip"));
         },
         true},
        {"an encrypted entry and an unknown method (read by libarchive)",
         [&](const QString&) {
             return ArchiveFixtures::zip({{"locked.txt", kText, 0, 1 << 0}, {"bz.txt", kOther, 12},
                                          {"plain.txt", kText}});
         },
         true},
        {"names the local headers contradict",
         [&](const QString&) {
             ZipRecord a{"a.txt", kText};
             a.localName = "z.txt";
             return ArchiveFixtures::zip({a, {"b.txt", kOther}});
         },
         true, false},
        {"hostile names (the writer confines them)",
         [&](const QString&) {
             return ArchiveFixtures::zip({{"../x", "escape"}, {"/tmp/x", "absolute"}, {"a/../../x", "climb"},
                                          {"-leading", "dash"}, {"ok.txt", "fine"}});
         },
         true},
        {"a name borne by two entries (libarchive picks)",
         [&](const QString&) {
             return ArchiveFixtures::zip({{"a.txt", kText}, {"a.txt", kOther, 8}, {"b.txt", kOther}});
         },
         true},
        {"a Unicode path extra field",
         [&](const QString&) {
             ZipRecord a{"plain.txt", kText};
             a.extra = unicodePathField("plain.txt", kUtf8Name);
             return ArchiveFixtures::zip({a, {"b.txt", kOther}});
         },
         false},
        {"a Unicode path extra field in the local header only",
         [&](const QString&) {
             ZipRecord a{"plain.txt", kText};
             a.localExtra = unicodePathField("plain.txt", kUtf8Name);
             return ArchiveFixtures::zip({a, {"b.txt", kOther}});
         },
         true, false},
        {"a decomposed name, not flagged (passed through)",
         [&](const QString&) { return ArchiveFixtures::zip({{"e\xcc\x81.txt", kText}}); }, true},
        {"a decomposed name, flagged (libarchive composes it)",
         [&](const QString&) { return ArchiveFixtures::zip({{"e\xcc\x81.txt", kText, 0, 1 << 11}}); }, false},
        {"a DOS name with backslashes that is not UTF-8",
         [&](const QString&) { return ArchiveFixtures::zip({{"sub\\caf\x82.txt", kText, 0, 0, 0x0014, 0x20}}); },
         false},
        {"a flagged name that is not UTF-8",
         [&](const QString&) { return ArchiveFixtures::zip({{notUtf8, kText, 0, 1 << 11}, {"b.txt", kOther}}); },
         false},
        {"a symbolic link",
         [&](const QString&) {
             return ArchiveFixtures::zip({{"link", "..", 0, 0, 0x031E, 0120777u << 16}, {"b.txt", kOther}});
         },
         false},
        {"a local header offset inside the directory",
         [&](const QString&) {
             ZipRecord a{"a.txt", kText};
             a.offsetShift = 100'000;
             return ArchiveFixtures::zip({a, {"b.txt", kOther}});
         },
         false},
        {"two entries at one offset",
         [&](const QString&) {
             ZipRecord b{"b.txt", kOther};
             b.offsetShift = -(30 + 5 + kText.size());
             return ArchiveFixtures::zip({{"a.txt", kText}, b});
         },
         false},
        {"an end record that miscounts",
         [&](const QString&) { return ArchiveFixtures::zip({{"a.txt", kText}, {"b.txt", kOther}}, false, 1); },
         false},
        {"cut short before its end record",
         [&](const QString&) {
             const QByteArray whole = ArchiveFixtures::zip({{"a.txt", kText, 8}, {"b.txt", kOther}});
             return whole.left(whole.size() - 30);
         },
         false},
        {"cut inside the data of its first entry",
         [&](const QString&) { return ArchiveFixtures::zip({{"a.txt", kText, 8}, {"b.txt", kOther}}).left(200); },
         false},
        {"data before the first entry",
         [&](const QString&) { return QByteArray("MZ junk").append(ArchiveFixtures::zip({{"a.txt", kText}})); },
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QTemporaryDir work;
        const QString archive = writeFile(work.filePath(QStringLiteral("book.cbz")), r.make(work.path()));
        EXPECT_EQ(servedByIndex(archive), r.served);

        ArchiveFile::testOnlySetZipIndexUsed(false);
        QStringList probes = ArchiveFile(archive).list();
        ArchiveFile::testOnlySetZipIndexUsed(true);
        probes << ArchiveFile(archive).list() << QStringLiteral("missing.txt");
        probes.removeDuplicates();

        const RouteResult ours = runRoute(archive, probes, true, work.filePath(QStringLiteral("out")));
        const RouteResult theirs = runRoute(archive, probes, false, work.filePath(QStringLiteral("out")));
        if (r.consistent) {
            EXPECT_EQ(ours.names, theirs.names);
            EXPECT_EQ(ours.listStatus, theirs.listStatus);
        }
        const std::string notFound = std::to_string(ExtractionStatus::kNotFound);
        for (size_t i = 0; i < size_t(probes.size()); ++i) {
            SCOPED_TRACE(probes[qsizetype(i)].toStdString());
            if (r.consistent || ours.reads[i] == theirs.reads[i]) {
                EXPECT_EQ(ours.reads[i], theirs.reads[i]);
                EXPECT_EQ(ours.unpacked[i], theirs.unpacked[i]);
            } else {
                EXPECT_EQ(ours.reads[i], notFound + " none");
                EXPECT_EQ(ours.unpacked[i], "0 " + notFound + ' ');
            }
        }
        // Nothing lands outside the folders it was unpacked into.
        EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("x"))));
        EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("out/x"))));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/x")) && readFile(QStringLiteral("/tmp/x")) == "absolute");
    }
}

TEST_F(ZipDirectoryTest, NamesComeOutAsLibarchiveGivesThem)
{
    const QString archive = writeFile(
        path(QStringLiteral("names.cbz")),
        ArchiveFixtures::zip({{kUtf8Name, kText, 0, 1 << 11},
                              {"caf\x82.txt", kOther, 0, 0, 0x0014, 0x20},
                              {"sub", {}, 0, 0, 0x0014, 0x10},
                              {"sub\\a.txt", kText, 0, 0, 0x0014, 0x20}}));
    ASSERT_TRUE(servedByIndex(archive));
    ArchiveFile file(archive);
    EXPECT_EQ(file.list(), QStringList({QString::fromUtf8(kUtf8Name), QStringLiteral("caf\uFFFD.txt"),
                                        QStringLiteral("sub/"), QStringLiteral("sub/a.txt")}));
    EXPECT_EQ(file.read(QString::fromUtf8(kUtf8Name)), std::optional<QByteArray>(kText));
    EXPECT_EQ(file.read(QStringLiteral("SUB/A.TXT")), std::nullopt); // exact names
    EXPECT_EQ(file.status(), ExtractionStatus::kNotFound);
    EXPECT_EQ(file.read(QStringLiteral("sub/")), std::nullopt); // a folder has no bytes
    EXPECT_EQ(file.status(), ExtractionStatus::kNotFound);
}

// Entries the index reads itself fail cleanly when their bytes disagree
// with the directory: no bytes handed on, no file left behind.
TEST_F(ZipDirectoryTest, DamagedEntriesFailWithoutBytesOrFiles)
{
    QByteArray garbage(600, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char(0xFF - (i * 37) % 251);
    ZipRecord badCrc{"crc.txt", kText, 8};
    badCrc.crcXor = 1;
    ZipRecord badStoredCrc{"crc-stored.txt", kText};
    badStoredCrc.crcXor = 0x80000000u;
    ZipRecord noStream{"noise.txt", garbage, 0};
    QByteArray bytes = ArchiveFixtures::zip({badCrc, badStoredCrc, noStream, {"good.txt", kOther, 8}});
    // noise.txt claims to be deflated: its method field becomes 8 in both headers.
    const qsizetype local = bytes.indexOf("noise.txt") - 30;
    bytes[local + 8] = 8;
    const qsizetype central = bytes.lastIndexOf("noise.txt") - 46;
    bytes[central + 10] = 8;
    const QString archive = writeFile(path(QStringLiteral("damaged.cbz")), bytes);
    ASSERT_TRUE(servedByIndex(archive));

    for (const char* name : {"crc.txt", "crc-stored.txt", "noise.txt"}) {
        SCOPED_TRACE(name);
        ArchiveFile file(archive);
        EXPECT_EQ(file.read(QString::fromLatin1(name)), std::nullopt);
        EXPECT_EQ(file.status(), ExtractionStatus::kUnreadable);
        const QString out = path(QStringLiteral("out-") + QString::fromLatin1(name));
        QDir().mkpath(out);
        UnpackSink sink{FolderItem(out)};
        EXPECT_FALSE(file.extractTo(sink, QString::fromLatin1(name)));
        EXPECT_EQ(file.status(), ExtractionStatus::kUnreadable);
        EXPECT_TRUE(QDir(out).isEmpty());
    }
    ArchiveFile file(archive);
    EXPECT_EQ(file.read(QStringLiteral("good.txt")), std::optional<QByteArray>(kOther));
}

// Caps count what is handed on, through the index as through libarchive;
// a deflated read stopped midway leaves nothing behind for the next.
TEST_F(ZipDirectoryTest, CapsHoldOnEntriesReadThroughTheIndex)
{
    ExtractionLimits::testOnlySetBombFloor(1024 * 1024);
    const QByteArray zeros(4 * 1024 * 1024, '\0');
    const QString archive = writeFile(path(QStringLiteral("caps.cbz")),
                                      ArchiveFixtures::zip({{"zeros.bin", zeros, 8}, {"big.bin", kText.repeated(200)},
                                                            {"text.txt", kText, 8}}));
    ASSERT_TRUE(servedByIndex(archive));
    ArchiveFile file(archive);
    EXPECT_EQ(file.read(QStringLiteral("zeros.bin")), std::nullopt);
    EXPECT_EQ(file.status(), ExtractionStatus::kBomb);
    EXPECT_EQ(file.read(QStringLiteral("text.txt")), std::optional<QByteArray>(kText));
    EXPECT_EQ(file.status(), 0);

    ExtractionLimits::testOnlyReset();
    ExtractionLimits::testOnlySetMaxEntryBytes(64 * 1024);
    EXPECT_EQ(file.read(QStringLiteral("big.bin")), std::nullopt);
    EXPECT_EQ(file.status(), ExtractionStatus::kTooLarge);
    const QString out = path(QStringLiteral("caps-out"));
    QDir().mkpath(out);
    UnpackSink sink{FolderItem(out)};
    EXPECT_FALSE(file.extractTo(sink, QStringLiteral("big.bin")));
    EXPECT_EQ(file.status(), ExtractionStatus::kTooLarge);
    EXPECT_FALSE(QFileInfo::exists(out + QLatin1String("/big.bin")));
}

// The extractor keeps a zip's index between requests only while the file
// stays, and so does the thread for the next reader of the same file; a
// file rewritten in place under the same size and modification time, or
// replaced, is never read through the old index into wrong bytes.
TEST_F(ZipDirectoryTest, TheKeptIndexNeverReadsAChangedFileWrongly)
{
    const QString book = path(QStringLiteral("book.cbz"));
    writeFile(book, ArchiveFixtures::zip({{"p1.txt", kText}, {"p2.txt", kOther}}));
    AppBookExtractor extractor{FolderItem(book)};
    ASSERT_EQ(extractor.list(), QStringList({"p1.txt", "p2.txt"}));
    EXPECT_EQ(extractor.extract(QStringLiteral("p2.txt")), std::optional<QByteArray>(kOther));
    EXPECT_EQ(ArchiveFile(book).read(QStringLiteral("p2.txt")), std::optional<QByteArray>(kOther));

    // The same size and modification time, the entries swapped: the kept
    // index would point at the other entry's header.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(book).constData(), &before), 0);
    QFile file(book);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(ArchiveFixtures::zip({{"p2.txt", kOther}, {"p1.txt", kText}}));
    file.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(book).constData(), times, 0), 0);
    EXPECT_EQ(ArchiveFile(book).read(QStringLiteral("p1.txt")), std::optional<QByteArray>(kText));
    EXPECT_EQ(extractor.extract(QStringLiteral("p2.txt")), std::optional<QByteArray>(kOther));
    EXPECT_EQ(extractor.extract(QStringLiteral("p1.txt")), std::optional<QByteArray>(kText));

    // A new file under the name: listed and read anew.
    QFile::remove(book);
    writeFile(book, ArchiveFixtures::zip({{"new.txt", kText}}));
    EXPECT_EQ(ArchiveFile(book).list(), QStringList({"new.txt"}));
    EXPECT_EQ(extractor.list(), QStringList({"new.txt"}));
    EXPECT_EQ(extractor.extract(QStringLiteral("new.txt")), std::optional<QByteArray>(kText));
    EXPECT_EQ(extractor.extract(QStringLiteral("p1.txt")), std::nullopt);
    EXPECT_EQ(extractor.error(), ExtractionStatus::kNotFound);
}

// A descriptor the caller lends (the import's check opened the file once)
// reads what an opening by path reads, for a sound zip and a cut one, and
// stays the caller's: open after every read, with its offset where it was.
TEST_F(ZipDirectoryTest, ALentDescriptorReadsAsThePathAndStaysOpen)
{
    const QByteArray whole = ArchiveFixtures::zip({{"p1.txt", kText}, {"p2.txt", kOther}});
    const QString sound = path(QStringLiteral("sound.zip"));
    const QString cut = path(QStringLiteral("cut.zip"));
    writeFile(sound, whole);
    writeFile(cut, whole.left(whole.size() - 30));
    for (const QString& zip : {sound, cut}) {
        SCOPED_TRACE(zip.toStdString());
        const int fd = ::open(QFile::encodeName(zip).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ZipIndexCache cache;
        for (const QString& name : {QStringLiteral("p2.txt"), QStringLiteral("p1.txt"), QStringLiteral("none")}) {
            ArchiveFile byPath(zip);
            ArchiveFile lent(zip, &cache, fd);
            EXPECT_EQ(lent.read(name), byPath.read(name)) << name.toStdString();
            EXPECT_EQ(lent.status(), byPath.status()) << name.toStdString();
            EXPECT_EQ(lent.list(), byPath.list());
        }
        { const ZipFile index(zip, fd, &cache); }
        EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the lent descriptor was closed";
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
        char first[2] = {};
        EXPECT_EQ(::read(fd, first, 2), 2);
        EXPECT_EQ(QByteArray(first, 2), QByteArray("PK"));
        ::close(fd);
    }
}

} // namespace

// Entries of every size around the reading buffers' (which follow the
// entry's size up to a chunk): nothing, one byte, text, past the input
// chunk in compressed bytes, at and past the output chunk; each read back
// whole through the index, deflated and stored (which goes straight into
// the bytes handed back, a chunk at a time).
TEST_F(ZipDirectoryTest, EntriesOfEverySizeReadWhole)
{
    QByteArray noise(600 * 1024, '\0');
    quint32 state = 12345;
    for (char& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    struct Row { const char* why; QByteArray data; };
    const Row rows[] = {
        {"empty", QByteArray()},
        {"one byte", QByteArray("x")},
        {"text", kText},
        {"past the input chunk, compressed", noise.left(100 * 1024)},
        {"the output chunk exactly", kText.repeated(256 * 1024 / kText.size() + 1).left(256 * 1024)},
        {"past the output chunk", noise.left(256 * 1024 + 1)},
        {"several chunks of both", noise},
    };
    for (const quint16 method : {quint16(8), quint16(0)}) {
        SCOPED_TRACE(method == 0 ? "stored" : "deflated");
        QList<ZipRecord> records;
        for (const Row& r : rows)
            records.append({QByteArray(r.why).replace(' ', '-') + ".bin", r.data, method});
        const QString archive =
            writeFile(path(QStringLiteral("sizes-%1.cbz").arg(method)), ArchiveFixtures::zip(records));
        ASSERT_TRUE(servedByIndex(archive));
        ArchiveFile file(archive);
        for (const Row& r : rows) {
            SCOPED_TRACE(r.why);
            const std::optional<QByteArray> read =
                file.read(QString::fromLatin1(QByteArray(r.why).replace(' ', '-') + ".bin"));
            ASSERT_TRUE(read);
            EXPECT_EQ(file.status(), 0);
            EXPECT_EQ(read->size(), r.data.size());
            EXPECT_TRUE(*read == r.data);
        }
    }
}

// A stored entry read through the index keeps the size cap and the
// time-out: no bytes, the status of what stopped it.
TEST_F(ZipDirectoryTest, StoredEntriesStopAtTheirLimits)
{
    const QByteArray big = kText.repeated(1000);     // 600 KB: several chunks
    const QString archive =
        writeFile(path(QStringLiteral("stored.cbz")), ArchiveFixtures::zip({{"big.bin", big}, {"small.txt", kOther}}));
    ASSERT_TRUE(servedByIndex(archive));
    struct Row { const char* why; qint64 maxBytes; int entryMs; qint64 status; };
    const Row rows[] = {
        {"past the size cap", big.size() - 1, 60'000, ExtractionStatus::kTooLarge},
        {"at the size cap", big.size(), 60'000, 0},
        {"out of time", big.size(), 0, ExtractionStatus::kTimedOut},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ExtractionLimits::testOnlyReset();
        ExtractionLimits::testOnlySetMaxEntryBytes(r.maxBytes);
        ExtractionLimits::testOnlySetTimeouts(60'000, r.entryMs, 60'000);
        ArchiveFile file(archive);
        const std::optional<QByteArray> read = file.read(QStringLiteral("big.bin"));
        EXPECT_EQ(file.status(), r.status);
        EXPECT_EQ(read, r.status == 0 ? std::optional<QByteArray>(big) : std::nullopt);
    }
}
