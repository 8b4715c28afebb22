#pragma once
// Helpers of the record tests: a library database in a temporary folder made
// from the fixture script, a stand-in picture service (the real one needs Qt
// Gui), files of given sizes, and printing of texts in failure messages.

#include "database/generic/ZNTDB.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A picture of our own kind: encoded as "PIC:" + pixels.
struct TestPicture {
    QByteArray pixels;
};
Q_DECLARE_METATYPE(TestPicture)

QVariant testPicture(const QByteArray& pixels);
QByteArray testPixels(const QVariant& picture);        // empty when not a test picture

// Installs the stand-in picture service for its scope, then puts back the
// one installed before.
class ScopedTestPictureCodec {
public:
    ScopedTestPictureCodec();

private:
    ScopedPictureService mInstalled;
};

// A fresh library database file for each test.
class LibraryTablesTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A second controller on the same file, as another part of the program would open it.
    ZNTDatabaseLib::ZNTDBRef reopen() const;
    // The rows of a SELECT, as dictionaries of their columns.
    QList<Dictionary> rows(const QString& sql, const QVariantList& values = {}) const;
    qint64 count(const QString& table) const;
    // Inserts the record and gives it the new row's id.
    template <class Record>
    void store(const std::shared_ptr<Record>& record)
    {
        ASSERT_TRUE(db->insert(record)) << db->error();
        record->setId(db->lastInsertRowID());
    }

    QTemporaryDir dir;
    ZNTDatabaseLib::ZNTDBRef db;
};

// A file of exactly size bytes at path (folders made); returns the path.
QString fileOfSize(const QString& path, qint64 size);
