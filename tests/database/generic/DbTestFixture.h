#pragma once
// Shared helpers of the generic database tests: a library database in a
// temporary folder, built from the fixture script; a record class with
// links; and a stand-in picture service (the real one needs Qt Gui).

#include "database/generic/ZNTDB.h"
#include "database/generic/ZNTDBEntity.h"
#include "database/generic/ZNTDBEntityLink.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <utility>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A controller whose protected steps the tests can reach.
class TestDb : public ZNTDatabaseLib::ZNTDB {
public:
    using ZNTDB::p_countForQuery;
    using ZNTDB::p_dbSchemaUpdate;
    using ZNTDB::p_fetchEntities;
    using ZNTDB::p_fetchEntity;
    using ZNTDB::p_find;
    using ZNTDB::p_insertEntity;
    using ZNTDB::p_recordPrimaryKey;
    using ZNTDB::p_removeEntity;
    using ZNTDB::p_updateEntity;
};
using TestDbRef = std::shared_ptr<TestDb>;

// A record of "resource" that owns its picture and its location rows.
class TestBook : public ZNTDatabaseLib::ZNTDBEntity {
public:
    explicit TestBook(const Dictionary& data) : ZNTDBEntity(data) {}
    QString nameOfAssociatedDBTable() const override { return QStringLiteral("resource"); }
    QList<ZNTDatabaseLib::ZNTDBStorableLinkRef> links() const override;
};

// Pictures of a kind of our own: "encoded" as FAKE:<format>:<pixels>.
struct FakePicture {
    QByteArray pixels;
};
Q_DECLARE_METATYPE(FakePicture)

QVariant fakePicture(const QByteArray& pixels);
QByteArray fakePixels(const QVariant& picture);       // empty when not a fake picture

// Installs the fake picture service for its scope, then puts back the one
// installed before; the formats it was asked for are kept in encodedFormats().
class ScopedFakePictureCodec {
public:
    ScopedFakePictureCodec();
    static QStringList encodedFormats();

private:
    ScopedPictureService mInstalled;
};

class LibraryDbTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString dbPath() const { return dir.filePath(QStringLiteral("library.db")); }
    static FolderItem schemaScript();
    // A connector for path (library.db by default) with the library script.
    std::shared_ptr<ZNTSQLiteDBConnector> libraryConnector(const QString& path = QString()) const;
    // A new controller on library.db, which is created at the first call.
    TestDbRef open() const;

    // A generic entity of table with values.
    static ZNTDatabaseLib::ZNTDBEntityRef row(const QString& table,
                                              std::initializer_list<std::pair<QString, QVariant>> values);
    static std::shared_ptr<TestBook> book(std::initializer_list<std::pair<QString, QVariant>> values);
    // The first column of the first row of sql, read straight from the connection.
    static QVariant scalar(const ZNTDatabaseLib::ZNTDBRef& db, const QString& sql,
                           const QVariantList& values = QVariantList());
    static qint64 rows(const ZNTDatabaseLib::ZNTDBRef& db, const QString& table);
    static void exec(const ZNTDatabaseLib::ZNTDBRef& db, const QString& sql);
};
