#pragma once
// Helpers of the library database tests: a real library folder in a
// temporary directory, opened the way the program opens one; the protected
// steps are reached through AppDatabaseTestSeam.

#include "AppDatabaseTestSeam.h"
#include "library/AppDatabase.h"
#include "library/AppDatabaseTask.h"
#include "support/PrintQString.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// A library opened on a folder through AppDatabase::libraryConnector.
AppDatabaseRef openLibrary(const QString& folder);
// The library in folder loaded as its window loads it (AppDatabaseTask).
AppDatabaseTask::Outcome loadAsAWindowDoes(const QString& folder);

class LibraryFolderTest : public ::testing::Test {
protected:
    void SetUp() override;

    QString folder() const { return dir.path(); }
    QString pathOf(const QString& name) const { return dir.filePath(name); }
    AppDatabaseRef reopen() const { return openLibrary(folder()); }
    // Runs SQL of the test's own on a second connection to the file.
    void exec(const QString& sql, const QVariantList& values = {}) const;
    // The first column of every row of a SELECT, read on a second connection.
    QVariantList column(const QString& sql, const QVariantList& values = {}) const;
    qint64 count(const QString& table) const;

    QTemporaryDir dir;
    AppDatabaseRef db;
};
