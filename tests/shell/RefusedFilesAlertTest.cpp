// Files that cannot be taken, whichever way they come to a library window
// (dropped on its shelf, or chosen with "Associate File with Selected
// Book"), are reported in one alert that lists each file with its reason,
// as the folder import does, and nothing of them reaches the library.
#include "shell/AppShellTestSupport.h"
#include "ui/library/LibraryWindowSupport.h"

#include "core/ErrorReport.h"
#include "core/gui/ErrorReportPresenter.h"
#include "staging/AppImportReasons.h"
#include "staging/ImportFixtures.h"
#include "support/PictureBytes.h"
#include "support/StoredZipWriter.h"
#include "support/TestSupport.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/import/BooksImportView.h"

#include <QDropEvent>
#include <QMimeData>

namespace {

QByteArray jpegPage()
{
    return encodedAs(filledPicture(60, 90, Qt::darkCyan), "JPEG");
}

class RefusedFilesAlert : public RunningAppFixture {
protected:
    void SetUp() override
    {
        RunningAppFixture::SetUp();
        // The program's presenter over the answerer: every report is an alert noted there.
        mPreviousSink = installErrorReportSink(std::make_shared<ErrorReportPresenter>(answerer));
        ASSERT_TRUE(mSources.isValid());
    }
    void TearDown() override
    {
        installErrorReportSink(mPreviousSink);
        RunningAppFixture::TearDown();
    }
    QString source(const QString& name) const { return mSources.path() + u'/' + name; }
    // A comic whose second entry climbs out of the folder it is unpacked in.
    QString climbingComic(const QString& name) const
    {
        StoredZipWriter zip(source(name));
        EXPECT_TRUE(zip.add("page1.jpg", jpegPage()));
        EXPECT_TRUE(zip.add("../../climbed-page.jpg", jpegPage()));
        zip.finish();
        return source(name);
    }
    // Waits until the alerts have come and no import pane over window runs.
    bool settledAlerts(LibraryViewerWind* window, qsizetype atLeast)
    {
        return QTest::qWaitFor([&] {
            for (BooksImportView* pane : window->findChildren<BooksImportView*>())
                if (pane->isVisible() && pane->isTaskRunning())
                    return false;
            return answerer->alerts.size() >= atLeast;
        }, 20000);
    }

    QTemporaryDir mSources;
    std::shared_ptr<ErrorReportSink> mPreviousSink;
};

} // namespace

// Nine damaged books dropped together: one alert names each with its reason.
TEST_F(RefusedFilesAlert, FilesDroppedTogetherAreRefusedInOneAlert)
{
    ASSERT_TRUE(waitForLibraryWindows(1));
    LibraryViewerWind* window = libraryWindows().value(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->currentLibrary() != nullptr; }, 20000));
    AppBookReaders::installStandardReaders();
    QList<QUrl> urls;
    QStringList paths;
    for (int i = 1; i <= 9; ++i) {
        paths.append(importfixtures::writeBytes(source(QStringLiteral("torn%1.epub").arg(i)), "not a zip at all"));
        urls.append(QUrl::fromLocalFile(paths.last()));
    }
    QMimeData data;
    data.setUrls(urls);
    // Through the window, as a drag from another program comes.
    QWidget* shelf = window->controls().LibraryTeque;
    const QPointF at = shelf->mapTo(window, QPoint(20, 20));
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->windowHandle(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->windowHandle(), &drop);

    ASSERT_TRUE(settledAlerts(window, 1));
    deliverQueued();                                 // a further alert would be queued by now
    ASSERT_EQ(answerer->alerts.size(), 1) << answerer->alertMessages().join(u'\n').toStdString();
    const DialogService::Alert& alert = answerer->alerts.first();
    EXPECT_EQ(alert.message, QStringLiteral("Some files were not added to the list."));
    const QStringList lines = alert.explanation.split(u'\n');
    for (const QString& path : paths)
        EXPECT_TRUE(lines.contains(path + QStringLiteral(": ") + AppImportReasons::damaged())) << path.toStdString();
    EXPECT_EQ(lines.size(), paths.size());
    EXPECT_TRUE(window->currentLibrary()->listOfBooks(BookDetail::Basic).isEmpty());
}

// Associate File: a hostile comic is refused with its reason in one alert
// (a good file chosen with it still joins); the book keeps its formats.
TEST_F(RefusedFilesAlert, AssociateFileRefusesAHostileFileInOneAlert)
{
    AppBookReaders::installStandardReaders();
    const QString folder = home.path() + QStringLiteral("/Shelved");
    libraryWithOneFileEach(folder, {QStringLiteral("Dune")}, false);
    app.pp_libraryLoad(FolderItem(folder), QStringLiteral("Shelved"));
    LibraryViewerWind* window = waitForLibraryWindowOn(FolderItem(folder));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->controls().LibraryTeque->items().size() == 1; }, 20000));
    window->controls().LibraryTeque->selectAll();

    struct Row {
        const char* why;
        QStringList chosen;                          // the first is refused
        QString reason;
        QStringList formatsAfter;
    };
    const QString good = importfixtures::writeBytes(source(QStringLiteral("Dune.txt")), "The spice must flow.");
    const Row rows[] = {
        {"a comic leaving its folder, alone", {climbingComic(QStringLiteral("climbing.cbz"))},
         AppImportReasons::unsafeEntries(), {"epub"}},
        {"an empty file beside a good one", {importfixtures::writeBytes(source(QStringLiteral("empty.mobi")), {}), good},
         AppImportReasons::emptyFile(), {"epub", "txt"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        answerer->alerts.clear();
        answerer->files = r.chosen;
        ASSERT_TRUE(window->commands().p_handleMenuAction(*MenuItem::create(QStringLiteral("x"), QStringLiteral("addbookFormatFile"))));
        ASSERT_TRUE(settledAlerts(window, 1));
        deliverQueued();
        ASSERT_EQ(answerer->alerts.size(), 1) << answerer->alertMessages().join(u'\n').toStdString();
        const DialogService::Alert& alert = answerer->alerts.first();
        EXPECT_EQ(alert.message, QStringLiteral("Some files were not added to the book."));
        EXPECT_EQ(alert.explanation, r.chosen.first() + QStringLiteral(": ") + r.reason);
        QStringList formats;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            formats.clear();
            AppDatabase reader;
            if (!reader.connect(AppDatabase::libraryConnector(FolderItem(folder))))
                return false;
            const QList<AppBookRef> books = reader.listOfBooks(BookDetail::Full);
            for (const DBResourceFormatRef& format : books.value(0)->availableFormats())
                formats.append(format->format().toLower());
            formats.sort();
            return formats == r.formatsAfter;
        }, 20000)) << formats.join(u',').toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/climbed-page.jpg")));
}
