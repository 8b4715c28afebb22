#pragma once
// Helpers of the book model tests: a library folder of the test's own as the
// current library, a library database that owns books, books with given
// metadata, and the protected steps of AppBook.

#include "database/generic/ZNTDB.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookOwnerLibrary.h"
#include "model/book/AppModelEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const FolderItem& item, std::ostream* out)
{
    *out << (item.isNull() ? std::string("<none>") : item.path().toStdString());
}

// AppBook with its protected steps in reach.
class OpenBook : public AppBook {
public:
    using AppBook::AppBook;
    using AppBook::p_addFormat;
    using AppBook::p_setStatusFlagEnabled;
    using AppBook::p_statusFlagEnabled;
    using AppBook::pp_stringValues;
};
using OpenBookRef = std::shared_ptr<OpenBook>;

// The lists of the resources and a documents folder of the test's own.
class TestEnvironment : public AppModelEnvironment {
public:
    explicit TestEnvironment(const QString& documents) : mDocuments(documents) {}
    FolderItem documentsFolder() const override { return mDocuments; }

private:
    FolderItem mDocuments;
};

// A library database that says where its folder is, as the library database does.
class TestLibrary : public ZNTDatabaseLib::ZNTDB, public AppBookOwnerLibrary {
public:
    FolderItem rootFolder() const override { return mRoot; }
    void setRoot(const FolderItem& root) { mRoot = root; }

private:
    FolderItem mRoot;
};

class BookTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The current library folder (it exists).
    FolderItem library() const { return FolderItem(mDocuments.path()); }
    QString libraryPath(const QString& relative) const { return mDocuments.filePath(relative); }
    QString outsidePath(const QString& relative) const { return mOutside.filePath(relative); }

    // A book whose metadata record has title, language and authors.
    static OpenBookRef bookWith(const QString& title, const QString& language = QString(),
                                const QStringList& authors = {});
    // A format record of an existing file (made with its size).
    static DBResourceFormatRef formatOfFile(const QString& path, qint64 size = 10);
    // A format record named format whose location is a path that need not exist.
    static DBResourceFormatRef formatAt(const QString& format, const QString& path);
    // A library-relative format record for relativePath.
    static DBResourceFormatRef libraryFormat(const QString& format, const QString& relativePath);
    // A connected library database in folder root, made from the fixture tables.
    std::shared_ptr<TestLibrary> openLibrary(const QString& root) const;

    QTemporaryDir mDocuments;
    QTemporaryDir mOutside;
};
