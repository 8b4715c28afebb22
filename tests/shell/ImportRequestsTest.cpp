// Each way an import begins reaches the running application's import pane
// as one request, and the pane begins the session its kind names: the
// folder walk in the style of the kind, the read of another library, the
// records handed over, or the file search.
#include "shell/AppShellTestSupport.h"
#include "ui/library/LibraryWindowSupport.h"

#include "base/ExportKind.h"
#include "ebook/record/ZNTEBook.h"
#include "model/book/AppBookKinds.h"
#include "model/book/AppBookReaders.h"
#include "model/book/ImportRequest.h"
#include "platform/gui/ZNTCoreList.h"
#include "staging/AppBooksBrowserThread.h"
#include "staging/ImportFixtures.h"
#include "ui/import/BooksImportView.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/LibraryViewerWind.h"

#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>

namespace {

using importfixtures::writeEpub;

class ImportRequests : public RunningAppFixture {
protected:
    void SetUp() override
    {
        RunningAppFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // directory.
        ASSERT_TRUE(sources.isValid());
        AppBookReaders::installStandardReaders();
    }
    // Builds the path and nothing more; the file or folder need not exist yet.
    QString source(const QString& name) const { return sources.filePath(name); }
    // The book of an EPUB titled title, written out by the book model in
    // the export layout of kind into destination: the folder it made.
    FolderItem exported(const QString& title, const QString& destination, ExportKind kind)
    {
        // The EPUB is made under made/, away from destination, so a walk of destination meets the
        // export and not this original.
        const QString file = writeEpub(source(QStringLiteral("made/%1.epub").arg(title)));
        const AppBookRef book = AppBookKinds::bookForFile(FolderItem(file), true);
        // EXPECT lets the helper go on after a failure, which is why the return below still checks
        // for a null book and gives back a null item.
        EXPECT_TRUE(book && book->isValid());
        QDir().mkpath(destination);
        return book ? book->exportBook(FolderItem(destination), kind) : FolderItem();
    }
    // Calls the window's drop handling directly, without drag events. The mime data is a local and
    // lives just for the call.
    static void drop(LibraryViewerWind* window, const FolderItem& item)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(item.path())});
        window->dropImport().drop(&data, false);
    }
    // The pane shown over window, once its first task (if any) has ended.
    static BooksImportView* shownPane(LibraryViewerWind* window, qsizetype rows)
    {
        // Waits up to 20 seconds for a visible, open pane with no task running and at least rows
        // rows. More rows also pass here; the caller's comparison of titles catches those.
        QPointer<BooksImportView> pane;
        const bool settled = QTest::qWaitFor(
            [&] {
                for (BooksImportView* shown : window->findChildren<BooksImportView*>())
                    if (shown->isVisible() && !shown->isClosed())
                        pane = shown;
                return pane && !pane->isTaskRunning() && pane->controls().list->count() >= rows;
            },
            20000);
        // Null after a timeout, so the caller has to check before using the pane.
        return settled ? pane.data() : nullptr;
    }
    static QStringList titles(BooksImportView* pane)
    {
        QStringList listed;
        // A row without an item gives an empty title, which shows up as a difference in the
        // comparison instead of a crash.
        for (int row = 0; row < pane->controls().list->count(); ++row)
            listed.append(pane->itemAt(row) ? pane->itemAt(row)->title() : QString());
        // Sorted so that the order in which books are found doesn't matter. Expected lists must be
        // in sorted order too: Zeta is created before Eta, yet the row lists Eta first.
        listed.sort();
        return listed;
    }

    QTemporaryDir sources;                           // outside the home that the file search walks
};

} // namespace

TEST_F(ImportRequests, EachKindReachesThePaneAndBeginsTheSessionItNames)
{
    LibraryViewerWind* window = libraryWindows().value(0);
    ASSERT_TRUE(window);
    // Hands the request straight to the window's openings, with no menu or folder chooser between.
    const auto open = [window](const ImportRequest& request) { window->bookOpenings().beginImport(request); };

    writeEpub(source(QStringLiteral("shelf/Alpha.epub")));
    writeEpub(source(QStringLiteral("shelf/Beta.epub")));
    const QString single = writeEpub(source(QStringLiteral("loose/Gamma.epub")));
    const QString calibre = source(QStringLiteral("My Calibre Library"));
    exported(QStringLiteral("Delta"), calibre, ExportKind::CalibreFolder);
    const FolderItem package = exported(QStringLiteral("Epsilon"), source(QStringLiteral("packages")), ExportKind::AppFolder);
    ASSERT_FALSE(package.isNull());
    const QString other = source(QStringLiteral("Other Library"));
    // The returned handle is dropped at once, so the test itself doesn't hold on to the library
    // while the pane reads it.
    libraryWithOneFileEach(other, {QStringLiteral("Zeta"), QStringLiteral("Eta")}, false).reset();
    // Both %1 in the pattern are replaced, giving Books/Zeta/Zeta.epub and Books/Eta/Eta.epub.
    for (const char* title : {"Zeta", "Eta"})
        writeEpub(other + QStringLiteral("/Books/%1/%1.epub").arg(QLatin1String(title)));
    writeEpub(home.path() + QStringLiteral("/Reading/Theta.epub"));   // only the file search finds it (by its name)
    ImportRequest::Records records;
    for (const char* title : {"Iota", "Kappa"}) {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(QString::fromLatin1(title));
        records.append(record);
    }

    struct Row {
        const char* why;
        // Runs when its row's turn comes, not when the table is built, so each import starts after
        // the pane before it has closed.
        std::function<void()> begin;
        std::optional<ImportSource> walk;            // the folder walk's style; none: no walk
        QStringList titles;
    };
    const Row rows[] = {
        {"a folder, by the command", [&] { open({ImportSource::Folder, FolderItem(source(QStringLiteral("shelf")))}); },
         ImportSource::Folder, {"Alpha", "Beta"}},
        {"a dropped file", [&] { drop(window, FolderItem(single)); }, ImportSource::Folder, {"Gamma"}},
        {"a dropped folder named like calibre: walked as metadata folders", [&] { drop(window, FolderItem(calibre)); },
         ImportSource::OPFFolder, {"Delta"}},
        {"a dropped book package: the packages of its folder", [&] { drop(window, package); },
         ImportSource::BookPackages, {"Epsilon"}},
        {"a folder with a library", [&] { open({ImportSource::AppLibrary, FolderItem(other)}); }, std::nullopt,
         {"Eta", "Zeta"}},
        {"records from a web search", [&] { open({ImportSource::WebSearch, records}); }, std::nullopt,
         {"Iota", "Kappa"}},
        {"the file search, no source", [&] { open({ImportSource::SpotlightEBooks, {}}); }, std::nullopt,
         {"Theta.epub"}},
        {"the file search ignores a source given", [&] {
             // The shelf holds Alpha and Beta; a list of just Theta.epub shows that the source
             // given was not used.
             open({ImportSource::SpotlightEBooks, FolderItem(source(QStringLiteral("shelf")))});
         }, std::nullopt, {"Theta.epub"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        r.begin();
        // The number of expected titles is the least to wait for, two for the shelf, so a list
        // still filling isn't compared too early.
        BooksImportView* pane = shownPane(window, r.titles.size());
        // A failure here ends the whole test, not just this row.
        ASSERT_TRUE(pane) << "no pane listed the books";
        // The pane belongs to the window's own library in every row, even when the books are read
        // from the other library.
        EXPECT_EQ(pane->sourceDB(), window->currentLibrary());
        EXPECT_EQ(titles(pane), r.titles);
        // Rows without a walk skip this, so the browser thread is not asked for there.
        if (r.walk)
            EXPECT_EQ(pane->BooksBrowserThread()->locationStyle(), *r.walk);
        // Dismissing may delete the pane, so it is watched through a QPointer: deleted or closed
        // both end the wait. The next row then starts with no earlier pane open.
        QPointer<BooksImportView> closing = pane;
        pane->dismiss();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !closing || closing->isClosed(); }, 20000));
    }
}
