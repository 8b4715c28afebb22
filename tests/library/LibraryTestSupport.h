#pragma once
// Helpers of the library database tests: a real library folder in a
// temporary directory, opened the way the program opens one, and a subclass
// that lets the tests reach the library's internal primitives.

#include "library/AppDatabase.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class TestLibrary : public AppDatabase {
public:
    using AppDatabase::p_doBackup;
    using AppDatabase::p_reviews;
    using AppDatabase::p_updateFormats;
    using AppDatabase::pp_bookFormatCheck;
    using AppDatabase::p_linkEntry;
    using AppDatabase::p_linkEntryAdd;
    using AppDatabase::p_linkEntryExists;
    using AppDatabase::p_linkEntryRemove;
    using AppDatabase::p_recordID;
    using AppDatabase::p_removeLinkForObj;
    using AppDatabase::Statement;
    using AppDatabase::preparedStatement;
    using AppDatabase::mPSBooksForCollection;
    using AppDatabase::mPSBooksForContributor;
    using AppDatabase::mPSBooksForGenres;
    using AppDatabase::mPSPictureByID;
    using AppDatabase::SqlStatement;
    using AppDatabase::p_queryForkeyNumericOrDate;
    using AppDatabase::p_quickSearchStatement;
    using AppDatabase::p_advancedQueryStatement;
    using AppDatabase::p_countContributors;
    using AppDatabase::p_getBookAssociatedInfo;
    using AppDatabase::p_getObjectHistory;
    using AppDatabase::p_getEntitiesByIDs;
    using AppDatabase::p_getEntityByID;
    using AppDatabase::p_getLocation;
    using AppDatabase::p_annotations;
    using AppDatabase::p_annotationIsRemovable;
    using AppDatabase::p_contributors;
    using AppDatabase::p_getDescription;
    using AppDatabase::p_getCollectionsForBook;
    using AppDatabase::p_bookFromStorable;
    using AppDatabase::p_bookFromStorableBasic;
    using AppDatabase::p_booksFromRawList;
};

using TestLibraryRef = std::shared_ptr<TestLibrary>;

// A library opened on a folder through AppDatabase::libraryConnector.
TestLibraryRef openLibrary(const QString& folder);

class LibraryFolderTest : public ::testing::Test {
protected:
    void SetUp() override;

    QString folder() const { return dir.path(); }
    QString pathOf(const QString& name) const { return dir.filePath(name); }
    TestLibraryRef reopen() const { return openLibrary(folder()); }
    // Runs SQL of the test's own on a second connection to the file.
    void exec(const QString& sql, const QVariantList& values = {}) const;
    // The first column of every row of a SELECT, read on a second connection.
    QVariantList column(const QString& sql, const QVariantList& values = {}) const;
    qint64 count(const QString& table) const;

    QTemporaryDir dir;
    TestLibraryRef db;
};
