#pragma once
// Fixture of the import pane tests: a real library (the records tests'
// fixture, with its orphan check), a folder of real EPUB files made by
// hand, the application object as the pane sees it (a quiet shell that
// records "importBooks"), a stand-in duplicates manager that records what it
// was shown, and a plain parent window.

#include "library/RecordFixtures.h"

#include "core/Pair.h"
#include "support/QuietShell.h"
#include "ui/import/BooksImportView.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

// An EPUB 2 package with a title, authors, a language (none when empty)
// and, when asked, a small JPEG cover; stored (uncompressed) zip. Answers
// the path.
QString writeEpub(const QString& path, const QString& title, const QStringList& authors = {},
                  bool withCover = true, const QString& language = QStringLiteral("en"));

// A PDF whose metadata (XMP alone) gives a title and a language; made with
// the book model tests' PDF writer. Answers the path, empty when not made.
QString writePdf(const QString& path, const QString& title, const QString& language);

// The label of a book type's code, in the application's lists.
QString bookTypeLabel(const char* code);
// Pairs as "left|right" texts, in order.
QStringList pairTexts(const QList<Pair>& pairs);

class ImportPaneTest : public RecordsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file below the source folder.
    QString sourcePath(const QString& name) const { return mSources.filePath(name); }
    QString epub(const QString& name, const QString& title, const QStringList& authors = {}, bool cover = true,
                 const QString& language = QStringLiteral("en"))
    {
        return writeEpub(sourcePath(name), title, authors, cover, language);
    }
    // A pane over the parent window in a sheet, its session begun.
    BooksImportView* open(ImportSource source, const ImportRequest::Source& data);
    // A pane of size, shown, listing items (staged as found).
    void listItems(const QList<DBResourceForImportRef>& items, QSize size = {900, 525});
    // Selects exactly rows; returns once the form shows the first (its item read).
    void selectRows(const QList<int>& rows);
    // The item of uid as the list shows it after a filter with an empty key.
    DBResourceForImportRef listedAfterFilter(const QString& uid);
    // Runs the event loop until the pane's tasks so far have ended (or it closed).
    bool waitForTasks(int ended);
    bool waitClosed();
    // The titles of the list's rows, in order.
    QStringList rowTitles() const;
    // The titles of the books the library now holds, read on a connection of the test's own.
    QStringList storedTitles() const;

    QTemporaryDir mSources;
    std::unique_ptr<QuietShell> shell;               // records "importBooks" only
    std::unique_ptr<CancellingDuplicates> duplicates;
    std::unique_ptr<QWidget> parent;
    QPointer<BooksImportView> pane;
};
