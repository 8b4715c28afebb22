// The report viewer's page of staged books: titled with the one book's title
// or "Mixed", the summary arriving from the worker, the default page for none.
#include "ui/shared/BookCoreHTMLViewer.h"

#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a candidate around one file. The file has to be on disk already, as its size is part of
// the summary.
DBResourceForImportRef staged(const QString& title, const QString& file, qint64 pages)
{
    auto item = std::make_shared<DBResourceForImport>(title);
    item->setFilesList({FolderItem(file)});
    item->setPagesCount(pages);
    return item;
}

} // namespace

TEST(ImportCandidatesPage, TitlesAndSummaryOfTheCandidates)
{
    QTemporaryDir folder;
    // 2048 bytes show as 2.00 KB, and with the 1024 of the other file as 3.00. The content is mere
    // filler, so the formats expected below follow from the file names.
    const QString epub = writeFile(folder.filePath(QStringLiteral("dune.epub")), QByteArray(2048, 'x'));
    const QString lit = writeFile(folder.filePath(QStringLiteral("emma.lit")), QByteArray(1024, 'x'));
    // The ampersand shows that a title comes out as plain text and not as markup.
    const DBResourceForImportRef dune = staged(QStringLiteral("Dune & Co"), epub, 300);
    // With no pages here, the sum for both books stays at 300.
    const DBResourceForImportRef emma = staged(QStringLiteral("Emma"), lit, 0);

    BookCoreHTMLViewer viewer;
    struct Row {
        const char* why;
        QList<DBResourceForImportRef> candidates;
        QString title;
        QStringList shown;                           // texts the page shows
    };
    const Row rows[] = {
        {"one candidate: its title, its format, size and pages", {dune}, QStringLiteral("Dune & Co"),
         {"Format", "EPUB", "Size (KB)", "2.00", "Pages", "300"}},
        {"several: Mixed, formats and sizes summed", {dune, emma}, QStringLiteral("Mixed"),
         {"EPUB, LIT", "3.00", "300"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The spy is connected before the display is asked for, so the signal cannot be missed.
        QSignalSpy shown(&viewer, &BookCoreHTMLViewer::reportShown);
        viewer.displayReport(r.candidates);
        EXPECT_EQ(viewer.documentTitle(), r.title) << "the title shows at once";
        ASSERT_TRUE(shown.wait(10000));
        EXPECT_EQ(viewer.documentTitle(), r.title);
        for (const QString& text : r.shown)
            EXPECT_TRUE(viewer.toPlainText().contains(text)) << text.toStdString() << " in " << viewer.toPlainText().toStdString();
    }

    viewer.displayReport(QList<DBResourceForImportRef>{});
    // Nothing is waited for: with no candidates the page is emptied within the call.
    EXPECT_TRUE(viewer.documentTitle().isEmpty());
    EXPECT_TRUE(viewer.toPlainText().trimmed().isEmpty()) << "no candidates: the default page";
    viewer.displayReport(DBResourceForImportRef());
    EXPECT_TRUE(viewer.toPlainText().trimmed().isEmpty());
    EXPECT_FALSE(viewer.reportPending());

    // A display asked while a summary is being built replaces it.
    QSignalSpy shown(&viewer, &BookCoreHTMLViewer::reportShown);
    viewer.displayReport(dune);
    // Both calls come before the event loop runs again, so the first summary cannot have been
    // delivered in between; the first signal to arrive must already be Emma's.
    viewer.displayReport(emma);
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(viewer.documentTitle(), QStringLiteral("Emma"));
    EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("LIT")));
    EXPECT_FALSE(viewer.toPlainText().contains(QStringLiteral("EPUB")));
}
