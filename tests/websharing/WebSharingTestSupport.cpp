#include "WebSharingTestSupport.h"
#include "core/ThreadHandOver.h"
#include "websharing/AppDBWebPagesCreator.h"

#include "database/records/DBLocation.h"
#include "database/records/DBResource.h"
#include "database/records/DBResourceFormat.h"
#include "core/ZNTDataReference.h"
#include "database/generic/ZNTSQLiteDBConnector.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTcpServer>

// The raw client and the server harness of the HTTP tests, compiled here
// too rather than copied.
#include "http/ServerHarness.cpp"

SessionHost::SessionHost()
{
    mThread.setObjectName(QStringLiteral("sharing session"));
    mThread.start();
    mContext = new QObject;
    mContext->moveToThread(&mThread);
    QObject::connect(&mThread, &QThread::finished, mContext, &QObject::deleteLater);
}

SessionHost::~SessionHost()
{
    tearDown();
    mThread.quit();
    mThread.wait();
}

void SessionHost::run(const std::function<void()>& f)
{
    ThreadHandOver::invoke(mContext, [&f] { f(); }, Qt::BlockingQueuedConnection);
}

bool SessionHost::start(const std::shared_ptr<AppDatabase>& library, const WebSharingSettings& settings,
                        int booksPerPage, std::function<void()> statusChanged)
{
    bool started = false;
    const bool reported = runAndWaitForReport([&] {
        if (!mSession) {
            mSession = std::make_unique<AppWebServerSession>(library, settings);
            mSession->testOnlySetBooksPerPage(booksPerPage);
            if (mConfigure)
                mConfigure(*mSession);
            mSession->setStatusHandler([this, statusChanged] {
                if (statusChanged)
                    statusChanged();
                ThreadHandOver::give(&mReports);     // what the session did, to the waiting test
                mReports.release();
            });
        }
        started = mSession->startSession();
        if (!started) {
            ThreadHandOver::give(&mReports);
            mReports.release();                      // a refusal is its own answer
        }
    });
    return started && reported && mSession->isRunning();
}

bool SessionHost::runAndWaitForReport(const std::function<void()>& f)
{
    mReports.tryAcquire(mReports.available());
    run(f);
    const bool reported = mReports.tryAcquire(1, 60'000);
    ThreadHandOver::take(&mReports);
    return reported;
}

void SessionHost::stop()
{
    runAndWaitForReport([&] {
        if (mSession && mSession->isActive())
            mSession->stopSession();
        else
            mReports.release();
    });
}

void SessionHost::tearDown()
{
    run([&] {
        if (mSession)
            mSession->tearDown();
        mSession.reset();
    });
    AppDBWebPagesCreator::waitForRemovals();         // the web folder goes on a worker
}

void WebSharingTest::SetUp()
{
    ASSERT_TRUE(mRoot.isValid());
    ASSERT_TRUE(QDir().mkpath(libraryPath()));
    mDB = std::make_shared<AppDatabase>();
    ASSERT_TRUE(mDB->connect(AppDatabase::libraryConnector(FolderItem(libraryPath()))));
    mDB->dbSettings()->setCustomName(QStringLiteral("Home"));
    ASSERT_TRUE(mDB->dbSettings()->write());
    mHost = std::make_unique<SessionHost>();
}

void WebSharingTest::TearDown()
{
    mHost.reset();
}

qint64 WebSharingTest::addBook(const TestBook& spec)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(spec.title);
    record->setCategory(spec.genre);
    record->setAuthors(spec.authors);
    record->setPublisher(spec.publisher);
    if (spec.date.isValid())
        record->setPubblicationDate(spec.date);
    record->setRating(spec.rating);
    record->setSynopsis(spec.synopsis);
    record->setLanguage(spec.language);
    if (!spec.cover.isEmpty())
        record->setCover(spec.cover);
    auto book = std::make_shared<AppBook>(record);
    for (const TestBook::File& file : spec.files) {
        // An absolute path is a file kept where it was, outside the library.
        const bool outside = QDir::isAbsolutePath(file.relativePath);
        const QString path = outside ? file.relativePath : libraryPath() + QLatin1Char('/') + file.relativePath;
        if (!file.missing) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile out(path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.bytes);
        }
        auto row = std::make_shared<DBResourceFormat>();
        row->setFormat(file.extension);
        row->setLength(1);
        row->setLengthUnit(QString(DBResourceFormat::kUnitKilobytes));
        row->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(
            file.relativePath.toUtf8(),
            outside ? QString(ZNTCoreLib::ZNTDataReference::kPathType) : DBLocation::libraryRelativeKind()));
        if (!file.localizedLanguage.isEmpty())
            row->setDescription(QString(DBResourceFormat::kLocalizedMarker) + file.localizedLanguage);
        book->addFormat(row);
    }
    EXPECT_TRUE(mDB->updateBooks(book)) << mDB->error();
    return book->resource()->id();
}

void WebSharingTest::addBooks(const QString& genre, int count, const QString& prefix)
{
    QList<AppBookRef> books;
    for (int i = 1; i <= count; ++i) {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle((prefix.isEmpty() ? genre : prefix) + QStringLiteral(" %1").arg(i, 2, 10, QLatin1Char('0')));
        record->setCategory(genre);
        books.prepend(std::make_shared<AppBook>(record)); // stored last first
    }
    mDB->updateBooks(books);
}

WebSharingSettings WebSharingTest::loopbackSettings() const
{
    WebSharingSettings settings;
    settings.preferencesFolder = prefsPath();
    settings.port = 0;                                   // a free port
    return settings;
}

bool WebSharingTest::share(int booksPerPage)
{
    if (!mHost->start(mDB, loopbackSettings(), booksPerPage))
        return false;
    // The worker empties and fills the folder before anything is served.
    return mHost->session()->testOnlyCreator()->waitUntilPrepared(30'000);
}

std::optional<Reply> WebSharingTest::request(const QByteArray& raw, bool forHead)
{
    RawClient client(port());
    if (!client.connected())
        return std::nullopt;
    return client.exchange(raw, forHead);
}

std::optional<Reply> WebSharingTest::fetch(const QByteArray& path, const QByteArray& extraHeaders)
{
    return request(get(path, extraHeaders));
}

QStringList WebSharingTest::webTree() const
{
    QStringList entries;
    QDirIterator it(webPath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(webPath()).relativeFilePath(it.filePath());
        entries.append(it.fileInfo().isDir() ? relative + QLatin1Char('/') : relative);
    }
    entries.sort();
    return entries;
}

QByteArray WebSharingTest::readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
