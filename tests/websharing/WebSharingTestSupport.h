#pragma once
// Helpers of the web-sharing tests: a real library made through AppDatabase
// in a temporary folder, with book files on disk; a sharing session run on
// a thread of its own with an event loop (so the test thread may block on
// raw sockets, as a visitor's browser would); and the raw client of the
// server tests.

#include "http/ServerHarness.h"
#include "library/AppDatabase.h"
#include "support/TestSupport.h"
#include "websharing/AppWebServerSession.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// What a test book is made of.
struct TestBook {
    QString title;
    QString genre;
    QStringList authors;
    QString publisher;
    QDate date;
    double rating = 0;
    QString synopsis;
    QString language;
    QByteArray cover;                  // encoded picture
    struct File {
        QString extension;
        QString relativePath;          // inside the library folder; an absolute path names a file kept outside it
        QByteArray bytes;              // written there unless missing
        bool missing = false;
        QString localizedLanguage;     // a localised copy in that language
    };
    QList<File> files;
};

// The session on its own thread: made, started, torn down there.
class SessionHost {
public:
    SessionHost();
    ~SessionHost();                    // tears the session down
    void run(const std::function<void()>& f);
    AppWebServerSession* session() { return mSession.get(); }
    // Called with the session when start() makes it, before it starts.
    void configureBeforeStart(std::function<void(AppWebServerSession&)> f) { mConfigure = std::move(f); }
    // Makes a session for the library (once) and starts it; whether it
    // listens once it has said so (or at once, when it refused to start).
    // statusChanged: called too when the session reports (on its thread).
    bool start(const std::shared_ptr<AppDatabase>& library, const WebSharingSettings& settings, int booksPerPage = 10,
               std::function<void()> statusChanged = {});
    // Runs f on the session's thread and waits for the session's next report.
    bool runAndWaitForReport(const std::function<void()>& f);
    // Stops listening and waits until it is done.
    void stop();
    void tearDown();

private:
    QThread mThread;
    QObject* mContext = nullptr;
    std::unique_ptr<AppWebServerSession> mSession;
    std::function<void(AppWebServerSession&)> mConfigure;
    QSemaphore mReports;               // released at each report of the session
};

class WebSharingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString libraryPath() const { return mRoot.path() + QStringLiteral("/Library"); }
    QString webPath() const { return libraryPath() + QStringLiteral("/dbweb"); }
    QString prefsPath() const { return mRoot.path() + QStringLiteral("/prefs"); }
    QString rootPath() const { return mRoot.path(); }
    // Stores the book (its files written first); its resource id.
    qint64 addBook(const TestBook& book);
    // count books "<prefix> NN" of a genre, each with an EPUB file.
    void addBooks(const QString& genre, int count, const QString& prefix = QString());
    // Starts sharing on a free loopback port.
    bool share(int booksPerPage = 10);
    WebSharingSettings loopbackSettings() const;
    quint16 port() { return mHost->session()->port(); }
    std::optional<Reply> fetch(const QByteArray& path, const QByteArray& extraHeaders = QByteArray());
    std::optional<Reply> request(const QByteArray& raw, bool forHead = false);
    // Every file below the web folder, relative to it (folders end in "/").
    QStringList webTree() const;
    static QByteArray readFile(const QString& path);

    QTemporaryDir mRoot;
    std::shared_ptr<AppDatabase> mDB;
    std::unique_ptr<SessionHost> mHost;
};
