// The file search over a tree made at test time.
#include "staging/spotlight/ZNTMDQuery.h"

#include "core/FormatRegistry.h"
#include "core/ZNTException.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

using namespace ZNTSpotlightLib;

namespace {

// The blanks around == differ among the three texts, so the parser is run with and without them.
const QString kPdf = QStringLiteral("kMDItemFSName == '*.pdf'");
// Besides exact endings this holds open ones: '*.azw*' is what lets sub/more/z.azw3 through.
const QString kEBooks = QStringLiteral(
    "(kMDItemFSName== '*.epub' || kMDItemFSName== '*.odt' || kMDItemFSName== '*.mobi' || kMDItemFSName== '*.azw*' "
    "|| kMDItemFSName== '*.dj*' || kMDItemFSName== '*.chm*' || kMDItemFSName== '*.lit*')");
const QString kComics = QStringLiteral("(kMDItemFSName == '*.cbr' || kMDItemFSName == '*.cbz' || kMDItemFSName == '*.cb7')");

// Each test gets a fresh tree on disk, built by SetUp. A query's items are compared as sorted
// paths relative to root, so neither the temporary location nor the order of the walk matters.
class FileSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so nothing is written or searched
        // without both folders.
        ASSERT_TRUE(root.isValid() && outside.isValid());
        // Parent folders are made on the way, so Novel.pdf is a folder whose name matches a PDF
        // query but must not be reported itself. The literal is split after \x9C because a hex
        // escape takes in every hex digit that follows, and the b and e of "ber" are such digits.
        for (const char* file : {"a.pdf", "B.PDF", "notes.zzz", "with blank.pdf", "it's \"quoted\".pdf", "line\nbreak.pdf",
                                 "Novel.pdf/inner.epub", "Novel.pdf/Story.MOBI", ".hidden/secret.pdf", "sub/deep.epub",
                                 "sub/x.cbz", "sub/.dotfile.pdf", "sub/more/Y.CB7", "sub/more/z.azw3",
                                 "library/.metadata_never_index", "library/book.pdf", "library/deeper/other.pdf",
                                 "intl/\xC3\x9C" "ber.pdf", "intl/\xC3\xA9.epub"})
            make(root.path(), QString::fromUtf8(file));
        // Reachable from root only through the link named out, so its absence from the PDF results
        // shows that the walk doesn't follow links.
        make(outside.path(), QStringLiteral("outside.pdf"));
        // Points back at root: a walk that followed it would go round in a cycle.
        link(root.path(), root.filePath(QStringLiteral("sub/more/loop")));
        link(outside.path(), root.filePath(QStringLiteral("out")));
        // A link to a file and a link to a folder, both with matching names. Neither is in the
        // expected PDF list, so links aren't reported either.
        link(root.filePath(QStringLiteral("a.pdf")), root.filePath(QStringLiteral("filelink.pdf")));
        link(root.filePath(QStringLiteral("sub")), root.filePath(QStringLiteral("dir.pdf")));
    }

    // Returns void because ASSERT_TRUE needs it. The file stays empty, as the searches here go by
    // name alone.
    static void make(const QString& base, const QString& relative)
    {
        const QString path = QDir(base).filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    }
    static void link(const QString& target, const QString& path) { ASSERT_TRUE(QFile::link(target, path)); }

    // The relative paths the query finds under root, sorted.
    QStringList found(ZNTMDQuery& query)
    {
        QStringList paths;
        for (qint64 i = 0; i < query.count(); ++i)
            paths.append(QDir(root.path()).relativeFilePath(query.item(i)->path()));
        // Sorting goes by character code, so capitals come first: B.PDF before a.pdf. Expected
        // lists must be written in that order.
        paths.sort();
        return paths;
    }

    // Without scopes the search is confined to root, since a query left without any would walk the
    // home folder. The run is synchronous, so the results are complete when found reads them.
    QStringList search(const QString& text, const QList<FolderItem>& scopes = {})
    {
        ZNTMDQuery query(text);
        query.setSynchronous(true);
        query.setSearchScopes(scopes.isEmpty() ? QList<FolderItem>{FolderItem(root.path())} : scopes);
        EXPECT_TRUE(query.run());
        return found(query);
    }

    // Takes the path as Latin-1, so it suits the ASCII names of the tree but not the two accented
    // ones under intl.
    FolderItem at(const char* relative) const { return FolderItem(root.filePath(QLatin1String(relative))); }

    QTemporaryDir root;
    QTemporaryDir outside;
};

} // namespace

TEST_F(FileSearchTest, EachFixedQueryFindsExactlyItsFiles)
{
    struct Row { const char* why; QString text; QStringList expected; };
    // The PDF row expects 7 of the files made. Left out are .hidden/secret.pdf, as its folder is
    // hidden, and both PDFs under library, which holds .metadata_never_index. sub/.dotfile.pdf
    // stays in: a hidden file in a visible folder counts.
    const Row rows[] = {
        {"PDF", kPdf,
         {QStringLiteral("B.PDF"), QStringLiteral("a.pdf"), QString::fromUtf8("intl/\xC3\x9C" "ber.pdf"),
          QStringLiteral("it's \"quoted\".pdf"),
          QStringLiteral("line\nbreak.pdf"), QStringLiteral("sub/.dotfile.pdf"), QStringLiteral("with blank.pdf")}},
        {"e-books", kEBooks,
         {QStringLiteral("Novel.pdf/Story.MOBI"), QStringLiteral("Novel.pdf/inner.epub"),
          QString::fromUtf8("intl/\xC3\xA9.epub"), QStringLiteral("sub/deep.epub"),
          QStringLiteral("sub/more/z.azw3")}},
        {"comics", kComics, {QStringLiteral("sub/more/Y.CB7"), QStringLiteral("sub/x.cbz")}},
        {"one character", QStringLiteral("kMDItemFSName=='?.pdf'"), {QStringLiteral("B.PDF"), QStringLiteral("a.pdf")}},
        {"a letter beyond ASCII, in either case", QString::fromUtf8("kMDItemFSName == '\xC3\xBC" "ber.PDF'"),
         {QString::fromUtf8("intl/\xC3\x9C" "ber.pdf")}},
        {"one character of two bytes", QStringLiteral("kMDItemFSName == '?.epub'"), {QString::fromUtf8("intl/\xC3\xA9.epub")}},
        {"a whole name", QStringLiteral("((kMDItemFSName == 'with blank.pdf'))"), {QStringLiteral("with blank.pdf")}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(search(r.text), r.expected);
    }
}

TEST_F(FileSearchTest, ScopesLimitTheWalkAndEachFolderIsWalkedOnce)
{
    // sub/more/loop lies within this scope and leads back to root, yet Novel.pdf/inner.epub and
    // the other e-books outside sub don't turn up.
    EXPECT_EQ(search(kEBooks, {at("sub")}), (QStringList{QStringLiteral("sub/deep.epub"), QStringLiteral("sub/more/z.azw3")}));
    // A file stands for its folder; a folder inside another scope adds nothing twice.
    EXPECT_EQ(search(kEBooks, {at("sub/more/z.azw3"), at("sub")}),
              (QStringList{QStringLiteral("sub/deep.epub"), QStringLiteral("sub/more/z.azw3")}));
    // A hidden folder chosen as a scope is searched; a library never is.
    EXPECT_EQ(search(kPdf, {at(".hidden")}), QStringList{QStringLiteral(".hidden/secret.pdf")});
    // The marker file covers the whole subtree, so library/deeper/other.pdf is left out as well as
    // library/book.pdf.
    EXPECT_TRUE(search(kPdf, {at("library")}).isEmpty());

    // Null scopes are skipped, an empty list removes them (the home folder then).
    ZNTMDQuery query(kComics);
    // With the null item skipped only sub/more remains, which is why sub/x.cbz, one level up, is
    // not found.
    query.setSearchScopes({FolderItem(), at("sub/more")});
    query.setSynchronous(true);
    query.run();
    EXPECT_EQ(found(query), QStringList{QStringLiteral("sub/more/Y.CB7")});

    ZNTMDQuery noText;
    // Scopes count only once the query has a text, so setQuery must come before setSearchScopes.
    // Had sub been kept beside the later scope, sub/x.cbz would be found too.
    noText.setSearchScopes({at("sub")}); // ignored: no query yet
    noText.setQuery(kComics);
    noText.setSynchronous(true);
    noText.setSearchScopes({at("sub/more")});
    noText.run();
    EXPECT_EQ(found(noText), QStringList{QStringLiteral("sub/more/Y.CB7")});
}

TEST_F(FileSearchTest, MalformedTextsAreRefused)
{
    // Only == on kMDItemFSName with a pattern in single quotes, joined by || and in balanced
    // parentheses, is accepted. Each text breaks one of these rules, and the last is blank.
    const char* texts[] = {
        "kMDItemFSName = '*.pdf'",
        "kMDItemTitle == 'Dune'",
        "kMDItemFSName == '*.pdf' ||",
        "(kMDItemFSName == '*.pdf'",
        "kMDItemFSName == '*.pdf')",
        "kMDItemFSName == *.pdf",
        "kMDItemFSName == '*.pdf",
        "kMDItemFSName == '*.pdf' && kMDItemFSName == '*.epub'",
        "kMDItemFSName == \"*.pdf\"",
        "   ",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Starts from a valid query, so the checks after the catch show that a refused text also
        // drops the old one instead of leaving it in force.
        ZNTMDQuery query(kPdf);
        try {
            query.setQuery(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted";
        } catch (const ZNTCoreLib::ZNTException& e) {
            EXPECT_EQ(e.errorNumber(), -50);
            EXPECT_EQ(e.message(), QStringLiteral("Empty or Malformed Query"));
            EXPECT_EQ(e.senderName(), QStringLiteral("ZNTMDQuery"));
        }
        EXPECT_FALSE(query.isValid());
        EXPECT_EQ(query.query(), QString());
    }
    EXPECT_THROW(ZNTMDQuery(QStringLiteral("nonsense")), ZNTCoreLib::ZNTException);

    // A null text is no error, unlike a malformed one: it gives an invalid query that can't run.
    // The braces matter, as with parentheses this line would declare a function.
    ZNTMDQuery empty{QString()};
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.run());
    EXPECT_FALSE(empty.isRunning());
    EXPECT_EQ(empty.count(), 0);
    // Without a query even index 0 gives a null pointer, whereas a bad index on a query that has
    // run throws.
    EXPECT_EQ(empty.item(0), nullptr);
    empty.stop();
}

TEST_F(FileSearchTest, RunStatesAndIndexes)
{
    ZNTMDQuery query(kComics);
    query.setSearchScopes({FolderItem(root.path())});
    query.setSynchronous(true);
    EXPECT_TRUE(query.run());
    ASSERT_EQ(query.count(), 2);
    EXPECT_FALSE(query.isRunning()) << "a synchronous run is complete when it returns";
    EXPECT_NE(query.item(1), nullptr);
    // With two results the valid indexes are 0 and 1, so these are the nearest values outside at
    // either end.
    for (qint64 index : {qint64(-1), qint64(2)}) {
        try {
            query.item(index);
            ADD_FAILURE() << "index " << index;
        } catch (const ZNTCoreLib::ZNTException& e) {
            EXPECT_EQ(e.errorNumber(), -1);
            EXPECT_EQ(e.message(), QStringLiteral("Invalid Index"));
        }
    }
    // The same text again, whatever its case, keeps the query and its results.
    query.setQuery(kComics.toUpper().replace(QStringLiteral("KMDITEMFSNAME"), QStringLiteral("kMDItemFSName")));
    // Only the patterns changed case, to '*.CBR' and so on, as the attribute name was put back.
    // The two results are still there without another run.
    EXPECT_EQ(query.count(), 2);
    query.setQuery(kPdf);
    // A different text clears the results at once, before any run.
    EXPECT_EQ(query.count(), 0);
    EXPECT_EQ(query.query(), kPdf);

    // Asynchronous: the walk runs on a thread of its own until it is complete.
    query.setSynchronous(false);
    EXPECT_TRUE(query.run());
    // run returns while the walk may still be going, so the count is read only after isRunning
    // turns false.
    while (query.isRunning())
        QThread::yieldCurrentThread();
    // The same 7 files as in the synchronous search. The scope set at the start has outlived the
    // change of text.
    EXPECT_EQ(query.count(), 7);
}

TEST_F(FileSearchTest, StopKeepsWhatWasFound)
{
    // Stopped once the first folder (root itself) is done: only root's own files.
    ZNTMDQuery query(kPdf);
    query.setSearchScopes({FolderItem(root.path())});
    query.setSynchronous(true);
    int folders = 0;
    // The hook is called as a folder is finished, so stop comes from inside run at a fixed point
    // and the outcome doesn't depend on timing.
    query.testOnlySetFolderHook([&](const QString&) {
        if (++folders == 1)
            query.stop();
    });
    query.run();
    EXPECT_EQ(folders, 1);
    // a.pdf, B.PDF and the names with a blank, quotes and a line break lie directly in root; the
    // other two of the 7 are in subfolders.
    EXPECT_EQ(found(query).size(), 5);
    EXPECT_FALSE(found(query).contains(QStringLiteral("sub/.dotfile.pdf")));

    // An asynchronous walk stopped at once ends and keeps a part of the results.
    ZNTMDQuery async(kPdf);
    async.setSearchScopes({FolderItem(root.path())});
    async.run();
    async.stop();
    EXPECT_FALSE(async.isRunning());
    // How far the thread got is a matter of timing, so any count from 0 to 7 is right.
    EXPECT_LE(async.count(), 7);
    for (qint64 i = 0; i < async.count(); ++i)
        EXPECT_TRUE(async.item(i)->path().endsWith(QStringLiteral("pdf"), Qt::CaseInsensitive));
}

TEST_F(FileSearchTest, ItemsAndTheirAttributes)
{
    // Supplies extra attributes for .epub files only. Its kMDItemFSName clashes with the file's
    // own on purpose, to show which one wins.
    class Reader : public ZNTMDAttributeReader {
    public:
        QList<std::pair<QString, QVariant>> attributes(const QString& path) const override
        {
            if (!path.endsWith(QStringLiteral(".epub")))
                return {};
            return {{QStringLiteral("kMDItemTitle"), QStringLiteral("Dune")},
                    {QStringLiteral("kMDItemAuthors"), QStringList{QStringLiteral("Frank Herbert")}},
                    {QStringLiteral("kMDItemFSName"), QStringLiteral("not the name")}};
        }
    };
    // The order counts, as keys() is compared with this list as a whole.
    const QStringList fileKeys{QStringLiteral("kMDItemPath"), QStringLiteral("kMDItemFSName"),
                               QStringLiteral("kMDItemDisplayName"), QStringLiteral("kMDItemKind"),
                               QStringLiteral("kMDItemContentModificationDate")};
    {
        const ZNTMDItem pdf(root.filePath(QStringLiteral("a.pdf")));
        EXPECT_EQ(pdf.keys(), fileKeys);
        EXPECT_EQ(pdf.value(QStringLiteral("kMDItemKind")).toString(), FormatRegistry::find(QStringLiteral("pdf"))->name);
        // Attribute names are looked up without regard to case.
        EXPECT_EQ(pdf.value(QStringLiteral("kmditemfsname")).toString(), QStringLiteral("a.pdf"));
        EXPECT_FALSE(pdf.value(QStringLiteral("kMDItemTitle")).isValid());
        EXPECT_FALSE(pdf.hasKey(QStringLiteral("kMDItemTitle")));
        EXPECT_EQ(pdf.file(), FolderItem(root.filePath(QStringLiteral("a.pdf"))));
        // Three keys are asked for and two come back: the missing title is skipped, and the path
        // comes first as in keys(), not as in the request.
        const QList<Pair> two = pdf.values({QStringLiteral("kMDItemDisplayName"), QStringLiteral("kMDItemPath"),
                                            QStringLiteral("kMDItemTitle")});
        ASSERT_EQ(two.size(), 2);
        EXPECT_EQ(two[0].left.toString(), QStringLiteral("kMDItemPath"));
        // No format is known for .zzz, so the key is absent altogether, not present with an empty
        // value.
        EXPECT_FALSE(ZNTMDItem(root.filePath(QStringLiteral("notes.zzz"))).hasKey(QStringLiteral("kMDItemKind")));
    }

    ZNTMDItem::setAttributeReader(std::make_shared<Reader>());
    const ZNTMDItem epub(at("sub/deep.epub"));
    // The reader's keys follow the file's five. Its kMDItemFSName adds no second entry, which
    // makes seven keys, and the value stays deep.epub.
    EXPECT_EQ(epub.keys(), (fileKeys + QStringList{QStringLiteral("kMDItemTitle"), QStringLiteral("kMDItemAuthors")}));
    EXPECT_EQ(epub.value(QStringLiteral("kMDItemTitle")).toString(), QStringLiteral("Dune"));
    EXPECT_EQ(epub.value(QStringLiteral("kMDItemAuthors")).toStringList(), QStringList{QStringLiteral("Frank Herbert")});
    EXPECT_EQ(epub.value(QStringLiteral("kMDItemFSName")).toString(), QStringLiteral("deep.epub"));
    // The reader is shared by all items, so it is taken out again lest later tests see its
    // attributes.
    ZNTMDItem::setAttributeReader(nullptr);

    // Each construction is wrapped in a function so that it throws inside the try below and not
    // while the table is built.
    struct Bad { const char* why; std::function<void()> make; qint64 code; const char* message; };
    // The error depends on how the item is made: the same missing file gives -50 as a path string
    // but 1000 as a FolderItem.
    const Bad bad[] = {
        {"empty path", [] { ZNTMDItem{QString()}; }, -50, "Invalid Path"},
        {"missing path", [&] { ZNTMDItem{root.filePath(QStringLiteral("missing.pdf"))}; }, -50, "Invalid Path"},
        {"null file", [] { ZNTMDItem{FolderItem()}; }, -108, "Nil Object Passed"},
        {"missing file", [&] { ZNTMDItem{at("missing.pdf")}; }, 1000, "File not existing"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.why);
        try {
            b.make();
            ADD_FAILURE() << "made";
        } catch (const ZNTCoreLib::ZNTException& e) {
            EXPECT_EQ(e.errorNumber(), b.code);
            EXPECT_EQ(e.message(), QLatin1String(b.message));
        }
    }
}
