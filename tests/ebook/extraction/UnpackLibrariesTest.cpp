// The unpacking module as the archive and help-book readers find and load
// it: beside the program first, one module however it is reached, reading
// an archive entry by entry (names, kinds, data) and a MOBI book, and
// refusing what it cannot open; a clear reason, reported once, when it is missing or is no
// module of ours.
#include "ArchiveFixtures.h"

#include "ebook/extraction/UnpackLibraries.h"
#include "support/ModuleLoaderChecks.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

using namespace UnpackLibraries;

namespace {

struct ReadEntry {
    QString name;
    Archive::Kind kind;
    QByteArray data;
};

// Every entry of the archive with the data of its plain files, holes as
// zeros; Damaged ends the walk as it comes.
std::vector<ReadEntry> readAll(Archive& archive, Archive::Step* last)
{
    std::vector<ReadEntry> entries;
    QString name;
    Archive::Kind kind = Archive::Kind::Other;
    while ((*last = archive.next(&name, &kind)) == Archive::Step::Entry) {
        ReadEntry entry{name, kind, {}};
        const char* bytes = nullptr;
        qint64 size = 0;
        qint64 offset = 0;
        while (kind == Archive::Kind::File && archive.readBlock(&bytes, &size, &offset) == Archive::Data::Block) {
            entry.data.append(QByteArray(offset - entry.data.size(), '\0'));
            entry.data.append(bytes, size);
        }
        entries.push_back(entry);
    }
    return entries;
}

} // namespace

TEST(UnpackLibraries, TheModuleBesideTheProgramReadsArchivesEntryByEntry)
{
    Module* found = expectTheModuleBesideTheProgram<Module>(LoadedModule::searchFolders(), kModuleName, kInterfaceVersion,
                                                            Front::loadFrom, &Front::loaded, &Front::loadError);
    ASSERT_NE(found, nullptr);
    QTemporaryDir empty;

    const QByteArray big = distinctBytes(100'000);  // several blocks
    const QList<FixtureEntry> entries = {
        {QStringLiteral("book/"), {}, FixtureEntry::Folder, {}},
        {QStringLiteral("book/π page.txt"), "first page", FixtureEntry::File, {}},
        {QStringLiteral("book/big.bin"), big, FixtureEntry::File, {}},
        {QStringLiteral("book/link"), {}, FixtureEntry::Symlink, QStringLiteral("big.bin")},
    };
    struct Row {
        const char* format;
    };
    for (const Row& r : {Row{"tar"}, Row{"zip"}, Row{"7z"}, Row{"xar"}}) {
        SCOPED_TRACE(r.format);
        const QString file = empty.filePath(QStringLiteral("fixture.") + QLatin1String(r.format));
        ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(file, r.format, entries));
        EXPECT_EQ(found->isXar(QFile::encodeName(file), 16 * 1024), QByteArray(r.format) == "xar");
        const std::unique_ptr<Archive> archive = found->openArchive(QFile::encodeName(file), 16 * 1024);
        ASSERT_TRUE(archive);
        Archive::Step last = Archive::Step::Entry;
        const std::vector<ReadEntry> read = readAll(*archive, &last);
        EXPECT_EQ(last, Archive::Step::End);
        EXPECT_GT(archive->consumed(), 0);
        ASSERT_EQ(read.size(), 4u);
        // 7z and xar may write the folder anywhere: look entries up by name.
        const auto entry = [&](const QString& name) -> const ReadEntry* {
            for (const ReadEntry& e : read)
                if (e.name == name || e.name == name + u'/')
                    return &e;
            return nullptr;
        };
        ASSERT_TRUE(entry(QStringLiteral("book")));
        EXPECT_EQ(entry(QStringLiteral("book"))->kind, Archive::Kind::Folder);
        ASSERT_TRUE(entry(QStringLiteral("book/π page.txt")));
        EXPECT_EQ(entry(QStringLiteral("book/π page.txt"))->kind, Archive::Kind::File);
        EXPECT_EQ(entry(QStringLiteral("book/π page.txt"))->data, QByteArray("first page"));
        ASSERT_TRUE(entry(QStringLiteral("book/big.bin")));
        EXPECT_TRUE(entry(QStringLiteral("book/big.bin"))->data == big);
        ASSERT_TRUE(entry(QStringLiteral("book/link")));
        EXPECT_EQ(entry(QStringLiteral("book/link"))->kind, Archive::Kind::Other);
    }

    // A MOBI book: loaded, its header checked, its metadata read, its text
    // parsed into pages (as libmobi gives them).
    const QString book = writeFile(empty.filePath(QStringLiteral("Small.mobi")),
                                   ArchiveFixtures::mobi(QStringLiteral("Small Book"), "<html><body><p>Words.</p></body></html>",
                                                         ArchiveFixtures::jpeg()));
    for (const std::optional<bool> preferKf8 : {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        const std::unique_ptr<MobiBook> mobi = found->openMobi(QFile::encodeName(book), preferKf8);
        ASSERT_TRUE(mobi);
        EXPECT_TRUE(mobi->headerConsistent());
        EXPECT_FALSE(mobi->isEncrypted());
        MobiContents contents;
        mobi->readMetadata(&contents);
        EXPECT_EQ(contents.title, QStringLiteral("Small Book"));
        ASSERT_TRUE(mobi->parse());
        mobi->readParts(&contents);
        ASSERT_FALSE(contents.pages.isEmpty());
        EXPECT_TRUE(contents.pages.first().data.contains("Words.")) << contents.pages.first().data.toStdString();
        EXPECT_FALSE(contents.cover.isEmpty());
    }

    const QString notArchive = writeFile(empty.filePath(QStringLiteral("plain.bin")), distinctBytes(4096));
    EXPECT_FALSE(found->openArchive(QFile::encodeName(notArchive), 16 * 1024));
    EXPECT_FALSE(found->openArchive(QFile::encodeName(empty.filePath(QStringLiteral("none.tar"))), 16 * 1024));
    EXPECT_FALSE(found->isXar(QFile::encodeName(notArchive), 16 * 1024));
    EXPECT_FALSE(found->openHelpBook(QFile::encodeName(notArchive)));
    EXPECT_FALSE(found->openHelpBook(QFile::encodeName(empty.filePath(QStringLiteral("none.chm")))));
    EXPECT_FALSE(found->openMobi(QFile::encodeName(notArchive), std::nullopt));
}

// A tar cut short in its second entry's header: the first entry reads, then
// the walk ends as damaged rather than at an end.
TEST(UnpackLibraries, AnArchiveCutShortEndsDamaged)
{
    Module* module = Front::loaded();
    ASSERT_NE(module, nullptr) << Front::loadError().toStdString();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("cut.tar"));
    ASSERT_TRUE(ArchiveFixtures::writeWithLibarchive(
        file, "tar", {{QStringLiteral("a.txt"), "alpha", FixtureEntry::File, {}},
                      {QStringLiteral("b.txt"), distinctBytes(5000), FixtureEntry::File, {}}}));
    QByteArray bytes = readFile(file);
    const qsizetype second = bytes.indexOf("b.txt");
    ASSERT_GT(second, 0);
    bytes.truncate(second + 100);
    writeFile(file, bytes);
    const std::unique_ptr<Archive> archive = module->openArchive(QFile::encodeName(file), 16 * 1024);
    ASSERT_TRUE(archive);
    Archive::Step last = Archive::Step::Entry;
    const std::vector<ReadEntry> read = readAll(*archive, &last);
    ASSERT_GE(read.size(), 1u);
    EXPECT_EQ(read.front().name, QStringLiteral("a.txt"));
    EXPECT_EQ(read.front().data, QByteArray("alpha"));
    EXPECT_NE(last, Archive::Step::End);
}

TEST(UnpackLibraries, ABrokenOrMissingModuleGivesItsReason)
{
    expectBrokenOrMissingModulesRefused(Front::loadFrom, kModuleName, QStringLiteral("archive"), QLatin1String("fv_pdf_module"));
}

// Asked from many threads at once (the import's workers), a missing module
// is looked for once and reported once, with its reason; a present one is
// reported never.
TEST(UnpackLibraries, ALoaderReportsAMissingModuleOnceWhoeverAsks)
{
    expectAMissingModuleReportedOnce<Front::Loader>(QStringLiteral("Archives, compiled help books and MOBI books cannot be read."));
}
