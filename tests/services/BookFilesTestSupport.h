#pragma once
// Helpers of the book-file tests: a real library folder in a temporary
// root (with "Books" and "Covers"), the model environment naming it as the
// current library, the user's trash and preferences inside the root, books
// stored in the library with source files beside it, and a listing of the
// whole root to show what an operation changed.

#include "services/AppBookFiles.h"
#include "core/ToolRunner.h"
#include "library/AppDatabase.h"
#include "model/book/AppModelEnvironment.h"
#include "support/ChildMode.h"
#include "support/PrintQString.h"
#include "support/TestSupport.h"

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <ostream>

// The resources' lists, and a current library of the test's own.
class TestEnvironment : public AppModelEnvironment {
public:
    explicit TestEnvironment(const QString& documents) : mDocuments(documents) {}
    FolderItem documentsFolder() const override { return mDocuments; }

private:
    FolderItem mDocuments;
};

// A library opened on a folder (created with "Books" and "Covers").
AppDatabaseRef openLibraryIn(const QString& folder);

// What a book is made of.
struct BookSpec {
    BookSpec(const QString& title, const QStringList& authors = {}, const QString& type = {},
             const QString& series = {}, qint64 index = -1, const QStringList& files = {},
             const QStringList& languages = {}, const QStringList& translated = {})
        : title(title), authors(authors), type(type), series(series), index(index), files(files),
          languages(languages), translated(translated)
    {
    }
    QString title;
    QStringList authors;
    QString type;
    QString series;
    qint64 index = -1;
    QStringList files;                               // sources, in order (the first is the main format)
    QStringList languages;                           // the languages of the translated sources, by position
    QStringList translated;
    QByteArray cover;                                // encoded picture
    QStringList reviews;                             // "content|source"
};

// An unsaved book of spec; its formats name the source files by URL.
AppBookRef makeBook(const BookSpec& spec);

// The kill tests start this test program again as a child that works until
// it kills itself (SIGKILL) (support/ChildMode.h); runAsChild runs one quick
// test of this program beside the child's work.
ToolResult runAsChild(const QHash<QString, QString>& environment);

// Opens the library in folder as a window does (AppDatabaseTask), and
// closes the window (deletes the task) while its opening settles the notes
// a closed program left, once that has told waitAt entries done: the
// recovery is held there until the close is under way, then goes on until
// it is told to stop. Answers why the opening never got so far (empty: it
// did); heldMs, when given, gets how long the close took.
QString closeWindowDuringOpening(const QString& folder, qint64 waitAt, qint64* heldMs = nullptr);

// Books of one author and title placed at once: under a new plain name, and
// where an empty folder by that name was there before.
struct SameNamedCase {
    const char* why;
    const char* title;
    bool emptyFolderBefore;
};
inline constexpr SameNamedCase kSameNamedCases[] = {
    {"a new name", "Twins", false},
    {"an empty folder by that name there before", "Triplets", true},
};

class BookFilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString rootPath() const { return mRoot.path(); }
    QString libraryPath() const { return mRoot.path() + QStringLiteral("/Library"); }
    QString booksPath() const { return libraryPath() + QStringLiteral("/Books"); }
    QString trashFiles() const { return mRoot.path() + QStringLiteral("/xdg/Trash/files"); }
    // A source file outside the library (in "sources/"), with its bytes.
    QString source(const QString& name, const QByteArray& bytes = QByteArray("book bytes"));
    // The book stored in the library (its formats with it).
    AppBookRef store(const BookSpec& spec);
    // Every entry below the root, relative to it (folders end in "/"; links
    // end in "@" and are not followed).
    QStringList tree() const;
    // Entries of after that before did not hold and that lie outside "Books".
    static QStringList newOutsideBooks(const QStringList& before, const QStringList& after);
    // The file a library-relative path names.
    QString inLibrary(const QString& relative) const { return libraryPath() + u'/' + relative; }
    // The relative text of a format's location ("" for another kind).
    static QString relativeOf(const DBResourceFormatRef& format);
    // Preferences inside the root; renaming and trash set as asked.
    std::shared_ptr<AppPreference> preferences(bool renaming, bool trash) const;

    QTemporaryDir mRoot;
    std::optional<ScopedEnv> mConfig;
    std::optional<ScopedEnv> mData;
    std::optional<ScopedEnv> mHome;
    std::shared_ptr<const AppModelEnvironment> mPreviousEnvironment;
    AppDatabaseRef db;
    AppBookFiles files;
};
