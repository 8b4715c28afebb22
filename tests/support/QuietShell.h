#pragma once
// Stand-ins for the application shell and the duplicates manager, for tests
// and benchmarks of what posts notifications and hands books over: the
// shell installs itself for its life, has preferences of its own, answers
// no window or web server and no lists unless given them, and records the
// notifications posted (those named, or all); the duplicates manager answers at once, as a
// person pressing Cancel, and records the pairs it was shown.
// Header only, so that a benchmark can use it without the test library.

#include "base/AppPreference.h"
#include "core/Pair.h"
#include "core/SettingsWriter.h"
#include "core/ZNTNotificationCenter.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/DuplicateBooksManaging.h"

#include <QList>
#include <QString>
#include <QVariant>

class QuietShell : public AppShell, public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    // recorded: the one notification recorded and taken (empty: every one).
    explicit QuietShell(QString recorded = QString()) : mRecorded(std::move(recorded))
    {
        mCentre.add(this);
        mPrevious = AppShell::install(this);
    }
    ~QuietShell() override
    {
        AppShell::install(mPrevious);
        SettingsWriter::waitForPending();            // the preferences are written on a worker
    }
    QuietShell(const QuietShell&) = delete;
    QuietShell& operator=(const QuietShell&) = delete;

    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override
    {
        if (!mRecorded.isEmpty() && name != mRecorded)
            return false;
        posts.append({name, sender, data});
        return true;
    }
    ZNTCoreNotificationLib::ZNTNotificationCenter* notificationCenter() override { return &mCentre; }
    AppPreference* preferences() override { return &prefs; }
    const AppLists* lists() const override { return nullptr; }
    const AppLocalizedLists* localizedLists() const override { return givenLocalizedLists; }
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
    QList<Post> posts;
    AppPreference prefs;
    const AppLocalizedLists* givenLocalizedLists = nullptr; // the caller's, outliving the shell

private:
    const QString mRecorded;
    ZNTCoreNotificationLib::ZNTNotificationCenter mCentre;
    AppShell* mPrevious = nullptr;
};

// Installed for its life; answers at once, as a person pressing Cancel.
class CancellingDuplicates : public DuplicateBooksManaging {
public:
    CancellingDuplicates() { mPrevious = DuplicateBooksManaging::install(this); }
    ~CancellingDuplicates() override { DuplicateBooksManaging::install(mPrevious); }
    CancellingDuplicates(const CancellingDuplicates&) = delete;
    CancellingDuplicates& operator=(const CancellingDuplicates&) = delete;

    void showDuplicates(const QList<Pair>& pairs, const AppDatabaseRef&, bool, QWidget*) override
    {
        shown.append(pairs);
    }
    QList<QList<Pair>> shown;                        // the pairs of each call

private:
    DuplicateBooksManaging* mPrevious = nullptr;
};
