/*
 * Gives each book test its surroundings and the objects it starts from. Set-up installs an
 * environment whose documents folder is a temporary one, and that folder then acts as the current
 * library until tear-down uninstalls it. The static builders make books from a metadata record,
 * and format records for a real file, for a bare path or for a path relative to a library. A
 * database library can be opened in a folder of the test's choice.
 */
#include "BookTestSupport.h"

#include "database/records/DBLocation.h"

void BookTest::SetUp()
{
    // A failed assertion here keeps the test body from running, so no test works with paths of a
    // folder that was not made.
    ASSERT_TRUE(mDocuments.isValid());
    ASSERT_TRUE(mOutside.isValid());
    AppModelEnvironment::install(std::make_shared<TestEnvironment>(mDocuments.path()));
}

void BookTest::TearDown()
{
    // The environment is shared by the whole process, while the temporary folder goes away with
    // the fixture. Left installed, it would point later tests at a removed folder.
    AppModelEnvironment::install(nullptr);
}

OpenBookRef BookTest::bookWith(const QString& title, const QString& language, const QStringList& authors)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(title);
    record->setLanguage(language);
    record->setAuthors(authors);
    return std::make_shared<OpenBook>(record);
}

DBResourceFormatRef BookTest::formatOfFile(const QString& path, qint64 size)
{
    writeFile(path, QByteArray(size, 'x'));
    return std::make_shared<DBResourceFormat>(FolderItem(path), QString());
}

DBResourceFormatRef BookTest::formatAt(const QString& format, const QString& path)
{
    auto record = std::make_shared<DBResourceFormat>(QString());
    record->setFormat(format);
    record->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(path.toUtf8(), QStringLiteral("pathType")));
    return record;
}

DBResourceFormatRef BookTest::libraryFormat(const QString& format, const QString& relativePath)
{
    auto record = std::make_shared<DBResourceFormat>(QString());
    record->setFormat(format);
    record->setLocation(
        std::make_shared<ZNTCoreLib::ZNTDataReference>(relativePath.toUtf8(), DBLocation::libraryRelativeKind()));
    return record;
}

std::shared_ptr<TestLibrary> BookTest::openLibrary(const QString& root) const
{
    // The folder has to exist before the database file can be created in it; mkpath also succeeds
    // when it is already there.
    QDir().mkpath(root);
    auto connector = std::make_shared<ZNTSQLiteDBConnector>();
    connector->setFileUrl(FolderItem(root + QStringLiteral("/Folvane.fvl")));
    connector->setFileDBStrucureForCreationUrl(
        FolderItem(QStringLiteral(FV_SOURCE_DIR "/resources/FolvaneDB.sql")));
    auto library = std::make_shared<TestLibrary>();
    // EXPECT, since ASSERT cannot be used in a function that returns a value. After a failed
    // connection the caller still gets the library, with the failure on record.
    EXPECT_TRUE(library->connect(connector)) << library->error();
    library->setRoot(FolderItem(root));
    return library;
}
