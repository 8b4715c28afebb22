#pragma once
// Fixture of the import pane tests: a real library (the records tests'
// fixture, with its orphan check), a folder of real EPUB files made by
// hand, the application object as the pane sees it (notification centre,
// preferences, localised lists), a stand-in duplicates manager that records
// what it was shown, and a plain parent window.

#include "library/RecordFixtures.h"

#include "app/base/AppPreference.h"
#include "core/Pair.h"
#include "core/ZNTNotificationCenter.h"
#include "ui/import/BooksImportView.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/DuplicateBooksManaging.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

// An EPUB 2 package with a title, authors, a language and, when asked, a
// small JPEG cover; stored (uncompressed) zip. Answers the path.
QString writeEpub(const QString& path, const QString& title, const QStringList& authors = {},
                  bool withCover = true);

class ImportPaneShell : public AppShell, public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    ImportPaneShell();
    ~ImportPaneShell() override;
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override;
    ZNTCoreNotificationLib::ZNTNotificationCenter* notificationCenter() override { return &mCentre; }
    AppPreference* preferences() override { return &prefs; }
    const AppLists* lists() const override { return nullptr; }
    const AppLocalizedLists* localizedLists() const override { return nullptr; }
    FolderItem documentsFolder() override { return FolderItem(); }
    QWidget* activeLibraryWindow() override { return nullptr; }
    bool WebServerStart(const AppDatabaseRef&) override { return false; }
    bool WebServerStop() override { return true; }
    bool WebServerActive() override { return false; }

    struct Post {
        QString name;
        QVariant sender;
        QVariant data;
    };
    QList<Post> posts;                               // "importBooks" only
    AppPreference prefs;

private:
    ZNTCoreNotificationLib::ZNTNotificationCenter mCentre;
    AppShell* mPrevious = nullptr;
};

// Answers at once (as a person pressing Cancel), remembering the pairs.
class RecordingDuplicates : public DuplicateBooksManaging {
public:
    RecordingDuplicates() { mPrevious = DuplicateBooksManaging::install(this); }
    ~RecordingDuplicates() override { DuplicateBooksManaging::install(mPrevious); }
    void showDuplicates(const QList<Pair>& pairs, const AppDatabaseRef&, bool, QWidget*) override { shown.append(pairs); }
    QList<QList<Pair>> shown;

private:
    DuplicateBooksManaging* mPrevious = nullptr;
};

class ImportPaneTest : public RecordsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file below the source folder.
    QString sourcePath(const QString& name) const { return mSources.filePath(name); }
    QString epub(const QString& name, const QString& title, const QStringList& authors = {}, bool cover = true)
    {
        return writeEpub(sourcePath(name), title, authors, cover);
    }
    // A pane over the parent window in a sheet, its session begun.
    BooksImportView* open(qint64 location, const QVariant& data);
    // Runs the event loop until the pane's tasks so far have ended (or it closed).
    bool waitForTasks(int ended);
    bool waitClosed();
    // The titles of the list's rows, in order.
    QStringList rowTitles() const;
    // The titles of the books the library now holds, read on a connection of the test's own.
    QStringList storedTitles() const;

    QTemporaryDir mSources;
    std::unique_ptr<ImportPaneShell> shell;
    std::unique_ptr<RecordingDuplicates> duplicates;
    std::unique_ptr<QWidget> parent;
    QPointer<BooksImportView> pane;
};
