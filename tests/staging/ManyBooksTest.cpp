// Many real books of every format read at once, as the import pane lists a
// folder: the folder walk with its pool of readers at full width (at least
// four threads, also on fewer cores) over a folder of copies of one small
// book of each format, MOBI and Kindle books the most, several times over.
// Every copy must read as its original reads alone: two reads on different
// threads never share what one of them frees (libmobi's parse and
// libarchive's xar reader both end by freeing libxml2's process-wide state).
// A sanitizer build (-DFOLVANE_SANITIZE=address or thread) reports such a
// fault at once; an ordinary build may crash on it.
//
// FOLVANE_STRESS_COPIES (copies of the model folder, 50 by default: 1,084
// books) and FOLVANE_STRESS_RUNS (walks, 3 by default) make it heavier.
#include "staging/AppBooksBrowserThread.h"
#include "staging/DBResourceForImport.h"

#include "core/Variant.h"
#include "model/book/AppBookReaders.h"
#include "model/book/BookFileFixtures.h"
#include "ImportFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The model folder: one book of each format (name in the folder, fixture),
// and in how many of the copies of the folder it is: every one, or one in
// `every` for the books read through slow tools. An HTML book is a folder
// of its own: a loose HTML file would make the folder that holds it a book.
struct Model {
    const char* name;
    const char* fixture;
    int every = 1;
};
const Model kModel[] = {
    {"book2.epub", "book2.epub"}, {"book3.epub", "book3.epub"},     {"book.mobi", "book.mobi"},
    {"book.prc", "book.prc"},     {"book.azw3", "book.azw3"},       {"book.azw", "book.azw"},
    {"info.pdf", "info.pdf"},     {"xmp.pdf", "xmp.pdf"},           {"locked.pdf", "locked.pdf", 2},
    {"Essay.odt", "Essay.odt"},   {"Letter.rtf", "Letter.rtf"},     {"book.htmlz", "book.htmlz"},
    {"strip.cbz", "strip.cbz"},   {"strip.cbr", "strip.cbr"},       {"strip.cb7", "strip.cb7"},
    {"strip.cbt", "strip.cbt"},   {"strip-xar.cbt", "strip-xar.cbt"}, {"Atlas.djvu", "Atlas.djvu", 6},
    {"Guide.chm", "Guide.chm"},   {"Story.lit", "Story.lit"},       {"readme.txt", "readme.txt"},
    {"Notes.rtfd", "Notes.rtfd"}, {"Travel Notes", "Travel Notes"},
};

// Copies a file, or a folder with everything in it (QFile::copy is slow
// by the thousand).
bool copyItem(const QString& from, const QString& to)
{
    const auto copyFile = [](const QString& source, const QString& target) {
        QFile in(source);
        QFile out(target);
        return in.open(QIODevice::ReadOnly) && out.open(QIODevice::NewOnly) && out.write(in.readAll()) == in.size();
    };
    if (!QFileInfo(from).isDir())
        return copyFile(from, to);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString target = to + u'/' + QDir(from).relativeFilePath(it.next());
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !copyFile(it.filePath(), target))
            return false;
    }
    return true;
}

int setting(const char* variable, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? value : fallback;
}

// What a walk made of each book it reported, by its path below base: the
// item's title, kind, counts and cover size, or the reason it was refused.
// A book read from a folder (an HTML book) names no file: its title stands
// for its path.
QHash<QString, QString> walk(const QString& start, const QString& base, int threads)
{
    QHash<QString, QString> outcome;
    AppBooksBrowserThread thread;
    thread.setRecursive(true);
    thread.setRootForSearch(FolderItem(start));
    thread.setReaderThreads(threads);
    int folderBooks = 0;
    importfixtures::runToEnd(thread, [&](const AppBooksFinder::Report& report) {
        if (const auto* found = std::get_if<AppBooksFinder::ItemFound>(&report)) {
            const DBResourceForImportRef& item = found->item;
            if (!item) {
                ADD_FAILURE() << "a found report without its import item";
                return;
            }
            const QString path = item->file().isNull()
                                     ? QStringLiteral("folder book %1/%2").arg(folderBooks++).arg(item->title())
                                     : QDir(base).relativeFilePath(item->file().path());
            outcome.insert(path, QStringLiteral("%1 | %2 | %3 pages | %4 pictures | cover %5")
                                     .arg(item->title(), item->type())
                                     .arg(item->pagesCount())
                                     .arg(item->imagesCount())
                                     .arg(item->image() ? item->image()->size() : -1));
        } else if (const auto* rejected = std::get_if<AppBooksFinder::ItemRejected>(&report)) {
            outcome.insert(QDir(base).relativeFilePath(rejected->problem.path),
                           QStringLiteral("refused: ") + rejected->problem.reason);
        }
    });
    return outcome;
}

// The name of a book in its folder, from its path in an outcome.
QString nameOf(const QString& path)
{
    return path.section(u'/', -1);
}

} // namespace

TEST(ManyBooks, ReadAtOnceTheyReadAsEachReadsAlone)
{
    AppBookReaders::installStandardReaders();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString model = root.filePath(QStringLiteral("model"));
    ASSERT_TRUE(QDir().mkpath(model));
    for (const Model& m : kModel) {
        const QString made = BookFileFixtures::fixture(QString::fromLatin1(m.fixture));
        ASSERT_FALSE(made.isEmpty()) << m.fixture << ": " << BookFileFixtures::why(QString::fromLatin1(m.fixture)).toStdString()
                                     << " (scripts/install-deps.sh installs the tools)";
        ASSERT_TRUE(copyItem(made, model + u'/' + QString::fromLatin1(m.name)));
    }

    // Each book read alone, one after the other: every one gives a book or a reason.
    QHash<QString, QString> alone;
    const QHash<QString, QString> model1 = walk(model, model, 1);
    for (auto it = model1.cbegin(); it != model1.cend(); ++it)
        alone.insert(nameOf(it.key()), it.value());
    for (const Model& m : kModel)
        EXPECT_TRUE(alone.contains(QString::fromLatin1(m.name))) << m.name << " was passed over";
    ASSERT_EQ(alone.size(), qsizetype(std::size(kModel)));

    // The copies, each book under its own name in a folder of its own.
    const int copies = setting("FOLVANE_STRESS_COPIES", 50);
    const int runs = setting("FOLVANE_STRESS_RUNS", 3);
    const QString many = root.filePath(QStringLiteral("many"));
    qsizetype books = 0;
    for (int c = 0; c < copies; ++c) {
        const QString folder = many + QStringLiteral("/%1").arg(c, 3, 10, QLatin1Char('0'));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const Model& m : kModel) {
            if (c % m.every != 0)
                continue;
            ASSERT_TRUE(copyItem(model + u'/' + QString::fromLatin1(m.name), folder + u'/' + QString::fromLatin1(m.name)));
            ++books;
        }
    }
    const int threads = qMax(4, QThread::idealThreadCount());

    QElapsedTimer clock;
    clock.start();
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE(run);
        const QHash<QString, QString> together = walk(many, many, threads);
        EXPECT_EQ(together.size(), books);
        int differing = 0;
        for (auto it = together.cbegin(); it != together.cend(); ++it) {
            const QString& expected = alone.value(nameOf(it.key()));
            if (it.value() != expected && ++differing <= 5)
                ADD_FAILURE() << it.key().toStdString() << " read as \"" << it.value().toStdString()
                              << "\", alone as \"" << expected.toStdString() << '"';
        }
        EXPECT_EQ(differing, 0);
    }
    std::printf("[ figures  ] %lld books, %d runs on %d reader threads: %lld books read in %.1f s\n",
                static_cast<long long>(books), runs, threads, static_cast<long long>(books) * runs,
                double(clock.elapsed()) / 1000.0);
}
